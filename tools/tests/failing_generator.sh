#!/bin/sh
# Stands in for the interpreter that runs the class generator, failing as the generator does.
echo "kelvo_classgen: bundles/Math/model/Math.table:3: field name 'delete' is a C++ keyword" >&2
exit 1

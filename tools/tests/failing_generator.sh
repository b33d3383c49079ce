#!/bin/sh
# Stands in for the interpreter that runs the class generator: a Python 3.11 to configure's question
# of its version, failing as the generator does otherwise.
if [ "$1" = "-c" ]; then
  printf 3.11
  exit 0
fi
echo "kelvo_classgen: bundles/Math/model/Math.table:3: field name 'delete' is a C++ keyword" >&2
exit 1

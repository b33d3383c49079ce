// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include "kelvo.runtime/Export.h"

// Registers the Sample bundle with a host: `context` points to the host's
// Kelvo::Core::EvaluatorContext, which receives the bundle's factories, static methods and
// operators; the bundle's own method tables are filled too. A null context registers nothing.
extern "C" KELVO_EXPORT void Sample_register_factories(void* context);

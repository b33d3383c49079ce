#pragma once
// Point algebra of the sample bundle, behind its operators: Sample/SampleOperators.h, generated from
// the table's operator rows and included by Sample/Point.h, declares them, so this header, which the
// table's include row names, declares nothing of its own.

#include "Sample/Point.h"

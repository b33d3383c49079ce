#pragma once
// Point algebra of the sample bundle, behind its operators: Sample/Point.h, generated from the
// table's operator rows, declares them, so this header, which the table's include row names,
// declares nothing of its own.

#include "Sample/Point.h"

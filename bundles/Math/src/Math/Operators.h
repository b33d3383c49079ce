#pragma once
// Operators of the Math classes on shared pointers, all of them in one include, with the classes.
// The generated Math/MathOperators.h declares each operator once, from the table's operator rows,
// in the global namespace where src/Operators.cpp defines them, and the header of every class among
// its operands includes it; this header declares nothing of its own. Operands are never changed;
// every result is a new object. Vec3 * Vec3 is the dot product; Quat lhs * rhs is the Hamilton
// product rhs·lhs, so it applies lhs first; Matrix3x3 times a Vec3 multiplies a column vector; 4x4
// products of row-vector transforms apply lhs first.

#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

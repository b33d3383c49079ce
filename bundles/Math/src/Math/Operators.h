#pragma once
// Operators of the Math classes on shared pointers. Operands are never changed; every result
// is a new object. Declared in the global namespace, where the bundle's adapters call them, and
// installed: a host includes this header for them (argument-dependent lookup does not reach the
// global namespace, so the class headers alone do not bring them).

#include <memory>

#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

// Vectors
std::shared_ptr<Math::Vec3> operator+(const std::shared_ptr<Math::Vec3>& lhs, const std::shared_ptr<Math::Vec3>& rhs);
std::shared_ptr<Math::Vec3> operator-(const std::shared_ptr<Math::Vec3>& lhs, const std::shared_ptr<Math::Vec3>& rhs);
std::shared_ptr<Math::Vec3> operator*(double lhs, const std::shared_ptr<Math::Vec3>& rhs);
std::shared_ptr<Math::Vec3> operator*(const std::shared_ptr<Math::Vec3>& lhs, double rhs);
double operator*(const std::shared_ptr<Math::Vec3>& lhs, const std::shared_ptr<Math::Vec3>& rhs);  // dot product
std::shared_ptr<Math::Vec3> operator/(const std::shared_ptr<Math::Vec3>& lhs, double rhs);
std::shared_ptr<Math::Vec3> operator-(const std::shared_ptr<Math::Vec3>& operand);

// Quaternions: lhs * rhs is the Hamilton product rhs·lhs, so it applies lhs first.
std::shared_ptr<Math::Quat> operator*(const std::shared_ptr<Math::Quat>& lhs, double rhs);
std::shared_ptr<Math::Quat> operator*(double lhs, const std::shared_ptr<Math::Quat>& rhs);
std::shared_ptr<Math::Quat> operator*(const std::shared_ptr<Math::Quat>& lhs, const std::shared_ptr<Math::Quat>& rhs);
std::shared_ptr<Math::Quat> operator/(const std::shared_ptr<Math::Quat>& lhs, double rhs);
std::shared_ptr<Math::Quat> operator/(const std::shared_ptr<Math::Quat>& lhs, const std::shared_ptr<Math::Quat>& rhs);
std::shared_ptr<Math::Quat> operator+(const std::shared_ptr<Math::Quat>& lhs, const std::shared_ptr<Math::Quat>& rhs);
std::shared_ptr<Math::Quat> operator-(const std::shared_ptr<Math::Quat>& lhs, const std::shared_ptr<Math::Quat>& rhs);
std::shared_ptr<Math::Quat> operator-(const std::shared_ptr<Math::Quat>& operand);

// Matrices: the 3x3 matrix times a column vector; 4x4 products of row-vector transforms apply lhs first.
std::shared_ptr<Math::Matrix3x3> operator+(const std::shared_ptr<Math::Matrix3x3>& lhs,
                                           const std::shared_ptr<Math::Matrix3x3>& rhs);
std::shared_ptr<Math::Matrix3x3> operator-(const std::shared_ptr<Math::Matrix3x3>& lhs,
                                           const std::shared_ptr<Math::Matrix3x3>& rhs);
std::shared_ptr<Math::Matrix3x3> operator*(const std::shared_ptr<Math::Matrix3x3>& lhs,
                                           const std::shared_ptr<Math::Matrix3x3>& rhs);
std::shared_ptr<Math::Vec3> operator*(const std::shared_ptr<Math::Matrix3x3>& lhs,
                                      const std::shared_ptr<Math::Vec3>& rhs);
std::shared_ptr<Math::Matrix4x4> operator+(const std::shared_ptr<Math::Matrix4x4>& lhs,
                                           const std::shared_ptr<Math::Matrix4x4>& rhs);
std::shared_ptr<Math::Matrix4x4> operator-(const std::shared_ptr<Math::Matrix4x4>& lhs,
                                           const std::shared_ptr<Math::Matrix4x4>& rhs);
std::shared_ptr<Math::Matrix4x4> operator*(const std::shared_ptr<Math::Matrix4x4>& lhs,
                                           const std::shared_ptr<Math::Matrix4x4>& rhs);

// 3x3 matrix builders. Every result is a new matrix.

#include "Math/Matrix3x3.h"

#include "Math/Operands.h"

namespace Math {

using Operands::requireValues;

std::shared_ptr<Matrix3x3> Matrix3x3::fromRowMajor(double e00, double e01, double e02, double e10, double e11,
                                                   double e12, double e20, double e21, double e22) {
    auto m = std::make_shared<Matrix3x3>();  // object and reference count in one allocation
    m->m_e00 = e00;
    m->m_e01 = e01;
    m->m_e02 = e02;
    m->m_e10 = e10;
    m->m_e11 = e11;
    m->m_e12 = e12;
    m->m_e20 = e20;
    m->m_e21 = e21;
    m->m_e22 = e22;
    return m;
}

// Values beyond the first three of a list are ignored.
std::shared_ptr<Matrix3x3> Matrix3x3::fromRows(std::vector<double> r0, std::vector<double> r1, std::vector<double> r2) {
    requireValues("Math::Matrix3x3::fromRows", 'r', 3, {&r0, &r1, &r2});
    return fromRowMajor(r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]);
}

std::shared_ptr<Matrix3x3> Matrix3x3::fromColumns(std::vector<double> c0, std::vector<double> c1,
                                                  std::vector<double> c2) {
    requireValues("Math::Matrix3x3::fromColumns", 'c', 3, {&c0, &c1, &c2});
    return fromRowMajor(c0[0], c1[0], c2[0], c0[1], c1[1], c2[1], c0[2], c1[2], c2[2]);
}

std::shared_ptr<Matrix3x3> Matrix3x3::diag(double x, double y, double z) {
    return fromRowMajor(x, 0, 0, 0, y, 0, 0, 0, z);
}

}  // namespace Math

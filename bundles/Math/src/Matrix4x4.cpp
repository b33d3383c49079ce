// 4x4 transforms of row vectors: builders and const members. Every result is a new object.

#include "Math/Matrix4x4.h"

#include "Math/Operands.h"

namespace Math {

using Operands::make;
using Operands::read;
using Operands::requireValues;

// Each builder in this file ends here, either directly or through Operands::make, so every result
// is a fresh object.
std::shared_ptr<Matrix4x4> Matrix4x4::fromRowMajor(double e00, double e01, double e02, double e03, double e10,
                                                   double e11, double e12, double e13, double e20, double e21,
                                                   double e22, double e23, double e30, double e31, double e32,
                                                   double e33) {
    auto m = std::make_shared<Matrix4x4>();  // object and reference count in one allocation
    m->m_e00 = e00;
    m->m_e01 = e01;
    m->m_e02 = e02;
    m->m_e03 = e03;
    m->m_e10 = e10;
    m->m_e11 = e11;
    m->m_e12 = e12;
    m->m_e13 = e13;
    m->m_e20 = e20;
    m->m_e21 = e21;
    m->m_e22 = e22;
    m->m_e23 = e23;
    m->m_e30 = e30;
    m->m_e31 = e31;
    m->m_e32 = e32;
    m->m_e33 = e33;
    return m;
}

// Values beyond the first four of a list are ignored.
std::shared_ptr<Matrix4x4> Matrix4x4::fromRows(std::vector<double> r0, std::vector<double> r1, std::vector<double> r2,
                                               std::vector<double> r3) {
    // requireValues throws before any indexing, so the indexes below are always in range.
    requireValues("Math::Matrix4x4::fromRows", 'r', 4, {&r0, &r1, &r2, &r3});
    return fromRowMajor(r0[0], r0[1], r0[2], r0[3], r1[0], r1[1], r1[2], r1[3], r2[0], r2[1], r2[2], r2[3], r3[0],
                        r3[1], r3[2], r3[3]);
}

std::shared_ptr<Matrix4x4> Matrix4x4::fromColumns(std::vector<double> c0, std::vector<double> c1,
                                                  std::vector<double> c2, std::vector<double> c3) {
    requireValues("Math::Matrix4x4::fromColumns", 'c', 4, {&c0, &c1, &c2, &c3});
    // Each list becomes a column: element (i, j) is cj[i]. For example, c0 = {1, 2, 3, 4} gives
    // e00 = 1, e10 = 2, e20 = 3 and e30 = 4.
    return fromRowMajor(c0[0], c1[0], c2[0], c3[0], c0[1], c1[1], c2[1], c3[1], c0[2], c1[2], c2[2], c3[2], c0[3],
                        c1[3], c2[3], c3[3]);
}

std::shared_ptr<Matrix4x4> Matrix4x4::fromVec3Quat(std::shared_ptr<Vec3> v, std::shared_ptr<Quat> q) {
    // v is read in a statement of its own before q, so when both are empty the error names v.
    Plain::Vec3 translation = read(v, "Math::Matrix4x4::fromVec3Quat", "v");
    Plain::Quat rotation = read(q, "Math::Matrix4x4::fromVec3Quat", "q");
    return make(Plain::fromVec3Quat(translation, rotation));
}

// The result is correct only for rigid transforms. With an identity rotation and a bottom row of
// (1, 2, 3, 1), the result has (-1, -2, -3, 1) as its bottom row.
std::shared_ptr<Matrix4x4> Matrix4x4::inverse() const { return make(Plain::rigidInverse(read(*this))); }

std::shared_ptr<Vec3> Matrix4x4::postMult(std::shared_ptr<Vec3> v) const {
    Plain::Vec3 vector = read(v, "Math::Matrix4x4::postMult", "v");
    // Treats v as a column vector and divides by row 3·v + 1, so e33 is ignored.
    return make(Plain::postMult(read(*this), vector));
}

std::shared_ptr<Vec3> Matrix4x4::preMult(std::shared_ptr<Vec3> v) const {
    Plain::Vec3 vector = read(v, "Math::Matrix4x4::preMult", "v");
    // Treats v as a row vector with translation and no division: this is the transform these
    // matrices describe.
    return make(Plain::preMult(read(*this), vector));
}

std::shared_ptr<Vec3> Matrix4x4::transform3x3(std::shared_ptr<Vec3> v) const {
    Plain::Vec3 vector = read(v, "Math::Matrix4x4::transform3x3", "v");
    return make(Plain::transform3x3(read(*this), vector));
}

// Multiplies by the transpose of the rotation block, which is its inverse only when the block is
// orthonormal.
std::shared_ptr<Vec3> Matrix4x4::transform3x3inv(std::shared_ptr<Vec3> v) const {
    Plain::Vec3 vector = read(v, "Math::Matrix4x4::transform3x3inv", "v");
    return make(Plain::transform3x3inv(read(*this), vector));
}

std::shared_ptr<Matrix4x4> Matrix4x4::transpose() const { return make(Plain::transpose(read(*this))); }

std::shared_ptr<Vec3> Matrix4x4::getInvTranslate() const { return make(Plain::invTranslate(read(*this))); }

// Reads the bottom row directly; no kernel is involved.
std::shared_ptr<Vec3> Matrix4x4::getTranslate() const { return Vec3::fromXYZ(m_e30, m_e31, m_e32); }

// The quaternion comes back with w >= 0, so q and -q, which are the same turn, always map to one
// result.
std::shared_ptr<Quat> Matrix4x4::getRotate() const { return make(Plain::rotationOf(read(*this))); }

// Reads the 16 values and rebuilds them into a new, independent object.
std::shared_ptr<Matrix4x4> Matrix4x4::copy() const { return make(read(*this)); }

}  // namespace Math

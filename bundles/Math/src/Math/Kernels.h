#pragma once
// The arithmetic of the Math classes on plain values: no objects, no allocation.
//
// The shared-pointer API (Vec3.cpp, Quat.cpp, Matrix3x3.cpp, Matrix4x4.cpp, Operators.cpp) reads
// its operands into these values, calls a kernel and builds its one result object from the
// outcome, so every result is computed here and only here. The results are bit-exact, the same
// on every build and machine, so the order of each formula's operations is part of its result:
// every product and sum rounds by itself (the build never fuses multiply-adds) and longer sums
// run left to right. Keep each formula's terms where they stand; reordering one changes bits.
//
// Conventions: a 4x4 matrix is a transform of row vectors, p -> p·M, with the rotation block in
// rows and columns 0..2 and the translation in the bottom row; a quaternion product lhs·rhs is
// the Hamilton product rhs·lhs, so it applies lhs first.

#include "kelvo.runtime/Config.h"  // first: the language check

#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

namespace Math::Plain {

struct Vec3 {
    double x, y, z;
};

// Vector part x, y, z; scalar part w.
struct Quat {
    double x, y, z, w;
};

// Row-major: e[3 * row + column].
struct Mat3 {
    double e[9];
    double operator()(int row, int column) const { return e[3 * row + column]; }
};

// Row-major: e[4 * row + column].
struct Mat4 {
    double e[16];
    double operator()(int row, int column) const { return e[4 * row + column]; }
};

// ---- Vectors ----

// Two of the SIMD registers' doubles: sums and products of pairs round element by element, as
// the same operations on single doubles do, so a formula may compute two terms at a time.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

inline double dot(const Vec3& a, const Vec3& b) {
    const Pair xy = Pair{a.x, a.y} * Pair{b.x, b.y};
    return (xy[0] + xy[1]) + a.z * b.z;
}

inline double length(const Vec3& v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Multiplies by the rounded reciprocal of the length; a vector of length 0 comes back as it is.
inline Vec3 normal(const Vec3& v) {
    double len = length(v);
    if (len == 0) return v;
    double inv = 1 / len;
    return {v.x * inv, v.y * inv, v.z * inv};
}

// The normalised cross product with the coordinate axis of the smallest absolute component;
// comparisons are strict, so among ties the later axis wins.
inline Vec3 orthogonalUnitVector(const Vec3& v) {
    double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    static constexpr Vec3 xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
    const Vec3& axis = ay > ax ? (az > ax ? xAxis : zAxis) : (az > ay ? yAxis : zAxis);
    return normal(cross(v, axis));
}

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scale(const Vec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
// Divides each component (no reciprocal).
inline Vec3 divide(const Vec3& v, double s) { return {v.x / s, v.y / s, v.z / s}; }
inline Vec3 negate(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

// ---- Quaternions ----

// The Hamilton product r·l: turning by the result turns by l first, then by r.
inline Quat product(const Quat& l, const Quat& r) {
    return {((l.x * r.w + l.w * r.x) + l.z * r.y) - l.y * r.z, ((l.y * r.w - l.z * r.x) + l.w * r.y) + l.x * r.z,
            ((l.z * r.w + l.y * r.x) - l.x * r.y) + l.w * r.z, ((l.w * r.w - l.x * r.x) - l.y * r.y) - l.z * r.z};
}

// q·(v, 0)·q* in two stages, without normalising q (a norm n scales the vector by n²).
inline Vec3 rotate(const Quat& q, const Vec3& v) {
    double ix = (q.w * v.x + q.y * v.z) - q.z * v.y;
    double iy = (q.w * v.y + q.z * v.x) - q.x * v.z;
    double iz = (q.w * v.z + q.x * v.y) - q.y * v.x;
    double iw = (-q.x * v.x - q.y * v.y) - q.z * v.z;
    return {((ix * q.w - q.x * iw) - q.z * iy) + q.y * iz, ((iy * q.w - q.y * iw) - q.x * iz) + q.z * ix,
            ((iz * q.w - q.z * iw) - q.y * ix) + q.x * iy};
}

inline Quat conj(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

inline Quat scale(const Quat& q, double s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
// Divides each component (no reciprocal).
inline Quat divide(const Quat& q, double s) { return {q.x / s, q.y / s, q.z / s, q.w / s}; }

// The conjugate divided by the squared norm; the zero quaternion gives four NaN. The divisions
// run two at a time (each still rounds by itself, so the bits are those of four divisions).
inline Quat inverse(const Quat& q) {
    const double normsq = ((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w;
    const Pair xy = Pair{-q.x, -q.y} / Pair{normsq, normsq};
    const Pair zw = Pair{-q.z, q.w} / Pair{normsq, normsq};
    return {xy[0], xy[1], zw[0], zw[1]};
}

inline Quat add(const Quat& a, const Quat& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Quat subtract(const Quat& a, const Quat& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Quat negate(const Quat& q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Scales q to unit norm and returns true; leaves q as it is and returns false when the norm is
// not positive (zero or NaN).
inline bool normalize(Quat& q) {
    double norm = std::sqrt(((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w);
    if (!(norm > 0)) return false;
    double inv = 1 / norm;
    q = {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
    return true;
}

// Absolute threshold on lengths: an axis shorter than this is no axis.
constexpr double DoubleEpsilon = 0x1p-52;

// The turn by `angle` radians about `axis`, which need not be unit; an axis shorter than
// DoubleEpsilon gives the identity (a NaN length goes on).
inline Quat angleAxis(double angle, const Vec3& axis) {
    double len = length(axis);
    if (len < DoubleEpsilon) return {0, 0, 0, 1};
    double inversenorm = 1 / len;
    double coshalfangle = std::cos(0.5 * angle);
    double sinhalfangle = std::sin(0.5 * angle);
    return {(axis.x * sinhalfangle) * inversenorm, (axis.y * sinhalfangle) * inversenorm,
            (axis.z * sinhalfangle) * inversenorm, coshalfangle};
}

// The shortest turn that brings direction `from` onto direction `to`.
inline Quat fromTo(const Vec3& from, const Vec3& to) {
    double length1 = length(from);
    double length2 = length(to);
    Vec3 axis1 = cross(from, to);
    double axisLength = length(axis1);
    double dotProduct = dot(from, to);

    // (Anti)parallel, by an absolute threshold: no turn, or a half turn about any perpendicular.
    if (axisLength < DoubleEpsilon) {
        if (dotProduct > 0) return {0, 0, 0, 1};
        Vec3 axis2 = orthogonalUnitVector(from);
        return {axis2.x, axis2.y, axis2.z, 0};
    }

    // fmax ignores a NaN, so a NaN cosine becomes -1.
    double cosAngle = dotProduct / (length1 * length2);
    double angle = std::acos(std::fmin(1.0, std::fmax(-1.0, cosAngle)));
    return angleAxis(angle, axis1);
}

// ---- Matrices ----

// Sums and differences work element by element, written out by the index pack: the compiler
// keeps a loop through a stack buffer otherwise.
template <typename Matrix, typename Operation, std::size_t... Index>
Matrix elementwise(const Matrix& a, const Matrix& b, Operation operation, std::index_sequence<Index...>) {
    return {{operation(a.e[Index], b.e[Index])...}};
}

template <typename Matrix, typename Operation>
Matrix elementwise(const Matrix& a, const Matrix& b, Operation operation) {
    return elementwise(a, b, operation, std::make_index_sequence<std::size(Matrix{}.e)>());
}

// ---- 3x3 matrices (a column vector on the right) ----

inline Mat3 add(const Mat3& a, const Mat3& b) { return elementwise(a, b, std::plus<>()); }

inline Mat3 subtract(const Mat3& a, const Mat3& b) { return elementwise(a, b, std::minus<>()); }

// Each element is (l(i,0)·r(0,j) + l(i,1)·r(1,j)) + l(i,2)·r(2,j); columns 0 and 1 of a row are
// computed together.
inline Mat3 product(const Mat3& l, const Mat3& r) {
    const Pair r0 = {r(0, 0), r(0, 1)}, r1 = {r(1, 0), r(1, 1)}, r2 = {r(2, 0), r(2, 1)};
    Mat3 m;
    for (int i = 0; i < 3; ++i) {
        const Pair sum = (l(i, 0) * r0 + l(i, 1) * r1) + l(i, 2) * r2;
        m.e[3 * i] = sum[0];
        m.e[3 * i + 1] = sum[1];
        m.e[3 * i + 2] = (l(i, 0) * r(0, 2) + l(i, 1) * r(1, 2)) + l(i, 2) * r(2, 2);
    }
    return m;
}

inline Vec3 product(const Mat3& l, const Vec3& v) {
    return {(l(0, 0) * v.x + l(0, 1) * v.y) + l(0, 2) * v.z, (l(1, 0) * v.x + l(1, 1) * v.y) + l(1, 2) * v.z,
            (l(2, 0) * v.x + l(2, 1) * v.y) + l(2, 2) * v.z};
}

// ---- 4x4 transforms of row vectors ----

inline Mat4 add(const Mat4& a, const Mat4& b) { return elementwise(a, b, std::plus<>()); }

inline Mat4 subtract(const Mat4& a, const Mat4& b) { return elementwise(a, b, std::minus<>()); }

// l·r: as transforms of row vectors, l applies first. Each element is
// ((l(i,0)·r(0,j) + l(i,1)·r(1,j)) + l(i,2)·r(2,j)) + l(i,3)·r(3,j); two neighbouring elements of
// a row are computed at a time, each rounding as it would alone.
inline Mat4 product(const Mat4& l, const Mat4& r) {
    auto pairAt = [&r](int row, int column) { return Pair{r(row, column), r(row, column + 1)}; };
    Mat4 m;
    for (int j = 0; j < 4; j += 2) {
        const Pair r0 = pairAt(0, j), r1 = pairAt(1, j), r2 = pairAt(2, j), r3 = pairAt(3, j);
        for (int i = 0; i < 4; ++i) {
            const Pair sum = ((l(i, 0) * r0 + l(i, 1) * r1) + l(i, 2) * r2) + l(i, 3) * r3;
            m.e[4 * i + j] = sum[0];
            m.e[4 * i + j + 1] = sum[1];
        }
    }
    return m;
}

// Written out: the compiler keeps a loop through a stack buffer otherwise.
inline Mat4 transpose(const Mat4& a) {
    const double* e = a.e;
    return {{e[0], e[4], e[8], e[12], e[1], e[5], e[9], e[13], e[2], e[6], e[10], e[14], e[3], e[7], e[11], e[15]}};
}

// −(t·Rᵀ): the translation of the inverse rigid transform.
inline Vec3 invTranslate(const Mat4& m) {
    double tx = m(3, 0), ty = m(3, 1), tz = m(3, 2);
    return {-((m(0, 0) * tx + m(0, 1) * ty) + m(0, 2) * tz), -((m(1, 0) * tx + m(1, 1) * ty) + m(1, 2) * tz),
            -((m(2, 0) * tx + m(2, 1) * ty) + m(2, 2) * tz)};
}

// The inverse of a rigid transform only: the transpose with column 3 cleared and the inverse
// translation in the bottom row; scale, shear and perspective are not inverted.
inline Mat4 rigidInverse(const Mat4& m) {
    const Vec3 t = invTranslate(m);
    const double* e = m.e;
    return {{e[0], e[4], e[8], 0, e[1], e[5], e[9], 0, e[2], e[6], e[10], 0, t.x, t.y, t.z, e[15]}};
}

// M·(v, 1) with the homogeneous division; the constant 1 stands where e33 would.
inline Vec3 postMult(const Mat4& m, const Vec3& v) {
    double d = 1 / (((m(3, 0) * v.x + m(3, 1) * v.y) + m(3, 2) * v.z) + 1);
    return {((m(0, 0) * v.x + m(0, 1) * v.y) + m(0, 2) * v.z) * d,
            ((m(1, 0) * v.x + m(1, 1) * v.y) + m(1, 2) * v.z) * d,
            ((m(2, 0) * v.x + m(2, 1) * v.y) + m(2, 2) * v.z) * d};
}

// (v, 1)·M without division: the rotation block, then the translation.
inline Vec3 preMult(const Mat4& m, const Vec3& v) {
    return {((v.x * m(0, 0) + v.y * m(1, 0)) + v.z * m(2, 0)) + m(3, 0),
            ((v.x * m(0, 1) + v.y * m(1, 1)) + v.z * m(2, 1)) + m(3, 1),
            ((v.x * m(0, 2) + v.y * m(1, 2)) + v.z * m(2, 2)) + m(3, 2)};
}

// v·R, the rotation block only.
inline Vec3 transform3x3(const Mat4& m, const Vec3& v) {
    return {(v.x * m(0, 0) + v.y * m(1, 0)) + v.z * m(2, 0), (v.x * m(0, 1) + v.y * m(1, 1)) + v.z * m(2, 1),
            (v.x * m(0, 2) + v.y * m(1, 2)) + v.z * m(2, 2)};
}

// v·Rᵀ, the inverse rotation when R is orthonormal.
inline Vec3 transform3x3inv(const Mat4& m, const Vec3& v) {
    return {(v.x * m(0, 0) + v.y * m(0, 1)) + v.z * m(0, 2), (v.x * m(1, 0) + v.y * m(1, 1)) + v.z * m(1, 2),
            (v.x * m(2, 0) + v.y * m(2, 1)) + v.z * m(2, 2)};
}

// The transform that rotates by q (normalised first; a quaternion whose norm is not positive
// is used as it is, so the zero quaternion gives the identity block) and then translates by v.
inline Mat4 fromVec3Quat(const Vec3& v, Quat q) {
    normalize(q);
    double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    double xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
    double yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
    double wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {{1 - (yy + zz), xy + wz, xz - wy, 0, xy - wz, 1 - (xx + zz), yz + wx, 0, xz + wy, yz - wx, 1 - (xx + yy), 0,
             v.x, v.y, v.z, 1}};
}

// The rotation of the block as a quaternion with w >= 0, from the largest of four candidates
// (the first of equal maxima; a NaN candidate never wins).
inline Quat rotationOf(const Mat4& m) {
    double e00 = m(0, 0), e01 = m(0, 1), e02 = m(0, 2);
    double e10 = m(1, 0), e11 = m(1, 1), e12 = m(1, 2);
    double e20 = m(2, 0), e21 = m(2, 1), e22 = m(2, 2);
    double tq[4] = {((1 + e00) + e11) + e22, ((1 + e00) - e11) - e22, ((1 - e00) + e11) - e22, ((1 - e00) - e11) + e22};
    int j = 0;
    for (int i = 1; i < 4; ++i)
        if (tq[i] > tq[j]) j = i;

    Quat q;
    switch (j) {
        case 0: q = {e12 - e21, e20 - e02, e01 - e10, tq[0]}; break;
        case 1: q = {tq[1], e01 + e10, e20 + e02, e12 - e21}; break;
        case 2: q = {e01 + e10, tq[2], e12 + e21, e20 - e02}; break;
        default: q = {e20 + e02, e12 + e21, tq[3], e01 - e10}; break;
    }
    double s = std::sqrt(0.25 / tq[j]);
    if (q.w < 0) s = -s;
    return scale(q, s);
}

}  // namespace Math::Plain

// A host's own computation with Kelvo's installed inline Math kernels (Math/Kernels.h), built with
// flags that would fuse multiply-adds (-O3 -march=native -ffp-contract=fast), compared bit for bit
// with what the compiled library gives for the same operations: its methods, the operators it
// registers and its free operators on shared Math objects, which come with the class headers it
// includes (Math/Vec3.h, Math/Quat.h, Math/Matrix3x3.h). Kelvo::Math (and kelvo.pc) carry
// -ffp-contract=off to every includer, so the two agree. The host also logs through its own spdlog
// at its own compile-time level.
//
// Prints which case ran (on a machine without fused multiply-add the host's flags fuse nothing, and
// the comparison cannot tell whether -ffp-contract=off reached it) and one line per operation;
// exits with 1 after listing every value that differs.

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Math/Kernels.h"
#include "Math/MathRegistration.h"
#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "kelvo.eval/EvaluatorContext.h"

// Stops the build unless the level in force here is warn, so the SPDLOG_WARN and SPDLOG_ERROR
// calls below are compiled in and the lower levels are not.
static_assert(SPDLOG_ACTIVE_LEVEL == SPDLOG_LEVEL_WARN, "the host's own level, not Kelvo's");

namespace {

namespace Plain = Math::Plain;
using Kelvo::Core::Any;
using Values = std::vector<double>;

// Awkward operands: thirds, tenths and mixed magnitudes round in every product.
const std::vector<Plain::Vec3> vectors = {
    {0.1, 0.2, 0.3}, {1.0 / 3, -2.0 / 7, 5.0 / 11}, {1e3, 1e-3, -7.25}, {-0.7, 0.7, 1.3}, {3, 4, 0}};
// Quaternions are given in x, y, z, w order, the order fromXYZW takes them in. They are not unit
// length: the first one's squares sum to 0.01 + 0.04 + 0.09 + 0.81 = 0.95.
const std::vector<Plain::Quat> turns = {
    {0.1, 0.2, 0.3, 0.9}, {-1.0 / 3, 0.25, 2.0 / 7, 0.8}, {0.6, -0.1, 0.3, -0.5}, {0, 0, 0.7071, 0.7071}};

// Each object overload builds a fresh library object through its factory from the very doubles the
// host kernel gets, so both sides start from identical bits.
std::shared_ptr<Math::Vec3> object(const Plain::Vec3& v) { return Math::Vec3::fromXYZ(v.x, v.y, v.z); }
std::shared_ptr<Math::Quat> object(const Plain::Quat& q) { return Math::Quat::fromXYZW(q.x, q.y, q.z, q.w); }
// The sixteen elements go to fromRowMajor in storage order, so values() of the result reads them
// back in the same order as values() of the plain matrix.
std::shared_ptr<Math::Matrix4x4> object(const Plain::Mat4& m) {
    const double* e = m.e;
    return Math::Matrix4x4::fromRowMajor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11],
                                         e[12], e[13], e[14], e[15]);
}
std::shared_ptr<Math::Matrix3x3> object(const Plain::Mat3& m) {
    const double* e = m.e;
    return Math::Matrix3x3::fromRowMajor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

// The values overloads flatten every result, plain or library, into doubles in one fixed order, so
// the two sides can be compared element by element. A scalar becomes a one-element list.
Values values(double d) { return {d}; }
Values values(const Plain::Vec3& v) { return {v.x, v.y, v.z}; }
Values values(const Plain::Quat& q) { return {q.x, q.y, q.z, q.w}; }
Values values(const Plain::Mat3& m) { return Values(m.e, m.e + 9); }
Values values(const Plain::Mat4& m) { return Values(m.e, m.e + 16); }
// Reads the object back through its accessors, in the same x, y, z order as the plain overload
// above.
Values values(const std::shared_ptr<Math::Vec3>& v) { return {v->x(), v->y(), v->z()}; }
Values values(const std::shared_ptr<Math::Quat>& q) { return {q->x(), q->y(), q->z(), q->w()}; }
Values values(const std::shared_ptr<Math::Matrix3x3>& m) {
    return {m->e00(), m->e01(), m->e02(), m->e10(), m->e11(), m->e12(), m->e20(), m->e21(), m->e22()};
}
Values values(const std::shared_ptr<Math::Matrix4x4>& m) {
    return {m->e00(), m->e01(), m->e02(), m->e03(), m->e10(), m->e11(), m->e12(), m->e13(),
            m->e20(), m->e21(), m->e22(), m->e23(), m->e30(), m->e31(), m->e32(), m->e33()};
}
// Results of the registered binary operators come back as Any; this overload casts the object to
// the expected library type before flattening it.
template <typename T>
Values values(const Any& result) {
    return values(std::dynamic_pointer_cast<T>(result.asObject()));
}

// A rigid transform and a general 3x3 matrix per operand pair, built by the kernels themselves.
Plain::Mat4 transform(std::size_t i) {
    // Each table is indexed modulo its own size. With 5 vectors and 4 turns, indices 0 to 19 meet
    // every pairing exactly once; i = 6, for example, gives vectors[1] and turns[2].
    return Plain::fromVec3Quat(vectors[i % vectors.size()], turns[i % turns.size()]);
}
// Rows are a, b and then (a.z, b.x, a.y), where a and b are consecutive vectors. matrix(i + 1)
// therefore shares its first row with the second row of matrix(i).
Plain::Mat3 matrix(std::size_t i) {
    const Plain::Vec3 &a = vectors[i % vectors.size()], &b = vectors[(i + 1) % vectors.size()];
    return {{a.x, a.y, a.z, b.x, b.y, b.z, a.z, b.x, a.y}};
}

// Copying the representation lets the comparison tell apart values that == treats as equal, such
// as 0.0 and -0.0.
std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// One compared operation: its printed name and the function that yields both results.
struct Operation {
    const char* name;
    // Both roads for the i-th operands: (the host's inline kernel, the library).
    std::function<std::pair<Values, Values>(std::size_t i)> compute;
};

}  // namespace

// Registers Math, then runs each operation over every operand index and counts values whose bits
// differ. A non-zero count logs an error and sets the exit code.
int main() {
#ifdef __FMA__
    // The compiler defines __FMA__ when the target, here chosen by -march=native, has fused
    // multiply-add instructions.
    std::printf("the host's code may fuse multiply-adds (-march=native has FMA): -ffp-contract=off is checked\n");
#else
    std::printf("no fused multiply-add on this machine: -ffp-contract=off is not checked, only the kernels' values\n");
#endif
    auto context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    // The registration installs, among others, the operators that binary() looks up by key.
    Math_register_factories(context.get());
    // The key names the operator and both operand types; the registered function receives the
    // operands as Any.
    auto binary = [&](const char* key, Any lhs, Any rhs) { return context->callBinaryOperator(key, lhs, rhs); };
    // w runs two vectors ahead of v, and r runs one turn ahead of q, so the two operands differ.
    // For i = 3, v is vectors[3] and w is vectors[0].
    auto v = [](std::size_t i) { return vectors[i % vectors.size()]; };
    auto w = [](std::size_t i) { return vectors[(i + 2) % vectors.size()]; };
    auto q = [](std::size_t i) { return turns[i % turns.size()]; };
    auto r = [](std::size_t i) { return turns[(i + 1) % turns.size()]; };

    // Each library side is one of three routes: a method on the object, a registered operator
    // called through binary(), or a free operator on shared objects.
    const std::vector<Operation> operations = {
        {"Vec3 dot",
         [&](std::size_t i) {
             return std::pair(values(Plain::dot(v(i), w(i))), values(object(v(i))->dot(object(w(i)))));
         }},
        {"Vec3 cross",
         [&](std::size_t i) {
             return std::pair(values(Plain::cross(v(i), w(i))), values(object(v(i))->cross(object(w(i)))));
         }},
        {"Vec3 + Vec3",
         [&](std::size_t i) { return std::pair(values(Plain::add(v(i), w(i))), values(object(v(i)) + object(w(i)))); }},
        {"Vec3 * Vec3 (dot)",
         [&](std::size_t i) { return std::pair(values(Plain::dot(v(i), w(i))), values(object(v(i)) * object(w(i)))); }},
        {"Vec3 length",
         [&](std::size_t i) { return std::pair(values(Plain::length(v(i))), values(object(v(i))->length())); }},
        {"Vec3 normal",
         [&](std::size_t i) { return std::pair(values(Plain::normal(v(i))), values(object(v(i))->normal())); }},
        {"Vec3 orthogonal",
         [&](std::size_t i) {
             return std::pair(values(Plain::orthogonalUnitVector(v(i))),
                              values(object(v(i))->getOrthogonalUnitVector()));
         }},
        {"Quat rotate",
         [&](std::size_t i) {
             return std::pair(values(Plain::rotate(q(i), v(i))), values(object(q(i))->rotate(object(v(i)))));
         }},
        {"Quat inverse",
         [&](std::size_t i) { return std::pair(values(Plain::inverse(q(i))), values(object(q(i))->inverse())); }},
        {"Quat product",
         [&](std::size_t i) {
             // Same host kernel as the next entry, checked here against the operator found in the
             // registry rather than the free operator.
             return std::pair(values(Plain::product(q(i), r(i))),
                              values<Math::Quat>(binary("Math::operator_*::Math.Quat::Math.Quat", Any(object(q(i))),
                                                        Any(object(r(i))))));
         }},
        {"Quat * Quat",
         [&](std::size_t i) {
             return std::pair(values(Plain::product(q(i), r(i))), values(object(q(i)) * object(r(i))));
         }},
        {"Quat angleAxis",
         [&](std::size_t i) {
             // The angle grows with the index: i = 2 gives 2.3.
             double angle = 0.3 + static_cast<double>(i);
             return std::pair(values(Plain::angleAxis(angle, v(i))),
                              values(Math::Quat::angleAxis(angle, object(v(i)))));
         }},
        {"Quat fromTo",
         [&](std::size_t i) {
             return std::pair(values(Plain::fromTo(v(i), w(i))),
                              values(Math::Quat::fromTo(object(v(i)), object(w(i)))));
         }},
        {"Matrix3x3 product",
         [&](std::size_t i) {
             return std::pair(values(Plain::product(matrix(i), matrix(i + 1))),
                              values<Math::Matrix3x3>(binary("Math::operator_*::Math.Matrix3x3::Math.Matrix3x3",
                                                             Any(object(matrix(i))), Any(object(matrix(i + 1))))));
         }},
        {"Matrix3x3 times Vec3",
         [&](std::size_t i) {
             return std::pair(values(Plain::product(matrix(i), v(i))),
                              values<Math::Vec3>(binary("Math::operator_*::Math.Matrix3x3::Math.Vec3",
                                                        Any(object(matrix(i))), Any(object(v(i))))));
         }},
        {"Matrix3x3 * Vec3",
         [&](std::size_t i) {
             return std::pair(values(Plain::product(matrix(i), v(i))), values(object(matrix(i)) * object(v(i))));
         }},
        {"Matrix4x4 fromVec3Quat",
         [&](std::size_t i) {
             // Uses the same v(i) and q(i) that transform(i) passes to Plain::fromVec3Quat, so
             // both sides build the same transform.
             return std::pair(values(transform(i)), values(Math::Matrix4x4::fromVec3Quat(object(v(i)), object(q(i)))));
         }},
        {"Matrix4x4 product",
         [&](std::size_t i) {
             return std::pair(
                 values(Plain::product(transform(i), transform(i + 1))),
                 values<Math::Matrix4x4>(binary("Math::operator_*::Math.Matrix4x4::Math.Matrix4x4",
                                                Any(object(transform(i))), Any(object(transform(i + 1))))));
         }},
        {"Matrix4x4 inverse",
         [&](std::size_t i) {
             // The host side uses the rigid-transform inverse kernel; the operands are always
             // transforms built by fromVec3Quat.
             return std::pair(values(Plain::rigidInverse(transform(i))), values(object(transform(i))->inverse()));
         }},
        {"Matrix4x4 postMult",
         [&](std::size_t i) {
             return std::pair(values(Plain::postMult(transform(i), w(i))),
                              values(object(transform(i))->postMult(object(w(i)))));
         }},
        {"Matrix4x4 preMult",
         [&](std::size_t i) {
             return std::pair(values(Plain::preMult(transform(i), w(i))),
                              values(object(transform(i))->preMult(object(w(i)))));
         }},
        {"Matrix4x4 transform3x3inv",
         [&](std::size_t i) {
             return std::pair(values(Plain::transform3x3inv(transform(i), w(i))),
                              values(object(transform(i))->transform3x3inv(object(w(i)))));
         }},
        {"Matrix4x4 rotation",
         [&](std::size_t i) {
             return std::pair(values(Plain::rotationOf(transform(i))), values(object(transform(i))->getRotate()));
         }},
    };

    // Accumulates across all operations, so every mismatch is listed before the program exits.
    int differences = 0;
    for (const Operation& operation : operations) {
        std::size_t compared = 0;
        // Twenty operand indices per operation, which is every vector and turn pairing.
        for (std::size_t i = 0; i < vectors.size() * turns.size(); ++i) {
            auto [host, library] = operation.compute(i);
            // Walks the host's values. A value with no library counterpart counts as a difference
            // and is logged with 0.0 for the library.
            for (std::size_t k = 0; k < host.size(); ++k, ++compared) {
                if (k < library.size() && bits(host[k]) == bits(library[k])) continue;
                ++differences;
                // The {:a} format prints hexadecimal floating point, so the logged values show
                // exactly which bits differ.
                SPDLOG_WARN("{} (operands {}), value {}: host {:a}, library {:a}", operation.name, i, k, host[k],
                            k < library.size() ? library[k] : 0.0);
            }
        }
        // The count is indices times values per result; Vec3 cross, for example, gives 20 × 3 =
        // 60.
        std::printf("%-26s %3zu values\n", operation.name, compared);
    }
    // The exit status is 1 only after every operation has run and been printed.
    if (differences) {
        SPDLOG_ERROR("{} values differ from the library's", differences);
        return 1;
    }
    std::printf("every value bit for bit the library's\n");
    return 0;
}

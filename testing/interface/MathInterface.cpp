// The Math bundle's native interface: the builders, members and free operators that the
// three-dimensional bundle calls directly, and the statistics, beside the adapters' view of them.

#include <memory>
#include <type_traits>
#include <vector>

#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Operators.h"
#include "Math/Quat.h"
#include "Math/Utils.h"
#include "Math/Vec3.h"

namespace Kelvo::Interface {
namespace {

using std::is_same_v;
using Vec = std::shared_ptr<Math::Vec3>;
using Q = std::shared_ptr<Math::Quat>;
using M3 = std::shared_ptr<Math::Matrix3x3>;
using M4 = std::shared_ptr<Math::Matrix4x4>;
using Reals = std::vector<double>;

// Each type whose members are checked below must derive from Core::Object, Utils included, though
// only its static functions appear here. A class that stops deriving fails the build here, before
// any signature is compared.
static_assert(std::is_base_of_v<Kelvo::Core::Object, Math::Vec3> &&
              std::is_base_of_v<Kelvo::Core::Object, Math::Quat> &&
              std::is_base_of_v<Kelvo::Core::Object, Math::Matrix3x3> &&
              std::is_base_of_v<Kelvo::Core::Object, Math::Matrix4x4> &&
              std::is_base_of_v<Kelvo::Core::Object, Math::Utils>);

// ---- Vectors ----

static_assert(is_same_v<decltype(&Math::Vec3::fromXYZ), Vec (*)(double, double, double)>);
// The axis builders are static functions that take nothing and return a shared vector. Each assert
// demands the exact pointer type, so adding a parameter (even a defaulted one) or returning by
// reference breaks the build.
static_assert(is_same_v<decltype(&Math::Vec3::X_AXIS), Vec (*)()>);
static_assert(is_same_v<decltype(&Math::Vec3::Y_AXIS), Vec (*)()>);
static_assert(is_same_v<decltype(&Math::Vec3::Z_AXIS), Vec (*)()>);
// Components and length are const members returning double. A second overload of any of these
// names would make taking its address ambiguous, which also fails here.
static_assert(is_same_v<decltype(&Math::Vec3::x), double (Math::Vec3::*)() const>);
static_assert(is_same_v<decltype(&Math::Vec3::y), double (Math::Vec3::*)() const>);
static_assert(is_same_v<decltype(&Math::Vec3::z), double (Math::Vec3::*)() const>);
static_assert(is_same_v<decltype(&Math::Vec3::length), double (Math::Vec3::*)() const>);
static_assert(is_same_v<decltype(&Math::Vec3::normal), Vec (Math::Vec3::*)() const>);
// dot and cross take their operand as a shared pointer by value. A const-reference parameter would
// fail this exact comparison.
static_assert(is_same_v<decltype(&Math::Vec3::dot), double (Math::Vec3::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Vec3::cross), Vec (Math::Vec3::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Vec3::getOrthogonalUnitVector), Vec (Math::Vec3::*)() const>);

// In the global namespace, operands by const reference.
[[maybe_unused]] constexpr auto vecPlus = static_cast<Vec (*)(const Vec&, const Vec&)>(&::operator+);
[[maybe_unused]] constexpr auto vecMinus = static_cast<Vec (*)(const Vec&, const Vec&)>(&::operator-);
[[maybe_unused]] constexpr auto realTimesVec = static_cast<Vec (*)(double, const Vec&)>(&::operator*);
[[maybe_unused]] constexpr auto vecTimesReal = static_cast<Vec (*)(const Vec&, double)>(&::operator*);
// vecDot, realTimesVec and vecTimesReal all name operator*. The cast picks one overload by its
// full function type, result included: the dot product is told apart by its double result, the
// scalings by which side the double is on. Qualified lookup through :: sees only operators
// declared at global scope, so an operator placed in Math would fail here even though
// argument-dependent lookup still finds it.
[[maybe_unused]] constexpr auto vecDot = static_cast<double (*)(const Vec&, const Vec&)>(&::operator*);
[[maybe_unused]] constexpr auto vecOverReal = static_cast<Vec (*)(const Vec&, double)>(&::operator/);
// Negation is a one-parameter overload under the same operator- name as subtraction, so only its
// parameter list selects it.
[[maybe_unused]] constexpr auto vecNegated = static_cast<Vec (*)(const Vec&)>(&::operator-);

// ---- Quaternions ----

static_assert(is_same_v<decltype(&Math::Quat::fromXYZW), Q (*)(double, double, double, double)>);
// angleAxis takes the real first and the shared vector second; fromTo takes two shared vectors.
static_assert(is_same_v<decltype(&Math::Quat::angleAxis), Q (*)(double, Vec)>);
static_assert(is_same_v<decltype(&Math::Quat::fromTo), Q (*)(Vec, Vec)>);
// Unlike Vec3::normal, which is a const member, Quat::normal is static and takes the quaternion as
// its argument.
static_assert(is_same_v<decltype(&Math::Quat::normal), Q (*)(Q)>);
static_assert(is_same_v<decltype(&Math::Quat::x), double (Math::Quat::*)() const>);
static_assert(is_same_v<decltype(&Math::Quat::y), double (Math::Quat::*)() const>);
static_assert(is_same_v<decltype(&Math::Quat::z), double (Math::Quat::*)() const>);
static_assert(is_same_v<decltype(&Math::Quat::w), double (Math::Quat::*)() const>);
// rotate, conj and inverse are const members returning shared results, so none of them can be
// declared to modify the quaternion it is called on.
static_assert(is_same_v<decltype(&Math::Quat::rotate), Vec (Math::Quat::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Quat::conj), Q (Math::Quat::*)() const>);
static_assert(is_same_v<decltype(&Math::Quat::inverse), Q (Math::Quat::*)() const>);

[[maybe_unused]] constexpr auto realTimesQuat = static_cast<Q (*)(double, const Q&)>(&::operator*);
[[maybe_unused]] constexpr auto quatTimesReal = static_cast<Q (*)(const Q&, double)>(&::operator*);
[[maybe_unused]] constexpr auto quatOverReal = static_cast<Q (*)(const Q&, double)>(&::operator/);
// quatTimesQuat and quatOverQuat share operator* and operator/ with the scalar overloads above;
// the second parameter's type selects between them.
[[maybe_unused]] constexpr auto quatTimesQuat = static_cast<Q (*)(const Q&, const Q&)>(&::operator*);
[[maybe_unused]] constexpr auto quatOverQuat = static_cast<Q (*)(const Q&, const Q&)>(&::operator/);
[[maybe_unused]] constexpr auto quatPlus = static_cast<Q (*)(const Q&, const Q&)>(&::operator+);
[[maybe_unused]] constexpr auto quatMinus = static_cast<Q (*)(const Q&, const Q&)>(&::operator-);
[[maybe_unused]] constexpr auto quatNegated = static_cast<Q (*)(const Q&)>(&::operator-);

// ---- Matrices ----

static_assert(is_same_v<decltype(&Math::Matrix3x3::fromRowMajor),
                        M3 (*)(double, double, double, double, double, double, double, double, double)>);
// The row and column builders take each row or column as a vector of doubles by value; the type
// fixes no length for those vectors.
static_assert(is_same_v<decltype(&Math::Matrix3x3::fromRows), M3 (*)(Reals, Reals, Reals)>);
static_assert(is_same_v<decltype(&Math::Matrix3x3::fromColumns), M3 (*)(Reals, Reals, Reals)>);
static_assert(is_same_v<decltype(&Math::Matrix3x3::diag), M3 (*)(double, double, double)>);
// Only the corner accessors e00 and e22 are asserted here.
static_assert(is_same_v<decltype(&Math::Matrix3x3::e00), double (Math::Matrix3x3::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix3x3::e22), double (Math::Matrix3x3::*)() const>);

static_assert(is_same_v<decltype(&Math::Matrix4x4::fromRowMajor),
                        M4 (*)(double, double, double, double, double, double, double, double, double, double, double,
                               double, double, double, double, double)>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::fromRows), M4 (*)(Reals, Reals, Reals, Reals)>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::fromColumns), M4 (*)(Reals, Reals, Reals, Reals)>);
// fromVec3Quat is static and takes a shared vector and a shared quaternion, both by value.
static_assert(is_same_v<decltype(&Math::Matrix4x4::fromVec3Quat), M4 (*)(Vec, Q)>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::e00), double (Math::Matrix4x4::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::e33), double (Math::Matrix4x4::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::inverse), M4 (Math::Matrix4x4::*)() const>);
// postMult, preMult, transform3x3 and transform3x3inv share one shape: a const member taking a
// shared vector and returning one. The asserts therefore pin their names and constness, not what
// distinguishes them.
static_assert(is_same_v<decltype(&Math::Matrix4x4::postMult), Vec (Math::Matrix4x4::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::preMult), Vec (Math::Matrix4x4::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::transform3x3), Vec (Math::Matrix4x4::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::transform3x3inv), Vec (Math::Matrix4x4::*)(Vec) const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::transpose), M4 (Math::Matrix4x4::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::getInvTranslate), Vec (Math::Matrix4x4::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::getTranslate), Vec (Math::Matrix4x4::*)() const>);
static_assert(is_same_v<decltype(&Math::Matrix4x4::getRotate), Q (Math::Matrix4x4::*)() const>);
// copy returns a shared matrix from a const member. Copying the M4 pointer instead would share the
// same matrix object.
static_assert(is_same_v<decltype(&Math::Matrix4x4::copy), M4 (Math::Matrix4x4::*)() const>);

// The matrix operators take the same global const-reference form as the vector ones. Only the 3x3
// has a matrix-times-vector operator; the 4x4 applies to vectors through the members above.
[[maybe_unused]] constexpr auto m3Plus = static_cast<M3 (*)(const M3&, const M3&)>(&::operator+);
[[maybe_unused]] constexpr auto m3Minus = static_cast<M3 (*)(const M3&, const M3&)>(&::operator-);
[[maybe_unused]] constexpr auto m3Times = static_cast<M3 (*)(const M3&, const M3&)>(&::operator*);
[[maybe_unused]] constexpr auto m3TimesVec = static_cast<Vec (*)(const M3&, const Vec&)>(&::operator*);
[[maybe_unused]] constexpr auto m4Plus = static_cast<M4 (*)(const M4&, const M4&)>(&::operator+);
[[maybe_unused]] constexpr auto m4Minus = static_cast<M4 (*)(const M4&, const M4&)>(&::operator-);
[[maybe_unused]] constexpr auto m4Times = static_cast<M4 (*)(const M4&, const M4&)>(&::operator*);

// ---- List statistics: each on its own copy of the list ----

static_assert(is_same_v<decltype(&Math::Utils::mean), double (*)(Reals)>);
static_assert(is_same_v<decltype(&Math::Utils::median), double (*)(Reals)>);
static_assert(is_same_v<decltype(&Math::Utils::harmonicMean), double (*)(Reals)>);
static_assert(is_same_v<decltype(&Math::Utils::min), double (*)(Reals)>);
static_assert(is_same_v<decltype(&Math::Utils::max), double (*)(Reals)>);
static_assert(is_same_v<decltype(&Math::Utils::sum), double (*)(Reals)>);
// equals is the one statistic that takes two reals rather than a list, and it returns bool.
static_assert(is_same_v<decltype(&Math::Utils::equals), bool (*)(double, double)>);

}  // namespace
}  // namespace Kelvo::Interface

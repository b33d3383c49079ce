// Math_register_factories: the operator adapters and exactly which keys and method-table
// entries registration makes.

#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <string>

#include "Math/Utils.h"
#include "MathTesting.h"

namespace {

using namespace MathTesting;
using Kelvo::Core::EvaluatorContext;
using ::testing::ThrowsMessage;

// Each class name is combined with every name in methodNames to form the keys that are probed.
const char* const classNames[] = {"Matrix3x3", "Matrix4x4", "Quat", "Utils", "Vec3"};

// Every method name of the bundle, static or instance.
const std::set<std::string> methodNames = {"fromRowMajor", "fromRows",
                                           "fromColumns",  "diag",
                                           "fromVec3Quat", "inverse",
                                           "postMult",     "preMult",
                                           "transform3x3", "transform3x3inv",
                                           "transpose",    "getInvTranslate",
                                           "getTranslate", "getRotate",
                                           "copy",         "rotate",
                                           "conj",         "angleAxis",
                                           "fromTo",       "normal",
                                           "fromXYZW",     "mean",
                                           "median",       "harmonicMean",
                                           "min",          "max",
                                           "sum",          "equals",
                                           "length",       "dot",
                                           "cross",        "getOrthogonalUnitVector",
                                           "fromXYZ",      "X_AXIS",
                                           "Y_AXIS",       "Z_AXIS"};

// A registered entry either answers or refuses the arguments; a missing one gives Undefined.
bool answers(const std::function<Any()>& call) {
    // A runtime_error counts as an answer: a registered entry given no or Undefined arguments
    // refuses them by throwing. Exceptions of any other type propagate.
    try {
        return !call().isUndefined();
    } catch (const std::runtime_error&) {
        return true;
    }
}

// Every key of the given kind, among all combinations of the bundle's classes and names,
// that the context answers.
std::set<std::string> staticKeys(const EvaluatorContext& context) {
    // With 5 classes and 36 names, 180 keys are probed, each called with no arguments.
    std::set<std::string> keys;
    for (const char* name : classNames)
        for (const std::string& method : methodNames) {
            // The key takes the form "Math::Quat::fromTo", with "::" between all three parts.
            std::string key = std::string("Math::") + name + "::" + method;
            if (answers([&] { return context.callStaticMethod(key, {}); })) keys.insert(key);
        }
    return keys;
}

// Both separators are tried. The expected set holds only the "::" form, so any factory under a
// "Math." name fails the test.
std::set<std::string> factoryKeys(const EvaluatorContext& context) {
    std::set<std::string> keys;
    for (const char* name : classNames)
        for (const char* separator : {"::", "."})
            if (std::string key = std::string("Math") + separator + name; context.lookup(key)) keys.insert(key);
    return keys;
}

// Operator keys over every symbol and operand type; Undefined operands make a registered
// adapter throw at its first conversion.
std::pair<std::set<std::string>, std::set<std::string>> operatorKeys(const EvaluatorContext& context) {
    // Operator keys name operand types with a dot, as in "Math.Vec3", unlike factory keys. Real
    // stands for the scalar operand.
    const char* types[] = {"Real", "Math.Matrix3x3", "Math.Matrix4x4", "Math.Quat", "Math.Utils", "Math.Vec3"};
    std::set<std::string> binary, unary;
    // 4 symbols and 6 types give 24 unary keys, and 144 binary keys once a right type is added.
    for (const char* symbol : {"+", "-", "*", "/"})
        for (const char* left : types) {
            std::string key = std::string("Math::operator_") + symbol + "::" + left;
            if (answers([&] { return context.callUnaryOperator(key, Any()); })) unary.insert(key);
            for (const char* right : types) {
                std::string both = key + "::" + right;
                if (answers([&] { return context.callBinaryOperator(both, Any(), Any()); })) binary.insert(both);
            }
        }
    return {binary, unary};
}

// The names each class's method table answers (a missing name logs and gives Undefined).
std::set<std::string> methodTableEntries() {
    // A missing method logs an error line. The capture keeps those lines out of the test output.
    LogCapture quiet;
    std::set<std::string> entries;
    // Each class is probed through callDynamic on a default-constructed instance.
    Kelvo::Core::ObjectPtr objects[] = {std::make_shared<Math::Matrix3x3>(), std::make_shared<Math::Matrix4x4>(),
                                        std::make_shared<Math::Quat>(), std::make_shared<Math::Utils>(),
                                        std::make_shared<Math::Vec3>()};
    for (const auto& object : objects)
        for (const std::string& method : methodNames)
            if (answers([&] { return object->callDynamic(method, {}); }))
                entries.insert(object->getTypeList().back() + "." + method);
    return entries;
}

// Fixture for tests that need the shared registered context. registeredContext() is called once
// before the suite's first test.
class MathRegistration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registeredContext(); }
    // Static so that capture-free lambdas in the case tables can call it. Operands are moved into
    // the context call.
    static Any binary(const std::string& key, Any lhs, Any rhs) {
        return registeredContext().callBinaryOperator(key, std::move(lhs), std::move(rhs));
    }
};

TEST_F(MathRegistration, RegistersExactlyTheBundlesKeysAndMethodTableEntries) {
    const EvaluatorContext& context = registeredContext();
    // The helper probes every symbol and type combination, so any extra registration shows up as
    // an unexpected key.
    auto [binaryOperators, unaryOperators] = operatorKeys(context);
    EXPECT_EQ(binaryOperators, (std::set<std::string>{
                                   "Math::operator_+::Math.Matrix3x3::Math.Matrix3x3",
                                   "Math::operator_-::Math.Matrix3x3::Math.Matrix3x3",
                                   "Math::operator_*::Math.Matrix3x3::Math.Matrix3x3",
                                   "Math::operator_*::Math.Matrix3x3::Math.Vec3",
                                   "Math::operator_+::Math.Matrix4x4::Math.Matrix4x4",
                                   "Math::operator_-::Math.Matrix4x4::Math.Matrix4x4",
                                   "Math::operator_*::Math.Matrix4x4::Math.Matrix4x4",
                                   "Math::operator_*::Math.Quat::Real",
                                   "Math::operator_*::Real::Math.Quat",
                                   "Math::operator_*::Math.Quat::Math.Quat",
                                   "Math::operator_/::Math.Quat::Real",
                                   "Math::operator_/::Math.Quat::Math.Quat",
                                   "Math::operator_+::Math.Quat::Math.Quat",
                                   "Math::operator_-::Math.Quat::Math.Quat",
                                   "Math::operator_+::Math.Vec3::Math.Vec3",
                                   "Math::operator_-::Math.Vec3::Math.Vec3",
                                   "Math::operator_*::Real::Math.Vec3",
                                   "Math::operator_*::Math.Vec3::Real",
                                   "Math::operator_*::Math.Vec3::Math.Vec3",
                                   "Math::operator_/::Math.Vec3::Real",
                               }));
    // 20 of the 144 probed binary keys answer. None involves Utils, none divides by a vector or
    // quaternion except Quat / Quat, and none multiplies a Matrix4x4 by a Vec3.
    EXPECT_EQ(binaryOperators.size(), 20u);
    // Only minus has unary forms, and only for Quat and Vec3. The other 22 unary keys give
    // Undefined.
    EXPECT_EQ(unaryOperators, (std::set<std::string>{"Math::operator_-::Math.Quat", "Math::operator_-::Math.Vec3"}));

    // One factory per class, reachable only through the "::" spelling.
    EXPECT_EQ(factoryKeys(context),
              (std::set<std::string>{"Math::Matrix3x3", "Math::Matrix4x4", "Math::Quat", "Math::Utils", "Math::Vec3"}));
    // 23 of the 180 class-and-name keys are static methods. Names such as rotate or length are
    // absent here because they are only instance methods.
    auto statics = staticKeys(context);
    EXPECT_EQ(statics.size(), 23u);
    EXPECT_EQ(statics, (std::set<std::string>{"Math::Matrix3x3::fromRowMajor",
                                              "Math::Matrix3x3::fromRows",
                                              "Math::Matrix3x3::fromColumns",
                                              "Math::Matrix3x3::diag",
                                              "Math::Matrix4x4::fromRowMajor",
                                              "Math::Matrix4x4::fromRows",
                                              "Math::Matrix4x4::fromColumns",
                                              "Math::Matrix4x4::fromVec3Quat",
                                              "Math::Quat::angleAxis",
                                              "Math::Quat::fromTo",
                                              "Math::Quat::normal",
                                              "Math::Quat::fromXYZW",
                                              "Math::Utils::mean",
                                              "Math::Utils::median",
                                              "Math::Utils::harmonicMean",
                                              "Math::Utils::min",
                                              "Math::Utils::max",
                                              "Math::Utils::sum",
                                              "Math::Utils::equals",
                                              "Math::Vec3::fromXYZ",
                                              "Math::Vec3::X_AXIS",
                                              "Math::Vec3::Y_AXIS",
                                              "Math::Vec3::Z_AXIS"}));

    // Matrix3x3 and Utils contribute no entries. normal is an instance entry for Vec3 but a static
    // key for Quat.
    auto entries = methodTableEntries();
    EXPECT_EQ(entries.size(), 18u);
    EXPECT_EQ(
        entries,
        (std::set<std::string>{
            "Math::Matrix4x4.inverse", "Math::Matrix4x4.postMult", "Math::Matrix4x4.preMult",
            "Math::Matrix4x4.transform3x3", "Math::Matrix4x4.transform3x3inv", "Math::Matrix4x4.transpose",
            "Math::Matrix4x4.getInvTranslate", "Math::Matrix4x4.getTranslate", "Math::Matrix4x4.getRotate",
            "Math::Matrix4x4.copy", "Math::Quat.rotate", "Math::Quat.conj", "Math::Quat.inverse", "Math::Vec3.length",
            "Math::Vec3.normal", "Math::Vec3.dot", "Math::Vec3.cross", "Math::Vec3.getOrthogonalUnitVector"}));
}

// Registering twice into a fresh context, or passing a null context, must leave the same keys as a
// single registration.
TEST_F(MathRegistration, RegisteringAgainOrElsewhereChangesNothing) {
    EvaluatorContext twice;
    Math_register_factories(&twice);
    Math_register_factories(&twice);
    Math_register_factories(nullptr);  // ignored
    // Each probe set is compared with the suite's shared context, so both contexts must expose
    // identical keys.
    EXPECT_EQ(operatorKeys(twice), operatorKeys(registeredContext()));
    EXPECT_EQ(factoryKeys(twice), factoryKeys(registeredContext()));
    EXPECT_EQ(staticKeys(twice), staticKeys(registeredContext()));
    // The method tables are still read through fresh instances, and the second registration leaves
    // their count at 18.
    EXPECT_EQ(methodTableEntries().size(), 18u);
    // The factory found under "Math::Vec3" must build an object whose class is Math::Vec3.
    EXPECT_EQ((*twice.lookup("Math::Vec3"))()->getTypeList().back(), "Math::Vec3");
}

// Each binary adapter converts its left operand, then its right, calls the native operator and
// wraps the result as an object of the listed class.
TEST_F(MathRegistration, OperatorAdaptersConvertLeftThenRight) {
    Any v = Any(vec(1, 2, 3));
    Any w = Any(vec(4, 5, 6));
    Any q = Any(quat(1, 2, 3, 4));
    Any r = Any(quat(0, 1, 0, 0));
    // diag(1, 2, 3) times (1, 2, 3) gives (1, 4, 9), and m3 * m3 squares the diagonal to 1, 4, 9.
    Any m3 = Any(Math::Matrix3x3::diag(1, 2, 3));
    // m4 has the identity rotation with 1, 2, 3 in components 12 to 14. So m4 + m4 doubles every
    // component, while m4 * m4 keeps the diagonal at 1 and adds the translations to 2, 4, 6.
    Any m4 = Any(Math::Matrix4x4::fromVec3Quat(vec(1, 2, 3), quat(0, 0, 0, 1)));
    struct Case {
        const char* key;
        Any lhs, rhs;
        const char* resultClass;
        Values components;
    };
    const Case cases[] = {
        {"Math::operator_+::Math.Matrix3x3::Math.Matrix3x3", m3, m3, "Math::Matrix3x3", {2, 0, 0, 0, 4, 0, 0, 0, 6}},
        {"Math::operator_-::Math.Matrix3x3::Math.Matrix3x3", m3, m3, "Math::Matrix3x3", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Math::operator_*::Math.Matrix3x3::Math.Matrix3x3", m3, m3, "Math::Matrix3x3", {1, 0, 0, 0, 4, 0, 0, 0, 9}},
        {"Math::operator_*::Math.Matrix3x3::Math.Vec3", m3, v, "Math::Vec3", {1, 4, 9}},
        {"Math::operator_+::Math.Matrix4x4::Math.Matrix4x4",
         m4,
         m4,
         "Math::Matrix4x4",
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 2}},
        {"Math::operator_-::Math.Matrix4x4::Math.Matrix4x4", m4, m4, "Math::Matrix4x4", Values(16, 0.0)},
        {"Math::operator_*::Math.Matrix4x4::Math.Matrix4x4",
         m4,
         m4,
         "Math::Matrix4x4",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}},
        {"Math::operator_*::Math.Quat::Real", q, Any(2.0), "Math::Quat", {2, 4, 6, 8}},
        {"Math::operator_*::Real::Math.Quat", Any(2), q, "Math::Quat", {2, 4, 6, 8}},
        {"Math::operator_*::Math.Quat::Math.Quat", Any(quat(1, 0, 0, 0)), r, "Math::Quat", {0, 0, -1, 0}},
        {"Math::operator_/::Math.Quat::Real", q, Any(2), "Math::Quat", {0.5, 1, 1.5, 2}},
        {"Math::operator_/::Math.Quat::Math.Quat", r, r, "Math::Quat", {0, 0, 0, 1}},
        {"Math::operator_+::Math.Quat::Math.Quat", q, r, "Math::Quat", {1, 3, 3, 4}},
        {"Math::operator_-::Math.Quat::Math.Quat", q, r, "Math::Quat", {1, 1, 3, 4}},
        {"Math::operator_+::Math.Vec3::Math.Vec3", v, w, "Math::Vec3", {5, 7, 9}},
        {"Math::operator_-::Math.Vec3::Math.Vec3", v, w, "Math::Vec3", {-3, -3, -3}},
        {"Math::operator_*::Real::Math.Vec3", Any(2), v, "Math::Vec3", {2, 4, 6}},  // an Int is a real
        {"Math::operator_*::Math.Vec3::Real", v, Any(0.5), "Math::Vec3", {0.5, 1, 1.5}},
        {"Math::operator_/::Math.Vec3::Real", v, Any(0), "Math::Vec3", {INFINITY, INFINITY, INFINITY}},
    };
    // ASSERT stops a case before classOf and componentsOf read a result that is not an object.
    for (const Case& c : cases) {
        Any result = binary(c.key, c.lhs, c.rhs);
        ASSERT_TRUE(result.isObject()) << c.key;
        EXPECT_EQ(classOf(result), c.resultClass) << c.key;
        EXPECT_TRUE(sameValues(componentsOf(result), c.components)) << c.key;
    }
    // The dot product is 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(binary("Math::operator_*::Math.Vec3::Math.Vec3", v, w), Any(32.0));  // a Real, not a vector
    Any negatedQuat = registeredContext().callUnaryOperator("Math::operator_-::Math.Quat", q);
    EXPECT_TRUE(sameValues(componentsOf(negatedQuat), {-1, -2, -3, -4}));
    Any negatedVec = registeredContext().callUnaryOperator("Math::operator_-::Math.Vec3", Any(vec(0, 1, -2)));
    // Negating the 0 component gives -0.0.
    EXPECT_TRUE(sameValues(componentsOf(negatedVec), {-0.0, -1, 2}));
    // Operands stay unchanged.
    EXPECT_TRUE(sameValues(componentsOf(v), {1, 2, 3}));
    EXPECT_TRUE(sameValues(componentsOf(q), {1, 2, 3, 4}));
}

// Each case must throw the listed runtime_error rather than return a value.
TEST_F(MathRegistration, OperandsOfTheWrongKindOrClassAreRefused) {
    Any v = Any(vec(1, 2, 3));
    Any q = Any(quat(0, 0, 0, 1));
    struct Case {
        std::function<Any()> call;
        const char* message;
    };
    const Case cases[] = {
        // Both operands wrong: the left one is reported.
        {[] { return binary("Math::operator_+::Math.Vec3::Math.Vec3", Any(1.0), Any("s")); },
         "Any does not represent an Object"},
        {[&] { return binary("Math::operator_*::Real::Math.Vec3", Any("two"), v); }, "Any does not represent a Real"},
        {[&] { return binary("Math::operator_*::Math.Quat::Real", q, Any()); }, "Any does not represent a Real"},
        {[] { return registeredContext().callUnaryOperator("Math::operator_-::Math.Vec3", Any()); },
         "Any does not represent an Object"},
        // An object of another class reaches the native operator as an empty pointer.
        {[&] { return binary("Math::operator_+::Math.Vec3::Math.Vec3", q, v); }, "Math::Vec3::operator+: lhs is empty"},
        {[&] { return binary("Math::operator_*::Math.Matrix3x3::Math.Vec3", Any(Math::Matrix3x3::diag(1, 1, 1)), q); },
         "Math::Matrix3x3::operator*: rhs is empty"},
        {[&] { return registeredContext().callUnaryOperator("Math::operator_-::Math.Quat", v); },
         "Math::Quat::operator-: operand is empty"},
    };
    // The message must match exactly, which pins down which operand is reported first.
    for (const Case& c : cases) EXPECT_THAT(c.call, ThrowsMessage<std::runtime_error>(c.message));
}

}  // namespace

// The inertia-tensor and mate-axis builders, called natively and as static methods through the
// evaluator context.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/BundleClassCheck.h"
#include "Math/Matrix3x3.h"
#include "Math/Vec3.h"
#include "Physics3D/Bodies/Inertia.h"
#include "Physics3D/Interactions/MateAxisData.h"
#include "Physics3D/Interactions/MateStiffness.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// Keys under which the evaluator context finds the two static methods: the class name, then the
// method name.
const std::string kSymmetricTensor = "Physics3D::Bodies::Inertia::symmetric_tensor";
const std::string kMateAxisDataCreate = "Physics3D::Interactions::MateAxisData::create";

// Fills the components through setDynamic, by key, as the evaluator's callers do.
std::shared_ptr<Math::Vec3> vec3(double x, double y, double z) {
    auto vector = std::make_shared<Math::Vec3>();
    vector->setDynamic("x", Any(x));
    vector->setDynamic("y", Any(y));
    vector->setDynamic("z", Any(z));
    return vector;
}

// An object that is not a Matrix3x3 gives an empty list, so a wrong result fails the comparison
// instead of being dereferenced as null.
std::vector<std::vector<double>> rows(const ObjectPtr& object) {
    auto m = std::dynamic_pointer_cast<Math::Matrix3x3>(object);
    if (!m) return {};
    return {{m->e00(), m->e01(), m->e02()}, {m->e10(), m->e11(), m->e12()}, {m->e20(), m->e21(), m->e22()}};
}

// Reads the six axes in a fixed order so that matchers can compare them as one list.
std::vector<double> axisValues(const ObjectPtr& object) {
    std::vector<double> values;
    for (const char* key :
         {"along_main", "along_normal", "along_cross", "around_main", "around_normal", "around_cross"}) {
        values.push_back(object->getDynamic(key).asReal());
    }
    return values;
}

class Physics3DBuilders : public ::testing::Test {
protected:
    // Physics3D classes derive from Physics ones and use Math types, so all three bundles are
    // registered.
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Math_register_factories, Physics_register_factories, Physics3D_register_factories});
    Any call(const std::string& key, std::vector<Any> args) const {
        return context->callStaticMethod(key, std::move(args));
    }
};

// Diagonal (1, 2, 3) goes to e00, e11 and e22; 4 fills e01 and e10, 5 fills e02 and e20, and 6
// fills e12 and e21.
const std::vector<std::vector<double>> kExpectedTensor = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};

TEST_F(Physics3DBuilders, SymmetricTensorMirrorsEachOffDiagonalValue) {
    auto diagonal = vec3(1, 2, 3);
    EXPECT_EQ(rows(Physics3D::Bodies::Inertia::symmetric_tensor(diagonal, 4, 5, 6)), kExpectedTensor);
    EXPECT_EQ(rows(call(kSymmetricTensor, {Any(diagonal), Any(4.0), Any(5.0), Any(6.0)}).asObject()), kExpectedTensor);
    // Int arguments are accepted where reals are and give the same tensor.
    EXPECT_EQ(rows(call(kSymmetricTensor, {Any(diagonal), Any(4), Any(5), Any(6)}).asObject()), kExpectedTensor);
    EXPECT_EQ(diagonal->x(), 1.0);  // read, not changed
    // The values are not checked: negatives, zeros and 1e300 pass through unchanged.
    EXPECT_EQ(rows(Physics3D::Bodies::Inertia::symmetric_tensor(vec3(-1, 0, 1), -2, 0, 1e300)),
              (std::vector<std::vector<double>>{{-1, -2, 0}, {-2, 0, 1e300}, {0, 1e300, 1}}));  // used as given
}

TEST_F(Physics3DBuilders, SymmetricTensorConvertsItsArgumentsFromTheLast) {
    Any diagonal(vec3(1, 2, 3));
    EXPECT_THAT(
        [&] {
            // The first argument is invalid too, yet the error names the fourth, so arguments are
            // converted from the last backwards; once the numbers are valid, the empty first
            // argument fails as an Object.
            call(kSymmetricTensor, {Any(), Any(1.0), Any(2.0), Any("c")});
        },
        ThrowsMessage<std::runtime_error>("Any does not represent a Real"));
    EXPECT_THAT(
        [&] {
            call(kSymmetricTensor, {Any(), Any(1.0), Any(2.0), Any(3.0)});
        },
        ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
    // The count is checked first: a single argument is refused with the expected and actual
    // counts.
    EXPECT_THAT([&] { call(kSymmetricTensor, {diagonal}); },
                ThrowsMessage<std::runtime_error>(kSymmetricTensor + " expects 4 arguments, got 1"));
    // A fifth argument is ignored rather than refused.
    EXPECT_NO_THROW(call(kSymmetricTensor, {diagonal, Any(1), Any(2), Any(3), Any("ignored")}));
}

TEST_F(Physics3DBuilders, SymmetricTensorRefusesAMissingDiagonal) {
    // A Quat in the diagonal's place reads as no diagonal at all, with the same message as a null
    // passed from native code.
    const std::string message = kSymmetricTensor + " expects a Math::Vec3 diagonal, got none";
    Any quat(make(*context, "Math::Quat"));
    EXPECT_THAT(
        [&] {
            call(kSymmetricTensor, {quat, Any(1.0), Any(2.0), Any(3.0)});
        },
        ThrowsMessage<std::runtime_error>(message));
    EXPECT_THAT([&] { Physics3D::Bodies::Inertia::symmetric_tensor(nullptr, 1, 2, 3); },
                ThrowsMessage<std::runtime_error>(message));
}

TEST_F(Physics3DBuilders, MateAxisDataCreateSetsAllSixAxes) {
    // The single value goes to every one of the six axes.
    EXPECT_THAT(axisValues(Physics3D::Interactions::MateAxisData::create(-0.5)), Each(-0.5));
    for (const Any& value : {Any(3), Any(2.5)}) {
        // Int and Real values are accepted alike, and the extra argument is ignored.
        ObjectPtr data = call(kMateAxisDataCreate, {value, Any("ignored")}).asObject();
        EXPECT_THAT(axisValues(data), Each(value.asReal()));
        // The result is a bare MateAxisData, not one of its derived stiffness or damping classes,
        // and it has no name and no owner.
        EXPECT_THAT(data->getTypeList(), ElementsAre("Kelvo::Core::Object", "Physics3D::Interactions::MateAxisData"));
        EXPECT_EQ(data->getName(), "");
        EXPECT_EQ(data->getOwner(), nullptr);
    }
}

TEST_F(Physics3DBuilders, MateAxisDataIsNeitherStiffnessNorDamping) {
    Any data = call(kMateAxisDataCreate, {Any(2.0)});
    ObjectPtr mate = make(*context, "Physics3D::Interactions::Hinge");
    // A Hinge's stiffness and damping are narrowed to MateStiffness and MateDamping, so their
    // common base is refused and both fields stay undefined.
    mate->setDynamic("stiffness", Any(data));
    mate->setDynamic("damping", Any(data));
    EXPECT_TRUE(mate->getDynamic("stiffness").isUndefined());
    EXPECT_TRUE(mate->getDynamic("damping").isUndefined());
}

TEST_F(Physics3DBuilders, MateAxisDataCreateRefusesWhatIsNoNumber) {
    EXPECT_THAT([&] { call(kMateAxisDataCreate, {Any("two")}); },
                ThrowsMessage<std::runtime_error>("Any does not represent a Real"));
    // Zero arguments fail on the count before any conversion, and the message uses the singular.
    EXPECT_THAT([&] { call(kMateAxisDataCreate, {}); },
                ThrowsMessage<std::runtime_error>(kMateAxisDataCreate + " expects 1 argument, got 0"));
}

}  // namespace

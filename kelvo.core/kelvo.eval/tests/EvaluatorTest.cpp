/*
 * Tests Evaluator::evalModel on small models built with the fixture's ModelBuilder. Robot and Arm
 * extend the sample Node, Hand extends nothing, and assignments along member paths fill a graph of
 * objects under one root. The tests check how intermediate objects are created, named and owned,
 * and how failed, invalid or unresolvable assignments behave and are reported. They also check
 * what carries over between runs of one evaluator (const-model instances) and what is looked up
 * again (registrations, the document of a record). The fixture's context and error reporter serve
 * every run of a test.
 */
#include "kelvo.eval/Evaluator.h"

#include "EvaluatorFixture.h"
#include "Sample/Node.h"
#include "Sample/Point.h"
#include "kelvo.error/ParserError.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Models : public EvaluatorFixture {
protected:
    Models() {
        robot = b.model("Demo::Robot", node);  // extends the sample Node: built by its factory
        arm = b.model("Demo::Arm", node);
        hand = b.model("Demo::Hand");  // no factory along its chain: a bare object
        robotArm = b.variable(robot, "arm", arm);
        armHand = b.variable(arm, "hand", hand);
        handGrip = b.variable(hand, "grip", b.realType());
        robotSpeed = b.variable(robot, "speed", b.realType());
    }

    // Shorthand for reading an object-valued member, used on evalModel's result and on its
    // children.
    ObjectPtr child(const ObjectPtr& object, const std::string& member) {
        return object->getDynamic(member).asObject();
    }

    Core::Evaluator evaluator{context, errors};
    ModelDeclPtr robot, arm, hand;
    VarDeclPtr robotArm, armHand, handGrip, robotSpeed;
};

TEST_F(Models, AModelWithoutAssignmentsIsItsRoot) {
    ObjectPtr root = evaluator.evalModel(robot);
    ASSERT_NE(root, nullptr);
    // The root is named after the last segment of the model's name: "Demo::Robot" gives "Robot".
    EXPECT_EQ(root->getName(), "Robot");
    EXPECT_EQ(root->getType(), robot);
    EXPECT_EQ(root->getOwner(), nullptr);
    // The last entry of the type list names the class that built the object: the sample Node's
    // factory for Robot, the bare runtime Object for Hand.
    EXPECT_EQ(root->getTypeList().back(), "Sample::Node");

    ObjectPtr bare = evaluator.evalModel(hand);
    EXPECT_EQ(bare->getTypeList().back(), "Kelvo::Core::Object");
    EXPECT_EQ(bare->getName(), "Hand");
}

TEST_F(Models, PathsCreateNamedOwnedIntermediateObjects) {
    // One assignment through three segments. arm and hand get no assignment of their own, yet they
    // are created to reach grip.
    b.assign(robot, {robotArm, armHand, handGrip}, b.real(0.5));
    ObjectPtr root = evaluator.evalModel(robot);

    ObjectPtr a = child(root, "arm");
    ObjectPtr h = child(a, "hand");
    // Each intermediate object is named by its owner's name, ".", and its member name.
    EXPECT_EQ(a->getName(), "Robot.arm");
    EXPECT_EQ(a->getOwner(), root);
    EXPECT_EQ(a->getType(), arm);
    EXPECT_EQ(h->getName(), "Robot.arm.hand");
    EXPECT_EQ(h->getOwner(), a);
    EXPECT_EQ(h->getDynamic("grip"), Any(0.5));
}

TEST_F(Models, DeclarationsWithoutValueGetANewInstanceOrTheSingleton) {
    ModelDeclPtr gravity = b.constModel("Demo::Gravity", point);
    VarDeclPtr robotGravity = b.variable(robot, "gravity", gravity);
    // A null value gives the member a new instance of its model type, owned by the root. For the
    // const model Gravity it gives the shared instance instead, named after the model with "." and
    // without owner.
    b.assign(robot, {robotArm}, nullptr);
    b.assign(robot, {robotGravity}, nullptr);
    ObjectPtr root = evaluator.evalModel(robot);

    ObjectPtr a = child(root, "arm");
    EXPECT_EQ(a->getName(), "Robot.arm");
    EXPECT_EQ(a->getOwner(), root);
    ObjectPtr g = child(root, "gravity");
    EXPECT_EQ(g->getName(), "Demo.Gravity");
    EXPECT_EQ(g->getOwner(), nullptr);
}

TEST_F(Models, AnObjectStoredTwiceKeepsItsFirstNameAndOwner) {
    VarDeclPtr spare = b.variable(robot, "spare", arm);
    b.assign(robot, {robotArm}, nullptr);
    // spare is assigned after arm and receives the very object arm holds.
    b.assign(robot, {spare}, b.ref(robotArm));
    ObjectPtr root = evaluator.evalModel(robot);
    EXPECT_EQ(child(root, "spare"), child(root, "arm"));
    // The name stays "Robot.arm", not "Robot.spare": the second store neither renames nor re-owns.
    EXPECT_EQ(child(root, "spare")->getName(), "Robot.arm");
}

TEST_F(Models, ValuesAreStoredAndMethodResultsNamed) {
    b.assign(robot, {nodeTip}, makePoint(1, 2));
    // The norm of (1, 2) is sqrt(5), and doubling it gives the expected weight. The call reads
    // tip, so tip's assignment must come earlier in the list.
    b.assign(robot, {nodeWeight}, b.binary(b.call(pointNorm, {}, b.ref(nodeTip)), "*", b.integer(2), b.realType()));
    ObjectPtr root = evaluator.evalModel(robot);
    auto tip = std::dynamic_pointer_cast<Sample::Point>(child(root, "tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getName(), "Robot.tip");
    EXPECT_EQ(tip->getOwner(), root);
    EXPECT_DOUBLE_EQ(root->get<double>("weight"), 2 * std::sqrt(5.0));
    EXPECT_THAT(records(), IsEmpty());
}

TEST_F(Models, AFailedExpressionSkipsItsAssignmentOnly) {
    ExprPtr missing = b.ref(robotSpeed);
    b.assign(robot, {nodeWeight}, b.real(1));
    // speed is read here before its own assignment below, so the reference finds nothing: one
    // NotInstantiated record, and weight keeps 1.
    b.assign(robot, {nodeWeight}, b.binary(missing, "+", b.real(1), b.realType()));
    b.assign(robot, {robotSpeed}, b.real(4));
    LogCapture capture;
    ObjectPtr root = evaluator.evalModel(robot);
    EXPECT_EQ(root->getDynamic("weight"), Any(1.0));
    EXPECT_EQ(root->getDynamic("speed"), Any(4.0));
    ASSERT_EQ(errors->getErrorCount(), 1u);
    EXPECT_EQ(errors->getErrors()[0]->getErrorCode(), RuntimeError::NotInstantiated);
    EXPECT_EQ(errors->getErrors()[0]->getSourceId(), "model.kv");
    EXPECT_THAT(capture.text(), HasSubstr("debug Failed to evaluate value of assignment to Robot.weight"));
}

TEST_F(Models, InvalidAssignmentsAreSkipped) {
    b.assign(robot, {robotSpeed}, b.real(1));
    // This later assignment would overwrite speed with 2, but it is invalid, so it is skipped
    // without any log output.
    b.assign(robot, {robotSpeed}, b.real(2))->setValid(false);
    LogCapture capture;
    EXPECT_EQ(evaluator.evalModel(robot)->getDynamic("speed"), Any(1.0));
    EXPECT_EQ(capture.text(), "");
}

TEST_F(Models, UnresolvablePathsEndTheEvaluation) {
    // Through a Real member that holds nothing: no model to create.
    VarDeclPtr inner = b.variable(hand, "inner", b.realType());
    // speed is a Real, so there is no model to create an intermediate object from: evalModel
    // returns null and logs the error.
    b.assign(robot, {robotSpeed, inner}, b.real(1));
    LogCapture capture;
    EXPECT_EQ(evaluator.evalModel(robot), nullptr);
    EXPECT_THAT(capture.text(), HasSubstr("error target type not found"));
}

TEST_F(Models, APathThroughARealValueThrows) {
    VarDeclPtr inner = b.variable(hand, "inner", b.realType());
    b.assign(robot, {robotSpeed}, b.real(1));
    // Here speed already holds 1.0, so the path walks into a Real value; this throws out of
    // evalModel instead of returning null.
    b.assign(robot, {robotSpeed, inner}, b.real(2));
    EXPECT_THROW(evaluator.evalModel(robot), std::runtime_error);
}

TEST_F(Models, AValueLessMemberOfPrimitiveTypeIsSkipped) {
    // No value and a primitive type leave nothing to instantiate, so speed stays Undefined and the
    // run goes on.
    b.assign(robot, {robotSpeed}, nullptr);
    ObjectPtr root = evaluator.evalModel(robot);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getDynamic("speed").isUndefined());
}

TEST_F(Models, AnObjectNeverOwnsItselfOrItsOwners) {
    VarDeclPtr me = b.variable(robot, "me", robot);
    VarDeclPtr back = b.variable(arm, "back", robot);
    b.assign(robot, {me}, b.self(robot));
    b.assign(robot, {robotArm}, nullptr);
    b.assign(robot, {robotArm, back}, b.self(robot));
    ObjectPtr root = evaluator.evalModel(robot);
    // Storing the root under its own member or under a child's member does not make it owned, so
    // no owner chain loops back.
    EXPECT_EQ(root->getOwner(), nullptr);
    EXPECT_EQ(child(root, "me"), root);
    EXPECT_EQ(child(child(root, "arm"), "back"), root);
    // Break the cycles the model itself made, so the graph can be freed.
    root->setDynamic("me", Any(0));
    child(root, "arm")->setDynamic("back", Any(0));
}

TEST_F(Models, TheGraphIsFreedWithItsRoot) {
    b.assign(robot, {robotArm, armHand, handGrip}, b.real(1));
    ObjectPtr root = evaluator.evalModel(robot);
    std::weak_ptr<Core::Object> watchRoot = root;
    ObjectPtr keptHand = child(child(root, "arm"), "hand");
    std::weak_ptr<Core::Object> watchArm = child(root, "arm");

    // Releasing the only outside reference frees root and arm. hand survives through keptHand, and
    // its owner then reads null, so a child does not keep its owner alive.
    root.reset();
    EXPECT_TRUE(watchRoot.expired());
    EXPECT_TRUE(watchArm.expired());
    EXPECT_EQ(keptHand->getOwner(), nullptr);  // its owner is gone
}

TEST_F(Models, EachRunStartsClean) {
    // First run: a model whose document names its source; its error carries that source.
    ModelBuilder other("other.kv");
    ModelDeclPtr loose = other.model("Loose");
    VarDeclPtr looseX = other.variable(loose, "x", other.realType());
    // x = x: the reference finds x unset, which gives one record carrying the builder's document
    // name.
    other.assign(loose, {looseX}, other.ref(looseX));
    evaluator.evalModel(loose);
    ASSERT_EQ(errors->getErrorCount(), 1u);
    EXPECT_EQ(errors->getErrors()[0]->getSourceId(), "other.kv");

    // A model without document must not report under the earlier run's document.
    ModelDeclPtr orphan =
        ModelDeclaration::create(Token(), b.token(TokenType::Identifier, "Orphan"), Token(), {}, {}, {});
    VarDeclPtr orphanY = b.variable(orphan, "y", b.realType());
    orphanY->setOwningDocument(nullptr);
    b.assign(orphan, {orphanY}, b.ref(orphanY));
    evaluator.evalModel(orphan);
    ASSERT_EQ(errors->getErrorCount(), 2u);
    EXPECT_EQ(errors->getErrors()[1]->getSourceId(), "");
}

TEST_F(Models, ConstModelsAreSharedAcrossRuns) {
    ModelDeclPtr gravity = b.constModel("Demo::Gravity", point);
    VarDeclPtr robotGravity = b.variable(robot, "gravity", gravity);
    b.assign(robot, {robotGravity}, b.ref(gravity));
    ObjectPtr first = evaluator.evalModel(robot);
    ObjectPtr second = evaluator.evalModel(robot);
    // Each run makes a new root, yet both roots read the same Gravity instance.
    EXPECT_NE(first, second);
    EXPECT_EQ(child(first, "gravity"), child(second, "gravity"));
}

// A run asks the registry once per declaration; the next run asks again, so that it sees what
// the host registered in between.
TEST_F(Models, RegistrationsBetweenRunsAreSeen) {
    MethodDeclPtr build = b.staticMethod(hand, "build", point);
    VarDeclPtr robotHand = b.variable(robot, "hand", hand);
    VarDeclPtr robotTip = b.variable(robot, "tip", point);
    b.assign(robot, {robotHand}, nullptr);
    // build is not registered yet, so the call gives one record and tip stays Undefined.
    b.assign(robot, {robotTip}, b.call(build, {}));
    ObjectPtr first = evaluator.evalModel(robot);
    EXPECT_EQ(child(first, "hand")->getTypeList().back(), "Kelvo::Core::Object");
    EXPECT_TRUE(first->getDynamic("tip").isUndefined());
    EXPECT_EQ(errors->getErrorCount(), 1u);  // the unregistered static method

    // These are registered only now; the second run looks them up again, so Hand is made by this
    // factory and build returns a Point.
    context->registerFactory("Demo::Hand", [] { return ObjectPtr(std::make_shared<Sample::Point>()); });
    context->registerStaticMethod("Demo::Hand::build",
                                  [](std::vector<Any>) { return Any(std::make_shared<Sample::Point>()); });
    ObjectPtr second = evaluator.evalModel(robot);
    EXPECT_EQ(child(second, "hand")->getTypeList().back(), "Sample::Point");
    EXPECT_EQ(child(second, "tip")->getName(), "Robot.tip");
    // Still one record: the second run reported nothing new.
    EXPECT_EQ(errors->getErrorCount(), 1u);
}

// Many models in one run, each with its own answer: those extending Point are built by its
// factory, the others are bare objects.
TEST_F(Models, EveryModelOfARunGetsItsOwnFactory) {
    constexpr int kModels = 40;
    for (int i = 0; i < kModels; ++i) {
        // Even indices extend Point and odd ones extend nothing, e.g. Part2 is built as a Point
        // and Part3 as a bare Object. Two runs check that each model keeps its own answer.
        ModelDeclPtr model = b.model("Demo::Part" + std::to_string(i), i % 2 == 0 ? point : nullptr);
        b.assign(robot, {b.variable(robot, "part" + std::to_string(i), model)}, nullptr);
    }
    for (int run = 0; run < 2; ++run) {
        ObjectPtr root = evaluator.evalModel(robot);
        for (int i = 0; i < kModels; ++i) {
            ObjectPtr part = child(root, "part" + std::to_string(i));
            EXPECT_EQ(part->getType()->getName(), "Part" + std::to_string(i));
            EXPECT_EQ(part->getTypeList().back(), i % 2 == 0 ? "Sample::Point" : "Kelvo::Core::Object") << i;
        }
    }
}

// The factory search climbs the extends chain and stops where the chain comes round again.
TEST_F(Models, AnExtendsCycleEndsTheFactorySearch) {
    ModelDeclPtr first = b.model("Demo::First");
    ModelDeclPtr second = b.model("Demo::Second", first);
    // First and Second extend each other and neither has a factory: the search must stop and fall
    // back to a bare Object.
    first->setExtends(second);
    EXPECT_EQ(evaluator.evalModel(second)->getTypeList().back(), "Kelvo::Core::Object");

    ModelDeclPtr pointLike = b.model("Demo::PointLike", point);
    ModelDeclPtr looped = b.model("Demo::Looped", pointLike);
    point->setExtends(looped);  // the ancestor with a factory lies on the cycle
    // The chain runs Looped, PointLike, Point, then back to Looped. Point is reached before the
    // loop closes, so its factory is used.
    EXPECT_EQ(evaluator.evalModel(looped)->getTypeList().back(), "Sample::Point");
}

TEST_F(Models, AnEmptyModelOrAssignmentEntryDoesNotCrash) {
    EXPECT_EQ(evaluator.evalModel(nullptr), nullptr);
    // A sorted list holding one null entry is passed over, and evalModel still returns the root.
    robot->setTopologicalSort({nullptr});
    EXPECT_NE(evaluator.evalModel(robot), nullptr);
}

}  // namespace
}  // namespace Kelvo::Testing

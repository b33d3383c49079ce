// A scene model run through the model evaluator: it fills a collision group with parts the
// scene declares, and a pair with that group and one made on the way. Objects are named after
// the path that first stored them and owned by that path's object; list entries are not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Physics/Bodies/Body.h"
#include "Physics/Charges/ContactGeometry.h"
#include "Physics/System.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.testing/ModelBuilder.h"
#include "Simulation/CollisionGroup.h"
#include "Simulation/DisableCollisionPair.h"
#include "SimulationTesting.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;
using ::testing::ElementsAre;

class SceneModel : public ::testing::Test {
protected:
    SceneModel() {
        for (auto registerBundle : {Math_register_factories, Physics_register_factories, Simulation_register_factories})
            registerBundle(context.get());

        // The bundle's classes as the front end declares them; list members have no model type.
        system = b.model("Physics::System");
        ModelDeclPtr body = b.model("Physics::Bodies::Body");
        ModelDeclPtr geometry = b.model("Physics::Charges::ContactGeometry");
        group = b.model("Simulation::CollisionGroup");
        ModelDeclPtr pair = b.model("Simulation::DisableCollisionPair");
        systems = b.variable(group, "systems", nullptr);
        bodies = b.variable(group, "bodies", nullptr);
        geometries = b.variable(group, "geometries", nullptr);
        group1 = b.variable(pair, "group1", group);
        group2 = b.variable(pair, "group2", group);

        scene = b.model("Demo::Scene");
        frame = b.variable(scene, "frame", system);
        wheel = b.variable(scene, "wheel", body);
        tyre = b.variable(scene, "tyre", geometry);
        car = b.variable(scene, "car", group);
        ignore = b.variable(scene, "ignore", pair);
    }

    static ObjectPtr child(const ObjectPtr& object, const std::string& member) {
        return object->getDynamic(member).asObject();
    }

    std::shared_ptr<Core::EvaluatorContext> context = std::make_shared<Core::EvaluatorContext>();
    std::shared_ptr<ErrorReporter> errors = std::make_shared<ErrorReporter>();
    Core::Evaluator evaluator{context, errors};
    ModelBuilder b;
    ModelDeclPtr system, group;
    VarDeclPtr systems, bodies, geometries, group1, group2;
    ModelDeclPtr scene;
    VarDeclPtr frame, wheel, tyre, car, ignore;
};

TEST_F(SceneModel, FillsAGroupAndAPairWithNamedOwnedObjects) {
    b.assign(scene, {frame}, nullptr);
    b.assign(scene, {wheel}, nullptr);
    b.assign(scene, {tyre}, nullptr);
    b.assign(scene, {car, systems}, b.array({b.ref(frame)}));
    b.assign(scene, {car, bodies}, b.array({b.ref(wheel), b.ref(frame)}));  // the frame is no body
    b.assign(scene, {car, geometries}, b.array({b.ref(tyre)}));
    b.assign(scene, {ignore, group1}, b.ref(car));
    b.assign(scene, {ignore, group2, bodies}, b.array({b.ref(wheel)}));  // makes group2 on the way

    ObjectPtr root = evaluator.evalModel(scene);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(errors->getErrorCount(), 0u);

    // The group: made on the path to its lists, named and owned by the scene.
    auto carGroup = std::dynamic_pointer_cast<Simulation::CollisionGroup>(child(root, "car"));
    ASSERT_NE(carGroup, nullptr);
    EXPECT_EQ(carGroup->getName(), "Scene.car");
    EXPECT_EQ(carGroup->getOwner(), root);

    // Its entries are the scene's own parts, which keep the scene as their owner.
    ObjectPtr frameObject = child(root, "frame");
    ObjectPtr wheelObject = child(root, "wheel");
    ObjectPtr tyreObject = child(root, "tyre");
    EXPECT_THAT(asObjects(carGroup->systems()), ElementsAre(frameObject));
    EXPECT_THAT(asObjects(carGroup->bodies()), ElementsAre(wheelObject, nullptr));
    EXPECT_THAT(asObjects(carGroup->geometries()), ElementsAre(tyreObject));
    for (const auto& [part, name] : {std::pair{frameObject, "Scene.frame"}, std::pair{wheelObject, "Scene.wheel"},
                                     std::pair{tyreObject, "Scene.tyre"}}) {
        EXPECT_EQ(part->getName(), name);
        EXPECT_EQ(part->getOwner(), root) << name;
    }

    // The pair: group1 is the car's group, still the scene's; group2 was made for the pair.
    auto pair = std::dynamic_pointer_cast<Simulation::DisableCollisionPair>(child(root, "ignore"));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getName(), "Scene.ignore");
    EXPECT_EQ(pair->getOwner(), root);
    EXPECT_EQ(pair->group1(), carGroup);
    ASSERT_NE(pair->group2(), nullptr);
    EXPECT_EQ(pair->group2()->getName(), "Scene.ignore.group2");
    EXPECT_EQ(pair->group2()->getOwner(), pair);
    EXPECT_THAT(asObjects(pair->group2()->bodies()), ElementsAre(wheelObject));
    EXPECT_EQ(pair->getDynamic("group1"), Any(ObjectPtr(carGroup)));
}

TEST_F(SceneModel, AGroupIsTheModelsRootWhenTheModelExtendsIt) {
    ModelDeclPtr cell = b.model("Demo::Cell", group);
    VarDeclPtr cellFrame = b.variable(cell, "frame", system);
    b.assign(cell, {cellFrame}, nullptr);
    b.assign(cell, {systems}, b.array({b.ref(cellFrame), b.ref(cellFrame)}));

    ObjectPtr root = evaluator.evalModel(cell);
    auto group = std::dynamic_pointer_cast<Simulation::CollisionGroup>(root);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), "Cell");
    ObjectPtr cellFrameObject = child(root, "frame");
    EXPECT_EQ(cellFrameObject->getOwner(), root);
    EXPECT_THAT(asObjects(group->systems()), ElementsAre(cellFrameObject, cellFrameObject));
}

}  // namespace
}  // namespace Kelvo::Testing

// The Physics3D classes against their table: type lists, listings, object fields, narrowing,
// list fields, the order in which initialisation walks them, and registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "kelvo.testing/BundleClassCheck.h"
#include "Math/Matrix3x3.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics/Charges/Material.h"
#include "Physics/Interactions/SurfaceContact/AdhesionType.h"
#include "Physics/Interactions/SurfaceContact/PointwiseElasticityType.h"
#include "Physics3D/Bodies/Inertia.h"
#include "Physics3D/Bodies/RigidBody.h"
#include "Physics3D/Bodies/RigidBodyKinematics.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Charges/ObjGeometry.h"
#include "Physics3D/Charges/TriMesh.h"
#include "Physics3D/Interactions/Friction/BodyOrientedDryFrictionType.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/Interactions/MateDamping.h"
#include "Physics3D/Interactions/MateStiffness.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/Interactions/SurfaceContact/PointwiseElasticityDryFrictionModel.h"
#include "Physics3D/Signals/PrismaticPositionOutput.h"
#include "Physics3D/System.h"
#include "Physics3D/Transform.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// Class names and namespace prefixes used to write the table; a full class name is a prefix
// followed by its own name.
const std::string kRoot = "Kelvo::Core::Object";
const std::string kVec3 = "Math::Vec3";
const std::string kTransform = "Physics3D::Transform";
const std::string kMaterial = "Physics::Charges::Material";
const std::string kBodies = "Physics3D::Bodies::";
const std::string kCharges = "Physics3D::Charges::";
const std::string kInteractions = "Physics3D::Interactions::";
const std::string kFriction = "Physics3D::Interactions::Friction::";
const std::string kContact = "Physics3D::Interactions::SurfaceContact::";
const std::string kSignals = "Physics3D::Signals::";
// Physics3D contact models type their fields to classes that live in the Physics bundle's
// namespace.
const std::string kPhysicsContact = "Physics::Interactions::SurfaceContact::";
const std::string kPointwiseModel = kContact + "PointwiseElasticityDryFrictionModel";
const std::string kAreaModel = kContact + "AreaDependentElasticityDryFrictionModel";

using BodyOrientedFriction = Physics3D::Interactions::Friction::BodyOrientedDryFrictionType;

// Key lists shared by several rows, each in alphabetical order like every key list in the table.
const std::vector<std::string> kMateKeys = {"charges", "damping", "enabled", "stiffness"};
const std::vector<std::string> kMotorKeys = {"charges", "desired_speed", "enabled", "gain", "max_force", "min_force"};
// Six coefficients: one along and one around each of the main, normal and cross axes.
const std::vector<std::string> kAxisKeys = {"along_cross",  "along_main",  "along_normal",
                                            "around_cross", "around_main", "around_normal"};
// Only the first five hold objects (see modelFields); the two restitution keys hold plain values.
const std::vector<std::string> kModelKeys = {
    "adhesion", "elasticity", "friction", "material_1", "material_2", "normal_restitution", "tangential_restitution"};

// Every mate types damping and stiffness to their own record classes; MateAxisData, their base, is
// not accepted, as the writes below show.
std::vector<std::pair<std::string, std::string>> mateRecords() {
    return {{"damping", kInteractions + "MateDamping"}, {"stiffness", kInteractions + "MateStiffness"}};
}

// Object fields of a shape that adds no single-object field of its own; Box and ObjGeometry each
// add a Vec3 and list their fields in full.
std::vector<std::pair<std::string, std::string>> shapeFields() {
    return {{"local_transform", kTransform}, {"material", kMaterial}};
}

// The two contact models differ only in the elasticity class; friction is typed to Physics'
// DryFrictionType in both.
std::vector<std::pair<std::string, std::string>> modelFields(const std::string& elasticity) {
    return {{"adhesion", kPhysicsContact + "AdhesionType"},
            {"elasticity", kPhysicsContact + elasticity},
            {"friction", "Physics::Interactions::Friction::DryFrictionType"},
            {"material_1", kMaterial},
            {"material_2", kMaterial}};
}

// Every class, in the order the bundle registers them.
const std::vector<ClassRow>& physics3DClasses() {
    // Each row gives the class, the class it derives from, all of its keys, and the keys holding a
    // single object with the class each requires. The table is built once, on the first call. List
    // fields such as charges, vertices and kinematically_controlled appear among the keys but not
    // among the object fields.
    static const std::vector<ClassRow> rows = {
        {kBodies + "Body",
         "Physics::Bodies::Body",
         {"inertia", "kinematics"},
         {{"inertia", "Physics::Bodies::Inertia"}, {"kinematics", kBodies + "Kinematics"}}},
        {kBodies + "Inertia", "Physics::Bodies::Inertia", {"mass", "tensor"}, {{"tensor", "Math::Matrix3x3"}}},
        {kBodies + "Kinematics",
         "Physics::Bodies::Kinematics",
         {"angularVelocity", "linearVelocity", "local_transform"},
         {{"angularVelocity", kVec3}, {"linearVelocity", kVec3}, {"local_transform", kTransform}}},
        {kBodies + "RigidBody",
         kBodies + "Body",
         {"inertia", "kinematics"},
         {{"inertia", kBodies + "Inertia"}, {"kinematics", kBodies + "RigidBodyKinematics"}}},
        {kBodies + "RigidBodyKinematics",
         kBodies + "Kinematics",
         {"angularVelocity", "linearVelocity", "local_cm_transform", "local_transform"},
         {{"angularVelocity", kVec3},
          {"linearVelocity", kVec3},
          {"local_cm_transform", kTransform},
          {"local_transform", kTransform}}},
        {kCharges + "Box",
         kCharges + "ContactGeometry",
         {"local_transform", "material", "size"},
         {{"local_transform", kTransform}, {"material", kMaterial}, {"size", kVec3}}},
        {kCharges + "ContactGeometry",
         "Physics::Charges::ContactGeometry",
         {"local_transform", "material"},
         shapeFields()},
        {kCharges + "Cylinder",
         kCharges + "ContactGeometry",
         {"height", "local_transform", "material", "radius"},
         shapeFields()},
        {kCharges + "MateConnector",
         "Physics::Charges::Charge",
         {"main_axis", "normal", "position"},
         {{"main_axis", kVec3}, {"normal", kVec3}, {"position", kVec3}}},
        {kCharges + "ObjGeometry",
         kCharges + "TriMeshGeometry",
         {"local_transform", "material", "path", "scale"},
         {{"local_transform", kTransform}, {"material", kMaterial}, {"scale", kVec3}}},
        {kCharges + "Sphere", kCharges + "ContactGeometry", {"local_transform", "material", "radius"}, shapeFields()},
        {kCharges + "TriMesh",
         kCharges + "TriMeshGeometry",
         {"indices", "local_transform", "material", "vertices"},
         shapeFields()},
        {kCharges + "TriMeshGeometry", kCharges + "ContactGeometry", {"local_transform", "material"}, shapeFields()},
        {kInteractions + "Cylindrical",
         kInteractions + "Mate",
         {"charges", "damping", "enabled", "initial_angle", "position", "stiffness"},
         mateRecords()},
        {kFriction + "BodyOrientedDryFrictionType",
         kFriction + "OrientedDryFrictionType",
         {"coefficient", "primary_direction", "reference_body", "secondary_coefficient"},
         {{"primary_direction", kVec3}, {"reference_body", kBodies + "RigidBody"}}},
        {kFriction + "GeometryOrientedDryFrictionType",
         kFriction + "OrientedDryFrictionType",
         {"coefficient", "primary_direction", "reference_geometry", "secondary_coefficient"},
         {{"primary_direction", kVec3}, {"reference_geometry", kCharges + "Sphere"}}},
        {kFriction + "OrientedDryFrictionType",
         "Physics::Interactions::Friction::DryFrictionType",
         {"coefficient", "primary_direction", "secondary_coefficient"},
         {{"primary_direction", kVec3}}},
        {kInteractions + "Hinge",
         kInteractions + "Mate",
         {"charges", "damping", "enabled", "initial_angle", "stiffness"},
         mateRecords()},
        {kInteractions + "Interaction", "Physics::Interactions::Interaction", {"charges", "enabled"}, {}},
        {kInteractions + "Interaction1DOF",
         kInteractions + "Interaction",
         {"charges", "enabled", "max_force", "min_force"},
         {}},
        {kInteractions + "LinearSpring",
         kInteractions + "SpringInteraction1DOF",
         {"charges", "damping", "enabled", "max_force", "min_force", "position", "stiffness"},
         {}},
        {kInteractions + "LinearVelocityMotor", kInteractions + "VelocityMotor", kMotorKeys, {}},
        {kInteractions + "Mate", kInteractions + "Interaction", kMateKeys, mateRecords()},
        {kInteractions + "MateAxisData", kRoot, kAxisKeys, {}},
        {kInteractions + "MateDamping", kInteractions + "MateAxisData", kAxisKeys, {}},
        {kInteractions + "MateStiffness", kInteractions + "MateAxisData", kAxisKeys, {}},
        {kInteractions + "Prismatic",
         kInteractions + "Mate",
         {"charges", "damping", "enabled", "position", "stiffness"},
         mateRecords()},
        {kInteractions + "RotationalVelocityMotor", kInteractions + "VelocityMotor", kMotorKeys, {}},
        {kInteractions + "SpringInteraction1DOF",
         kInteractions + "Interaction1DOF",
         {"charges", "damping", "enabled", "max_force", "min_force", "stiffness"},
         {}},
        {kAreaModel, kPhysicsContact + "Model", kModelKeys, modelFields("AreaDependentElasticityType")},
        {kPointwiseModel, kPhysicsContact + "Model", kModelKeys, modelFields("PointwiseElasticityType")},
        {kInteractions + "TorsionSpring",
         kInteractions + "SpringInteraction1DOF",
         {"angle", "charges", "damping", "enabled", "max_force", "min_force", "stiffness"},
         {}},
        {kInteractions + "VelocityMotor", kInteractions + "Interaction1DOF", kMotorKeys, {}},
        {kSignals + "HingeAngleOutput", "Physics::Signals::Output", {"hinge"}, {{"hinge", kInteractions + "Hinge"}}},
        {kSignals + "HingeAngularVelocityOutput",
         "Physics::Signals::Output",
         {"hinge"},
         {{"hinge", kInteractions + "Hinge"}}},
        {kSignals + "LinearVelocityMotorVelocityInput",
         "Physics::Signals::Input",
         {"motor"},
         {{"motor", kInteractions + "LinearVelocityMotor"}}},
        {kSignals + "PrismaticPositionOutput",
         "Physics::Signals::Output",
         {"prismatic"},
         {{"prismatic", kInteractions + "Prismatic"}}},
        {kSignals + "PrismaticVelocityOutput",
         "Physics::Signals::Output",
         {"prismatic"},
         {{"prismatic", kInteractions + "Prismatic"}}},
        {kSignals + "RigidBodyPositionOutput",
         "Physics::Signals::Output",
         {"rigid_body"},
         {{"rigid_body", kBodies + "RigidBody"}}},
        {kSignals + "RigidBodyVelocityOutput",
         "Physics::Signals::Output",
         {"rigid_body"},
         {{"rigid_body", kBodies + "RigidBody"}}},
        {kSignals + "RotationalVelocityMotorVelocityInput",
         "Physics::Signals::Input",
         {"motor"},
         {{"motor", kInteractions + "RotationalVelocityMotor"}}},
        {kSignals + "TorsionSpringAngleInput",
         "Physics::Signals::Input",
         {"spring"},
         {{"spring", kInteractions + "TorsionSpring"}}},
        {"Physics3D::System",
         "Physics::System",
         {"kinematically_controlled", "local_transform"},
         {{"local_transform", kTransform}}},
        {kTransform, kRoot, {"position", "rotation"}, {{"position", kVec3}, {"rotation", "Math::Quat"}}},
    };
    return rows;
}

class Physics3DClasses : public ::testing::Test {
protected:
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Math_register_factories, Physics_register_factories, Physics3D_register_factories});
    // Shadows the free make; the call inside is qualified so that it reaches Kelvo::Testing::make
    // instead of recursing.
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
};

TEST_F(Physics3DClasses, EveryClassMatchesItsRow) {
    // The count ties the table to 44 classes, so adding or removing a row must be matched here.
    ASSERT_EQ(physics3DClasses().size(), 44u);
    for (const ClassRow& row : physics3DClasses()) expectClassRow(*context, row);
}

TEST_F(Physics3DClasses, NarrowedAndTypedFieldsKeepOnlyTheirClass) {
    // Each write names the owner class, the key, the class of the value written, and whether the
    // field keeps it. Body's kinematics refuses the Physics Kinematics it narrows but keeps
    // RigidBodyKinematics. RigidBody narrows once more and refuses Physics3D Kinematics. A Mate's
    // stiffness refuses both its sibling MateDamping and their base MateAxisData.
    const ObjectWrite writes[] = {
        {kBodies + "Body", "kinematics", "Physics::Bodies::Kinematics", false},
        {kBodies + "Body", "kinematics", kBodies + "RigidBodyKinematics", true},
        {kBodies + "RigidBody", "kinematics", kBodies + "Kinematics", false},
        {kBodies + "RigidBody", "inertia", "Physics::Bodies::Inertia", false},
        {kBodies + "Inertia", "tensor", "Math::Matrix4x4", false},
        {kBodies + "Kinematics", "local_transform", kVec3, false},
        {kInteractions + "Mate", "stiffness", kInteractions + "MateDamping", false},
        {kInteractions + "Mate", "stiffness", kInteractions + "MateAxisData", false},
        {kInteractions + "Hinge", "damping", kInteractions + "MateStiffness", false},
        {kFriction + "BodyOrientedDryFrictionType", "reference_body", kCharges + "Box", false},
        {kFriction + "BodyOrientedDryFrictionType", "reference_body", kBodies + "Body", true},
        {kFriction + "GeometryOrientedDryFrictionType", "reference_geometry", "Physics::Charges::ContactGeometry",
         false},
        {kFriction + "GeometryOrientedDryFrictionType", "reference_geometry", kCharges + "ObjGeometry", true},
        {kPointwiseModel, "elasticity", kPhysicsContact + "AreaDependentElasticityType", false},
        {kPointwiseModel, "elasticity", kPhysicsContact + "ElasticityType", false},
        {kAreaModel, "elasticity", kPhysicsContact + "NoElasticityType", false},
        {kAreaModel, "friction", kFriction + "BodyOrientedDryFrictionType", true},
        {kPointwiseModel, "friction", "Physics::Interactions::Friction::ViscousFrictionType", false},
        {kSignals + "HingeAngleOutput", "hinge", kInteractions + "Prismatic", false},
        {kSignals + "RotationalVelocityMotorVelocityInput", "motor", kInteractions + "LinearVelocityMotor", false},
        {kSignals + "TorsionSpringAngleInput", "spring", kInteractions + "LinearSpring", false},
        {"Physics3D::System", "local_transform", kVec3, false},
        {kTransform, "position", "Math::Quat", false},
        {kTransform, "rotation", kVec3, false},
    };
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

TEST_F(Physics3DClasses, NarrowedFieldsShareTheBaseMember) {
    // Built directly, not through the context, because the accessors under test are the C++ ones.
    auto body = std::make_shared<Physics3D::Bodies::RigidBody>();
    auto kinematics = std::make_shared<Physics3D::Bodies::RigidBodyKinematics>();
    body->setDynamic("kinematics", Any(kinematics));
    EXPECT_EQ(body->kinematics(), kinematics);
    EXPECT_EQ(body->Physics3D::Bodies::Body::kinematics(), kinematics);
    // The narrowed accessor and the accessors of both bases read one stored value, not separate
    // copies.
    EXPECT_EQ(body->Physics::Bodies::Body::kinematics(), kinematics);
    // RigidBody requires RigidBodyKinematics, so a plain Physics3D Kinematics is refused without
    // an error.
    body->setDynamic("kinematics", Any(std::make_shared<Physics3D::Bodies::Kinematics>()));
    EXPECT_EQ(body->Physics::Bodies::Body::kinematics(), nullptr);  // stored empty, not merely read empty

    namespace Contact = Physics::Interactions::SurfaceContact;
    auto model = std::make_shared<Physics3D::Interactions::SurfaceContact::PointwiseElasticityDryFrictionModel>();
    auto pointwise = std::make_shared<Contact::PointwiseElasticityType>();
    model->setDynamic("elasticity", Any(pointwise));
    EXPECT_EQ(model->elasticity(), pointwise);
    EXPECT_EQ(model->Contact::Model::elasticity(), pointwise);
    // The pointwise model refuses area-dependent elasticity, and the base accessor then sees the
    // field empty instead of the earlier pointwise value.
    model->setDynamic("elasticity", Any(make(kPhysicsContact + "AreaDependentElasticityType")));
    EXPECT_EQ(model->Contact::Model::elasticity(), nullptr);
}

TEST_F(Physics3DClasses, ListFieldsKeepTheirLengthAndFailPartWay) {
    ObjectPtr connector = make(kCharges + "MateConnector");
    ObjectPtr box = make(kCharges + "Box");
    ObjectPtr body = make(kBodies + "RigidBody");

    // A mate keeps connectors only; a motor keeps any charge.
    auto mate = std::make_shared<Physics3D::Interactions::Prismatic>();
    // The body at index 1 is not a connector: its slot becomes empty, the list keeps length 3, and
    // no error is raised.
    mate->setDynamic("charges", Any(std::vector<Any>{Any(connector), Any(body), Any(connector)}));
    EXPECT_THAT(mate->charges(), ElementsAre(connector, nullptr, connector));
    EXPECT_THAT(mate->Physics::Interactions::Interaction::charges(), ElementsAre(connector, nullptr, connector));
    // Read back through the dynamic interface, the empty slot is an undefined Any.
    EXPECT_EQ(mate->getDynamic("charges"), Any(std::vector<Any>{Any(connector), Any(), Any(connector)}));
    // A Box is a charge but not a connector, so a mate refuses it too.
    mate->setDynamic("charges", Any(std::vector<Any>{Any(connector), Any(box)}));
    EXPECT_THAT(mate->charges(), ElementsAre(connector, nullptr));
    ObjectPtr motor = make(kInteractions + "RotationalVelocityMotor");
    // Only the body, which is not a charge at all, is emptied.
    motor->setDynamic("charges", Any(std::vector<Any>{Any(connector), Any(box), Any(body)}));
    EXPECT_EQ(motor->getDynamic("charges"), Any(std::vector<Any>{Any(connector), Any(box), Any()}));

    struct Case {
        ObjectPtr owner;
        std::string key;
        Any value;
        const char* message;
        Any left;  // what the field holds afterwards
    };
    ObjectPtr vertex = make(kVec3);
    // Unlike an object of the wrong class, a value that is not an object, including an empty Any,
    // raises an error. Entries converted before the failing one stay and later ones are dropped.
    // Traced: {0, 1, 2.0} keeps {0, 1}, because a Real is not converted to an Int, and {0.0, 1.0,
    // 2.0} fails at once and leaves the list empty. A value that is not a list leaves an empty
    // list.
    const Case cases[] = {
        {mate, "charges", Any(1.0), "Any does not represent an Array", Any(std::vector<Any>{})},
        {mate, "charges", Any(std::vector<Any>{Any(connector), Any(2.0), Any(connector)}),
         "Any does not represent an Object", Any(std::vector<Any>{Any(connector)})},
        {make(kCharges + "TriMesh"), "indices", Any(std::vector<Any>{0, 1, 2.0}), "Any does not represent an Int",
         Any(std::vector<Any>{0, 1})},
        {make(kCharges + "TriMesh"), "indices", Any(std::vector<Any>{0.0, 1.0, 2.0}), "Any does not represent an Int",
         Any(std::vector<Any>{})},
        {make(kCharges + "TriMesh"), "vertices", Any(std::vector<Any>{Any(vertex), Any()}),
         "Any does not represent an Object", Any(std::vector<Any>{Any(vertex)})},
        {make("Physics3D::System"), "kinematically_controlled", Any(std::vector<Any>{Any(body), Any(3)}),
         "Any does not represent an Object", Any(std::vector<Any>{Any(body)})},
        {make(kCharges + "ObjGeometry"), "path", Any(1.0), "Any does not represent a String", Any("")},
    };
    for (const Case& c : cases) {
        // The last entry of the type list is the name of the most derived class.
        SCOPED_TRACE(c.owner->getTypeList().back() + "." + c.key);
        EXPECT_THAT([&] { c.owner->setDynamic(c.key, Any(c.value)); }, ThrowsMessage<std::runtime_error>(c.message));
        // The state left after the error is checked as well, not only the message.
        EXPECT_EQ(c.owner->getDynamic(c.key), c.left);
    }

    // Entries of another class stay in place, empty.
    ObjectPtr mesh = make(kCharges + "TriMesh");
    // A Quat in the vertices list does not throw; its slot is kept and left empty.
    mesh->setDynamic("vertices", Any(std::vector<Any>{Any(vertex), Any(make("Math::Quat"))}));
    EXPECT_EQ(mesh->getDynamic("vertices"), Any(std::vector<Any>{Any(vertex), Any()}));
    ObjectPtr system = make("Physics3D::System");
    // Only the middle Transform, which is not a body, is emptied; the bodies around it keep their
    // places.
    system->setDynamic("kinematically_controlled", Any(std::vector<Any>{Any(body), Any(make(kTransform)), Any(body)}));
    EXPECT_EQ(system->getDynamic("kinematically_controlled"), Any(std::vector<Any>{Any(body), Any(), Any(body)}));
}

TEST_F(Physics3DClasses, KeysOfOtherClassesStayExtraValues) {
    // Keys that belong to a sibling class, such as a Hinge's initial_angle on a Prismatic, are not
    // fields of this class.
    const std::pair<std::string, std::string> cases[] = {
        {kInteractions + "Prismatic", "initial_angle"},
        {kInteractions + "Hinge", "position"},
        {kInteractions + "TorsionSpring", "position"},
        {kInteractions + "LinearSpring", "angle"},
    };
    for (const auto& [owner, key] : cases) {
        SCOPED_TRACE(owner + "." + key);
        ObjectPtr object = make(owner);
        // When unset, such a key reads as undefined, not as a default value.
        EXPECT_TRUE(object->getDynamic(key).isUndefined());
        object->setDynamic(key, Any("not a number"));  // stored unconverted
        EXPECT_EQ(object->getDynamic(key), Any("not a number"));
        // The extra key is listed after all of the class's own fields.
        EXPECT_EQ(entryKeys(*object).back(), key);
    }
}

// ---- Initialisation walks ----

TEST_F(Physics3DClasses, ARigidBodyInitialisesItsInertiaThenItsKinematics) {
    // Each logged object appends its name to log when it initialises, so log records the order of
    // the walk.
    std::vector<std::string> log;
    auto body = logged<Physics3D::Bodies::RigidBody>("body", log);
    auto inertia = logged<Physics3D::Bodies::Inertia>("inertia", log);
    auto kinematics = logged<Physics3D::Bodies::RigidBodyKinematics>("kinematics", log);
    inertia->setDynamic("tensor", Any(logged<Math::Matrix3x3>("tensor", log)));
    kinematics->setDynamic("local_transform", Any(logged<Physics3D::Transform>("transform", log)));
    kinematics->setDynamic("local_cm_transform", Any(logged<Physics3D::Transform>("cm", log)));
    body->setDynamic("kinematics", Any(kinematics));
    // Inertia is set after kinematics but still initialises first, so the walk follows the fields
    // and not the order of the writes.
    body->setDynamic("inertia", Any(inertia));

    body->triggerOnInit();
    // Every referenced object initialises before its owner, so body comes last; inside the
    // kinematics, local_cm_transform comes before local_transform.
    EXPECT_THAT(log, ElementsAre("tensor", "inertia", "cm", "transform", "kinematics", "body"));
}

TEST_F(Physics3DClasses, AContactModelInitialisesItsNarrowedLawsFirst) {
    namespace Contact = Physics::Interactions::SurfaceContact;
    std::vector<std::string> log;
    auto model = logged<Physics3D::Interactions::SurfaceContact::PointwiseElasticityDryFrictionModel>("model", log);
    model->setDynamic("material_1", Any(logged<Physics::Charges::Material>("material_1", log)));
    model->setDynamic("material_2", Any(logged<Physics::Charges::Material>("material_2", log)));
    model->setDynamic("adhesion", Any(logged<Contact::AdhesionType>("adhesion", log)));
    model->setDynamic("friction", Any(logged<BodyOrientedFriction>("friction", log)));
    // Elasticity is written last but still initialises first.
    model->setDynamic("elasticity", Any(logged<Contact::PointwiseElasticityType>("elasticity", log)));

    model->triggerOnInit();
    // Elasticity and friction initialise before the materials and adhesion, and the model
    // initialises after all of them.
    EXPECT_THAT(log, ElementsAre("elasticity", "friction", "material_1", "material_2", "adhesion", "model"));
}

TEST_F(Physics3DClasses, MatesInitialiseTheirRecordsButNotTheirConnectors) {
    std::vector<std::string> log;
    auto mate = logged<Physics3D::Interactions::Prismatic>("mate", log);
    mate->setDynamic("damping", Any(logged<Physics3D::Interactions::MateDamping>("damping", log)));
    mate->setDynamic("stiffness", Any(logged<Physics3D::Interactions::MateStiffness>("stiffness", log)));
    auto connector = logged<Physics3D::Charges::MateConnector>("connector", log);
    // The connector sits in the charges list field and never appears in the log below.
    mate->setDynamic("charges", Any(std::vector<Any>{Any(connector)}));

    // Two endpoints naming one mate: each walk reaches it, it initialises once.
    auto first = logged<Physics3D::Signals::PrismaticPositionOutput>("first", log);
    auto second = logged<Physics3D::Signals::PrismaticPositionOutput>("second", log);
    first->setDynamic("prismatic", Any(mate));
    second->setDynamic("prismatic", Any(mate));
    // The first walk initialises the mate along with its records; the second walk and the mate's
    // own call add nothing, so each object logs once.
    first->triggerOnInit();
    second->triggerOnInit();
    mate->triggerOnInit();
    // Stiffness comes before damping, and the connector, which is not walked, is missing.
    EXPECT_THAT(log, ElementsAre("stiffness", "damping", "mate", "first", "second"));
}

TEST_F(Physics3DClasses, ShapesAndFrictionsInitialiseWhatTheyReferenceFirst) {
    std::vector<std::string> log;
    // Four independent walks; each logs its references before itself, and their entries join in
    // the order of the calls.
    auto mesh = logged<Physics3D::Charges::ObjGeometry>("mesh", log);
    mesh->setDynamic("material", Any(logged<Physics::Charges::Material>("material", log)));
    mesh->setDynamic("local_transform", Any(logged<Physics3D::Transform>("transform", log)));
    mesh->setDynamic("scale", Any(logged<Math::Vec3>("scale", log)));

    auto friction = logged<BodyOrientedFriction>("friction", log);
    friction->setDynamic("primary_direction", Any(logged<Math::Vec3>("direction", log)));
    // reference_body is set after primary_direction, yet the body logs before the direction.
    friction->setDynamic("reference_body", Any(logged<Physics3D::Bodies::RigidBody>("body", log)));

    auto transform = logged<Physics3D::Transform>("rotated", log);
    // Only rotation is set, so the empty position adds nothing to the log.
    transform->setDynamic("rotation", Any(logged<Math::Quat>("rotation", log)));

    auto system = logged<Physics3D::System>("system", log);
    system->setDynamic("local_transform", Any(logged<Physics3D::Transform>("placement", log)));
    auto controlled = logged<Physics3D::Bodies::RigidBody>("controlled", log);
    // The controlled body sits in a list field and, like a mate's connectors, does not appear in
    // the log.
    system->setDynamic("kinematically_controlled", Any(std::vector<Any>{Any(controlled)}));

    mesh->triggerOnInit();
    friction->triggerOnInit();
    transform->triggerOnInit();
    system->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("scale", "transform", "material", "mesh", "body", "direction", "friction", "rotation",
                                 "rotated", "placement", "system"));
}

// ---- Registration ----

TEST_F(Physics3DClasses, OnlyInertiaAndMateAxisDataHaveStaticMethods) {
    // Looks up both method names on every class in the table; only Inertia's symmetric_tensor and
    // MateAxisData's create are found, so no derived class such as MateStiffness answers create.
    EXPECT_EQ(registeredStaticMethods(*context, physics3DClasses(), {"symmetric_tensor", "create"}),
              (std::set<std::string>{kBodies + "Inertia::symmetric_tensor", kInteractions + "MateAxisData::create"}));
}

TEST_F(Physics3DClasses, RegisteringTwiceKeepsTheSameFactories) {
    // A second registration in the same context must leave the factory of every class in the table
    // in place.
    expectRepeatedRegistrationKeepsTheFactories(Physics3D_register_factories, *context, physics3DClasses());
    // Physics3D's registration does not bring in its base bundle's classes, which is why the
    // fixtures also register Math and Physics.
    EXPECT_FALSE(registeredContext({Physics3D_register_factories})->lookup("Physics::Bodies::Body").has_value());
}

}  // namespace

// The Physics classes against their table: type lists, listings, object fields, field kinds and
// the order in which initialisation walks them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "kelvo.testing/BundleClassCheck.h"
#include "Math/Vec3.h"
#include "Physics/Bodies/Body.h"
#include "Physics/Bodies/Inertia.h"
#include "Physics/Bodies/Kinematics.h"
#include "Physics/Charges/ContactGeometry.h"
#include "Physics/Charges/Material.h"
#include "Physics/Interactions/Friction/DryFrictionType.h"
#include "Physics/Interactions/Interaction.h"
#include "Physics/Interactions/SurfaceContact/AdhesionType.h"
#include "Physics/Interactions/SurfaceContact/ElasticityType.h"
#include "Physics/Interactions/SurfaceContact/Model.h"
#include "Physics/Signals/Output.h"
#include "Physics/Signals/Vec3OutputSignal.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// kRoot is the parent named by every row without a Physics parent; the prefixes only shorten the
// keys, so kFriction + "DryFrictionType" reads "Physics::Interactions::Friction::DryFrictionType".
const std::string kRoot = "Kelvo::Core::Object";
const std::string kFriction = "Physics::Interactions::Friction::";
const std::string kContact = "Physics::Interactions::SurfaceContact::";
const std::string kSignals = "Physics::Signals::";

// Every class, in the order the bundle registers them.
const std::vector<ClassRow>& physicsClasses() {
    // Each row gives the class key, the parent key, the entry keys in alphabetical order, then the
    // object fields with the class each one declares. The "charges" list appears among the keys
    // but never among the object fields. The function-local static is built on the first call and
    // then shared by every test.
    static const std::vector<ClassRow> rows = {
        {"Physics::Bodies::Body",
         kRoot,
         {"inertia", "kinematics"},
         {{"inertia", "Physics::Bodies::Inertia"}, {"kinematics", "Physics::Bodies::Kinematics"}}},
        {"Physics::Bodies::Inertia", kRoot, {}, {}},
        {"Physics::Bodies::Kinematics", kRoot, {}, {}},
        {"Physics::Charges::Charge", kRoot, {}, {}},
        {"Physics::Charges::ContactGeometry",
         "Physics::Charges::Charge",
         {"material"},
         {{"material", "Physics::Charges::Material"}}},
        {"Physics::Charges::Material",
         kRoot,
         {"damping_capacity", "density", "elastic_limit", "failure_limit", "poissons_ratio", "relaxation_time",
          "youngs_modulus"},
         {}},
        {kFriction + "DryFrictionType", kFriction + "FrictionType", {"coefficient"}, {}},
        {kFriction + "FrictionType", kRoot, {}, {}},
        {kFriction + "ViscousFrictionType", kFriction + "FrictionType", {"viscosity"}, {}},
        {"Physics::Interactions::Interaction", kRoot, {"charges", "enabled"}, {}},
        {kContact + "AdhesionType", kContact + "NormalInteraction", {"viscosity"}, {}},
        {kContact + "AreaDependentElasticityType", kContact + "ElasticityType", {"relaxation_time", "stiffness"}, {}},
        {kContact + "ElasticityType", kContact + "NormalInteraction", {"relaxation_time", "stiffness"}, {}},
        {kContact + "Model",
         kRoot,
         {"adhesion", "elasticity", "friction", "material_1", "material_2", "normal_restitution",
          "tangential_restitution"},
         {{"adhesion", kContact + "AdhesionType"},
          {"elasticity", kContact + "ElasticityType"},
          {"friction", kFriction + "FrictionType"},
          {"material_1", "Physics::Charges::Material"},
          {"material_2", "Physics::Charges::Material"}}},
        {kContact + "NoAdhesionType", kContact + "AdhesionType", {"viscosity"}, {}},
        {kContact + "NoElasticityType", kContact + "ElasticityType", {"relaxation_time", "stiffness"}, {}},
        {kContact + "NoPlasticityType", kContact + "PlasticityType", {"plasticity"}, {}},
        {kContact + "NormalInteraction", kRoot, {}, {}},
        {kContact + "PlasticityType", kContact + "NormalInteraction", {"plasticity"}, {}},
        {kContact + "PointwiseElasticityType", kContact + "ElasticityType", {"relaxation_time", "stiffness"}, {}},
        {kSignals + "Input", kRoot, {}, {}},
        {kSignals + "InputSignal", kRoot, {"target"}, {{"target", kSignals + "Input"}}},
        {kSignals + "Output", kRoot, {}, {}},
        {kSignals + "OutputSignal", kRoot, {"source"}, {{"source", kSignals + "Output"}}},
        {kSignals + "RealInputSignal", kSignals + "InputSignal", {"target", "value"}, {{"target", kSignals + "Input"}}},
        {kSignals + "RealOutputSignal",
         kSignals + "OutputSignal",
         {"source", "value"},
         {{"source", kSignals + "Output"}}},
        {kSignals + "Vec3OutputSignal",
         kSignals + "OutputSignal",
         {"source", "value"},
         {{"source", kSignals + "Output"}, {"value", "Math::Vec3"}}},
        {"Physics::System", kRoot, {}, {}},
    };
    return rows;
}

// Each test gets a fresh context. Math is registered before Physics so that "Math::Vec3", the
// class of Vec3OutputSignal's value, and "Math::Quat" can be made.
class PhysicsClasses : public ::testing::Test {
protected:
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Math_register_factories, Physics_register_factories});
    // Binds the shared helper to this fixture's context, so tests pass only a class key.
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
};

TEST_F(PhysicsClasses, EveryClassMatchesItsRow) {
    // ASSERT rather than EXPECT, so a row added or dropped stops the test before the per-row
    // checks run on a wrong table.
    ASSERT_EQ(physicsClasses().size(), 28u);
    for (const ClassRow& row : physicsClasses()) expectClassRow(*context, row);
}

TEST_F(PhysicsClasses, ObjectFieldsKeepTheirClassAndSubclassesOnly) {
    // Each write names the owner class, the field, the class of the object written, and whether
    // the field keeps it. For example, Model.friction keeps ViscousFrictionType because it derives
    // from FrictionType. It refuses AdhesionType, which derives from NormalInteraction instead.
    const ObjectWrite writes[] = {
        {"Physics::Bodies::Body", "inertia", "Physics::Bodies::Kinematics", false},
        {"Physics::Charges::ContactGeometry", "material", "Physics::Charges::Charge", false},
        {kContact + "Model", "friction", kFriction + "ViscousFrictionType", true},
        {kContact + "Model", "friction", kContact + "AdhesionType", false},
        {kContact + "Model", "adhesion", kContact + "NoAdhesionType", true},
        {kContact + "Model", "elasticity", kContact + "PlasticityType", false},
        {kSignals + "InputSignal", "target", kSignals + "Output", false},
        {kSignals + "RealOutputSignal", "source", kSignals + "Input", false},
        {kSignals + "Vec3OutputSignal", "value", "Math::Quat", false},
    };
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

TEST_F(PhysicsClasses, ScalarFieldsConvertOrRefuseAndKeepTheirValue) {
    // good is written first and must read back as stored, for example Any(3) read back as
    // Any(3.0). bad must then throw message and leave stored in place.
    struct Case {
        std::string owner, key;
        Any good, stored, bad;
        const char* message;
    };
    // One Material serves as both good and stored, so the read-back compares the very same object.
    const Any material(make("Physics::Charges::Material"));
    const Case cases[] = {
        {"Physics::Charges::Material", "density", Any(3), Any(3.0), Any("dense"), "Any does not represent a Real"},
        {kFriction + "DryFrictionType", "coefficient", Any(0.5), Any(0.5), Any(true), "Any does not represent a Real"},
        {"Physics::Interactions::Interaction", "enabled", Any(true), Any(true), Any(1),
         "Any does not represent a Bool"},
        {kContact + "Model", "material_1", material, material, Any(), "Any does not represent an Object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner + "." + c.key);
        ObjectPtr object = make(c.owner);
        // c is const, so the value is copied into a fresh Any before the write.
        object->setDynamic(c.key, Any(c.good));
        EXPECT_EQ(object->getDynamic(c.key), c.stored);
        EXPECT_THAT([&] { object->setDynamic(c.key, Any(c.bad)); }, ThrowsMessage<std::runtime_error>(c.message));
        // A refused write must not disturb the value written before it.
        EXPECT_EQ(object->getDynamic(c.key), c.stored);
    }
}

TEST_F(PhysicsClasses, ChargeListsKeepTheirLengthAndFailPartWay) {
    auto interaction = std::make_shared<Physics::Interactions::Interaction>();
    ObjectPtr charge = make("Physics::Charges::Charge");
    ObjectPtr geometry = make("Physics::Charges::ContactGeometry");
    ObjectPtr material = make("Physics::Charges::Material");

    // A Material is not a charge, so it is kept as a null entry rather than raising an error.
    // getDynamic then reports that slot as an empty Any.
    interaction->setDynamic("charges", Any(std::vector<Any>{Any(charge), Any(geometry), Any(material)}));
    EXPECT_THAT(interaction->charges(), ElementsAre(charge, geometry, nullptr));
    EXPECT_EQ(interaction->getDynamic("charges"), Any(std::vector<Any>{Any(charge), Any(geometry), Any()}));
    EXPECT_TRUE(objectFields(*interaction).empty());  // lists are not object fields

    // A value that is not an array throws, yet the old three-element list is gone afterwards, so
    // the list is emptied before conversion.
    EXPECT_THAT([&] { interaction->setDynamic("charges", Any(1.0)); },
                ThrowsMessage<std::runtime_error>("Any does not represent an Array"));
    EXPECT_TRUE(interaction->charges().empty());

    EXPECT_THAT(
        [&] {
            // Conversion stops at 2.0. The charge before it stays, and the one after it is never
            // added.
            interaction->setDynamic("charges", Any(std::vector<Any>{Any(charge), Any(2.0), Any(charge)}));
        },
        ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
    EXPECT_THAT(interaction->charges(), ElementsAre(charge));

    // An empty array is accepted and leaves an empty list.
    interaction->setDynamic("charges", Any(std::vector<Any>{}));
    EXPECT_TRUE(interaction->charges().empty());
}

TEST_F(PhysicsClasses, AModelInitialisesItsLawsInDeclarationOrderBeforeItself) {
    namespace Contact = Physics::Interactions::SurfaceContact;
    std::vector<std::string> log;
    // Each logged object appends its name to log when it initialises, so log records the walk
    // order.
    auto model = logged<Contact::Model>("model", log);
    model->setDynamic("elasticity", Any(logged<Contact::ElasticityType>("elasticity", log)));
    model->setDynamic("adhesion", Any(logged<Contact::AdhesionType>("adhesion", log)));
    model->setDynamic("friction", Any(logged<Physics::Interactions::Friction::DryFrictionType>("friction", log)));
    model->setDynamic("material_2", Any(logged<Physics::Charges::Material>("material_2", log)));
    model->setDynamic("material_1", Any(logged<Physics::Charges::Material>("material_1", log)));

    // The fields are set in the reverse of their declared order. The walk still follows
    // declaration: material_1, material_2, friction, adhesion, elasticity, then the model itself.
    // The second trigger adds nothing, so each object initialises only once.
    model->triggerOnInit();
    model->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("material_1", "material_2", "friction", "adhesion", "elasticity", "model"));
}

TEST_F(PhysicsClasses, InitialisationSkipsEmptyFieldsAndNeverWalksLists) {
    namespace Contact = Physics::Interactions::SurfaceContact;
    std::vector<std::string> log;
    auto model = logged<Contact::Model>("model", log);
    auto elasticity = logged<Contact::ElasticityType>("elasticity", log);
    auto material = logged<Physics::Charges::Material>("material_2", log);
    model->setDynamic("elasticity", Any(elasticity));
    model->setDynamic("material_2", Any(material));
    // objectFields keeps one slot per declared field in alphabetical order (adhesion, elasticity,
    // friction, material_1, material_2). Unset fields show as nullptr.
    EXPECT_EQ(objectFields(*model), (ObjectList{nullptr, elasticity, nullptr, nullptr, material}));

    auto body = logged<Physics::Bodies::Body>("body", log);
    body->setDynamic("kinematics", Any(logged<Physics::Bodies::Kinematics>("kinematics", log)));
    body->setDynamic("inertia", Any(logged<Physics::Bodies::Inertia>("inertia", log)));

    auto interaction = logged<Physics::Interactions::Interaction>("interaction", log);
    auto geometry = logged<Physics::Charges::ContactGeometry>("listed geometry", log);
    interaction->setDynamic("charges", Any(std::vector<Any>{Any(geometry)}));

    // Unset fields are skipped. The body walks inertia before kinematics even though kinematics
    // was set first. The geometry held in the charges list is never logged.
    model->triggerOnInit();
    body->triggerOnInit();
    interaction->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("material_2", "elasticity", "model", "inertia", "kinematics", "body", "interaction"));
}

TEST_F(PhysicsClasses, AVectorSignalInitialisesItsVectorBeforeItsSource) {
    std::vector<std::string> log;
    auto signal = logged<Physics::Signals::Vec3OutputSignal>("signal", log);
    auto source = logged<Physics::Signals::Output>("source", log);
    auto vector = logged<Math::Vec3>("vector", log);
    signal->setDynamic("source", Any(source));
    signal->setDynamic("value", Any(vector));

    // The listing puts source before value, but initialisation walks value first, so the two
    // orders differ.
    EXPECT_EQ(objectFields(*signal), (ObjectList{source, vector}));
    signal->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("vector", "source", "signal"));
}

TEST_F(PhysicsClasses, OnlyTheThreeConcreteSignalsHaveAStaticBuilder) {
    // Only static methods named "create" are collected across the table's classes. The abstract
    // InputSignal and OutputSignal rows contribute none.
    EXPECT_EQ(registeredStaticMethods(*context, physicsClasses(), {"create"}),
              (std::set<std::string>{kSignals + "RealInputSignal::create", kSignals + "RealOutputSignal::create",
                                     kSignals + "Vec3OutputSignal::create"}));
}

TEST_F(PhysicsClasses, RegisteringTwiceKeepsTheSameFactories) {
    expectRepeatedRegistrationKeepsTheFactories(Physics_register_factories, *context, physicsClasses());
    // A context with only Physics registered cannot look up "Math::Vec3". Physics relies on Math
    // being registered and does not register Vec3 itself.
    EXPECT_FALSE(registeredContext({Physics_register_factories})->lookup("Math::Vec3").has_value());
}

}  // namespace

/*
 * Turns a SnapLayout (systems, bodies, connectors and mates that refer to each other by index)
 * into a declared Test model through the ModelBuilder, evaluates it with Core::Evaluator, and
 * returns the evaluated objects in layout order. The constructor registers Math, Physics and
 * Physics3D and declares the bundle classes once. Each build then declares a new model that
 * extends Test::Assembly, with fields such as s1, b0, c0 or hinge3 declared on demand and reused
 * across builds through the members cache. Inside build, every object is assigned into its field
 * before any of its own fields are. The recorded field paths are then walked again on the
 * evaluated root to find the handles. The seeded generators below produce such layouts, and
 * lyingObject returns objects whose class-name list names a class they are not.
 */
#include "kelvo.testing/SnapModels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "Physics3D/Bodies/RigidBodyKinematics.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "kelvo.eval/Evaluator.h"

#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace Kelvo::Testing {

// ---- Layouts ----

int SnapLayout::addSystem(int parent, std::optional<Pose> pose) {
    // The root at index 0 comes from SnapLayout's default member initializer, so the first call
    // here returns 1; the new system starts with a transform and with no listed bodies.
    systems.push_back(System{parent, true, pose, {}});
    return static_cast<int>(systems.size()) - 1;
}

int SnapLayout::addBody(int system, std::optional<Pose> pose) {
    // has_kinematics starts true, and generators may clear it later through bodies[i]; the
    // returned index is what connectors with on_body set use as their owner.
    bodies.push_back(Body{system, true, pose});
    return static_cast<int>(bodies.size()) - 1;
}

// owner indexes bodies when on_body is true and systems otherwise; nothing checks it here, and
// build indexes bodyPaths or systemPaths with it.
int SnapLayout::addConnector(bool on_body, int owner, const Vector& position, const Vector& main_axis,
                             const Vector& normal) {
    connectors.push_back(Connector{on_body, owner, position, main_axis, normal});
    return static_cast<int>(connectors.size()) - 1;
}

// Angle and offset are stored for every kind, but build writes angle only for hinges and
// cylindrical mates and offset only for prismatic and cylindrical ones.
void SnapLayout::addMate(MateKind kind, int holder, int connector0, int connector1, double angle, double offset) {
    mates.push_back(Mate{kind, holder, connector0, connector1, angle, offset});
}

// System transforms come first, so entry k matches systems[k] and entry systems.size() + i matches
// bodies[i]; a body without kinematics contributes a null entry to keep that alignment.
std::vector<std::shared_ptr<Physics3D::Transform>> SnapModel::transforms() const {
    std::vector<std::shared_ptr<Physics3D::Transform>> result;
    for (const auto& system : systems) result.push_back(system->local_transform());
    for (const auto& body : bodies)
        result.push_back(body->kinematics() ? body->kinematics()->local_transform() : nullptr);
    return result;
}

// ---- The factory ----

// The bundle classes as a front end declares them, and the test models built on them:
// Test::Part (a rigid body) and Test::Assembly (a system), whose members are declared as needed.
struct SnapModelFactory::Declarations {
    ModelDeclPtr vec3, quat, transform, kinematics, rigidBody, connector, system, part, assembly;
    // The prefix names the mate's field in its holder, followed by the mate's layout index, for
    // example hinge3.
    std::map<MateKind, std::pair<ModelDeclPtr, std::string>> mates;  // model and field prefix
    MethodDeclPtr fromXYZ, fromXYZW;
    VarDeclPtr position, rotation, bodyKinematics, kinematicsTransform, systemTransform, kinematicallyControlled;
    VarDeclPtr connectorPosition, mainAxis, normal, charges;
    VarDeclPtr hingeAngle, prismaticOffset, cylindricalAngle, cylindricalOffset;
    // Keyed by the owning declaration and the field name, so a later build reuses Test::Assembly's
    // "b3" rather than declaring it a second time.
    std::map<std::pair<const ModelDeclaration*, std::string>, VarDeclPtr> members;
};

SnapModelFactory::SnapModelFactory()
    : m_context(std::make_shared<Core::EvaluatorContext>()),
      m_errors(std::make_shared<ErrorReporter>()),
      m_declarations(std::make_shared<Declarations>()) {
    // Registers the factories the evaluator needs to create Math, Physics and Physics3D objects
    // for the declared classes below.
    Math_register_factories(m_context.get());
    Physics_register_factories(m_context.get());
    Physics3D_register_factories(m_context.get());

    ModelBuilder& b = m_builder;
    Declarations& d = *m_declarations;
    d.vec3 = b.model("Math::Vec3");
    d.quat = b.model("Math::Quat");
    d.fromXYZ = b.staticMethod(d.vec3, "fromXYZ", d.vec3);
    d.fromXYZW = b.staticMethod(d.quat, "fromXYZW", d.quat);
    d.transform = b.model("Physics3D::Transform");
    d.position = b.variable(d.transform, "position", d.vec3);
    d.rotation = b.variable(d.transform, "rotation", d.quat);
    d.kinematics = b.model("Physics3D::Bodies::RigidBodyKinematics");
    d.kinematicsTransform = b.variable(d.kinematics, "local_transform", d.transform);
    d.rigidBody = b.model("Physics3D::Bodies::RigidBody");
    d.bodyKinematics = b.variable(d.rigidBody, "kinematics", d.kinematics);
    d.connector = b.model("Physics3D::Charges::MateConnector");
    d.connectorPosition = b.variable(d.connector, "position", d.vec3);
    d.mainAxis = b.variable(d.connector, "main_axis", d.vec3);
    d.normal = b.variable(d.connector, "normal", d.vec3);
    d.system = b.model("Physics3D::System");
    d.systemTransform = b.variable(d.system, "local_transform", d.transform);
    // kinematically_controlled and charges are declared with a null type; build assigns array
    // expressions to them.
    d.kinematicallyControlled = b.variable(d.system, "kinematically_controlled", nullptr);

    ModelDeclPtr mate = b.model("Physics3D::Interactions::Mate");
    d.charges = b.variable(mate, "charges", nullptr);
    // Hinge, Prismatic and Cylindrical are declared with mate as their base, so the charges field
    // declared on mate is reachable through each of them.
    ModelDeclPtr hinge = b.model("Physics3D::Interactions::Hinge", mate);
    ModelDeclPtr prismatic = b.model("Physics3D::Interactions::Prismatic", mate);
    ModelDeclPtr cylindrical = b.model("Physics3D::Interactions::Cylindrical", mate);
    d.hingeAngle = b.variable(hinge, "initial_angle", b.realType());
    d.prismaticOffset = b.variable(prismatic, "position", b.realType());
    d.cylindricalAngle = b.variable(cylindrical, "initial_angle", b.realType());
    d.cylindricalOffset = b.variable(cylindrical, "position", b.realType());
    d.mates = {{MateKind::Plain, {mate, "mate"}},
               {MateKind::Hinge, {hinge, "hinge"}},
               {MateKind::Prismatic, {prismatic, "prismatic"}},
               {MateKind::Cylindrical, {cylindrical, "cylindrical"}}};

    // Layout objects live in fields declared on these two test classes, not on the bundle classes
    // themselves.
    d.part = b.model("Test::Part", d.rigidBody);
    d.assembly = b.model("Test::Assembly", d.system);
}

VarDeclPtr SnapModelFactory::member(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type) {
    // variable is a reference into the map, so assigning to it fills the cache in place. The first
    // caller's type wins: a later call with the same owner and name gets that first declaration
    // whatever type it passes.
    VarDeclPtr& variable = m_declarations->members[{owner.get(), name}];
    if (!variable) variable = m_builder.variable(owner, name, type);
    return variable;
}

ExprPtr SnapModelFactory::vector(const Vector& value) {
    ModelBuilder& b = m_builder;
    // Builds a Vec3::fromXYZ(x, y, z) call from three real literals.
    return b.call(m_declarations->fromXYZ, {b.real(value[0]), b.real(value[1]), b.real(value[2])});
}

// root.path[0].path[1]...
ExprPtr SnapModelFactory::pathExpression(const std::vector<VarDeclPtr>& path) {
    // Expects a non-empty path. The first field is referenced directly, and each later field is
    // taken as a member of the expression built so far.
    ExprPtr expression = m_builder.ref(path.front());
    for (std::size_t i = 1; i < path.size(); ++i) expression = m_builder.member(expression, path[i]);
    return expression;
}

SnapModel SnapModelFactory::build(const SnapLayout& layout) {
    ModelBuilder& b = m_builder;
    const Declarations& d = *m_declarations;
    // The pre-increment names the models Test::Model1, Test::Model2 and so on, so every build
    // declares a distinct model.
    ModelDeclPtr model = b.model("Test::Model" + std::to_string(++m_models), d.assembly);
    b.openBatch();

    auto place = [&](const std::vector<VarDeclPtr>& transform_path, const std::optional<Pose>& pose) {
        // The transform field itself is assigned first. Only a posed frame then gets a position
        // and a rotation; an unposed frame keeps what this assignment gives it, which the layout
        // describes as the identity.
        b.assign(model, transform_path, nullptr);
        if (!pose) return;
        auto at = [&](const VarDeclPtr& field) {
            auto path = transform_path;
            path.push_back(field);
            return path;
        };
        b.assign(model, at(d.position), vector(pose->position));
        const auto& q = pose->rotation;
        b.assign(model, at(d.rotation), b.call(d.fromXYZW, {b.real(q[0]), b.real(q[1]), b.real(q[2]), b.real(q[3])}));
    };
    // Takes the path by value, so the caller's vector stays unchanged and a copy with one more
    // field comes back.
    auto extended = [](std::vector<VarDeclPtr> path, const VarDeclPtr& last) {
        path.push_back(last);
        return path;
    };

    // Systems, each created in its parent's field before anything is stored into it.
    std::vector<std::vector<VarDeclPtr>> systemPaths(layout.systems.size());
    // Starts at 1 because system 0 is the model itself and its path is empty. A parent always
    // precedes its child, so systemPaths[parent] is already filled; its fields s1, s2, ... are
    // typed Test::Assembly.
    for (std::size_t k = 1; k < layout.systems.size(); ++k) {
        systemPaths[k] =
            extended(systemPaths[layout.systems[k].parent], member(d.assembly, "s" + std::to_string(k), d.assembly));
        b.assign(model, systemPaths[k], nullptr);
    }
    // Starts at 0 so the root's own transform, at path local_transform, is placed too.
    for (std::size_t k = 0; k < layout.systems.size(); ++k)
        if (layout.systems[k].has_transform) place(extended(systemPaths[k], d.systemTransform), layout.systems[k].pose);

    // Bodies with their kinematics and transforms.
    std::vector<std::vector<VarDeclPtr>> bodyPaths(layout.bodies.size());
    for (std::size_t i = 0; i < layout.bodies.size(); ++i) {
        const SnapLayout::Body& body = layout.bodies[i];
        bodyPaths[i] = extended(systemPaths[body.system], member(d.assembly, "b" + std::to_string(i), d.part));
        b.assign(model, bodyPaths[i], nullptr);
        // A body without kinematics gets nothing below, so transforms() reports a null entry for
        // it.
        if (!body.has_kinematics) continue;
        // The kinematics object is assigned before its local_transform, keeping the owner-first
        // order.
        b.assign(model, extended(bodyPaths[i], d.bodyKinematics), nullptr);
        place(extended(extended(bodyPaths[i], d.bodyKinematics), d.kinematicsTransform), body.pose);
    }

    // Connectors, named c0, c1, ... within their owner.
    std::vector<std::vector<VarDeclPtr>> connectorPaths(layout.connectors.size());
    std::map<std::pair<bool, int>, int> connectorsOf;
    for (std::size_t j = 0; j < layout.connectors.size(); ++j) {
        const SnapLayout::Connector& connector = layout.connectors[j];
        // The counter is keyed by (on_body, owner), so body 2 and system 2 number separately. For
        // example, connectors 0 and 1 on body 2 and connector 2 on system 2 are named c0, c1 and
        // c0.
        const std::string name = "c" + std::to_string(connectorsOf[{connector.on_body, connector.owner}]++);
        // Body connectors are declared on Test::Part and system connectors on Test::Assembly;
        // because the cache is keyed by owner, the same name becomes two distinct declarations.
        connectorPaths[j] = connector.on_body
                                ? extended(bodyPaths[connector.owner], member(d.part, name, d.connector))
                                : extended(systemPaths[connector.owner], member(d.assembly, name, d.connector));
        b.assign(model, connectorPaths[j], nullptr);
        b.assign(model, extended(connectorPaths[j], d.connectorPosition), vector(connector.position));
        b.assign(model, extended(connectorPaths[j], d.mainAxis), vector(connector.main_axis));
        b.assign(model, extended(connectorPaths[j], d.normal), vector(connector.normal));
    }

    // Mates, in the order of the layout.
    std::vector<std::vector<VarDeclPtr>> matePaths(layout.mates.size());
    for (std::size_t i = 0; i < layout.mates.size(); ++i) {
        const SnapLayout::Mate& mate = layout.mates[i];
        // at throws std::out_of_range for a kind missing from the map; all four MateKind values
        // are present.
        const auto& [mateModel, prefix] = d.mates.at(mate.kind);
        // The layout index keeps names unique within a holder; for example, mate 3 as a hinge
        // becomes hinge3 in its holder's field.
        matePaths[i] = extended(systemPaths[mate.holder], member(d.assembly, prefix + std::to_string(i), mateModel));
        b.assign(model, matePaths[i], nullptr);
        // charges holds path references to connector objects already assigned earlier in this
        // batch, so the mate points at connectors owned elsewhere rather than at new objects.
        b.assign(model, extended(matePaths[i], d.charges),
                 b.array({pathExpression(connectorPaths[mate.connector0]),
                          pathExpression(connectorPaths[mate.connector1])}));
        // Plain mates get nothing beyond their charges.
        if (mate.kind == MateKind::Hinge) b.assign(model, extended(matePaths[i], d.hingeAngle), b.real(mate.angle));
        if (mate.kind == MateKind::Prismatic)
            b.assign(model, extended(matePaths[i], d.prismaticOffset), b.real(mate.offset));
        if (mate.kind == MateKind::Cylindrical) {
            b.assign(model, extended(matePaths[i], d.cylindricalAngle), b.real(mate.angle));
            b.assign(model, extended(matePaths[i], d.cylindricalOffset), b.real(mate.offset));
        }
    }

    // Lists are assigned after every body exists, so each path expression names an assigned field;
    // a system with an empty list gets no assignment.
    for (std::size_t k = 0; k < layout.systems.size(); ++k) {
        std::vector<ExprPtr> listed;
        for (int body : layout.systems[k].kinematically_controlled) listed.push_back(pathExpression(bodyPaths[body]));
        if (!listed.empty()) b.assign(model, extended(systemPaths[k], d.kinematicallyControlled), b.array(listed));
    }
    b.closeBatch();

    // Evaluate, then let go of the assignments.
    const std::size_t errorsBefore = m_errors->getErrorCount();
    Core::Evaluator evaluator(m_context, m_errors);
    Core::ObjectPtr root = evaluator.evalModel(model);
    model->setTopologicalSort({});
    // A null root or any new error throws, and the evaluated root is then dropped.
    if (!root || m_errors->getErrorCount() != errorsBefore)
        throw std::runtime_error("the snapping model did not evaluate");

    // Handles, found through the same fields.
    auto at = [](const Core::ObjectPtr& object, const std::vector<VarDeclPtr>& path) {
        // Walks the path by field name with getDynamic; an empty path returns the object itself,
        // so systems[0] is the root.
        Core::ObjectPtr current = object;
        for (const VarDeclPtr& field : path) current = current->getDynamic(field->getName()).asObject();
        return current;
    };
    SnapModel result;
    // dynamic_pointer_cast yields null instead of throwing when the object is not of that class.
    result.root = std::dynamic_pointer_cast<Physics3D::System>(root);
    for (const auto& path : systemPaths)
        result.systems.push_back(std::dynamic_pointer_cast<Physics3D::System>(at(root, path)));
    for (const auto& path : bodyPaths)
        result.bodies.push_back(std::dynamic_pointer_cast<Physics3D::Bodies::RigidBody>(at(root, path)));
    for (const auto& path : connectorPaths)
        result.connectors.push_back(std::dynamic_pointer_cast<Physics3D::Charges::MateConnector>(at(root, path)));
    for (const auto& path : matePaths)
        result.mates.push_back(std::dynamic_pointer_cast<Physics3D::Interactions::Mate>(at(root, path)));
    return result;
}

// ---- Generators ----

namespace {

double uniform(std::mt19937_64& rng, double low, double high) {
    // Draws from the half-open range [low, high).
    return std::uniform_real_distribution<double>(low, high)(rng);
}

// True with the given probability; a probability of 0.1 is true about one draw in ten.
bool chance(std::mt19937_64& rng, double probability) { return uniform(rng, 0, 1) < probability; }

// Returns an index in 0..count-1; count must be at least 1.
int pick(std::mt19937_64& rng, int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }

// Components lie in [-2, 2) and are not normalised, so connector axes built from this are neither
// unit-length nor orthogonal.
Vector randomVector(std::mt19937_64& rng) { return {uniform(rng, -2, 2), uniform(rng, -2, 2), uniform(rng, -2, 2)}; }

Pose randomPose(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    // Normalising four standard normal draws gives a uniformly distributed unit quaternion, in x,
    // y, z, w order.
    std::array<double, 4> q{normal(rng), normal(rng), normal(rng), normal(rng)};
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& component : q) component /= norm;
    return Pose{randomVector(rng), q};
}

// Relies on the four MateKind enumerators being 0 to 3 in declaration order: Plain, Hinge,
// Prismatic, Cylindrical.
MateKind randomKind(std::mt19937_64& rng) { return static_cast<MateKind>(pick(rng, 4)); }

// Random draws in statements of their own: the order of function arguments is unspecified.
int addRandomConnector(SnapLayout& layout, bool on_body, int owner, std::mt19937_64& rng) {
    const Vector position = randomVector(rng);
    const Vector mainAxis = randomVector(rng);
    const Vector normal = randomVector(rng);
    return layout.addConnector(on_body, owner, position, mainAxis, normal);
}

void addRandomMate(SnapLayout& layout, int holder, int connector0, int connector1, std::mt19937_64& rng) {
    // Every mate draws kind, angle and offset in this fixed order, even when its kind uses neither
    // value, so a seed always consumes the same number of draws.
    const MateKind kind = randomKind(rng);
    const double angle = uniform(rng, -3, 3);
    const double offset = uniform(rng, -1, 1);
    layout.addMate(kind, holder, connector0, connector1, angle, offset);
}

void order(std::vector<SnapLayout::Mate>& mates, MateOrder mateOrder, std::mt19937_64& rng) {
    // Forward leaves the mates as built, and only Shuffled consumes rng. Each mate keeps its own
    // connector pair; only the order in which build assigns the mates changes.
    if (mateOrder == MateOrder::Reversed) std::reverse(mates.begin(), mates.end());
    if (mateOrder == MateOrder::Shuffled) std::shuffle(mates.begin(), mates.end(), rng);
}

}  // namespace

SnapLayout chainLayout(int bodies, MateOrder mateOrder, std::mt19937_64& rng, bool anchored) {
    SnapLayout layout;
    int previousOut = -1;
    // Each body gets an in connector and then an out connector, and a mate joins the previous
    // body's out to this body's in. For three bodies, that gives connectors 0 to 5 and mates (1,
    // 2) and (3, 4).
    for (int i = 0; i < bodies; ++i) {
        // randomPose is drawn only for an anchored first body, so anchored changes how much of rng
        // is consumed.
        const int body = layout.addBody(0, i == 0 && anchored ? std::optional<Pose>(randomPose(rng)) : std::nullopt);
        const int in = addRandomConnector(layout, true, body, rng);
        if (previousOut >= 0) addRandomMate(layout, 0, previousOut, in, rng);
        previousOut = addRandomConnector(layout, true, body, rng);
    }
    order(layout.mates, mateOrder, rng);
    return layout;
}

SnapLayout freePairsLayout(int pairs, std::mt19937_64& rng) {
    SnapLayout layout;
    for (int i = 0; i < pairs; ++i) {
        // Pair i uses bodies 2i and 2i + 1, which are unposed, and connectors with the same
        // indices.
        const int first = addRandomConnector(layout, true, layout.addBody(0), rng);
        const int second = addRandomConnector(layout, true, layout.addBody(0), rng);
        addRandomMate(layout, 0, first, second, rng);
    }
    return layout;
}

SnapLayout starLayout(int leaves, std::mt19937_64& rng) {
    SnapLayout layout;
    // The hub is body 0 and is posed half the time; every leaf is free.
    const int hub = layout.addBody(0, chance(rng, 0.5) ? std::optional<Pose>(randomPose(rng)) : std::nullopt);
    for (int i = 0; i < leaves; ++i) {
        const int hubSide = addRandomConnector(layout, true, hub, rng);
        const int leafSide = addRandomConnector(layout, true, layout.addBody(0), rng);
        // A coin flip decides which connector comes first in the mate.
        if (chance(rng, 0.5))
            addRandomMate(layout, 0, hubSide, leafSide, rng);
        else
            addRandomMate(layout, 0, leafSide, hubSide, rng);
    }
    order(layout.mates, MateOrder::Shuffled, rng);
    return layout;
}

SnapLayout treeLayout(int bodies, std::mt19937_64& rng) {
    SnapLayout layout;
    for (int i = 0; i < bodies; ++i) {
        const int body = layout.addBody(0, chance(rng, 0.1) ? std::optional<Pose>(randomPose(rng)) : std::nullopt);
        if (chance(rng, 0.1)) layout.systems[0].kinematically_controlled.push_back(body);
        if (i == 0) continue;
        // Each body after the first attaches to a random earlier body, so the mates form a tree
        // rooted at body 0.
        const int parentSide = addRandomConnector(layout, true, pick(rng, i), rng);
        const int childSide = addRandomConnector(layout, true, body, rng);
        if (chance(rng, 0.5))
            addRandomMate(layout, 0, parentSide, childSide, rng);
        else
            addRandomMate(layout, 0, childSide, parentSide, rng);
    }
    order(layout.mates, MateOrder::Shuffled, rng);
    return layout;
}

SnapLayout nestedLayout(int systems, int bodies_per_system, int branching, std::mt19937_64& rng) {
    SnapLayout layout;
    std::vector<int> lastConnector(systems);
    for (int k = 0; k < systems; ++k) {
        if (k > 0) {
            // Attached by its own connector to the last body of its parent.
            const int parent = (k - 1) / branching;
            layout.addSystem(parent);
            const int attachment = addRandomConnector(layout, false, k, rng);
            // The parent system holds the mate that joins its last connector to the child system's
            // attachment connector.
            addRandomMate(layout, parent, lastConnector[parent], attachment, rng);
        }
        // A chain of bodies hanging from the system's own connector.
        int previous = addRandomConnector(layout, false, k, rng);
        for (int i = 0; i < bodies_per_system; ++i) {
            const int body = layout.addBody(k);
            addRandomMate(layout, k, previous, addRandomConnector(layout, true, body, rng), rng);
            previous = addRandomConnector(layout, true, body, rng);
        }
        lastConnector[k] = previous;
    }
    return layout;
}

// Uses 1 + bodies / 4 systems, so 10 bodies give 3 systems.
SnapLayout randomLayout(int bodies, std::mt19937_64& rng) {
    SnapLayout layout;
    layout.systems[0].has_transform = chance(rng, 0.8);
    std::vector<int> depth{0};
    const int systems = 1 + bodies / 4;
    for (int k = 1; k < systems; ++k) {
        int parent = pick(rng, k);
        while (depth[parent] >= 3) parent = layout.systems[parent].parent;
        layout.addSystem(parent, chance(rng, 0.4) ? std::optional<Pose>(randomPose(rng)) : std::nullopt);
        // Overwrites the has_transform that addSystem set to true.
        layout.systems[k].has_transform = chance(rng, 0.95);
        depth.push_back(depth[parent] + 1);
    }

    // Connector owners: every body, and about half of the systems.
    std::vector<std::pair<bool, int>> owners;
    for (int i = 0; i < bodies; ++i) {
        const int system = pick(rng, systems);
        layout.addBody(system, chance(rng, 0.15) ? std::optional<Pose>(randomPose(rng)) : std::nullopt);
        layout.bodies[i].has_kinematics = chance(rng, 0.95);
        // A controlled body is listed either by its own system or by the root.
        if (chance(rng, 0.1)) layout.systems[chance(rng, 0.5) ? system : 0].kinematically_controlled.push_back(i);
        owners.emplace_back(true, i);
    }
    for (int k = 0; k < systems; ++k)
        if (chance(rng, 0.5)) owners.emplace_back(false, k);
    std::shuffle(owners.begin(), owners.end(), rng);

    // Each owner mated to an earlier one, then a few more mates that close loops.
    auto connectorOn = [&](const std::pair<bool, int>& owner) {
        return addRandomConnector(layout, owner.first, owner.second, rng);
    };
    const int count = static_cast<int>(owners.size());
    // Mating each owner to a random earlier one connects all owners; the holder is a random
    // system, independent of where the connectors live.
    for (int i = 1; i < count; ++i) {
        const int earlier = connectorOn(owners[pick(rng, i)]);
        const int later = connectorOn(owners[i]);
        if (chance(rng, 0.5))
            addRandomMate(layout, pick(rng, systems), earlier, later, rng);
        else
            addRandomMate(layout, pick(rng, systems), later, earlier, rng);
    }
    // count / 5 extra mates, for example 3 for 16 owners. Both ends may fall on the same owner.
    for (int i = 0; i < count / 5; ++i) {
        const int first = connectorOn(owners[pick(rng, count)]);
        const int second = connectorOn(owners[pick(rng, count)]);
        addRandomMate(layout, pick(rng, systems), first, second, rng);
    }
    order(layout.mates, MateOrder::Shuffled, rng);
    return layout;
}

// ---- Objects whose list of class names lies ----

std::shared_ptr<Core::Object> lyingObject(int kind) {
    using Core::Object;
    using namespace Physics3D::Interactions;
    switch (kind) {
        case 0: return objectClaiming<Object, Physics3D::System>();
        case 1: return objectClaiming<Object, Physics3D::Bodies::RigidBody>();
        case 2: return objectClaiming<Object, Hinge>();
        case 3: return objectClaiming<Mate, Hinge>();
        case 4: return objectClaiming<Mate, Prismatic>();
        case 5: return objectClaiming<Mate, Cylindrical>();
        case 6: return objectClaiming<Physics3D::Bodies::RigidBody, Physics3D::System>();
        default:
            // Kinds 0 to 6 are covered; any other value, negative ones included, throws.
            throw std::out_of_range("lyingObject expects a kind below " + std::to_string(kLyingObjects) + ", got " +
                                    std::to_string(kind));
    }
}

}  // namespace Kelvo::Testing

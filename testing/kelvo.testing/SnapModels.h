#pragma once
// Sample models for mate snapping, built as a front end and the model evaluator would build them
// (snapping finds frames through owners, which only the evaluator sets), and generators of
// chains, free pairs, stars, trees and nested subsystems. Used by the snapping tests and the
// snapping benchmark.
//
//     SnapModelFactory factory;
//     SnapLayout layout = chainLayout(10, MateOrder::Reversed, rng);
//     SnapModel model = factory.build(layout);
//     model.root->triggerOnInit();  // snaps

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Physics3D/Bodies/RigidBody.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/System.h"
#include "Physics3D/Transform.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.testing/ModelBuilder.h"

namespace Kelvo::Testing {

using Vector = std::array<double, 3>;

// A placement: position, then rotation (x, y, z, w).
struct Pose {
    Vector position;
    std::array<double, 4> rotation;
};

enum class MateKind { Plain, Hinge, Prismatic, Cylindrical };

// A model as plain data. System 0 is the root; a system's parent comes before it. Every
// object is stored into the field of its owner first, so the evaluator makes that its owner.
struct SnapLayout {
    struct System {
        int parent = -1;            // -1 for the root
        bool has_transform = true;  // a local_transform object, at the identity unless posed
        std::optional<Pose> pose;
        std::vector<int> kinematically_controlled;  // bodies its list names
    };
    struct Body {
        int system = 0;
        bool has_kinematics = true;  // kinematics with a local_transform object
        std::optional<Pose> pose;
    };
    struct Connector {
        bool on_body = true;  // owned by a body, or else by a system
        int owner = 0;
        Vector position, main_axis, normal;
    };
    struct Mate {
        MateKind kind = MateKind::Hinge;
        int holder = 0;  // the system whose field holds it
        int connector0 = 0, connector1 = 0;
        double angle = 0;   // initial_angle of hinges and cylindrical mates
        double offset = 0;  // position of prismatic and cylindrical mates
    };

    std::vector<System> systems{System{}};
    std::vector<Body> bodies;
    std::vector<Connector> connectors;
    std::vector<Mate> mates;  // in the order their fields are first assigned: the visiting order

    int addSystem(int parent, std::optional<Pose> pose = std::nullopt);
    int addBody(int system, std::optional<Pose> pose = std::nullopt);
    int addConnector(bool on_body, int owner, const Vector& position, const Vector& main_axis, const Vector& normal);
    void addMate(MateKind kind, int holder, int connector0, int connector1, double angle = 0, double offset = 0);
};

// The evaluated model, with its objects in the order of the layout.
struct SnapModel {
    std::shared_ptr<Physics3D::System> root;
    std::vector<std::shared_ptr<Physics3D::System>> systems;  // [0] is the root
    std::vector<std::shared_ptr<Physics3D::Bodies::RigidBody>> bodies;
    std::vector<std::shared_ptr<Physics3D::Charges::MateConnector>> connectors;
    std::vector<std::shared_ptr<Physics3D::Interactions::Mate>> mates;

    // The transform of every system, then of every body (empty where there is none).
    std::vector<std::shared_ptr<Physics3D::Transform>> transforms() const;
};

// Holds the evaluator context, with Math, Physics and Physics3D registered, and the declarations.
class SnapModelFactory {
public:
    SnapModelFactory();
    // Throws std::runtime_error when the model does not evaluate cleanly.
    SnapModel build(const SnapLayout& layout);

private:
    struct Declarations;
    ExprPtr vector(const Vector& value);
    ExprPtr pathExpression(const std::vector<VarDeclPtr>& path);
    VarDeclPtr member(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type);

    ModelBuilder m_builder;
    std::shared_ptr<Core::EvaluatorContext> m_context;
    std::shared_ptr<ErrorReporter> m_errors;
    std::shared_ptr<Declarations> m_declarations;
    int m_models = 0;
};

// ---- Generators: the same seed gives the same layout ----

enum class MateOrder { Forward, Reversed, Shuffled };

// Bodies 0..n-1 in the root, mate i joining body i to body i + 1; body 0 anchored (posed) or free.
SnapLayout chainLayout(int bodies, MateOrder order, std::mt19937_64& rng, bool anchored = true);
// n pairs of free bodies, each pair joined by one mate.
SnapLayout freePairsLayout(int pairs, std::mt19937_64& rng);
// A hub body with a leaf body mated to each of its connectors, mates shuffled.
SnapLayout starLayout(int leaves, std::mt19937_64& rng);
// A random tree of mates over bodies in the root, shuffled, with some bodies posed or kinematic.
SnapLayout treeLayout(int bodies, std::mt19937_64& rng);
// `systems` systems (the root included) in a tree where system k's parent is (k - 1) / branching.
// Each holds a chain of `bodies_per_system` bodies hanging from a connector of its own, and is
// attached by another connector of its own to the last body of its parent.
SnapLayout nestedLayout(int systems, int bodies_per_system, int branching, std::mt19937_64& rng);
// Anything goes: nested systems, posed and kinematic frames, system connectors, bodies without
// kinematics, systems without transform, extra mates that close loops, mates of every kind.
SnapLayout randomLayout(int bodies, std::mt19937_64& rng);

// ---- Objects whose list of class names lies ----

// A new `Base` whose list of class names is that of `Claimed`, a class it is not, as a faulty
// class could hand down: what snapping makes of an object must come from the object itself.
template <typename Base, typename Claimed>
std::shared_ptr<Base> objectClaiming() {
    struct Liar : Base {
        Liar() : Base(&Claimed::staticTypeList()) {}
    };
    return std::make_shared<Liar>();
}

// One lie of each kind that snapping could fall for, by index below kLyingObjects: a plain object
// claiming to be a system, a rigid body or a hinge; a plain mate claiming to be a hinge, a
// prismatic or a cylindrical mate; a rigid body claiming to be a system.
constexpr int kLyingObjects = 7;
std::shared_ptr<Core::Object> lyingObject(int kind);

}  // namespace Kelvo::Testing

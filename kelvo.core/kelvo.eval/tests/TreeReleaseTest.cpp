// Declaration trees are freed with the caller's last reference: owner links, types, bound nodes
// and the paths of sorted assignments do not keep the tree alive, and never dangle.

#include <memory>
#include <vector>

#include "EvaluatorFixture.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.nodes/Annotation.h"

namespace Kelvo::Testing {
namespace {

// Every node of a tree that links each kind of link the front end sets.
struct LinkedTree {
    std::vector<std::weak_ptr<Node>> nodes;
    std::weak_ptr<SortedAssignment> entry;
    ModelDeclPtr robot;

    explicit LinkedTree(ModelBuilder& b) {
        ModelDeclPtr vec = b.model("Math::Vec3");
        MethodDeclPtr make = b.staticMethod(vec, "make", vec);  // returns its own model
        MethodDeclPtr length = b.method(vec, "length", b.realType());
        OpOverloadPtr plus = b.overload("Math", "+", {vec, vec}, vec);
        OpOverloadPtr minus = b.overload("Math", "-", {vec}, vec);
        ModelDeclPtr gravity = b.constModel("Demo::Gravity");
        VarDeclPtr g = b.variable(gravity, "g", b.realType());
        b.assign(gravity, {g}, b.real(9.81));
        ModelDeclPtr base = b.model("Demo::Base");
        robot = b.model("Demo::Robot", base);
        VarDeclPtr next = b.variable(robot, "next", robot);  // a member of its own model's type
        VarDeclPtr tip = b.variable(robot, "tip", vec);
        VarDeclPtr reach = b.variable(robot, "reach", b.realType());
        VarDeclPtr list = b.variable(robot, "list", b.realType());
        VarDeclPtr scale = b.documentVariable("scale", b.realType(), b.real(2.0));
        AnnotationPtr note = Annotation::create(b.token(TokenType::Identifier, "note"), b.boolean(true));
        note->setOwningModel(robot);
        robot->appendToAnnotations(note);

        ExprPtr sum = b.binary(b.call(make, {}), "+", b.call(make, {}), nullptr, plus);
        b.assign(robot, {tip}, b.negate(sum, nullptr, minus));
        b.assign(robot, {reach}, b.binary(b.call(length, {}, b.ref(tip)), "*", b.ref(scale), b.realType()));
        b.assign(robot, {list}, b.index(b.array({b.member(b.ref(gravity), g)}), b.integer(0), b.realType()));
        b.assign(robot, {next}, nullptr);
        entry = b.assign(robot, {next, reach}, b.real(1.0), {next});
        for (const NodePtr& node :
             std::vector<NodePtr>{vec, make, length, plus, minus, gravity, g, base, robot, next, tip, scale, note, sum})
            nodes.push_back(node);
    }
};

class TreeRelease : public EvaluatorFixture {};

TEST_F(TreeRelease, ALinkedAndEvaluatedTreeIsFreedWithItsLastReference) {
    std::vector<std::weak_ptr<Node>> nodes;
    std::weak_ptr<SortedAssignment> entry;
    std::weak_ptr<Core::Object> root;
    {
        auto builder = std::make_unique<ModelBuilder>();
        LinkedTree tree(*builder);
        Core::Evaluator evaluator(context, errors);
        Core::ObjectPtr object = evaluator.evalModel(tree.robot);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getDynamic("next").asObject()->getDynamic("reach").asReal(), 1.0);
        EXPECT_TRUE(object->getDynamic("tip").isUndefined());  // no bundle registers Math here
        nodes = tree.nodes;
        entry = tree.entry;
        root = object;
    }
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(entry.expired());
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_TRUE(nodes[i].expired()) << "node " << i;
}

TEST_F(TreeRelease, AModelHeldAloneKeepsItsNamesAndIsFreedWhenDropped) {
    ModelDeclPtr model;
    OpOverloadPtr overload;
    std::weak_ptr<Document> document;
    {
        ModelBuilder builder("robot.kv");
        model = builder.model("Physics3D::Bodies::RigidBody");
        builder.assign(model, {builder.variable(model, "mass", builder.realType())}, builder.real(1.0));
        overload = builder.overload("Physics3D::Bodies", "*", {builder.realType(), model}, model);
        document = model->getOwningDocument();
        ASSERT_FALSE(document.expired());
    }
    EXPECT_TRUE(document.expired());
    EXPECT_EQ(model->getOwningDocument(), nullptr);
    EXPECT_EQ(model->getNameWithNamespace("::"), "Physics3D::Bodies::RigidBody");
    EXPECT_EQ(model->getNameWithNamespaceSkipFirst("::"), "Bodies::RigidBody");
    EXPECT_EQ(model->toString(), "Physics3D.Bodies.RigidBody");
    EXPECT_EQ(model->toKey(), "Physics3D_Bodies_RigidBody");
    EXPECT_EQ(model->getSourceIdOrDefault(), "robot.kv");
    EXPECT_EQ(overload->toKey(), "Physics3D::Bodies::operator_*::Real::Physics3D.Bodies.RigidBody");

    // Its own sorted list starts at it without keeping it alive.
    const std::weak_ptr<ModelDeclaration> held = model;
    const std::vector<SortedAssignmentPtr> entries = model->getTopologicalSort();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->getTargetPath().front(), model);
    model.reset();
    EXPECT_TRUE(held.expired());
    // An entry outliving its model finds the model and its member gone.
    EXPECT_EQ(entries[0]->getTargetPath().front(), nullptr);
    EXPECT_EQ(entries[0]->targetPathAsString(), "<Invalid path segment type>.<Invalid path segment type>");
}

TEST_F(TreeRelease, AnEntryOutOfEveryListKeepsNoNodeOfItsPathsAlive) {
    ModelDeclPtr model = b.model("Demo::Loose");
    VarDeclPtr x = b.variable(model, "x", b.realType());
    const SortedAssignmentPtr entry = b.assign(model, {x}, b.real(1.0), {x});
    model->setTopologicalSort({});
    const std::weak_ptr<ModelDeclaration> held = model;
    model.reset();
    x.reset();
    b = ModelBuilder();  // drops the documents
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(entry->getTargetPath().front(), nullptr);
    EXPECT_EQ(entry->getThisPath().back(), nullptr);
}

// A copy of a path refers to its nodes as the entry does: it hands out the model while the model
// lives, and an entry made from it reads nothing freed once the model is gone.
TEST_F(TreeRelease, ACopiedPathNeverDangles) {
    auto first = std::make_unique<ModelBuilder>("first.kv");
    ModelDeclPtr source = first->constModel("Demo::Source");
    VarDeclPtr x = first->variable(source, "x", first->realType());
    const SortedAssignmentPtr entry = first->assign(source, {x}, first->real(1.0));

    const auto copy = entry->getTargetPath();
    const std::weak_ptr<Node> start = copy.front();
    EXPECT_FALSE(start.expired());
    EXPECT_EQ(start.lock(), source);

    ModelDeclPtr other = b.model("Demo::Other");
    other->setTopologicalSort({SortedAssignment::create({}, copy, 0, 0, 0, true, b.real(2.0), nullptr)});
    source.reset();
    x.reset();
    first.reset();
    EXPECT_TRUE(start.expired());
    // Its nodes are gone, so the path cannot be walked.
    Core::Evaluator evaluator(context, errors);
    LogCapture capture;
    EXPECT_EQ(evaluator.evalModel(other), nullptr);
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("error target type not found"));
}

// An entry whose paths name a node that is gone (a model or member dropped with its document)
// cannot be walked: the evaluation ends as on any path it cannot walk, with the error line and
// an empty result, and nothing is stored under a name the path does not give.
TEST_F(TreeRelease, APathThroughAGoneNodeEndsTheEvaluation) {
    // Which nodes the paths name: the evaluated model, its member, a dropped model and its member.
    struct Nodes {
        NodePtr robot, speed, dropped, gone;
    };
    struct Case {
        const char* what;
        std::vector<NodePtr> (*thisPath)(const Nodes&);
        std::vector<NodePtr> (*targetPath)(const Nodes&);
    };
    const Case cases[] = {
        {"the assigned member", [](const Nodes&) { return std::vector<NodePtr>{}; },
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.robot, n.gone};
         }},
        {"a member on the way to the target", [](const Nodes&) { return std::vector<NodePtr>{}; },
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.robot, n.gone, n.speed};
         }},
        {"a member on the way to this",
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.robot, n.gone};
         },
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.robot, n.speed};
         }},
        {"the model the target path starts at", [](const Nodes&) { return std::vector<NodePtr>{}; },
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.dropped, n.speed};
         }},
        {"the model the this path starts at", [](const Nodes& n) { return std::vector<NodePtr>{n.dropped}; },
         [](const Nodes& n) {
             return std::vector<NodePtr>{n.robot, n.speed};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelDeclPtr robot = b.model("Demo::Robot");
        VarDeclPtr speed = b.variable(robot, "speed", b.realType());
        auto other = std::make_unique<ModelBuilder>("other.kv");
        ModelDeclPtr dropped = other->model("Demo::Dropped");
        {
            // Of a model type, so that only its being gone stops the walk.
            const Nodes nodes{robot, speed, dropped, other->variable(dropped, "gone", robot)};
            robot->setTopologicalSort(
                {SortedAssignment::create(c.thisPath(nodes), c.targetPath(nodes), 0, 0, 0, true, b.real(1.0), speed)});
        }
        dropped.reset();
        other.reset();

        Core::Evaluator evaluator(context, errors);
        LogCapture capture;
        EXPECT_EQ(evaluator.evalModel(robot), nullptr);
        EXPECT_THAT(capture.text(), ::testing::HasSubstr("error target type not found"));
        EXPECT_EQ(errors->getErrorCount(), 0u);
    }
}

// Models whose sorted lists start at each other (A's entry at B, B's at A) form no ownership
// cycle: both are freed with their document.
TEST_F(TreeRelease, ModelsWhoseListsStartAtEachOtherAreFreed) {
    std::weak_ptr<ModelDeclaration> first, second;
    {
        ModelBuilder builder;
        ModelDeclPtr a = builder.constModel("Demo::A");
        ModelDeclPtr other = builder.constModel("Demo::B");
        VarDeclPtr x = builder.variable(a, "x", builder.realType());
        VarDeclPtr y = builder.variable(other, "y", builder.realType());
        a->setTopologicalSort({SortedAssignment::create({}, {other, y}, 0, 0, 0, true, builder.real(1.0), y)});
        other->setTopologicalSort({SortedAssignment::create({a}, {a, x}, 0, 0, 0, true, builder.real(2.0), x)});
        first = a;
        second = other;
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

}  // namespace
}  // namespace Kelvo::Testing

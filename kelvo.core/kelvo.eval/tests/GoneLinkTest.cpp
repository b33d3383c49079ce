// A link of the declaration tree that was set and whose node is gone (dropped with its document)
// reads empty, as a link never set does, but it does not mean "not set": wherever the evaluation
// would follow it, the evaluation ends as on a path it cannot walk (the error line, an empty
// result, no record), instead of evaluating a model as something it is not. A link never set
// still means "not set", and the same tree with it evaluates as before.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EvaluatorFixture.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.nodes/VarAssignment.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;

// What the host's models link to: declarations of a library's documents (one per namespace), all
// dropped together unless the host keeps the library.
struct Library {
    ModelBuilder b{"library.kv"};
    ModelDeclPtr node = b.model("Sample::Node");  // a class the sample bundle registers
    ModelDeclPtr shape = b.model("Lib::Shape");   // no factory: a bare object
    VarDeclPtr size = b.variable(shape, "size", b.realType());
    MethodDeclPtr make = b.staticMethod(shape, "make", shape);
    OpOverloadPtr plus = b.overload("Lib", "+", {shape, shape}, shape);
    OpOverloadPtr minus = b.overload("Lib", "-", {shape}, shape);
    ModelDeclPtr gravity = b.constModel("Lib::Gravity");
    VarDeclPtr scale = b.documentVariable("scale", b.realType(), b.real(3.0));
};

// What the host's building function returns: only its model's own document, the library too when
// the host keeps it, and whatever single node a case keeps besides.
struct Built {
    DocPtr document;
    std::shared_ptr<Library> library;
    std::vector<NodePtr> held;

    ModelDeclPtr mech() const {
        return document->findFirstMemberOfType("Mech", NodeType::ModelDeclaration)->asModelDeclaration();
    }
};

// One link under test. `build` adds to Demo::Mech (whose own member `size` holds 2.0) what the case
// needs, and sets the link under test only when `linked`; the value it looks at is Mech's `out`.
struct Case {
    const char* link;
    void (*build)(Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built& built);
    // The outcome with the library kept (as the links would read were they shared pointers), and
    // with the link never set (as today).
    const char* kept;
    const char* neverSet;
    // The outcome with the library dropped: the evaluation ended, unless the evaluation needs
    // nothing of the gone node.
    const char* gone = "ended";
};

enum class LinkState { Kept, Gone, NeverSet };

// The host's function: builds the library and its own model and returns the model's document.
Built buildHost(const Case& c, LinkState state) {
    auto library = std::make_shared<Library>();
    ModelBuilder own("mech.kv");
    ModelDeclPtr mech = own.model("Demo::Mech");
    own.assign(mech, {own.variable(mech, "size", own.realType())}, own.real(2.0));
    Built built{mech->getOwningDocument(), nullptr, {}};
    c.build(*library, own, mech, state != LinkState::NeverSet, built);
    if (state == LinkState::Kept) built.library = library;
    return built;
}

std::string describe(const Any& value) {
    if (value.isUndefined()) return "undefined";
    if (value.isReal()) {
        std::ostringstream text;
        text << value.asReal();
        return text.str();
    }
    const ObjectPtr object = value.asObject();
    return object->getTypeList().back() + " " + (object->getType() ? object->getType()->getName() : "-");
}

// The root's class, its `out` and each record's code and source id; "ended" for no root.
std::string outcome(const ObjectPtr& root, const ErrorReporter& errors) {
    if (!root) return "ended";
    std::string text = root->getTypeList().back() + ", out " + describe(root->getDynamic("out"));
    for (const auto& error : errors.getErrors())
        text += ", " + std::to_string(error->getErrorCode()) + "@" + error->getSourceId();
    return text;
}

// What an evaluation with that outcome logs: the error line of a path it cannot walk when it
// ended, nothing otherwise.
std::vector<std::string> linesOf(const std::string& outcome) {
    if (outcome == "ended") return {"error target type not found"};
    return {};
}

// An identifier as the front end leaves it: its type and the node it names, each when given.
ExprPtr identifier(ModelBuilder& own, const std::string& name, const TypePtr& type, const NodePtr& bound) {
    ConstantPtr constant = Constant::create(own.token(TokenType::Identifier, name));
    constant->setType(type);
    constant->setBoundNode(bound);
    return constant;
}

// receiver.member, with the resolved member only when given.
ExprPtr access(ModelBuilder& own, const ExprPtr& receiver, const std::string& name, const NodePtr& member) {
    MemberAccessPtr result = MemberAccess::create(receiver, own.token(TokenType::Identifier, name));
    result->setFirstToken(receiver->getFirstToken());
    result->setLastToken(own.token(TokenType::Identifier, name));
    result->setMember(member);
    return result;
}

// A model of the host's document that extends the library's registered class when linked.
ModelDeclPtr partOf(Library& lib, ModelBuilder& own, const char* name, bool linked, bool isConst = false) {
    const std::string qualified = std::string("Demo::") + name;
    ModelDeclPtr model = isConst ? own.constModel(qualified) : own.model(qualified);
    model->setExtends(linked ? lib.node : nullptr);
    own.variable(model, "weight", own.realType());
    return model;
}

VarDeclPtr out(ModelBuilder& own, const ModelDeclPtr& mech, const TypePtr& type) {
    return own.variable(mech, "out", type);
}

// Each gives a new object without a model declaration, so that its declared return type shows.
Any bareObject() { return Any(ObjectPtr(std::make_shared<Core::Object>())); }

class GoneLinks : public EvaluatorFixture {
protected:
    GoneLinks() {
        context->registerStaticMethod("Lib::Shape::make", [](std::vector<Any>) { return bareObject(); });
        context->registerStaticMethod("Demo::Probe::make", [](std::vector<Any>) { return bareObject(); });
        context->registerBinaryOperatorMethod("Lib::operator_+::Lib.Shape::Lib.Shape",
                                              [](Any, Any) { return bareObject(); });
        context->registerUnaryOperatorMethod("Lib::operator_-::Lib.Shape", [](Any) { return bareObject(); });
        context->registerBinaryOperatorMethod("Demo::operator_+::Demo.Probe::Demo.Probe",
                                              [](Any, Any) { return bareObject(); });
        context->registerUnaryOperatorMethod("Demo::operator_-::Lib.Shape", [](Any) { return bareObject(); });
    }

    // The outcome of evaluating the model with a fresh evaluator and reporter.
    std::string evaluate(const ModelDeclPtr& model) {
        errors = std::make_shared<ErrorReporter>();
        Core::Evaluator evaluator(context, errors);
        return outcome(evaluator.evalModel(model), *errors);
    }
};

const Case cases[] = {
    // ---- The extends chain: the class of the root and of every instance ----
    {"extends of the evaluated model",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         mech->setExtends(linked ? lib.node : nullptr);
         own.assign(mech, {out(own, mech, own.realType())}, own.real(1.5));
     },
     "Sample::Node, out 1.5", "Kelvo::Core::Object, out 1.5"},
    {"ancestor of a member's model on a path",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr part = partOf(lib, own, "Part", linked);
         own.assign(mech, {out(own, mech, part), part->getMembers()[0]->asVarDeclaration()}, own.real(1.5));
     },
     "Kelvo::Core::Object, out Sample::Node Part", "Kelvo::Core::Object, out Kelvo::Core::Object Part"},
    {"ancestor of a value-less member's model",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, partOf(lib, own, "Part", linked))}, nullptr);
     },
     "Kelvo::Core::Object, out Sample::Node Part", "Kelvo::Core::Object, out Kelvo::Core::Object Part"},
    {"ancestor of a const model a path starts at",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr env = partOf(lib, own, "Env", linked, true);
         const NodePtr weight = env->getMembers()[0];
         std::vector<SortedAssignmentPtr> sorted = mech->getTopologicalSort();
         sorted.push_back(SortedAssignment::create({}, {env, weight}, 0, 0, 0, true, own.real(1.5), weight));
         mech->setTopologicalSort(sorted);
         own.assign(mech, {out(own, mech, env)}, own.ref(env));
     },
     "Kelvo::Core::Object, out Sample::Node Env", "Kelvo::Core::Object, out Kelvo::Core::Object Env"},
    {"ancestor of a const model named by an identifier",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr env = partOf(lib, own, "Env", linked, true);
         own.assign(mech, {out(own, mech, env)}, own.ref(env));
     },
     "Kelvo::Core::Object, out Sample::Node Env", "Kelvo::Core::Object, out Kelvo::Core::Object Env"},
    {"ancestor of a const model reached as a member",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr env = partOf(lib, own, "Env", linked, true);
         own.assign(mech, {out(own, mech, env)}, access(own, own.self(mech), "Env", env));
     },
     "Kelvo::Core::Object, out Sample::Node Env", "Kelvo::Core::Object, out Kelvo::Core::Object Env"},

    // ---- Resolved types ----
    {"type of a value-less member",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, linked ? lib.node : nullptr)}, nullptr);
     },
     "Kelvo::Core::Object, out Sample::Node Node", "Kelvo::Core::Object, out undefined"},
    {"type of a member on a path",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr part = partOf(lib, own, "Part", false);
         own.assign(mech, {out(own, mech, linked ? lib.node : nullptr), part->getMembers()[0]->asVarDeclaration()},
                    own.real(1.5));
     },
     "Kelvo::Core::Object, out Sample::Node Node", "ended"},
    {"type of an identifier naming the method it calls",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         // callee.size, where the callee, typed as a method, is "this".
         const ExprPtr callee = identifier(own, "callee", linked ? lib.make : nullptr, nullptr);
         own.assign(mech, {out(own, mech, own.realType())}, access(own, callee, "size", mech->getMembers()[0]));
     },
     "Kelvo::Core::Object, out 2", "Kelvo::Core::Object, out undefined, 30002@mech.kv"},
    {"return type of a static method",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         MethodDeclPtr make = own.staticMethod(own.model("Demo::Probe"), "make", linked ? lib.shape : nullptr);
         own.assign(mech, {out(own, mech, nullptr)}, own.call(make, {}));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Shape", "Kelvo::Core::Object, out Kelvo::Core::Object -"},
    {"return type of an operator",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr probe = own.model("Demo::Probe");
         OpOverloadPtr plus = own.overload("Demo", "+", {probe, probe}, linked ? lib.shape : nullptr);
         own.assign(mech, {out(own, mech, nullptr)}, own.binary(own.self(mech), "+", own.self(mech), nullptr, plus));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Shape", "Kelvo::Core::Object, out Kelvo::Core::Object -"},
    {"operand type of an operator",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ModelDeclPtr probe = own.model("Demo::Probe");
         OpOverloadPtr minus = own.overload("Demo", "-", {linked ? lib.shape : nullptr}, probe);
         own.assign(mech, {out(own, mech, probe)}, own.negate(own.self(mech), nullptr, minus));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Probe", "Kelvo::Core::Object, out undefined, 30006@mech.kv"},

    // ---- Resolved members, bound nodes, methods and overloads ----
    {"member of a member access",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, own.realType())},
                    access(own, own.self(mech), "size", linked ? lib.size : nullptr));
     },
     "Kelvo::Core::Object, out 2", "Kelvo::Core::Object, out undefined"},
    {"document variable named by an identifier",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, own.realType())},
                    identifier(own, "scale", own.realType(), linked ? lib.scale : nullptr));
     },
     "Kelvo::Core::Object, out 3", "Kelvo::Core::Object, out undefined, 30002@mech.kv"},
    {"const model named by an identifier",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, nullptr)},
                    identifier(own, "Gravity", nullptr, linked ? lib.gravity : nullptr));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Gravity", "Kelvo::Core::Object, out undefined, 30002@mech.kv"},
    {"method of a call",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         ExprPtr call = own.call(lib.make, {});
         if (!linked) std::static_pointer_cast<Call>(call)->setMethod(nullptr);
         own.assign(mech, {out(own, mech, nullptr)}, call);
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Shape", "Kelvo::Core::Object, out undefined"},
    {"model of a static method",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built& built) {
         // The method is kept; the model it belongs to goes with the library.
         MethodDeclPtr make = MethodDeclaration::create(own.token(TokenType::Static, "static"),
                                                        own.token(TokenType::Identifier, "make"), {}, {});
         make->setOwningModel(linked ? lib.shape : nullptr);
         built.held.push_back(make);
         own.assign(mech, {out(own, mech, nullptr)}, own.call(make, {}));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object -", "Kelvo::Core::Object, out undefined"},
    {"overload of a binary operation",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, nullptr)},
                    own.binary(own.self(mech), "+", own.self(mech), nullptr, linked ? lib.plus : nullptr));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Shape", "Kelvo::Core::Object, out undefined"},
    {"overload of a unary operation",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built&) {
         own.assign(mech, {out(own, mech, nullptr)}, own.negate(own.self(mech), nullptr, linked ? lib.minus : nullptr));
     },
     "Kelvo::Core::Object, out Kelvo::Core::Object Shape", "Kelvo::Core::Object, out undefined"},

    // ---- Links the evaluation needs only to have been set ----
    // A variable whose model is gone still is a model's variable, read from the object by its
    // name as the model's would be: the result is the same as with the model kept.
    {"model of a member access's variable",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built& built) {
         // The variable is kept alone; the model it belongs to goes with the library.
         VarDeclPtr size = VarDeclaration::create(own.token(TokenType::Identifier, "size"), {}, {}, {}, nullptr);
         size->setOwningModel(linked ? lib.shape : nullptr);
         built.held.push_back(size);
         own.assign(mech, {out(own, mech, own.realType())}, access(own, own.self(mech), "size", size));
     },
     "Kelvo::Core::Object, out 2", "Kelvo::Core::Object, out undefined", "Kelvo::Core::Object, out 2"},
    {"model of a variable named by an identifier",
     [](Library& lib, ModelBuilder& own, const ModelDeclPtr& mech, bool linked, Built& built) {
         VarDeclPtr size = VarDeclaration::create(own.token(TokenType::Identifier, "size"), {}, {}, {}, nullptr);
         size->setOwningModel(linked ? lib.shape : nullptr);
         built.held.push_back(size);
         own.assign(mech, {out(own, mech, own.realType())}, identifier(own, "size", own.realType(), size));
     },
     "Kelvo::Core::Object, out 2", "Kelvo::Core::Object, out undefined", "Kelvo::Core::Object, out 2"},
};

TEST_F(GoneLinks, AGoneLinkEndsTheEvaluationWhereANeverSetOneEvaluatesAsNotSet) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The link under test decides the outcome: set, the model evaluates otherwise than unset.
        EXPECT_STRNE(c.kept, c.neverSet);
        const LogCapture quiet;  // what a link never set logs is as before
        EXPECT_EQ(evaluate(buildHost(c, LinkState::Kept).mech()), c.kept);
        EXPECT_EQ(evaluate(buildHost(c, LinkState::NeverSet).mech()), c.neverSet);

        const Built gone = buildHost(c, LinkState::Gone);
        LogCapture capture;
        EXPECT_EQ(evaluate(gone.mech()), c.gone);
        EXPECT_EQ(capture.lines(), linesOf(c.gone));
    }
}

// What Demo::Mech assigns to `out`: 1.5, or 1 / 0, which reports a record, with `record`.
ExprPtr outValue(ModelBuilder& own, bool record) {
    return record ? own.binary(own.real(1), "/", own.real(0), own.realType()) : own.real(1.5);
}

// Demo::Mech assigning the variable `out` that the library's Lib::Shape declares, the source of
// that entry. Unless the library's document is kept, the host keeps Lib::Shape alone (`keepModel`),
// whose document is the one under test, or `out` alone, whose model is; the one under test is
// never set with LinkState::NeverSet.
ModelDeclPtr assignLibraryVariable(bool keepModel, LinkState state, bool record, std::vector<NodePtr>& held) {
    ModelBuilder lib("library.kv");
    ModelDeclPtr shape = lib.model("Lib::Shape");
    VarDeclPtr out = lib.variable(shape, "out", lib.realType());
    if (state == LinkState::NeverSet) {
        if (keepModel)
            shape->setOwningDocument(nullptr);
        else
            out->setOwningModel(nullptr);
    }
    held.push_back(state == LinkState::Kept ? NodePtr(shape->getOwningDocument())
                   : keepModel              ? NodePtr(shape)
                                            : NodePtr(out));
    ModelBuilder own("mech.kv");
    ModelDeclPtr mech = own.model("Demo::Mech");
    own.assign(mech, {out}, outValue(own, record));
    held.push_back(mech->getOwningDocument());
    return mech;
}

// Demo::Mech assigning its own variable `out`, the entry's source an assignment of Lib::Shape in
// the library's document, which the host keeps or not; with LinkState::NeverSet the entry has no
// source.
ModelDeclPtr assignFromLibrarySource(LinkState state, bool record, std::vector<NodePtr>& held) {
    ModelBuilder lib("library.kv");
    ModelDeclPtr shape = lib.model("Lib::Shape");
    VarAssignPtr source = VarAssignment::create({Token(TokenType::Identifier, "out", 0, 0)}, nullptr);
    source->setOwningModel(shape);
    shape->appendToMembers(source);
    if (state == LinkState::Kept) held.push_back(shape->getOwningDocument());
    ModelBuilder own("mech.kv");
    ModelDeclPtr mech = own.model("Demo::Mech");
    SortedAssignmentPtr entry = own.assign(mech, {own.variable(mech, "out", own.realType())}, outValue(own, record));
    entry->setSource(state == LinkState::NeverSet ? NodePtr() : NodePtr(source));
    held.push_back(mech->getOwningDocument());
    return mech;
}

// A model that outlives its document keeps the document's names, and evaluates as it would with
// the document until an error record needs the document's source id: the record cannot carry the
// one the tree names, so the evaluation ends there. A document never set still means "not set":
// the record carries the source id of the document current before, as today.
TEST_F(GoneLinks, AGoneDocumentEndsTheEvaluationOnlyWhereARecordNeedsItsSourceId) {
    struct DocumentCase {
        const char* document;
        // The model, whose `out` is assigned 1.5, or 1 / 0 with `record`. What the host keeps goes
        // into `held`: the document under test when kept, else the model or variable alone.
        ModelDeclPtr (*build)(LinkState state, bool record, std::vector<NodePtr>& held);
        // With the record.
        const char* kept;
        const char* neverSet;
    };
    const DocumentCase cases[] = {
        {"document of the evaluated model",
         [](LinkState state, bool record, std::vector<NodePtr>& held) {
             ModelBuilder own("mech.kv");
             ModelDeclPtr mech = own.model("Demo::Mech");
             if (state == LinkState::NeverSet) mech->setOwningDocument(nullptr);
             own.assign(mech, {own.variable(mech, "out", own.realType())}, outValue(own, record));
             held.push_back(state == LinkState::Kept ? NodePtr(mech->getOwningDocument()) : NodePtr(mech));
             return mech;
         },
         "Kelvo::Core::Object, out undefined, 30001@mech.kv", "Kelvo::Core::Object, out undefined, 30001@"},
        {"document of the model declaring an assignment's source",
         [](LinkState state, bool record, std::vector<NodePtr>& held) {
             return assignLibraryVariable(true, state, record, held);
         },
         "Kelvo::Core::Object, out undefined, 30001@library.kv", "Kelvo::Core::Object, out undefined, 30001@mech.kv"},
        {"model declaring an assignment's source",
         [](LinkState state, bool record, std::vector<NodePtr>& held) {
             return assignLibraryVariable(false, state, record, held);
         },
         "Kelvo::Core::Object, out undefined, 30001@library.kv", "Kelvo::Core::Object, out undefined, 30001@mech.kv"},
        {"assignment's source", &assignFromLibrarySource, "Kelvo::Core::Object, out undefined, 30001@library.kv",
         "Kelvo::Core::Object, out undefined, 30001@mech.kv"},
    };
    const std::string evaluated = "Kelvo::Core::Object, out 1.5";
    for (const DocumentCase& c : cases) {
        EXPECT_STRNE(c.kept, c.neverSet) << c.document;  // the document decides the record's source id
        for (const bool record : {false, true}) {
            SCOPED_TRACE(std::string(c.document) + (record ? ", with a record" : ", without records"));
            const LogCapture quiet;
            std::vector<NodePtr> kept, neverSet, gone;
            EXPECT_EQ(evaluate(c.build(LinkState::Kept, record, kept)), record ? c.kept : evaluated);
            EXPECT_EQ(evaluate(c.build(LinkState::NeverSet, record, neverSet)), record ? c.neverSet : evaluated);

            const ModelDeclPtr model = c.build(LinkState::Gone, record, gone);
            LogCapture capture;
            EXPECT_EQ(evaluate(model), record ? "ended" : evaluated);
            EXPECT_EQ(capture.lines(), linesOf(record ? "ended" : evaluated));
        }
    }
}

}  // namespace
}  // namespace Kelvo::Testing

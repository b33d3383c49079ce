// The host program, along the road of a robot model: the front end declares a six-axis
// manipulator; the host creates the evaluator context, registers the bundles, evaluates the
// model and initialises it (the manipulator, a top-level system, snaps its links so that the two
// connectors of every hinge meet); then it reads where the links are and routes commanded joint
// angles to the joints' inputs. It uses Kelvo's installed headers only. The manipulator's
// declaration is in SixAxisArm.h, made through this file's FrontEnd.

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "DriveTrain/DriveTrainRegistration.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "SixAxisArm.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"
#include "kelvo.runtime/Object.h"

namespace {

using namespace Kelvo;
using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;

// What a front end hands the evaluator, made with the declaration tree's create(...) operations
// and setters: one document per namespace, models with their members, typed expressions and each
// model's sorted assignments. Every token sits on a line of its own, so an error record's line
// names it.
class FrontEnd {
public:
    TypePtr real = PrimitiveType::create(PrimitiveTypeType::Real);
    TypePtr integer = PrimitiveType::create(PrimitiveTypeType::Int);

    // A model in the document of its namespace, given as its segments ({"Physics3D", "Bodies"}).
    ModelDeclPtr model(const std::vector<std::string>& ns, const std::string& name,
                       const ModelDeclPtr& extends = nullptr) {
        ModelDeclPtr model = ModelDeclaration::create(Token(), token(TokenType::Identifier, name), Token(), {}, {}, {});
        model->setExtends(extends);
        DocPtr& document = m_documents[ns];
        if (!document) {
            document = Document::create("arm.kv", {});
            for (const std::string& segment : ns) document->appendToNamespace(segment);
        }
        model->setOwningDocument(document);
        document->appendToMembers(model);
        return model;
    }

    VarDeclPtr variable(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type) {
        VarDeclPtr variable = VarDeclaration::create(token(TokenType::Identifier, name), Token(), Token(), {}, nullptr);
        variable->setType(type);
        variable->setOwningModel(owner);
        variable->setOwningDocument(owner->getOwningDocument());
        owner->appendToMembers(variable);
        return variable;
    }

    MethodDeclPtr staticMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns) {
        MethodDeclPtr method =
            MethodDeclaration::create(token(TokenType::Static, "static"), token(TokenType::Identifier, name), {}, {});
        method->setReturnType(returns);
        method->setOwningModel(owner);
        owner->appendToMembers(method);
        return method;
    }

    ExprPtr number(const std::string& lexeme, const TypePtr& type) {
        const Token literal = token(TokenType::Number, lexeme);
        return typed(Constant::create(literal), literal, literal, type);
    }

    // A bare name that the semantic pass bound to a member of the model.
    ExprPtr ref(const VarDeclPtr& variable) {
        const Token name = token(TokenType::Identifier, variable->getName());
        ConstantPtr constant = typed(Constant::create(name), name, name, variable->getType());
        constant->setBoundNode(variable);
        return constant;
    }

    ExprPtr member(const ExprPtr& receiver, const VarDeclPtr& variable) {
        const Token name = token(TokenType::Identifier, variable->getName());
        MemberAccessPtr access =
            typed(MemberAccess::create(receiver, name), receiver->getFirstToken(), name, variable->getType());
        access->setMember(variable);
        return access;
    }

    // A static call by the method's bare name, as written inside its model.
    ExprPtr call(const MethodDeclPtr& method, const std::vector<ExprPtr>& arguments) {
        const Token name = token(TokenType::Identifier, method->getName());
        ExprPtr callee = typed(Constant::create(name), name, name, method);
        CallPtr call =
            typed(Call::create(callee, arguments), name, token(TokenType::RightParen, ")"), method->getReturnType());
        call->setMethod(method);
        return call;
    }

    ExprPtr array(const std::vector<ExprPtr>& elements) {
        const Token open = token(TokenType::LeftBracket, "[");
        const Token close = token(TokenType::RightBracket, "]");
        return typed(Array::create(elements, open, close), open, close, nullptr);
    }

    // model.path[0].path[1]... = value; without a value, a new instance of the member's model.
    void assign(const ModelDeclPtr& model, const std::vector<VarDeclPtr>& path, const ExprPtr& value) {
        std::vector<NodePtr> target{model};
        target.insert(target.end(), path.begin(), path.end());
        std::vector<SortedAssignmentPtr> sorted = model->getTopologicalSort();
        sorted.push_back(SortedAssignment::create({}, target, 0, 0, 0, true, value, path.back()));
        model->setTopologicalSort(sorted);
    }

private:
    Token token(TokenType type, const std::string& lexeme) { return Token(type, std::string(lexeme), ++m_line, 1); }

    template <typename Expr>
    static std::shared_ptr<Expr> typed(std::shared_ptr<Expr> expression, const Token& first, const Token& last,
                                       const TypePtr& type) {
        expression->setFirstToken(first);
        expression->setLastToken(last);
        expression->setType(type);
        return expression;
    }

    Kelvo::line_t m_line = 0;
    std::map<std::vector<std::string>, DocPtr> m_documents;
};

ObjectPtr field(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isObject() ? value.asObject() : nullptr;
}

double component(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isUndefined() ? 0.0 : value.asReal();
}

// A link's placement in the manipulator: its kinematics' local transform, read by name.
void printLink(const ObjectPtr& link) {
    ObjectPtr transform = field(field(link, "kinematics"), "local_transform");
    ObjectPtr p = field(transform, "position");
    ObjectPtr q = field(transform, "rotation");
    std::printf("  %-11s position (%8.4f %8.4f %8.4f)  rotation (%7.4f %7.4f %7.4f %7.4f)\n", link->getName().c_str(),
                component(p, "x"), component(p, "y"), component(p, "z"), component(q, "x"), component(q, "y"),
                component(q, "z"), q ? component(q, "w") : 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    // The model is declared in code: an argument (a model file's name, say) would be ignored.
    if (argc > 1) {
        std::cerr << "usage: " << argv[0] << " (no arguments: the example declares its robot model in code)\n";
        return 2;
    }

    // The front end declares the manipulator and computes its sorted assignments.
    FrontEnd frontEnd;
    ModelDeclPtr armModel = Demo::declareArm(frontEnd);

    // The host creates the evaluator context and registers every bundle the model uses.
    auto context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    auto errors = std::make_shared<Kelvo::ErrorReporter>();
    for (auto registerBundle :
         {Math_register_factories, Physics_register_factories, Physics1D_register_factories,
          Physics3D_register_factories, DriveTrain_register_factories, Robotics_register_factories})
        registerBundle(context.get());

    // Evaluation builds the object graph: each object named after its path and owned by its parent.
    Kelvo::Core::Evaluator evaluator(context, errors);
    ObjectPtr arm = evaluator.evalModel(armModel);
    if (!arm) {
        std::cerr << "the model could not be evaluated\n";
        return 1;
    }

    // Initialisation runs children first: links, connectors and joints, then the manipulator, a
    // system without owner, which snaps its links so that the connectors of every hinge meet.
    arm->triggerOnInit();

    // Where the links are now, read through the dynamic getter.
    std::cout << arm->getName() << " (" << arm->getTypeList().back() << "), links after snapping:\n";
    for (const char* key : {"link1", "link2", "link3", "link4", "link5", "link6"}) printLink(field(arm, key));

    // Commanded joint angles, as a robot input signal, become one real input signal per target.
    ObjectPtr input = field(arm, "input");
    Any command = context->callStaticMethod(
        "Robotics::Signals::RobotInputSignal::create",
        {Any(std::vector<Any>{0.3, -0.7}), Any(std::vector<Any>{}), Any(std::vector<Any>{}), Any(input)});
    Any routed = input->callDynamic("process", {command});
    std::cout << "commanded angles routed to " << routed.asArray().size() << " joint inputs:\n";
    for (const Any& signal : routed.asArray()) {
        ObjectPtr target = field(signal.asObject(), "target");
        std::cout << "  " << (target ? target->getName() : "<none>") << " <- " << signal.asObject()->getDynamic("value")
                  << '\n';
    }

    std::cout << "error records: " << errors->getErrorCount() << '\n';
    return errors->getErrorCount() == 0 ? 0 : 1;
}

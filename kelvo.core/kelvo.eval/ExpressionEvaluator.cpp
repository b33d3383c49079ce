#include "kelvo.eval/ExpressionEvaluator.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "kelvo.error/Error.h"
#include "kelvo.error/ParserError.h"
#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/BinaryOp.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/Indexing.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/OperatorOverload.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/Unary.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo::Core {

namespace {

// The primitive kind of a static type, if it is one.
std::optional<PrimitiveTypeType> primitiveKind(const TypePtr& type) {
    if (!type) return std::nullopt;
    if (PrimitiveTypePtr primitive = type->asPrimitiveType()) return primitive->getTypeType();
    return std::nullopt;
}

// Literal text as strtoll/strtod read it (leading white space, a sign, trailing characters
// ignored), but independent of the process locale.
std::string_view numberText(const std::string& lexeme, bool& negative) {
    std::string_view text(lexeme);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};  // one sign only
    }
    return text;
}

enum class Parsed { Ok, NoNumber, OutOfRange };

Parsed parseInt(const std::string& lexeme, std::int64_t& value) {
    bool negative = false;
    std::string_view text = numberText(lexeme, negative);
    // Read the magnitude as unsigned, so that the most negative value is reachable.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error == std::errc::invalid_argument) return Parsed::NoNumber;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (error == std::errc::result_out_of_range || magnitude > limit) return Parsed::OutOfRange;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return Parsed::Ok;
}

Parsed parseReal(const std::string& lexeme, double& value) {
    bool negative = false;
    std::string_view text = numberText(lexeme, negative);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument) return Parsed::NoNumber;
    if (error == std::errc::result_out_of_range) return Parsed::OutOfRange;
    if (negative) value = -value;
    return Parsed::Ok;
}

// Two's complement arithmetic on 64 bits, wrapping on overflow without undefined behaviour.
std::int64_t wrapping(std::uint64_t result) { return static_cast<std::int64_t>(result); }

}  // namespace

ExpressionEvaluator::ExpressionEvaluator(std::shared_ptr<EvaluatorContext> context,
                                         std::shared_ptr<ErrorReporter> error_reporter)
    : m_context(std::move(context)), m_error_reporter(std::move(error_reporter)) {}

ExpressionEvaluator::~ExpressionEvaluator() = default;

void ExpressionEvaluator::reset() {
    m_stack = {};
    m_this.reset();
    m_current_document.reset();
    m_variables_in_progress.clear();
}

Any ExpressionEvaluator::evalDynamic(const ExprPtr& expression) {
    m_stack = {};  // whatever an exception left behind is stale
    m_variables_in_progress.clear();
    m_abort = false;
    if (!evaluate(expression)) return Any();
    return pop();
}

bool ExpressionEvaluator::evaluate(const ExprPtr& expression) {
    if (!expression) {
        abandon();
        return false;
    }
    expression->accept(*this);
    return !m_abort;
}

Any ExpressionEvaluator::pop() {
    Any value = std::move(m_stack.top());
    m_stack.pop();
    return value;
}

void ExpressionEvaluator::reportError(error_code_t code, const Token& token) {
    const std::string source = m_current_document ? m_current_document->getSourceId() : std::string();
    if (m_error_reporter) m_error_reporter->reportError(Error::create(code, token.line, token.column, source));
    abandon();
}

// ---- Constants ----

void ExpressionEvaluator::visitConstant(const ConstantPtr& constant) {
    const Token token = constant->getToken();
    switch (token.type) {
        case TokenType::Number: return visitNumber(constant);
        case TokenType::String:
        case TokenType::MultiLineString: m_stack.push(Any(constant->asString())); return;
        case TokenType::True:
        case TokenType::False: m_stack.push(Any(token.type == TokenType::True)); return;
        case TokenType::Identifier: return visitIdentifier(constant);
        default: return abandon();
    }
}

void ExpressionEvaluator::visitNumber(const ConstantPtr& constant) {
    const Token token = constant->getToken();
    const std::optional<PrimitiveTypeType> kind = primitiveKind(constant->getType());
    if (kind == PrimitiveTypeType::Int) {
        std::int64_t value = 0;
        switch (parseInt(token.lexeme, value)) {
            case Parsed::NoNumber: return reportError(SyntaxError::InvalidExpression, token);
            case Parsed::OutOfRange: return reportError(RuntimeError::IntOutOfBounds, token);
            case Parsed::Ok: m_stack.push(Any(value)); return;
        }
    }
    if (kind == PrimitiveTypeType::Real) {
        double value = 0.0;
        if (parseReal(token.lexeme, value) != Parsed::Ok) return reportError(SyntaxError::InvalidExpression, token);
        m_stack.push(Any(value));
        return;
    }
    abandon();  // no type, or a Bool or String type: not a number the evaluator can read
}

void ExpressionEvaluator::visitIdentifier(const ConstantPtr& constant) {
    const Token token = constant->getToken();
    const TypePtr type = constant->getType();
    if (token.lexeme == "this" || (type && type->isMethodDeclaration())) {
        m_stack.push(Any(ObjectPtr(m_this)));  // Undefined without a current object
        return;
    }
    const NodePtr bound = constant->getBoundNode();
    if (VarDeclPtr variable = bound ? bound->asVarDeclaration() : nullptr; variable && !variable->getOwningModel())
        return evaluateDocumentVariable(variable);
    if (ModelDeclPtr model = bound ? bound->asModelDeclaration() : nullptr; model && model->isConst()) {
        m_stack.push(Any(createInstance(model, nullptr)));
        return;
    }
    Any value = m_this ? m_this->getDynamic(token.lexeme) : Any();
    if (value.isUndefined()) return reportError(RuntimeError::NotInstantiated, token);
    m_stack.push(std::move(value));
}

void ExpressionEvaluator::evaluateDocumentVariable(const VarDeclPtr& variable) {
    // A variable met again while it is being evaluated refers back to itself: abandon.
    if (!m_variables_in_progress.insert(variable.get()).second) return abandon();
    evaluate(variable->getValue());
    m_variables_in_progress.erase(variable.get());
}

// ---- Arrays and operators ----

void ExpressionEvaluator::visitArray(const ArrayPtr& array) {
    std::vector<Any> elements;
    elements.reserve(array->getElements().size());
    for (const ExprPtr& element : array->getElements()) {
        if (!evaluate(element)) return;
        elements.push_back(pop());
    }
    m_stack.push(Any(std::move(elements)));
}

void ExpressionEvaluator::visitUnary(const UnaryPtr& unary) {
    if (!evaluate(unary->getOperand())) return;
    Any operand = pop();

    if (primitiveKind(unary->getOperand()->getType())) {
        // Negation is the only primitive unary operation.
        switch (primitiveKind(unary->getType()).value_or(PrimitiveTypeType::Bool)) {
            case PrimitiveTypeType::Real: m_stack.push(Any(-operand.asReal())); return;
            case PrimitiveTypeType::Int:
                m_stack.push(Any(wrapping(0 - static_cast<std::uint64_t>(operand.asInt()))));
                return;
            default: return abandon();
        }
    }

    const OpOverloadPtr overload = unary->getOverloadedOperator();
    if (!overload) return abandon();
    Any result = m_context->callUnaryOperator(overload->toKey(), std::move(operand));
    if (result.isUndefined()) return reportError(RuntimeError::MissingImplementation, unary->getOperatorToken());
    addReflectionData(result, overload->getReturnType());
    m_stack.push(std::move(result));
}

void ExpressionEvaluator::visitBinaryOp(const BinaryOpPtr& operation) {
    // Both operands are evaluated, left first, before anything is tested.
    if (!evaluate(operation->getLhs())) return;
    Any left = pop();
    if (!evaluate(operation->getRhs())) return;
    Any right = pop();

    const auto leftKind = primitiveKind(operation->getLhs()->getType());
    const auto rightKind = primitiveKind(operation->getRhs()->getType());
    if (leftKind && rightKind) {
        const std::string op = operation->getOpStr();
        const bool bothInt = leftKind == PrimitiveTypeType::Int && rightKind == PrimitiveTypeType::Int;
        if (op == "/") {
            // Always a Real division, also between Ints.
            const double dividend = left.asReal();
            const double divisor = right.asReal();
            if (divisor == 0.0) return reportError(RuntimeError::DivisionByZero, operation->getRhs()->getFirstToken());
            m_stack.push(Any(dividend / divisor));
        } else if (op == "+" || op == "-" || op == "*") {
            if (bothInt) {
                const auto a = static_cast<std::uint64_t>(left.asInt());
                const auto b = static_cast<std::uint64_t>(right.asInt());
                m_stack.push(Any(wrapping(op == "+" ? a + b : op == "-" ? a - b : a * b)));
            } else {
                const double a = left.asReal();
                const double b = right.asReal();
                m_stack.push(Any(op == "+" ? a + b : op == "-" ? a - b : a * b));
            }
        } else {
            m_stack.push(bothInt ? Any(std::int64_t{0}) : Any(0.0));
        }
        return;
    }

    const OpOverloadPtr overload = operation->getOverloadedOperator();
    if (!overload) return abandon();
    Any result = m_context->callBinaryOperator(overload->toKey(), std::move(left), std::move(right));
    if (result.isUndefined()) return reportError(RuntimeError::MissingImplementation, operation->getOperatorToken());
    addReflectionData(result, overload->getReturnType());
    m_stack.push(std::move(result));
}

void ExpressionEvaluator::visitIndexing(const IndexingPtr& indexing) {
    if (!evaluate(indexing->getReceiver())) return;
    Any receiver = pop();
    if (!evaluate(indexing->getIndex())) return;
    Any index = pop();

    if (!receiver.isArray() || !index.isInt()) return abandon();
    const std::vector<Any>& elements = receiver.asArray();
    // A negative index, taken as unsigned, is past every end.
    const auto position = static_cast<std::uint64_t>(index.asInt());
    if (position >= elements.size())
        return reportError(RuntimeError::IndexOutOfBounds, indexing->getIndex()->getFirstToken());
    m_stack.push(elements[position]);
}

// ---- Calls and members ----

void ExpressionEvaluator::visitCall(const CallPtr& call) {
    // Arguments first, left to right; the receiver of an instance call after them.
    std::vector<Any> arguments;
    arguments.reserve(call->getArguments().size());
    for (const ExprPtr& argument : call->getArguments()) {
        if (!evaluate(argument)) return;
        arguments.push_back(pop());
    }

    const MethodDeclPtr method = call->getMethod();
    if (!method) return abandon();
    const ExprPtr receiver = call->getReceiver();
    const Token errorToken = receiver ? receiver->getLastToken() : call->getLastToken();

    Any result;
    if (method->isStatic()) {
        const ModelDeclPtr owner = method->getOwningModel();
        if (!owner) {
            SPDLOG_ERROR("Missing owning model on method declaration {}", method->getName());
            return abandon();
        }
        result = m_context->callStaticMethod(owner->getNameWithNamespace("::") + "::" + method->getName(),
                                             std::move(arguments));
    } else {
        if (!evaluate(receiver)) return;
        ObjectPtr object = m_stack.top().asObject();
        m_stack.pop();
        if (!object) return abandon();  // an emptied value holds no object
        result = object->callDynamic(method->getName(), arguments);
    }
    if (result.isUndefined()) return reportError(RuntimeError::MissingImplementation, errorToken);
    addReflectionData(result, method->getReturnType());
    m_stack.push(std::move(result));
}

void ExpressionEvaluator::visitMemberAccess(const MemberAccessPtr& access) {
    const NodePtr member = access->getMember();
    if (!member) return abandon();

    // The receiver of a call written receiver.method(...): its value is the access's value.
    if (member->isMethodDeclaration()) {
        evaluate(access->getReceiver());
        return;
    }
    if (ModelDeclPtr model = member->asModelDeclaration()) {
        if (!model->isConst()) {
            SPDLOG_ERROR("Member access with non-const model member not supported");
            return abandon();
        }
        m_stack.push(Any(createInstance(model, nullptr)));
        return;
    }
    VarDeclPtr variable = member->asVarDeclaration();
    if (!variable) return abandon();
    if (!variable->getOwningModel()) return evaluateDocumentVariable(variable);

    if (!evaluate(access->getReceiver())) return;
    ObjectPtr object = pop().asObject();
    if (!object) return abandon();
    Any value = object->getDynamic(variable->getName());
    if (value.isUndefined()) return reportError(RuntimeError::NotInstantiated, access->getLastToken());
    m_stack.push(std::move(value));
}

// ---- Instances ----

ObjectPtr ExpressionEvaluator::createInstance(const ModelDeclPtr& model, ObjectPtr owner) {
    if (!model) return nullptr;
    if (model->isConst()) {
        auto found = m_singletons.find(model);
        if (found != m_singletons.end()) return found->second;
    }

    std::optional<FactoryMethod> factory = lookupExternalFactoryMethod(model);
    ObjectPtr object = factory ? (*factory)() : nullptr;
    if (!object) object = std::make_shared<Object>();

    // The requested model, also when the factory belongs to an ancestor.
    object->m_model_decl = model;
    if (model->isConst()) {
        object->m_name = model->getNameWithNamespace(".");
        m_singletons.emplace(model, object);
    } else {
        object->m_owner = owner;
    }
    return object;
}

std::optional<FactoryMethod> ExpressionEvaluator::lookupExternalFactoryMethod(const ModelDeclPtr& model) {
    // The first registered factory from the model towards its root; the chain ends on a cycle.
    for (const ModelDeclaration* link : model->extendsChain())
        if (auto factory = m_context->lookup(link->getNameWithNamespace("::"))) return factory;
    return std::nullopt;
}

void ExpressionEvaluator::addReflectionData(const Any& value, const TypePtr& type) {
    if (!value.isObject() || !type) return;
    ObjectPtr object = value.asObject();
    ModelDeclPtr model = type->asModelDeclaration();
    if (object && model && !object->m_model_decl) object->m_model_decl = std::move(model);
}

}  // namespace Kelvo::Core

#include "kelvo.eval/ExpressionEvaluator.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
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
std::optional<PrimitiveTypeType> primitiveKind(const Expression& expression) {
    const Type* type = expression.primitiveType();
    if (!type) return std::nullopt;
    return static_cast<const PrimitiveType*>(type)->getTypeType();
}

// White space as the C locale has it, whatever the process locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Literal text as strtoll/strtod read it (leading white space, a sign, trailing characters
// ignored), but independent of the process locale.
std::string_view numberText(const std::string& lexeme, bool& negative) {
    std::string_view text(lexeme);
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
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
    // strtod reads a hexadecimal number after "0x" (a digit, or a point and a digit, must
    // follow); otherwise it reads the 0.
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        (std::isxdigit(static_cast<unsigned char>(text[2])) ||
         (text[2] == '.' && text.size() > 3 && std::isxdigit(static_cast<unsigned char>(text[3]))))) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (error == std::errc::invalid_argument) return Parsed::NoNumber;
    if (error == std::errc::result_out_of_range) return Parsed::OutOfRange;
    if (negative) value = -value;
    return Parsed::Ok;
}

// Two's complement arithmetic on 64 bits, wrapping on overflow without undefined behaviour.
std::int64_t wrapping(std::uint64_t result) { return static_cast<std::int64_t>(result); }

// Whether the model's chain of ancestors ends early, at a parent that is gone: a factory search
// that found none up to there might have found one beyond.
[[gnu::noinline]] bool endsAtGoneParent(const ModelDeclaration& model) {
    return model.extendsChain().back()->extendsGone();
}

// "this" and the callee of a call without receiver denote the current object.
bool denotesThis(const Constant& constant) {
    const TypePtr type = constant.getType();
    return constant.token().lexeme == "this" || (type && type->isMethodDeclaration());
}

}  // namespace

ExpressionEvaluator::ExpressionEvaluator(std::shared_ptr<EvaluatorContext> context,
                                         std::shared_ptr<ErrorReporter> error_reporter)
    : m_context(std::move(context)), m_error_reporter(std::move(error_reporter)) {}

ExpressionEvaluator::~ExpressionEvaluator() = default;

void ExpressionEvaluator::reset() {
    m_stack.clear();
    m_this.reset();
    m_current_document.reset();
    m_current_document_gone = false;
    m_gone_link = false;
    m_variables_in_progress.clear();
}

void ExpressionEvaluator::beginRun() {
    if (m_in_run) setRunAside();  // host code evaluates again
    reset();
    m_in_run = true;
}

void ExpressionEvaluator::endRun() noexcept {
    reset();
    m_in_run = false;
    m_factories.clear();
    m_static_adapters.clear();
    m_unary_adapters.clear();
    m_binary_adapters.clear();
    if (!m_set_aside.empty()) resumeRunSetAside();
}

template <typename Answer, typename Find>
Answer ExpressionEvaluator::lookupOnce(AddressTable<Answer>& answers, const void* declaration, Find find) {
    if (!m_in_run) return find();
    if (const Answer* kept = answers.find(declaration)) return *kept;
    return answers.findOrAdd(declaration, find());
}

Any ExpressionEvaluator::evalDynamic(const ExprPtr& expression) {
    m_stack.clear();  // whatever an exception left behind is stale
    if (!m_variables_in_progress.empty()) m_variables_in_progress.clear();
    m_abort = false;
    m_gone_link = false;
    m_depth = 0;
    if (!evaluate(expression)) return Any();
    return pop();
}

bool ExpressionEvaluator::evaluate(const ExprPtr& expression) {
    if (!expression) {
        abandon();
        return false;
    }
    if (m_depth == kMaxDepth) {
        reportError(SyntaxError::InvalidExpression, expression->getFirstToken());
        return false;
    }
    ++m_depth;
    // Literals and identifiers, the leaves of every expression, are read in place: no
    // reference is taken for them.
    if (expression->isConstant())
        visitLeaf(static_cast<const Constant&>(*expression));
    else
        expression->accept(*this);
    --m_depth;
    return !m_abort;
}

Any ExpressionEvaluator::pop() {
    Any value = std::move(m_stack.back());
    m_stack.pop_back();
    return value;
}

void ExpressionEvaluator::reportError(error_code_t code, const Token& token) {
    // The record would carry another document's source id than the one the tree names.
    if (m_current_document_gone) return goneLink();
    const std::string source = m_current_document ? m_current_document->getSourceId() : std::string();
    if (m_error_reporter) m_error_reporter->reportError(Error::create(code, token.line, token.column, source));
    abandon();
}

// The line of a path the model evaluator cannot walk: to the host, a value whose declaration
// is gone is as unknown as a member of no model type.
void ExpressionEvaluator::goneLink() {
    SPDLOG_ERROR("target type not found");
    m_gone_link = true;
    abandon();
}

// ---- Constants ----

void ExpressionEvaluator::visitConstant(const ConstantPtr& constant) { visitLeaf(*constant); }

void ExpressionEvaluator::visitLeaf(const Constant& constant) {
    const Token& token = constant.token();
    switch (token.type) {
        case TokenType::Number: return visitNumber(constant);
        case TokenType::String:
        case TokenType::MultiLineString: m_stack.emplace_back(constant.asString()); return;
        case TokenType::True:
        case TokenType::False: m_stack.emplace_back(token.type == TokenType::True); return;
        case TokenType::Identifier: return visitIdentifier(constant);
        default: return abandon();
    }
}

void ExpressionEvaluator::visitNumber(const Constant& constant) {
    using Outcome = Constant::NumberReading::Outcome;
    const std::optional<PrimitiveTypeType> kind = primitiveKind(constant);
    if (kind != PrimitiveTypeType::Int && kind != PrimitiveTypeType::Real)
        return abandon();  // no type, or a Bool or String type: not a number the evaluator can read

    // The literal is read once; its node keeps the reading for every later evaluation.
    const bool isInt = kind == PrimitiveTypeType::Int;
    Constant::NumberReading& reading = isInt ? constant.readingAsInt() : constant.readingAsReal();
    Outcome outcome = reading.outcome();
    if (outcome == Outcome::Unread) {
        std::uint64_t bits = 0;
        Parsed parsed;
        if (isInt) {
            std::int64_t value = 0;
            parsed = parseInt(constant.token().lexeme, value);
            bits = static_cast<std::uint64_t>(value);
        } else {
            double value = 0.0;
            parsed = parseReal(constant.token().lexeme, value);
            std::memcpy(&bits, &value, sizeof bits);
        }
        outcome = parsed == Parsed::Ok         ? Outcome::Number
                  : parsed == Parsed::NoNumber ? Outcome::NoNumber
                                               : Outcome::OutOfRange;
        reading.keep(outcome, bits);
    }

    switch (outcome) {
        case Outcome::Number: break;
        // A Real that does not read, or lies out of range, is no valid expression either.
        case Outcome::OutOfRange:
            if (isInt) return reportError(RuntimeError::IntOutOfBounds, constant.token());
            [[fallthrough]];
        default: return reportError(SyntaxError::InvalidExpression, constant.token());
    }
    const std::uint64_t bits = reading.bits();
    if (isInt) {
        m_stack.emplace_back(static_cast<std::int64_t>(bits));
    } else {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        m_stack.emplace_back(value);
    }
}

void ExpressionEvaluator::visitIdentifier(const Constant& constant) {
    if (denotesThis(constant)) return pushThis();
    if (constant.typeGone()) return goneLink();  // it might have made the identifier "this"
    if (VarDeclPtr variable = documentVariableNamed(constant)) return evaluateDocumentVariable(variable);
    readNamed(constant);
}

VarDeclPtr ExpressionEvaluator::documentVariableNamed(const Constant& constant) {
    const NodePtr bound = constant.getBoundNode();
    // Asked without taking references; a reference only for a document variable.
    const Node* node = bound.get();
    if (!node || !node->isVarDeclaration() || static_cast<const VarDeclaration*>(node)->belongsToModel())
        return nullptr;
    return bound->asVarDeclaration();
}

void ExpressionEvaluator::pushThis() {
    m_stack.emplace_back(ObjectPtr(m_this));  // Undefined without a current object
}

void ExpressionEvaluator::readNamed(const Constant& constant) {
    const Token& token = constant.token();
    const NodePtr bound = constant.getBoundNode();
    if (!bound && constant.boundNodeGone()) return goneLink();  // what it named is unknown
    if (bound && bound->isModelDeclaration() && static_cast<const ModelDeclaration&>(*bound).isConst()) {
        ObjectPtr instance = createInstance(bound->asModelDeclaration(), nullptr);
        if (!instance) return abandon();  // an ancestor is gone
        m_stack.emplace_back(std::move(instance));
        return;
    }
    Any value = m_this ? m_this->getDynamic(token.lexeme) : Any();
    if (value.isUndefined()) return reportError(RuntimeError::NotInstantiated, token);
    m_stack.push_back(std::move(value));
}

void ExpressionEvaluator::evaluateDocumentVariable(const VarDeclPtr& variable) {
    // A variable met again while it is being evaluated refers back to itself: abandon.
    if (!m_variables_in_progress.insert(variable.get()).second) return abandon();
    evaluate(variable->getValue());
    m_variables_in_progress.erase(variable.get());
}

// ---- Arrays and operators ----
//
// The visits of composite expressions only evaluate their operands, whose values stay on the
// stack, and leave the rest to a function of its own: so every level of a nested expression
// takes a small frame.

void ExpressionEvaluator::dropOperands(std::size_t count) {
    m_stack.erase(m_stack.end() - static_cast<std::ptrdiff_t>(count), m_stack.end());
}

std::vector<Any> ExpressionEvaluator::popOperands(std::size_t count) {
    std::vector<Any> operands(std::make_move_iterator(m_stack.end() - static_cast<std::ptrdiff_t>(count)),
                              std::make_move_iterator(m_stack.end()));
    dropOperands(count);
    return operands;
}

void ExpressionEvaluator::visitArray(const ArrayPtr& array) {
    const std::vector<ExprPtr>& elements = array->getElements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!evaluate(elements[i])) return dropOperands(i);
    gatherArray(elements.size());
}

void ExpressionEvaluator::gatherArray(std::size_t count) { m_stack.emplace_back(popOperands(count)); }

void ExpressionEvaluator::visitUnary(const UnaryPtr& unary) {
    if (!evaluate(unary->getOperand())) return;
    applyUnary(unary);
}

void ExpressionEvaluator::applyUnary(const UnaryPtr& unary) {
    Any operand = pop();
    if (primitiveKind(*unary->getOperand())) {
        // "+" keeps the value; every other operator negates.
        const bool keep = unary->getOperatorToken().lexeme == "+";
        switch (primitiveKind(*unary).value_or(PrimitiveTypeType::Bool)) {
            case PrimitiveTypeType::Real: m_stack.emplace_back(keep ? operand.asReal() : -operand.asReal()); return;
            case PrimitiveTypeType::Int: {
                const auto value = static_cast<std::uint64_t>(operand.asInt());
                m_stack.emplace_back(wrapping(keep ? value : 0 - value));
                return;
            }
            default: return abandon();
        }
    }

    const OpOverloadPtr overload = unary->getOverloadedOperator();
    if (!overload) return unary->overloadedOperatorGone() ? goneLink() : abandon();
    const auto adapter =
        lookupOnce(m_unary_adapters, overload.get(), [&] { return m_context->findUnaryOperator(overload->toKey()); });
    if (!adapter && overload->operandTypeGone()) return goneLink();  // no key to look up
    Any result = adapter ? (*adapter)(std::move(operand)) : Any();
    if (result.isUndefined()) return reportError(RuntimeError::MissingImplementation, unary->getOperatorToken());
    pushResult(std::move(result), *overload);
}

void ExpressionEvaluator::visitBinaryOp(const BinaryOpPtr& operation) {
    // Both operands are evaluated, left first, before anything is tested.
    if (!evaluate(operation->getLhs())) return;
    if (!evaluate(operation->getRhs())) return dropOperands(1);
    applyBinary(operation);
}

void ExpressionEvaluator::applyBinary(const BinaryOpPtr& operation) {
    Any right = pop();
    Any left = pop();
    const auto leftKind = primitiveKind(*operation->getLhs());
    const auto rightKind = primitiveKind(*operation->getRhs());
    if (leftKind && rightKind) {
        const std::string op = operation->getOpStr();
        const bool bothInt = leftKind == PrimitiveTypeType::Int && rightKind == PrimitiveTypeType::Int;
        if (op == "/") {
            // Always a Real division, also between Ints.
            const double dividend = left.asReal();
            const double divisor = right.asReal();
            if (divisor == 0.0) return reportError(RuntimeError::DivisionByZero, operation->getRhs()->getFirstToken());
            m_stack.emplace_back(dividend / divisor);
        } else if (op == "+" || op == "-" || op == "*") {
            if (bothInt) {
                const auto a = static_cast<std::uint64_t>(left.asInt());
                const auto b = static_cast<std::uint64_t>(right.asInt());
                m_stack.emplace_back(wrapping(op == "+" ? a + b : op == "-" ? a - b : a * b));
            } else {
                const double a = left.asReal();
                const double b = right.asReal();
                m_stack.emplace_back(op == "+" ? a + b : op == "-" ? a - b : a * b);
            }
        } else {
            m_stack.push_back(bothInt ? Any(std::int64_t{0}) : Any(0.0));
        }
        return;
    }

    const OpOverloadPtr overload = operation->getOverloadedOperator();
    if (!overload) return operation->overloadedOperatorGone() ? goneLink() : abandon();
    const auto adapter =
        lookupOnce(m_binary_adapters, overload.get(), [&] { return m_context->findBinaryOperator(overload->toKey()); });
    if (!adapter && overload->operandTypeGone()) return goneLink();  // no key to look up
    Any result = adapter ? (*adapter)(std::move(left), std::move(right)) : Any();
    if (result.isUndefined()) return reportError(RuntimeError::MissingImplementation, operation->getOperatorToken());
    pushResult(std::move(result), *overload);
}

void ExpressionEvaluator::visitIndexing(const IndexingPtr& indexing) {
    if (!evaluate(indexing->getReceiver())) return;
    if (!evaluate(indexing->getIndex())) return dropOperands(1);
    applyIndexing(indexing);
}

void ExpressionEvaluator::applyIndexing(const IndexingPtr& indexing) {
    Any index = pop();
    Any receiver = pop();
    if (!receiver.isArray() || !index.isInt()) return abandon();
    const std::vector<Any>& elements = receiver.asArray();
    // A negative index, taken as unsigned, is past every end.
    const auto position = static_cast<std::uint64_t>(index.asInt());
    if (position >= elements.size())
        return reportError(RuntimeError::IndexOutOfBounds, indexing->getIndex()->getFirstToken());
    m_stack.push_back(elements[position]);
}

// ---- Calls and members ----

void ExpressionEvaluator::visitCall(const CallPtr& call) {
    // Arguments first, left to right; the receiver of an instance call after them.
    const std::vector<ExprPtr>& arguments = call->getArguments();
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!evaluate(arguments[i])) return dropOperands(i);
    const MethodDeclPtr method = call->getMethod();
    if (method && !method->isStatic() && !evaluate(call->getReceiver())) return dropOperands(arguments.size());
    finishCall(call, method);
}

void ExpressionEvaluator::finishCall(const CallPtr& call, const MethodDeclPtr& method) {
    const std::size_t count = call->getArguments().size();
    ObjectPtr object;
    if (method && !method->isStatic()) object = pop().asObject();
    std::vector<Any> arguments = popOperands(count);
    if (!method) return call->methodGone() ? goneLink() : abandon();

    Any result;
    if (method->isStatic()) {
        const StaticAdapter found = lookupOnce(m_static_adapters, method.get(), [&] {
            const ModelDeclPtr owner = method->getOwningModel();
            if (!owner) return StaticAdapter{};
            return StaticAdapter{
                true, m_context->findStaticMethod(owner->getNameWithNamespace("::") + "::" + method->getName())};
        });
        if (!found.owned) {
            if (method->owningModelGone()) return goneLink();  // its key would name that model
            SPDLOG_ERROR("Missing owning model on method declaration {}", method->getName());
            return abandon();
        }
        result = found.adapter ? (*found.adapter)(std::move(arguments)) : Any();
    } else {
        if (!object) return abandon();  // an emptied value holds no object
        result = object->callDynamic(method->getName(), arguments);
    }
    if (result.isUndefined()) {
        // At the receiver's last token (the call's when it has no receiver), read only now.
        const ExprPtr receiver = call->getReceiver();
        return reportError(RuntimeError::MissingImplementation,
                           receiver ? receiver->getLastToken() : call->getLastToken());
    }
    pushResult(std::move(result), *method);
}

void ExpressionEvaluator::visitMemberAccess(const MemberAccessPtr& access) {
    const NodePtr member = access->getMember();
    if (!member) return access->memberGone() ? goneLink() : abandon();

    // The receiver of a call written receiver.method(...): its value is the access's value.
    if (member->isMethodDeclaration()) {
        evaluate(access->getReceiver());
        return;
    }
    if (member->isModelDeclaration()) return pushConstModel(member->asModelDeclaration());
    if (!member->isVarDeclaration()) return abandon();
    const auto& variable = static_cast<const VarDeclaration&>(*member);
    // A model's variable is read from the object by its name, also when the model is gone.
    if (!variable.belongsToModel()) return evaluateDocumentVariable(member->asVarDeclaration());

    if (!evaluate(access->getReceiver())) return;
    readMember(access, variable);
}

void ExpressionEvaluator::pushConstModel(const ModelDeclPtr& model) {
    if (!model->isConst()) {
        SPDLOG_ERROR("Member access with non-const model member not supported");
        return abandon();
    }
    ObjectPtr instance = createInstance(model, nullptr);
    if (!instance) return abandon();  // an ancestor is gone
    m_stack.emplace_back(std::move(instance));
}

void ExpressionEvaluator::readMember(const MemberAccessPtr& access, const VarDeclaration& variable) {
    ObjectPtr object = pop().asObject();
    if (!object) return abandon();
    Any value = object->getDynamic(variable.name());
    if (value.isUndefined()) return reportError(RuntimeError::NotInstantiated, access->getLastToken());
    m_stack.push_back(std::move(value));
}

// ---- Instances ----

ObjectPtr ExpressionEvaluator::createInstance(const ModelDeclPtr& model, ObjectPtr owner) {
    if (!model) return nullptr;
    if (model->isConst()) {
        auto found = m_singletons.find(model);
        if (found != m_singletons.end()) return found->second;
    }

    const FactoryAnswer answer = lookupOnce(m_factories, model.get(), [&] {
        std::optional<FactoryMethod> factory = lookupExternalFactoryMethod(model);
        return FactoryAnswer{factory, !factory && endsAtGoneParent(*model)};
    });
    if (answer.ancestorGone) {
        goneLink();
        return nullptr;
    }
    ObjectPtr object = answer.factory ? (*answer.factory)() : nullptr;
    if (!object) object = std::make_shared<Object>();

    // The requested model, also when the factory belongs to an ancestor.
    object->m_model_decl = model;
    if (model->isConst()) {
        object->m_name = model->getNameWithNamespace(".");
        // The factory may have evaluated again, and that nested run may have made the instance
        // already: it stays the one instance.
        auto [kept, added] = m_singletons.emplace(model, object);
        if (!added) return kept->second;
    } else {
        object->m_owner = std::move(owner);
    }
    return object;
}

std::optional<FactoryMethod> ExpressionEvaluator::lookupExternalFactoryMethod(const ModelDeclPtr& model) {
    // The first registered factory from the model towards its root; the chain ends on a cycle
    // (each link once, as ModelDeclaration::extendsChain lists them).
    static const std::string separator = "::";
    m_chain.clear();
    for (ModelDeclPtr link = model; link; link = link->getExtends()) {
        if (std::find(m_chain.begin(), m_chain.end(), link.get()) != m_chain.end()) break;
        m_chain.push_back(link.get());
        if (auto factory = m_context->findFactory(link->getNameWithNamespace(separator))) return factory;
    }
    return std::nullopt;
}

template <typename Declaration>
void ExpressionEvaluator::pushResult(Any&& result, const Declaration& declaration) {
    if (result.isObject()) {
        const ObjectPtr object = result.asObject();
        if (object && !object->m_model_decl) {
            // A type that is no model leaves the declaration empty.
            if (const TypePtr type = declaration.getReturnType())
                object->m_model_decl = type->asModelDeclaration();
            else if (declaration.returnTypeGone())
                return goneLink();  // the model it would take is unknown
        }
    }
    m_stack.push_back(std::move(result));
}

}  // namespace Kelvo::Core

/*
 * Builds syntax-tree nodes in the typed state a front end's semantic pass leaves them, so tests
 * can assemble models without parsing source. Declarations go into one document per namespace,
 * made on first use and cached in m_documents. Models, document variables and overloads are
 * appended to that document, while variables and methods are appended to their owning model. Every
 * token takes the next line number, so token lines follow call order, and each expression records
 * its first and last token and its static type through spanning. Sorted assignments go straight
 * into a model's topological sort or, while a batch is open, are collected per model and written
 * once by closeBatch.
 */
#include "kelvo.testing/ModelBuilder.h"

#include <charconv>

namespace Kelvo::Testing {

namespace {

// Only the four arithmetic symbols have a kind; any other symbol, such as "%", gives
// TokenType::Invalid, and the token still keeps the symbol as its lexeme.
TokenType operatorToken(const std::string& symbol) {
    if (symbol == "+") return TokenType::Plus;
    if (symbol == "-") return TokenType::Minus;
    if (symbol == "*") return TokenType::Star;
    if (symbol == "/") return TokenType::Slash;
    return TokenType::Invalid;
}

// std::to_chars without a precision writes the shortest text that reads back to the same value, so
// 2.5 gives "2.5" and 0.1 gives "0.1"; an integer gives its plain decimal form, so -7 gives "-7".
template <typename Number>
std::string shortestText(Number value) {
    char text[64];
    auto printed = std::to_chars(text, text + sizeof text, value);
    return std::string(text, printed.ptr);
}

// The expression spans from `first` to `last`.
template <typename Node>
std::shared_ptr<Node> spanning(std::shared_ptr<Node> expression, const Token& first, const Token& last,
                               const TypePtr& type) {
    // Returns the same pointer with its concrete type kept, so a caller can go on using it, as ref
    // does when it calls setBoundNode on the ConstantPtr.
    expression->setFirstToken(first);
    expression->setLastToken(last);
    expression->setType(type);
    return expression;
}

}  // namespace

Token ModelBuilder::token(TokenType type, const std::string& lexeme) {
    return Token(type, std::string(lexeme), ++m_line, 1);
}

// operator[] inserts an empty pointer for an unseen namespace, so each namespace gets its document
// once and later calls return the same one.
DocPtr ModelBuilder::documentOf(const std::string& ns) {
    DocPtr& document = m_documents[ns];
    if (!document) {
        document = Document::create(m_source_id, {});
        // Appends one segment per "::" part: for "Physics::Signals", find gives 7, so "Physics" is
        // appended and start becomes 9; the next find fails, substr clamps and takes "Signals",
        // and the loop breaks. An empty namespace skips the loop and leaves the document with no
        // namespace.
        for (std::size_t start = 0; !ns.empty() && start <= ns.size();) {
            std::size_t end = ns.find("::", start);
            document->appendToNamespace(ns.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
    return document;
}

// Splits at the last "::": "Physics::Signals::InputSignal" gives the namespace "Physics::Signals"
// and the name "InputSignal"; a name without "::" goes to the document of the empty namespace.
ModelDeclPtr ModelBuilder::declareModel(const std::string& qualified_name, const ModelDeclPtr& extends, bool is_const) {
    const std::size_t split = qualified_name.rfind("::");
    const std::string ns = split == std::string::npos ? "" : qualified_name.substr(0, split);
    const std::string name = split == std::string::npos ? qualified_name : qualified_name.substr(split + 2);
    const Token qualifier = is_const ? token(TokenType::Const, "const") : Token();
    ModelDeclPtr model = ModelDeclaration::create(qualifier, token(TokenType::Identifier, name), Token(), {}, {}, {});
    model->setExtends(extends);
    DocPtr document = documentOf(ns);
    model->setOwningDocument(document);
    document->appendToMembers(model);
    return model;
}

ModelDeclPtr ModelBuilder::model(const std::string& qualified_name, const ModelDeclPtr& extends) {
    return declareModel(qualified_name, extends, false);
}

ModelDeclPtr ModelBuilder::constModel(const std::string& qualified_name, const ModelDeclPtr& extends) {
    return declareModel(qualified_name, extends, true);
}

// The variable gets no initial value; its value comes only from a later assign, and its document
// is taken from the owner.
VarDeclPtr ModelBuilder::variable(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type) {
    VarDeclPtr variable = VarDeclaration::create(token(TokenType::Identifier, name), Token(), Token(), {}, nullptr);
    variable->setType(type);
    variable->setOwningModel(owner);
    variable->setOwningDocument(owner->getOwningDocument());
    owner->appendToMembers(variable);
    return variable;
}

// Always placed in the document of the empty namespace, whatever the name.
VarDeclPtr ModelBuilder::documentVariable(const std::string& name, const TypePtr& type, const ExprPtr& value) {
    VarDeclPtr variable = VarDeclaration::create(token(TokenType::Identifier, name), Token(), Token(), {}, value);
    variable->setType(type);
    DocPtr document = documentOf("");
    variable->setOwningDocument(document);
    document->appendToMembers(variable);
    return variable;
}

MethodDeclPtr ModelBuilder::declareMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns,
                                          bool is_static) {
    // Only a static method gets a qualifier token; otherwise the qualifier is a default Token.
    const Token qualifier = is_static ? token(TokenType::Static, "static") : Token();
    MethodDeclPtr method = MethodDeclaration::create(qualifier, token(TokenType::Identifier, name), {}, {});
    method->setReturnType(returns);
    method->setOwningModel(owner);
    owner->appendToMembers(method);
    return method;
}

MethodDeclPtr ModelBuilder::method(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns) {
    return declareMethod(owner, name, returns, false);
}

MethodDeclPtr ModelBuilder::staticMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns) {
    return declareMethod(owner, name, returns, true);
}

OpOverloadPtr ModelBuilder::overload(const std::string& ns, const std::string& symbol,
                                     const std::vector<TypePtr>& operands, const TypePtr& returns) {
    // The first operand's parameter is named "lhs" and every later one "rhs", so one operand type
    // makes a unary overload; these tokens are made before the operator's, so they sit on earlier
    // lines.
    std::vector<ParamPtr> parameters;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        ParamPtr parameter = Parameter::create(token(TokenType::Identifier, i == 0 ? "lhs" : "rhs"), {});
        parameter->setType(operands[i]);
        parameters.push_back(parameter);
    }
    OpOverloadPtr overload = OperatorOverload::create(token(operatorToken(symbol), symbol), parameters, {});
    overload->setReturnType(returns);
    DocPtr document = documentOf(ns);
    overload->setOwningDocument(document);
    document->appendToMembers(overload);
    return overload;
}

// The lexeme is kept exactly as written, so "1e3" stays "1e3", and the literal spans only itself.
ExprPtr ModelBuilder::number(const std::string& lexeme, const TypePtr& type) {
    const Token literal = token(TokenType::Number, lexeme);
    return spanning(Constant::create(literal), literal, literal, type);
}

ExprPtr ModelBuilder::real(double value) { return number(shortestText(value), m_real); }

ExprPtr ModelBuilder::integer(std::int64_t value) { return number(shortestText(value), m_int); }

// The lexeme is the value wrapped in double quotes: "abc" becomes "\"abc\"".
ExprPtr ModelBuilder::text(const std::string& value) {
    const Token literal = token(TokenType::String, "\"" + value + "\"");
    return spanning(Constant::create(literal), literal, literal, m_string);
}

ExprPtr ModelBuilder::boolean(bool value) {
    const Token literal = token(value ? TokenType::True : TokenType::False, value ? "true" : "false");
    return spanning(Constant::create(literal), literal, literal, m_bool);
}

// The expression "this" is typed as the model itself.
ExprPtr ModelBuilder::self(const ModelDeclPtr& model) {
    const Token name = token(TokenType::Identifier, "this");
    return spanning(Constant::create(name), name, name, model);
}

// Binding the constant to the declaration ties the identifier to that variable, and its type is
// the variable's declared type.
ExprPtr ModelBuilder::ref(const VarDeclPtr& variable) {
    const Token name = token(TokenType::Identifier, variable->getName());
    ConstantPtr constant = spanning(Constant::create(name), name, name, variable->getType());
    constant->setBoundNode(variable);
    return constant;
}

ExprPtr ModelBuilder::ref(const ModelDeclPtr& const_model) {
    const Token name = token(TokenType::Identifier, const_model->getName());
    ConstantPtr constant = spanning(Constant::create(name), name, name, const_model);
    constant->setBoundNode(const_model);
    return constant;
}

// The access spans from the receiver's first token to the member name, so in a.b.c the whole chain
// starts at a's token.
ExprPtr ModelBuilder::member(const ExprPtr& receiver, const VarDeclPtr& variable) {
    const Token name = token(TokenType::Identifier, variable->getName());
    MemberAccessPtr access =
        spanning(MemberAccess::create(receiver, name), receiver->getFirstToken(), name, variable->getType());
    access->setMember(variable);
    return access;
}

ExprPtr ModelBuilder::call(const MethodDeclPtr& method, const std::vector<ExprPtr>& arguments,
                           const ExprPtr& receiver) {
    // The callee: receiver.method, or the method's bare name.
    const Token name = token(TokenType::Identifier, method->getName());
    // The callee is typed as the method itself and, when there is a receiver, is bound to it as
    // the member; the call then spans from the callee's first token to a new ")" token on a later
    // line and takes the method's return type.
    ExprPtr callee;
    if (receiver) {
        MemberAccessPtr access =
            spanning(MemberAccess::create(receiver, name), receiver->getFirstToken(), name, method);
        access->setMember(method);
        callee = access;
    } else {
        callee = spanning(Constant::create(name), name, name, method);
    }
    CallPtr result = spanning(Call::create(callee, arguments), callee->getFirstToken(),
                              token(TokenType::RightParen, ")"), method->getReturnType());
    result->setMethod(method);
    return result;
}

ExprPtr ModelBuilder::binary(const ExprPtr& lhs, const std::string& symbol, const ExprPtr& rhs, const TypePtr& type,
                             const OpOverloadPtr& overload) {
    BinaryOpPtr operation = BinaryOp::create(lhs, rhs, token(operatorToken(symbol), symbol));
    // An explicit type wins, then the overload's return type, else null: binary(a, "+", b,
    // realType()) is real, binary(v, "+", w, nullptr, add) takes add's return type.
    const TypePtr result = type ? type : overload ? overload->getReturnType() : nullptr;
    // A missing operand leaves that end of the span as a default Token.
    spanning(operation, lhs ? lhs->getFirstToken() : Token(), rhs ? rhs->getLastToken() : Token(), result);
    operation->setOverloadedOperator(overload);
    return operation;
}

ExprPtr ModelBuilder::negate(const ExprPtr& operand, const TypePtr& type, const OpOverloadPtr& overload) {
    const Token minus = token(TokenType::Minus, "-");
    UnaryPtr unary = Unary::create(minus, operand);
    const TypePtr result = type ? type : overload ? overload->getReturnType() : nullptr;
    // Spans from the minus to the operand's last token, or to the minus alone when there is no
    // operand.
    spanning(unary, minus, operand ? operand->getLastToken() : minus, result);
    unary->setOverloadedOperator(overload);
    return unary;
}

ExprPtr ModelBuilder::array(const std::vector<ExprPtr>& elements) {
    const Token open = token(TokenType::LeftBracket, "[");
    const Token close = token(TokenType::RightBracket, "]");
    // An array literal is left untyped.
    return spanning(Array::create(elements, open, close), open, close, nullptr);
}

ExprPtr ModelBuilder::index(const ExprPtr& receiver, const ExprPtr& position, const TypePtr& type) {
    return spanning(Indexing::create(receiver, position), receiver->getFirstToken(),
                    token(TokenType::RightBracket, "]"), type);
}

// The path starts with the model and follows with the members: nodes(robot, {arm, joint}) gives
// [robot, arm, joint].
std::vector<NodePtr> ModelBuilder::nodes(const ModelDeclPtr& start, const std::vector<VarDeclPtr>& members) {
    std::vector<NodePtr> path{start};
    path.insert(path.end(), members.begin(), members.end());
    return path;
}

SortedAssignmentPtr ModelBuilder::assign(const ModelDeclPtr& model, const std::vector<VarDeclPtr>& path,
                                         const ExprPtr& value, const std::vector<VarDeclPtr>& this_path) {
    // The source node is the last member of the path, or null when the path is empty.
    const NodePtr source = path.empty() ? NodePtr() : NodePtr(path.back());
    SortedAssignmentPtr entry =
        SortedAssignment::create(this_path.empty() ? std::vector<NodePtr>() : nodes(model, this_path),
                                 nodes(model, path), 0, 0, 0, true, value, source);
    if (m_batch_open) {
        // try_emplace adds an entry only on a model's first assignment in the batch, and only then
        // is the model's current list copied; later entries are appended to that copy, after the
        // entries already there.
        auto [batched, first] = m_batched.try_emplace(model);
        if (first) batched->second = model->getTopologicalSort();
        batched->second.push_back(entry);
        return entry;
    }
    // Outside a batch, each call copies the model's whole list, appends one entry and writes it
    // back.
    std::vector<SortedAssignmentPtr> sorted = model->getTopologicalSort();
    sorted.push_back(entry);
    model->setTopologicalSort(sorted);
    return entry;
}

void ModelBuilder::openBatch() { m_batch_open = true; }

void ModelBuilder::closeBatch() {
    // Each collected list replaces the model's list as a whole, so a list set on the same model in
    // some other way during the batch is overwritten here.
    for (const auto& [model, sorted] : m_batched) model->setTopologicalSort(sorted);
    m_batched.clear();
    m_batch_open = false;
}

}  // namespace Kelvo::Testing

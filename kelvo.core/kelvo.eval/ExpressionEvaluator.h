#pragma once
// Computes the dynamic value of one expression of the declaration tree against a current
// object ("this"). A stack machine: every visit leaves exactly one value more on the stack, or
// abandons the expression (m_abort) and leaves the stack as it found it. Problems in the model
// become coded error records; exceptions of the dynamic value pass through.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelvo.error/ErrorReporter.h"
#include "kelvo.runtime/AddressTable.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.runtime/Object.h"
#include "kelvo.types/Token.h"

namespace Kelvo::Core {

class ExpressionEvaluator : public NodeVisitor {
public:
    // How deeply expressions may nest (operands, elements, arguments, receivers, document
    // variables): a deeper expression is abandoned with an InvalidExpression record at the first
    // token of the expression past the limit, so that evaluation stays within a 1 MB stack.
    static constexpr std::size_t kMaxDepth = 1000;

    ExpressionEvaluator(std::shared_ptr<EvaluatorContext> context, std::shared_ptr<ErrorReporter> error_reporter);
    ~ExpressionEvaluator() override;

    // The value of the expression, or Undefined when it was abandoned.
    Any evalDynamic(const ExprPtr& expression);
    void setThis(const ObjectPtr& object) {
        if (m_this != object) m_this = object;
    }
    void setCurrentDocument(const DocPtr& document) {
        m_current_document = document;
        m_current_document_gone = false;
    }
    // The document that would be current is gone (or cannot be known: the declaration that would
    // name it is gone). Nothing changes until an error record needs the document's source id:
    // reporting one then ends the evaluation as a gone link does.
    void setCurrentDocumentGone() {
        m_current_document.reset();
        m_current_document_gone = true;
    }
    const Document* currentDocument() const { return m_current_document.get(); }
    // Forgets the current object, the current document and any values an exception left on
    // the stack, so that a run neither sees the last one nor keeps its objects alive; the
    // instances of const models stay.
    void reset();
    // A run of the model evaluator, during which neither the declaration tree nor the registry
    // changes: what the registry answers for a model, a static method or an operator is kept by
    // declaration until the run ends, so that a run builds each key once. Both reset().
    // Runs nest: host code that a run calls (a factory, a static method, an operator, a host
    // class's getDynamic, setDynamic or callDynamic) may evaluate again with the same model
    // evaluator. beginRun then sets the run in progress aside (its stack, this, document, flags,
    // depth, document variables and kept answers) and the nested run starts as a first run does;
    // the nested run's endRun, which an exception reaches too, puts the outer run back exactly as
    // it was. Only the const models' instances are shared. Runs end in the reverse order of
    // their beginning.
    void beginRun();
    void endRun() noexcept;

    // The instance of a model: made by the factory registered for the model or its nearest
    // ancestor, or a bare object; const models have one instance per evaluator, which ignores
    // the owner. Empty, after the error line, when no factory was found up to an ancestor that
    // is gone, which might have had one.
    ObjectPtr createInstance(const ModelDeclPtr& model, ObjectPtr owner);

    // Whether the evaluation since the last evalDynamic (or run) followed a link of the tree that
    // was set and whose node is gone: its value or instance cannot be the one the tree describes,
    // so it was abandoned with the error line "target type not found", and the model evaluator
    // ends the evaluation. A link never set is no such link: it means "not set".
    bool metGoneLink() const { return m_gone_link; }

private:
    // A constant reached through its accept reads as evaluate reads it in place.
    void visitConstant(const ConstantPtr& constant) override;
    void visitCall(const CallPtr& call) override;
    void visitMemberAccess(const MemberAccessPtr& access) override;
    void visitArray(const ArrayPtr& array) override;
    void visitUnary(const UnaryPtr& unary) override;
    void visitBinaryOp(const BinaryOpPtr& operation) override;
    void visitIndexing(const IndexingPtr& indexing) override;

    std::optional<FactoryMethod> lookupExternalFactoryMethod(const ModelDeclPtr& model);
    // What the registry answers for a model, kept for the run: the factory, or none found up to
    // an ancestor that is gone.
    struct FactoryAnswer {
        std::optional<FactoryMethod> factory;
        bool ancestorGone = false;
    };
    std::vector<const ModelDeclaration*> m_chain;  // scratch of the factory search
    // What `find` answers for the declaration: asked once per run, every time outside a run.
    template <typename Answer, typename Find>
    Answer lookupOnce(AddressTable<Answer>& answers, const void* declaration, Find find);
    // Pushes what an operator or method returned, first giving an object without a model the
    // declared return type's; abandons with the error line where that return type is gone.
    template <typename Declaration>
    void pushResult(Any&& result, const Declaration& declaration);

    // Evaluates a child expression, one level deeper; false (nothing pushed) when it was abandoned.
    bool evaluate(const ExprPtr& expression);
    Any pop();
    // Records the error at the token and abandons the expression.
    void reportError(error_code_t code, const Token& token);
    void abandon() { m_abort = true; }
    // Abandons the expression on a link whose node is gone (metGoneLink), with the error line.
    void goneLink();
    void visitLeaf(const Constant& constant);
    void visitNumber(const Constant& constant);
    // What composite visits do once their operands are on the stack, out of line so that the
    // recursion through the visits keeps small frames.
    void dropOperands(std::size_t count);
    // The top `count` values, bottom first, taken off the stack.
    std::vector<Any> popOperands(std::size_t count);
    [[gnu::noinline]] void gatherArray(std::size_t count);
    [[gnu::noinline]] void applyUnary(const UnaryPtr& unary);
    [[gnu::noinline]] void applyBinary(const BinaryOpPtr& operation);
    [[gnu::noinline]] void applyIndexing(const IndexingPtr& indexing);
    [[gnu::noinline]] void finishCall(const CallPtr& call, const MethodDeclPtr& method);
    [[gnu::noinline]] void pushConstModel(const ModelDeclPtr& model);
    [[gnu::noinline]] void readMember(const MemberAccessPtr& access, const VarDeclaration& variable);
    [[gnu::noinline]] void pushThis();
    // A const model's singleton, or a member of the current object.
    [[gnu::noinline]] void readNamed(const Constant& constant);
    // The document-level variable an identifier names, if it names one.
    [[gnu::noinline]] VarDeclPtr documentVariableNamed(const Constant& constant);
    void visitIdentifier(const Constant& constant);
    // The value of a variable declared at document level, evaluated in place.
    void evaluateDocumentVariable(const VarDeclPtr& variable);

    std::vector<Any> m_stack;  // last in, first out; kept from one evaluation to the next
    ObjectPtr m_this;
    std::shared_ptr<EvaluatorContext> m_context;
    std::unordered_map<ModelDeclPtr, ObjectPtr> m_singletons;
    std::shared_ptr<ErrorReporter> m_error_reporter;
    DocPtr m_current_document;
    bool m_abort = false;
    bool m_gone_link = false;
    bool m_current_document_gone = false;
    std::size_t m_depth = 0;  // nesting of the expression being evaluated
    // Document-level variables being evaluated, so that a cycle among them ends.
    std::unordered_set<const VarDeclaration*> m_variables_in_progress;

    // A static method's adapter; `owned` is false for a method without owning model, which has no key.
    struct StaticAdapter {
        bool owned = false;
        std::optional<StaticMethod> adapter;
    };
    bool m_in_run = false;
    AddressTable<FactoryAnswer> m_factories;                              // by model declaration
    AddressTable<StaticAdapter> m_static_adapters;                        // by method declaration
    AddressTable<std::optional<UnaryOperatorMethod>> m_unary_adapters;    // by operator overload
    AddressTable<std::optional<BinaryOperatorMethod>> m_binary_adapters;  // by operator overload

    // The state of the runs that nested runs set aside, innermost last (empty unless host code
    // evaluates again). Defined in ExpressionEvaluatorNesting.cpp, apart from the evaluation's own
    // code, which is compiled as without it (inlined as before): a run that nests nothing only
    // tests m_in_run in beginRun and m_set_aside in endRun.
    struct SetAside;
    struct SetAsideDeleter {
        void operator()(SetAside* state) const noexcept;
    };
    [[gnu::noinline]] void setRunAside();
    [[gnu::noinline]] void resumeRunSetAside() noexcept;
    // Exchanges the state of the run in progress with the one set aside.
    void swapRunState(SetAside& other) noexcept;
    std::vector<std::unique_ptr<SetAside, SetAsideDeleter>> m_set_aside;
};

}  // namespace Kelvo::Core

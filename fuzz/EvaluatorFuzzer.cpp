// The model evaluator over declaration trees built from the input, with every bundle
// registered: models named after bundle classes and models of their own, extending anything
// (themselves too); variables, methods, parameters, operator overloads, annotations and
// variable assignments; expressions of every kind, typed as a front end types them or mistyped,
// with empty operands, garbage literals and tokens of any kind; sorted assignments along any
// path, empty and invalid ones too. Every model is evaluated and its graph initialised.
//
// A model may close a cycle of objects (`a = this`), which shared members cannot free: every
// object the evaluator creates is recorded through the factories, and the links between them are
// cut after the input, also where an exception left a graph unreachable.

#include <array>
#include <exception>
#include <utility>

#include "FuzzSupport.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/ModelBuilder.h"
#include "kelvo.nodes/Annotation.h"
#include "kelvo.nodes/VarAssignment.h"

namespace {

using namespace Kelvo;
using namespace Kelvo::Fuzzing;
using Testing::ModelBuilder;

const char* const kSymbols[] = {"+", "-", "*", "/", "%", ""};
const char* const kNamespaces[] = {"Math", "Physics", "Physics3D", "Fuzz", ""};

// ---- Recording factories ----

constexpr std::size_t kFactories = std::size(kFactoryKeys);
// One slot for each factory key plus one more. recordingBundles fills the first kFactories slots
// with the original factories, and the last slot is never assigned. A slot left empty, either the
// last one or one whose key had no factory, makes its wrapper produce a bare Object.
Core::FactoryMethod g_bundleFactories[kFactories + 1];  // the last one stays empty: a bare object
// Weak pointers, so the record keeps nothing alive. After the input, only objects still held, for
// example by a cycle, lock in cutCreatedObjects.
std::vector<std::weak_ptr<Core::Object>> g_created;

// There is one function per index, so each wrapper has its own address to register. The index
// selects the saved original that the wrapper forwards to.
template <std::size_t I>
Core::ObjectPtr recordingFactory() {
    // With no original factory, a bare Object stands in, so the wrapper always returns an object
    // and records it.
    Core::ObjectPtr made = g_bundleFactories[I] ? g_bundleFactories[I]() : std::make_shared<Core::Object>();
    // Objects are recorded as soon as they are made, so an object that a later exception leaves
    // unreachable still gets its links cut.
    g_created.push_back(made);
    return made;
}

// Expands at compile time to {&recordingFactory<0>, ..., &recordingFactory<N>}, one entry per
// index in the sequence.
template <std::size_t... I>
constexpr std::array<Core::FactoryMethod, sizeof...(I)> recordingFactories(std::index_sequence<I...>) {
    return {&recordingFactory<I>...};
}
// With three factory keys, for example, indices run 0 to 3, and entry 3 is the bare-object
// wrapper.
constexpr auto kRecordingFactories = recordingFactories(std::make_index_sequence<kFactories + 1>());

// Every bundle registered, each factory wrapped so that it records what it makes.
const Core::EvaluatorContext& recordingBundles() {
    // A function-local static, built on the first call and reused for every later input. It starts
    // as a copy of allBundles' context, so that shared context keeps its own factories.
    static const Core::EvaluatorContext context = [] {
        Core::EvaluatorContext made = *allBundles();
        for (std::size_t i = 0; i < kFactories; ++i) {
            // The original is saved before its key is given the wrapper. A failed lookup leaves
            // the slot empty, and that key then yields bare objects.
            g_bundleFactories[i] = made.lookup(kFactoryKeys[i]).value_or(nullptr);
            made.registerFactory(kFactoryKeys[i], kRecordingFactories[i]);
        }
        return made;
    }();
    return context;
}

// Cuts the links of every recorded object still alive, which frees cycles such as `a = this`. The
// record is then cleared for the next input.
void cutCreatedObjects() {
    // Objects that were already freed fail to lock and are skipped.
    for (const auto& created : g_created)
        if (Core::ObjectPtr object = created.lock()) cutObjectLinks(object);
    g_created.clear();
}

// Grows pools of declarations from the input, one piece per step. Later pieces are drawn from the
// pools through any(), which may return null, so they refer only to earlier pieces or to nothing.
class TreeBuilder {
public:
    explicit TreeBuilder(FuzzedDataProvider& input) : m_input(input) {}

    // Choices 7 to 12 all add an expression, so six of the thirteen values grow the expression
    // pool.
    void step() {
        switch (m_input.ConsumeIntegralInRange(0, 12)) {
            case 0: declareModel(); break;
            case 1: declareVariable(); break;
            case 2: declareMethod(); break;
            case 3: declareOverload(); break;
            case 4: annotate(); break;
            case 5: assignment(); break;
            case 6: sortedAssignment(); break;
            default: m_expressions.push_back(expression()); break;
        }
    }

    // Every model, then no model at all, through one evaluator; each root initialised.
    void evaluateAll(const std::shared_ptr<ErrorReporter>& errors) {
        // A model that no registered factory serves gets a recorded bare object too.
        auto context = std::make_shared<Core::EvaluatorContext>(recordingBundles());
        // Runs before the evaluator is made. It registers a bare-object factory for each model
        // whose extends chain reaches no registered factory.
        for (const ModelDeclPtr& model : m_models) {
            if (!model) continue;
            bool served = false;
            // Once any link in the chain names a registered factory, served stays true.
            for (const ModelDeclaration* link : model->extendsChain())
                served = served || context->lookup(link->getNameWithNamespace("::"));
            // Registered under the model's own qualified name, with the last wrapper, the one that
            // makes bare objects.
            if (!served)
                context->registerFactory(model->getNameWithNamespace("::").c_str(), kRecordingFactories[kFactories]);
        }
        // One evaluator serves every model and the null entry appended after them.
        Core::Evaluator evaluator(context, errors);
        // A null model is appended, so evalModel also runs with no model at all, after the real
        // ones.
        m_models.push_back(nullptr);
        for (const ModelDeclPtr& model : m_models) {
            // Exceptions of the dynamic values and typed setters pass to the host, as documented.
            try {
                // A null root from a failed evaluation skips initialisation and listing.
                if (Core::ObjectPtr root = evaluator.evalModel(model)) {
                    root->triggerOnInit();
                    Core::EntryList entries;
                    // The listing reads every entry of the initialised graph. Its result is not
                    // used.
                    root->extractEntriesTo(entries);
                }
            } catch (const std::exception&) {
            }
        }
    }

private:
    // Names come from a method name, one of eight short names, or random text of up to eight
    // characters.
    std::string name() {
        switch (m_input.ConsumeIntegralInRange(0, 3)) {
            case 0: return pickFrom(m_input, kMethodNames);
            // With only eight names such as "v3", separate declarations often share a name.
            case 1: return "v" + std::to_string(m_input.ConsumeIntegralInRange(0, 7));
            default: return m_input.ConsumeRandomLengthString(8);
        }
    }

    // Returns null when the pool is empty, and also on roughly one draw in sixteen. Otherwise it
    // returns an element chosen by the input.
    template <typename T>
    std::shared_ptr<T> any(const std::vector<std::shared_ptr<T>>& pool) {
        // An empty piece now and then.
        if (pool.empty() || m_input.ConsumeIntegralInRange(0, 15) == 0) return nullptr;
        return *pickFrom(m_input, pool);
    }

    // Choices 0 to 3 give primitive types. A method, no type at all, or, for 6, a model stand for
    // mistyped members.
    TypePtr type() {
        switch (m_input.ConsumeIntegralInRange(0, 6)) {
            case 0: return m_b.realType();
            case 1: return m_b.intType();
            case 2: return m_b.boolType();
            case 3: return m_b.stringType();
            case 4: return any(m_methods);
            case 5: return nullptr;
            default: return any(m_models);
        }
    }

    // Any of the first 32 token kinds, by number, with up to eight random characters as the
    // lexeme.
    Token token() {
        const auto kind = static_cast<TokenType>(m_input.ConsumeIntegralInRange(0, 31));
        return m_b.token(kind, m_input.ConsumeRandomLengthString(8));
    }

    // extends is drawn before the new model joins the pool, so a chain reaches only older models
    // unless the model is later made to extend itself.
    void declareModel() {
        ModelDeclPtr extends = any(m_models);
        // Either a bundle class's key, which its factory serves, or Fuzz::M followed by the pool
        // size. For example, the fourth model is Fuzz::M3.
        const std::string qualified = m_input.ConsumeBool() ? std::string(pickFrom(m_input, kFactoryKeys))
                                                            : std::string("Fuzz::M") + std::to_string(m_models.size());
        // About one model in eight is declared const.
        ModelDeclPtr model = m_input.ConsumeIntegralInRange(0, 7) == 0 ? m_b.constModel(qualified, extends)
                                                                       : m_b.model(qualified, extends);
        m_models.push_back(model);
        // About one model in sixteen extends itself.
        if (m_input.ConsumeIntegralInRange(0, 15) == 0) model->setExtends(model);
    }

    void declareVariable() {
        // About one variable in eight is declared at document level, with an initialiser that may
        // be null.
        if (m_input.ConsumeIntegralInRange(0, 7) == 0) {
            m_variables.push_back(m_b.documentVariable(name(), type(), any(m_expressions)));
            return;
        }
        ModelDeclPtr owner = any(m_models);
        // With no model drawn, the step declares nothing.
        if (!owner) return;
        VarDeclPtr variable = m_b.variable(owner, name(), type());
        if (m_input.ConsumeBool()) variable->setValue(any(m_expressions));
        m_variables.push_back(variable);
    }

    void declareMethod() {
        ModelDeclPtr owner = any(m_models);
        if (!owner) return;
        // Static and instance methods are equally likely. Each parameter's tokens and type are
        // random.
        MethodDeclPtr method =
            m_input.ConsumeBool() ? m_b.staticMethod(owner, name(), type()) : m_b.method(owner, name(), type());
        const int parameters = m_input.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < parameters; ++i) {
            ParamPtr parameter = Parameter::create(token(), {token()});
            parameter->setType(type());
            method->appendToParameters(parameter);
        }
        m_methods.push_back(method);
    }

    void declareOverload() {
        // One operand type gives a unary overload and two give a binary one. The namespace, symbol
        // and result type are drawn independently.
        std::vector<TypePtr> operands{type()};
        if (m_input.ConsumeBool()) operands.push_back(type());
        m_overloads.push_back(
            m_b.overload(pickFrom(m_input, kNamespaces), pickFrom(m_input, kSymbols), operands, type()));
    }

    void annotate() {
        ModelDeclPtr model = any(m_models);
        if (!model) return;
        // The annotation's token is random and its expression may be null.
        AnnotationPtr annotation = Annotation::create(token(), any(m_expressions));
        annotation->setOwningModel(model);
        model->appendToAnnotations(annotation);
    }

    void assignment() {
        ModelDeclPtr model = any(m_models);
        if (!model) return;
        // The target name is two random tokens. When a variable is drawn, setType receives it as a
        // one-element list; otherwise setType is not called.
        VarAssignPtr assignment = VarAssignment::create({token(), token()}, any(m_expressions));
        assignment->setOwningModel(model);
        if (VarDeclPtr target = any(m_variables)) assignment->setType({target});
        model->appendToMembers(assignment);
    }

    // Zero to four members, each of which may be null.
    std::vector<VarDeclPtr> path() {
        std::vector<VarDeclPtr> members;
        const int length = m_input.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < length; ++i) members.push_back(any(m_variables));
        return members;
    }

    void sortedAssignment() {
        ModelDeclPtr model = any(m_models);
        if (!model) return;
        // Seven entries in eight go through the builder's assign. The rest build raw entries with
        // any nodes and flags.
        if (m_input.ConsumeIntegralInRange(0, 7) != 0) {
            m_b.assign(model, path(), any(m_expressions), m_input.ConsumeBool() ? path() : std::vector<VarDeclPtr>{});
            return;
        }
        // Paths through any node, empty ones included, and the entry's own flags. An entry owns
        // no node of its paths, so any node may stand anywhere, models included.
        std::vector<NodePtr> this_path, target_path;
        for (auto* nodes : {&this_path, &target_path}) {
            const int length = m_input.ConsumeIntegralInRange(0, 4);
            for (int i = 0; i < length; ++i) nodes->push_back(anyNode());
        }
        auto entries = model->getTopologicalSort();
        // The three numeric fields stay zero, while the flag, the value and the last node are
        // drawn.
        entries.push_back(SortedAssignment::create(this_path, target_path, 0, 0, 0, m_input.ConsumeBool(),
                                                   any(m_expressions), anyNode()));
        model->setTopologicalSort(entries);
    }

    // Draws from any pool, or gives an explicit null. Every pool draw can also be null through
    // any().
    NodePtr anyNode() {
        switch (m_input.ConsumeIntegralInRange(0, 5)) {
            case 0: return any(m_models);
            case 1: return any(m_methods);
            case 2: return any(m_expressions);
            case 3: return any(m_overloads);
            case 4: return nullptr;
            default: return any(m_variables);
        }
    }

    // Choices 13 to 17 all go to rawExpression, five of the eighteen values.
    ExprPtr expression() {
        switch (m_input.ConsumeIntegralInRange(0, 17)) {
            case 0: return m_b.real(anyReal(m_input));
            case 1: return m_b.integer(m_input.ConsumeIntegral<std::int64_t>());
            // A literal with arbitrary text and any type.
            case 2: return m_b.number(m_input.ConsumeRandomLengthString(12), type());
            case 3: return m_b.text(m_input.ConsumeRandomLengthString(12));
            case 4: return m_b.boolean(m_input.ConsumeBool());
            case 5: {
                ModelDeclPtr model = any(m_models);
                return model ? m_b.self(model) : nullptr;
            }
            case 6: {
                if (m_input.ConsumeBool()) {
                    VarDeclPtr variable = any(m_variables);
                    return variable ? m_b.ref(variable) : nullptr;
                }
                ModelDeclPtr model = any(m_models);
                return model ? m_b.ref(model) : nullptr;
            }
            case 7: {
                ExprPtr receiver = any(m_expressions);
                VarDeclPtr variable = any(m_variables);
                return receiver && variable ? m_b.member(receiver, variable) : nullptr;
            }
            case 8: {
                MethodDeclPtr method = any(m_methods);
                if (!method) return nullptr;
                // The receiver expression is present on an even chance.
                return m_b.call(method, arguments(), m_input.ConsumeBool() ? any(m_expressions) : nullptr);
            }
            // Operands and the overload may be null. The symbol, type and overload are
            // independent, so the overload need not match the symbol.
            case 9:
                return m_b.binary(any(m_expressions), pickFrom(m_input, kSymbols), any(m_expressions), type(),
                                  any(m_overloads));
            case 10: return m_b.negate(any(m_expressions), type(), any(m_overloads));
            case 11: return m_b.array(arguments());
            case 12: {
                ExprPtr receiver = any(m_expressions);
                return receiver ? m_b.index(receiver, any(m_expressions), type()) : nullptr;
            }
            default: return rawExpression();
        }
    }

    // Zero to four arguments, each of which may be null.
    std::vector<ExprPtr> arguments() {
        std::vector<ExprPtr> result;
        const int count = m_input.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < count; ++i) result.push_back(any(m_expressions));
        return result;
    }

    // Nodes as a careless front end leaves them: any token, any type, links unset or wrong.
    ExprPtr rawExpression() {
        // After the switch, every branch gets random first and last tokens, a type and a validity
        // flag.
        ExprPtr made;
        switch (m_input.ConsumeIntegralInRange(0, 6)) {
            case 0: {
                ConstantPtr constant = Constant::create(token());
                if (m_input.ConsumeBool()) constant->setBoundNode(anyNode());
                made = constant;
                break;
            }
            case 1: {
                BinaryOpPtr operation = BinaryOp::create(any(m_expressions), any(m_expressions), token());
                operation->setOverloadedOperator(any(m_overloads));
                made = operation;
                break;
            }
            case 2: {
                UnaryPtr unary = Unary::create(token(), any(m_expressions));
                unary->setOverloadedOperator(any(m_overloads));
                made = unary;
                break;
            }
            case 3: made = Array::create(arguments(), token(), token()); break;
            case 4: {
                MemberAccessPtr access = MemberAccess::create(any(m_expressions), token());
                if (m_input.ConsumeBool()) access->setMember(anyNode());
                made = access;
                break;
            }
            case 5: {
                CallPtr call = Call::create(any(m_expressions), arguments());
                call->setMethod(any(m_methods));
                made = call;
                break;
            }
            default: made = Indexing::create(any(m_expressions), any(m_expressions)); break;
        }
        made->setFirstToken(token());
        made->setLastToken(token());
        made->setType(type());
        // About seven nodes in eight are marked valid.
        made->setValid(m_input.ConsumeIntegralInRange(0, 7) != 0);
        return made;
    }

    FuzzedDataProvider& m_input;
    ModelBuilder m_b{"fuzz.kv"};
    std::vector<ModelDeclPtr> m_models;
    std::vector<VarDeclPtr> m_variables;
    std::vector<MethodDeclPtr> m_methods;
    std::vector<OpOverloadPtr> m_overloads;
    std::vector<ExprPtr> m_expressions;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TreeBuilder tree(input);
    // At most 256 steps, and fewer when the input runs out of bytes.
    for (int steps = 0; steps < 256 && input.remaining_bytes() > 0; ++steps) tree.step();
    // Each input gets a fresh error reporter.
    tree.evaluateAll(std::make_shared<ErrorReporter>());
    // Always reached, because evaluateAll catches the evaluators' exceptions. The objects of this
    // input are freed before the next one.
    cutCreatedObjects();
    return 0;
}

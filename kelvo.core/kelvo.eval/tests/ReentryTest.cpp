// Host code that the evaluation calls (a static method, a factory, an operator overload, a host
// class's getDynamic, setDynamic or callDynamic) may evaluate another model with the same
// Evaluator. The nested run works on state of its own: its result is the one it gives alone, and
// the outer run, whose operands, "this", current document and caches were set aside, goes on as if
// the host code had not evaluated at all. Also when the nested run reports an error record, when
// it throws, and when it nests once more. The sanitized build checks that nothing reads past the
// operand stack or freed memory.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kelvo.error/ErrorReporter.h"
#include "kelvo.error/ParserError.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "ObjectDescription.h"
#include "kelvo.testing/ModelBuilder.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;

// ---- What the host code does ----

Core::Evaluator* g_evaluator = nullptr;  // the one evaluator, which host code evaluates with again
std::vector<ModelDeclPtr> g_chain;       // the model host code evaluates at depth 1, 2, ...
std::size_t g_depth = 0;                 // runs of host code in progress
bool g_catch = true;                     // whether host code catches what a nested run throws
bool g_replay = false;                   // host code evaluates nothing and gives what it gave before
std::vector<double> g_returned;          // what host code gave to the outer run, in order
std::size_t g_replayed = 0;
std::vector<std::string> g_innerRuns;  // each nested run's root ("ended" for none, or what it threw)
bool g_reenterOnSet = false;           // the outer root's setDynamic of `a` evaluates again
bool g_partFactoryReenters = false;    // Demo::Part's factory evaluates again

// Evaluates the chain's model of the next depth with the same evaluator, and gives its root's `v`
// (-1 when there is none). In a replay it gives what it gave the outer run the last time.
double reenter() {
    const bool fromOuter = g_depth == 0;
    if (g_replay) return fromOuter ? g_returned.at(g_replayed++) : -1.0;
    double value = -1.0;
    if (g_depth < g_chain.size()) {
        const ModelDeclPtr model = g_chain[g_depth];
        struct Deeper {
            Deeper() { ++g_depth; }
            ~Deeper() { --g_depth; }
        } deeper;
        try {
            const ObjectPtr root = g_evaluator->evalModel(model);
            g_innerRuns.push_back(root ? describe(Any(root)) : "ended");
            const Any v = root ? root->getDynamic("v") : Any();
            if (v.isReal()) value = v.asReal();
        } catch (const std::runtime_error& error) {
            g_innerRuns.push_back(std::string("threw ") + error.what());
            if (!g_catch) throw;
        }
    }
    if (fromOuter) g_returned.push_back(value);
    return value;
}

Any probeReenter(std::vector<Any>) { return Any(reenter()); }
Any probeSum(std::vector<Any> args) { return Any(args.at(0).asReal() + args.at(1).asReal()); }
Any boomFail(std::vector<Any>) { throw std::runtime_error("boom"); }
// An object whose `k` holds what the nested run gave.
ObjectPtr reenteringFactory() {
    const double k = reenter();
    auto object = std::make_shared<Core::Object>();
    object->setDynamic("k", Any(k));
    return object;
}
ObjectPtr partFactory() { return g_partFactoryReenters ? reenteringFactory() : std::make_shared<Core::Object>(); }
Any timesPart(Any lhs, Any) { return Any(lhs.asReal() * reenter()); }
Any negatePart(Any) { return Any(-reenter()); }

// The outer model's root: a host class that evaluates again when `probe` is read or called, and
// when `a` is stored if the case asks.
class HostRoot : public Core::Object {
public:
    void setDynamic(const std::string& key, Any&& value) override {
        if (key == "a" && g_reenterOnSet) value = Any(value.asReal() + reenter());
        Object::setDynamic(key, std::move(value));
    }
    Any getDynamic(const std::string& key) const override {
        return key == "probe" ? Any(reenter()) : Object::getDynamic(key);
    }
    Any callDynamic(const std::string& name, const std::vector<Any>& args) override {
        return name == "probe" ? Any(reenter()) : Object::callDynamic(name, args);
    }
};
ObjectPtr hostRoot() { return std::make_shared<HostRoot>(); }

// ---- The models ----

// The models host code evaluates, in "inner.kv".
struct InnerModels {
    ModelBuilder b{"inner.kv"};
    MethodDeclPtr reenter = b.staticMethod(b.model("Demo::Probe"), "reenter", b.realType());
    MethodDeclPtr fail = b.staticMethod(b.model("Demo::Boom"), "fail", b.realType());
    ModelDeclPtr ok = b.model("Inner::Ok");                  // v = 4.0 * 5.0; w = v + 1.0
    ModelDeclPtr withRecord = b.model("Inner::WithRecord");  // x = 1.0 / 0.0 (a record); v = 4.0 * 5.0
    ModelDeclPtr throwing = b.model("Inner::Throwing");      // v = 4.0 * 5.0; w = 1.0 + Boom.fail()
    ModelDeclPtr nesting = b.model("Inner::Nesting");        // v = 100.0 + Probe.reenter(); w = v + 1.0

    InnerModels() {
        const TypePtr real = b.realType();
        const auto twenty = [&] { return b.binary(b.real(4.0), "*", b.real(5.0), real); };
        const VarDeclPtr okV = b.variable(ok, "v", real);
        b.assign(ok, {okV}, twenty());
        b.assign(ok, {b.variable(ok, "w", real)}, b.binary(b.ref(okV), "+", b.real(1.0), real));

        b.assign(withRecord, {b.variable(withRecord, "x", real)}, b.binary(b.real(1.0), "/", b.real(0.0), real));
        b.assign(withRecord, {b.variable(withRecord, "v", real)}, twenty());

        b.assign(throwing, {b.variable(throwing, "v", real)}, twenty());
        b.assign(throwing, {b.variable(throwing, "w", real)}, b.binary(b.real(1.0), "+", b.call(fail, {}), real));

        const VarDeclPtr nestingV = b.variable(nesting, "v", real);
        b.assign(nesting, {nestingV}, b.binary(b.real(100.0), "+", b.call(reenter, {}), real));
        b.assign(nesting, {b.variable(nesting, "w", real)}, b.binary(b.ref(nestingV), "+", b.real(1.0), real));
    }
};

// The evaluated model Demo::Outer, in "outer.kv": a = 2.0; [part]; b = <the case's expression>;
// c = a + 1.0; bad = 1.0 / 0.0 (a record).
struct OuterModel {
    ModelBuilder b{"outer.kv"};
    TypePtr real = b.realType();
    ModelDeclPtr outer = b.model("Demo::Outer");
    ModelDeclPtr probe = b.model("Demo::Probe");
    ModelDeclPtr part = b.model("Demo::Part");
    ModelDeclPtr env = b.constModel("Demo::Env");
    MethodDeclPtr reenter = b.staticMethod(probe, "reenter", real);
    MethodDeclPtr sum = b.staticMethod(probe, "sum", real);
    MethodDeclPtr probeMethod = b.method(outer, "probe", real);
    VarDeclPtr a = b.variable(outer, "a", real);
    VarDeclPtr bVar = b.variable(outer, "b", real);
    VarDeclPtr c = b.variable(outer, "c", real);
    VarDeclPtr bad = b.variable(outer, "bad", real);
    VarDeclPtr partVar = b.variable(outer, "part", part);
    VarDeclPtr probeVar = b.variable(outer, "probe", real);
    VarDeclPtr partK = b.variable(part, "k", real);
    VarDeclPtr envK = b.variable(env, "k", real);
    OpOverloadPtr times = b.overload("Demo", "*", {real, part}, real);
    OpOverloadPtr negate = b.overload("Demo", "-", {part}, real);

    ExprPtr reentering() { return b.call(reenter, {}); }
    ExprPtr plus100(const ExprPtr& rhs) { return b.binary(b.real(100.0), "+", rhs, real); }
};

// One place where the outer run calls host code that evaluates again.
struct Point {
    const char* name;
    ExprPtr (*b)(OuterModel& m);  // the value of `b`
    bool part = false;            // `part` (value-less) is assigned before `b`
    bool partFactoryReenters = false;
    bool reenterOnSet = false;
    bool bIsSet = true;  // `b` has a value
};

const Point points[] = {
    {"StaticMethodRightOperand", [](OuterModel& m) { return m.plus100(m.reentering()); }},
    {"StaticMethodLeftOperand", [](OuterModel& m) { return m.b.binary(m.reentering(), "-", m.b.real(100.0), m.real); }},
    {"StaticMethodInArguments",  // 100.0 + Probe.sum(1.0, Probe.reenter())
     [](OuterModel& m) {
         return m.plus100(m.b.call(m.sum, {m.b.real(1.0), m.reentering()}));
     }},
    // The record after the host code names the outer run's document.
    {"StaticMethodThenRecord",  // Probe.reenter() / 0.0
     [](OuterModel& m) { return m.b.binary(m.reentering(), "/", m.b.real(0.0), m.real); }, false, false, false, false},
    {"FactoryOfConstModelInExpression",  // 100.0 + Env.k, Env made by a factory that evaluates
     [](OuterModel& m) { return m.plus100(m.b.member(m.b.ref(m.env), m.envK)); }},
    {"FactoryOfValuelessMember",  // part, made by a factory that evaluates; 100.0 + part.k
     [](OuterModel& m) { return m.plus100(m.b.member(m.b.ref(m.partVar), m.partK)); }, true, true},
    {"BinaryOperatorOverload",  // 100.0 + 2.0 * part
     [](OuterModel& m) { return m.plus100(m.b.binary(m.b.real(2.0), "*", m.b.ref(m.partVar), nullptr, m.times)); },
     true},
    {"UnaryOperatorOverload",  // 100.0 + -part
     [](OuterModel& m) { return m.plus100(m.b.negate(m.b.ref(m.partVar), nullptr, m.negate)); }, true},
    {"HostGetDynamic",  // 100.0 + probe
     [](OuterModel& m) { return m.plus100(m.b.ref(m.probeVar)); }},
    {"HostCallDynamic",  // 100.0 + this.probe()
     [](OuterModel& m) { return m.plus100(m.b.call(m.probeMethod, {}, m.b.self(m.outer))); }},
    {"HostSetDynamic",  // a = 2.0 stored as 2.0 + what the nested run gave; 100.0 + a
     [](OuterModel& m) { return m.plus100(m.b.ref(m.a)); }, false, false, true},
};

// What host code evaluates, and what that gives.
struct Nested {
    const char* name;
    std::vector<std::string> runs;  // each nested run's outcome, innermost first
    std::size_t records;            // records of "inner.kv"
    double given;                   // what host code gives the outer run
};

std::vector<ModelDeclPtr> chainOf(const std::string& nested, const InnerModels& inner) {
    if (nested == "Ok") return {inner.ok};
    if (nested == "WithRecord") return {inner.withRecord};
    if (nested == "Throwing") return {inner.throwing};
    return {inner.nesting, inner.ok};  // depth 2
}

const Nested nestedRuns[] = {
    {"Ok", {"Ok{v 20, w 21}"}, 0, 20.0},
    {"WithRecord", {"WithRecord{v 20}"}, 1, 20.0},
    {"Throwing", {"threw boom"}, 0, -1.0},  // host code catches it
    {"TwiceNested", {"Ok{v 20, w 21}", "Nesting{v 120, w 121}"}, 0, 120.0},
};

// (code, line, source) of each record of the source.
std::vector<std::tuple<error_code_t, line_t, std::string>> recordsOf(const ErrorReporter& errors,
                                                                     const std::string& source) {
    std::vector<std::tuple<error_code_t, line_t, std::string>> result;
    for (const auto& error : errors.getErrors())
        if (error->getSourceId() == source)
            result.emplace_back(error->getErrorCode(), error->getLine(), error->getSourceId());
    return result;
}

void clearHostState() {
    g_evaluator = nullptr;
    g_chain.clear();
    g_depth = 0;
    g_catch = true;
    g_replay = false;
    g_returned.clear();
    g_replayed = 0;
    g_innerRuns.clear();
    g_reenterOnSet = false;
    g_partFactoryReenters = false;
}

class Reentry : public ::testing::Test {
protected:
    Reentry() {
        clearHostState();
        context->registerStaticMethod("Demo::Probe::reenter", &probeReenter);
        context->registerStaticMethod("Demo::Probe::sum", &probeSum);
        context->registerStaticMethod("Demo::Boom::fail", &boomFail);
        context->registerFactory("Demo::Outer", &hostRoot);
        context->registerFactory("Demo::Env", &reenteringFactory);
        context->registerFactory("Demo::Part", &partFactory);
        context->registerBinaryOperatorMethod(outer.times->toKey().c_str(), &timesPart);
        context->registerUnaryOperatorMethod(outer.negate->toKey().c_str(), &negatePart);
    }
    ~Reentry() override { clearHostState(); }

    void build(const Point& point) {
        OuterModel& m = outer;
        m.b.assign(m.outer, {m.a}, m.b.real(2.0));
        if (point.part) m.b.assign(m.outer, {m.partVar}, nullptr);
        m.b.assign(m.outer, {m.bVar}, point.b(m));
        m.b.assign(m.outer, {m.c}, m.b.binary(m.b.ref(m.a), "+", m.b.real(1.0), m.real));
        m.b.assign(m.outer, {m.bad}, m.b.binary(m.b.real(1.0), "/", m.b.real(0.0), m.real));
        g_reenterOnSet = point.reenterOnSet;
        g_partFactoryReenters = point.partFactoryReenters;
    }

    // The outer model evaluated by a new evaluator whose host code gives what it gave before,
    // without evaluating: the outer run without re-entry.
    std::pair<std::string, std::vector<std::tuple<error_code_t, line_t, std::string>>> withoutReentry() {
        auto baselineErrors = std::make_shared<ErrorReporter>();
        Core::Evaluator baseline(context, baselineErrors);
        g_replay = true;
        g_replayed = 0;
        const ObjectPtr root = baseline.evalModel(outer.outer);
        g_replay = false;
        EXPECT_EQ(g_replayed, g_returned.size());
        return {root ? describe(Any(root)) : "ended", recordsOf(*baselineErrors, "outer.kv")};
    }

    std::shared_ptr<Core::EvaluatorContext> context = std::make_shared<Core::EvaluatorContext>();
    std::shared_ptr<ErrorReporter> errors = std::make_shared<ErrorReporter>();
    InnerModels inner;
    OuterModel outer;
};

class ReentryPoints : public Reentry, public ::testing::WithParamInterface<std::tuple<Point, Nested>> {};

void PrintTo(const Point& point, std::ostream* os) { *os << point.name; }
void PrintTo(const Nested& nested, std::ostream* os) { *os << nested.name; }

TEST_P(ReentryPoints, TheNestedRunIsRightAndTheOuterRunIsAsWithoutIt) {
    const auto& [point, nested] = GetParam();
    build(point);
    g_chain = chainOf(nested.name, inner);
    Core::Evaluator evaluator(context, errors);
    g_evaluator = &evaluator;

    const ObjectPtr root = evaluator.evalModel(outer.outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(g_depth, 0u);
    // Every re-entry point evaluates once, and each nested run gives what it gives alone.
    EXPECT_EQ(g_innerRuns, nested.runs);
    ASSERT_EQ(g_returned.size(), 1u);
    const double given = g_returned[0];
    EXPECT_EQ(given, nested.given);
    const std::vector<std::tuple<error_code_t, line_t, std::string>> innerRecords = recordsOf(*errors, "inner.kv");
    EXPECT_EQ(innerRecords.size(), nested.records);
    for (const auto& record : innerRecords) EXPECT_EQ(std::get<0>(record), RuntimeError::DivisionByZero);
    EXPECT_EQ(errors->getErrors().size(), innerRecords.size() + recordsOf(*errors, "outer.kv").size());

    // The outer run: its values and its records are those of a run without re-entry.
    const std::string described = describe(Any(root));
    EXPECT_EQ(root->getDynamic("b").isUndefined(), !point.bIsSet) << described;
    EXPECT_EQ(root->getDynamic("c").asReal(), point.reenterOnSet ? 3.0 + given : 3.0) << described;
    const auto [baselineRoot, baselineRecords] = withoutReentry();
    EXPECT_EQ(described, baselineRoot);
    EXPECT_EQ(recordsOf(*errors, "outer.kv"), baselineRecords);

    // The evaluator is as good as new afterwards.
    g_chain.clear();
    EXPECT_EQ(describe(Any(evaluator.evalModel(inner.ok))), "Ok{v 20, w 21}");
}

INSTANTIATE_TEST_SUITE_P(Places, ReentryPoints,
                         ::testing::Combine(::testing::ValuesIn(points), ::testing::ValuesIn(nestedRuns)),
                         [](const ::testing::TestParamInfo<std::tuple<Point, Nested>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A nested run's exception that host code lets through ends the outer run too; the evaluator then
// evaluates the outer model as if nothing had happened.
TEST_F(Reentry, AnExceptionThroughBothRunsLeavesTheEvaluatorAsNew) {
    build(points[0]);
    g_chain = {inner.nesting, inner.throwing};
    g_catch = false;
    Core::Evaluator evaluator(context, errors);
    g_evaluator = &evaluator;
    EXPECT_THROW(evaluator.evalModel(outer.outer), std::runtime_error);
    EXPECT_EQ(g_depth, 0u);
    EXPECT_EQ(g_innerRuns, (std::vector<std::string>{"threw boom", "threw boom"}));

    g_catch = true;
    g_chain = {inner.ok};
    g_innerRuns.clear();
    const ObjectPtr root = evaluator.evalModel(outer.outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(g_innerRuns, std::vector<std::string>{"Ok{v 20, w 21}"});
    EXPECT_EQ(describe(Any(root)), withoutReentry().first);
    EXPECT_EQ(root->getDynamic("b").asReal(), 120.0);
}

// A const model's factory that evaluates a model reading the same const model: the nested run makes
// the instance first, and the outer run takes that one, so that the evaluator keeps one instance.
TEST_F(Reentry, AConstModelMadeInANestedRunIsTheOneInstance) {
    // Inner::UsesEnv: v = 4.0 * 5.0; env = Demo.Env (the outer document's const model)
    const ModelDeclPtr usesEnv = inner.b.model("Inner::UsesEnv");
    inner.b.assign(usesEnv, {inner.b.variable(usesEnv, "v", inner.b.realType())},
                   inner.b.binary(inner.b.real(4.0), "*", inner.b.real(5.0), inner.b.realType()));
    inner.b.assign(usesEnv, {inner.b.variable(usesEnv, "env", outer.env)}, inner.b.ref(outer.env));
    build(points[4]);     // 100.0 + Env.k
    g_chain = {usesEnv};  // at depth 1 Env's factory evaluates nothing more
    Core::Evaluator evaluator(context, errors);
    g_evaluator = &evaluator;
    const ObjectPtr root = evaluator.evalModel(outer.outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(g_innerRuns, std::vector<std::string>{"UsesEnv{v 20, env Demo.Env{k -1}}"});
    // The instance the nested run made, whose k is -1, is the one of the outer run too.
    EXPECT_EQ(root->getDynamic("b").asReal(), 99.0);
}

}  // namespace
}  // namespace Kelvo::Testing

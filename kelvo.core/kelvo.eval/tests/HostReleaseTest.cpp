// Host code that the evaluation calls (a static method, a factory, a host class's getDynamic or
// setDynamic) may let go of the last owner of a document whose nodes the evaluation is reading: a
// model extends the library's Lib::Shape and assigns a member that Lib::Shape declares, and the host
// drops the library inside such a call. The evaluation holds what it reads across every such call:
// it either completes on what it read (the right value under the right name), or, where it reads a
// link again whose node is gone by then, ends as on any gone link ("target type not found", an empty
// result, no record). It never reads freed memory, which the sanitized build checks.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "ObjectDescription.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.testing/LogCapture.h"
#include "kelvo.testing/ModelBuilder.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;

// The library's documents, which the host holds only through `heldLibrary` below, so that host
// code can drop them in the middle of an evaluation.
struct Library {
    ModelBuilder b{"library.kv"};
    ModelDeclPtr shape = b.model("Lib::Shape");
    ModelDeclPtr base = b.model("Lib::Base");
    ModelDeclPtr env = b.constModel("Lib::Env");
    VarDeclPtr out = b.variable(shape, "out", b.realType());
    MethodDeclPtr make = b.staticMethod(shape, "make", shape);
    // Members typed by the host's models (Host declares them): Lib::Shape's `part`, Lib::Base's
    // `sub` and the const Lib::Env's `part`.
    VarDeclPtr shapePart, baseSub, envPart;
};

// The host's documents: Demo::Mech, which extends Lib::Shape and is evaluated, Demo::Part and
// Demo::Sub, the models of the library's members `part` and `sub`, and Demo::Probe, whose static
// method `release` gives 1.5.
struct Host {
    ModelBuilder own{"mech.kv"};
    ModelDeclPtr mech = own.model("Demo::Mech");
    ModelDeclPtr part = own.model("Demo::Part");
    ModelDeclPtr sub = own.model("Demo::Sub");
    VarDeclPtr partWeight = own.variable(part, "weight", own.realType());
    VarDeclPtr subWeight = own.variable(sub, "weight", own.realType());
    MethodDeclPtr release = own.staticMethod(own.model("Demo::Probe"), "release", own.realType());

    // Nothing of the library is held here: only links of the host's document lead to it.
    explicit Host(Library& lib) {
        mech->setExtends(lib.shape);
        part->setExtends(lib.base);  // Demo::Part inherits Lib::Base's `sub`
        lib.shapePart = lib.b.variable(lib.shape, "part", part);
        lib.baseSub = lib.b.variable(lib.base, "sub", sub);
        lib.envPart = lib.b.variable(lib.env, "part", part);
    }

    // Mech's own body assigns `path` (from Mech) to `value`: the entry's source is an assignment of
    // Mech, so the document current while the value is evaluated is the host's.
    void assign(const std::vector<VarDeclPtr>& path, const ExprPtr& value, const std::vector<VarDeclPtr>& self = {}) {
        const SortedAssignmentPtr entry = own.assign(mech, path, value, self);
        VarAssignPtr source = VarAssignment::create({own.token(TokenType::Identifier, path.back()->name())}, nullptr);
        source->setOwningModel(mech);
        mech->appendToMembers(source);
        entry->setSource(source);
    }
};

// The library's last owner, and the host code that lets go of it.
std::shared_ptr<Library> heldLibrary;
void releaseLibrary() { heldLibrary.reset(); }
// What the host hands to evalModel (by reference): Demo::Mech.
ModelDeclPtr evaluatedModel;

Any releasingStaticMethod(std::vector<Any>) {
    releaseLibrary();
    return Any(1.5);
}
// A static method of the library that drops the library and returns a bare object, which is to take
// the method's declared return type, Lib::Shape.
Any releasingMake(std::vector<Any>) {
    releaseLibrary();
    return Any(ObjectPtr(std::make_shared<Core::Object>()));
}
ObjectPtr releasingFactory() {
    releaseLibrary();
    return std::make_shared<Core::Object>();
}
// The root's factory, which also lets go of the pointer the host handed to evalModel.
ObjectPtr releasingRootFactory() {
    evaluatedModel.reset();
    return releasingFactory();
}

// A host class that drops the library when a value is read from it or stored in it, and then does
// what an object does with the key it was handed.
enum class ReleaseOn { Get, Set };
template <ReleaseOn when>
class ReleasingObject : public Core::Object {
public:
    void setDynamic(const std::string& key, Any&& value) override {
        if (when == ReleaseOn::Set) releaseLibrary();
        Object::setDynamic(key, std::move(value));
    }
    Any getDynamic(const std::string& key) const override {
        if (when == ReleaseOn::Get) releaseLibrary();
        return Object::getDynamic(key);
    }
};
template <ReleaseOn when>
ObjectPtr releasingRoot() {
    return std::make_shared<ReleasingObject<when>>();
}

// The root and each record's code; "ended" for no root.
std::string outcome(const ObjectPtr& root, const ErrorReporter& errors) {
    if (!root) return "ended";
    std::string text = describe(Any(root));
    for (const auto& error : errors.getErrors()) text += ", record " + std::to_string(error->getErrorCode());
    return text;
}

// One place where the evaluation calls host code while it holds something it read from the tree.
struct Case {
    const char* name;  // the test's name
    // Adds Mech's body and registers the host code that drops the library.
    void (*build)(Library& lib, Host& host, Core::EvaluatorContext& context);
    const char* outcome;
};

const Case cases[] = {
    // ---- Evaluator::evalModel: the entry's target member ----
    {"EvalModelMemberAcrossStaticMethod",  // out = Demo::Probe.release()
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerStaticMethod("Demo::Probe::release", &releasingStaticMethod);
         host.assign({lib.out}, host.own.call(host.release, {}));
     },
     "Mech{out 1.5}"},
    {"EvalModelMemberAcrossFactory",  // part, value-less: a new Demo::Part
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Part", &releasingFactory);
         host.assign({lib.shapePart}, nullptr);
     },
     "Mech{part Mech.part{}}"},
    // The model handed in is read after the factory that makes its root.
    {"EvalModelArgumentAcrossFactory",  // size = 1.5 (Mech's own), the root made by a factory
     [](Library&, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Mech", &releasingRootFactory);
         host.assign({host.own.variable(host.mech, "size", host.own.realType())}, host.own.real(1.5));
     },
     "Mech{size 1.5}"},
    {"EvalModelMemberAcrossHostSetDynamic",  // out = 1.5, stored by a host class
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Mech", &releasingRoot<ReleaseOn::Set>);
         host.assign({lib.out}, host.own.real(1.5));
     },
     "Mech{out 1.5}"},

    // ---- Evaluator::walk: the member name of each segment ----
    {"WalkMemberAcrossFactory",  // part.weight = 1.5, part made by a factory
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Part", &releasingFactory);
         host.assign({lib.shapePart, host.partWeight}, host.own.real(1.5));
     },
     "Mech{part Mech.part{weight 1.5}}"},
    // The host class looks `part` up among the values it holds, then the walk looks for the
    // member's model up Mech's ancestors: Lib::Shape is gone.
    {"WalkMemberAcrossHostGetDynamic",  // out = 2.0; part.weight = 1.5, part looked up in a host class
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Mech", &releasingRoot<ReleaseOn::Get>);
         host.assign({lib.out}, host.own.real(2.0));
         host.assign({lib.shapePart, host.partWeight}, host.own.real(1.5));
     },
     "ended"},
    {"WalkMemberAcrossHostSetDynamic",  // part.weight = 1.5, part stored in a host class
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Mech", &releasingRoot<ReleaseOn::Set>);
         host.assign({lib.shapePart, host.partWeight}, host.own.real(1.5));
     },
     "Mech{part Mech.part{weight 1.5}}"},
    // The walk names Mech.part.sub after Lib::Shape's `part`, which Sub's factory dropped: the
    // name the tree gives cannot be read any more.
    {"WalkEarlierSegmentAcrossFactory",  // part.sub.weight = 1.5, sub made by a factory
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Sub", &releasingFactory);
         host.assign({lib.shapePart, lib.baseSub, host.subWeight}, host.own.real(1.5));
     },
     "ended"},
    // The walk to "this" makes part, whose factory drops the library; the target's path then
    // passes through the gone `part`.
    {"WalkOfThisPathAcrossFactory",  // part.weight = 1.5 with part as "this"
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Part", &releasingFactory);
         host.assign({lib.shapePart, host.partWeight}, host.own.real(1.5), {lib.shapePart});
     },
     "ended"},
    // A const model's instance keeps its model, whose name the objects made on its paths start
    // with; `env` reads the instance.
    {"WalkFromConstModelAcrossFactory",  // Lib.Env.part.weight = 1.5; env = Env
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Part", &releasingFactory);
         const SortedAssignmentPtr entry = SortedAssignment::create({}, {lib.env, lib.envPart, host.partWeight}, 0, 0,
                                                                    0, true, host.own.real(1.5), nullptr);
         std::vector<SortedAssignmentPtr> sorted = host.mech->getTopologicalSort();
         sorted.push_back(entry);
         host.mech->setTopologicalSort(sorted);
         host.assign({host.own.variable(host.mech, "env", lib.env)}, host.own.ref(lib.env));
     },
     "Mech{env Lib.Env{part Env.part{weight 1.5}}}"},

    // ---- ExpressionEvaluator: what a call or a member access holds ----
    // The method is held; its declared return type, read after the call, is gone.
    {"StaticMethodReturnTypeAfterCall",  // out = Lib::Shape.make()
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerStaticMethod("Lib::Shape::make", &releasingMake);
         host.assign({lib.out}, host.own.call(lib.make, {}));
     },
     "ended"},
    // The member access's variable is held while a host class reads the value named by it.
    {"MemberAccessAcrossHostGetDynamic",  // out = 2.0; copy = this.out
     [](Library& lib, Host& host, Core::EvaluatorContext& context) {
         context.registerFactory("Demo::Mech", &releasingRoot<ReleaseOn::Get>);
         host.assign({lib.out}, host.own.real(2.0));
         host.assign({host.own.variable(host.mech, "copy", host.own.realType())},
                     host.own.member(host.own.self(host.mech), lib.out));
     },
     "Mech{out 2, copy 2}"},
};

// A case prints as its name, also in the test names that CTest lists.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostReleases : public ::testing::TestWithParam<Case> {};

TEST_P(HostReleases, TheEvaluationCompletesOnWhatItReadOrEndsOnTheGoneLink) {
    const Case& c = GetParam();
    auto context = std::make_shared<Core::EvaluatorContext>();
    auto library = std::make_shared<Library>();
    const std::weak_ptr<Document> libraryDocument = library->shape->getOwningDocument();
    std::string result;
    {
        Host host(*library);
        c.build(*library, host, *context);
        heldLibrary = std::move(library);  // the library's last owner, which host code drops
        auto errors = std::make_shared<ErrorReporter>();
        LogCapture capture;
        Core::Evaluator evaluator(context, errors);
        evaluatedModel = host.mech;
        result = outcome(evaluator.evalModel(evaluatedModel), *errors);
        EXPECT_EQ(capture.lines(), result == "ended" ? std::vector<std::string>{"error target type not found"}
                                                     : std::vector<std::string>{});
        EXPECT_FALSE(heldLibrary);  // the host code ran and let go of the library
        EXPECT_TRUE(libraryDocument.expired());
    }
    heldLibrary.reset();
    evaluatedModel.reset();
    EXPECT_EQ(result, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Places, HostReleases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvo::Testing

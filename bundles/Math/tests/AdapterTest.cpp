// The Math classes as model objects: dynamic keys, entry order, and every static and instance
// adapter reached through the evaluator context and callDynamic.

#include <gmock/gmock.h>

#include <functional>

#include "Math/Utils.h"
#include "MathTesting.h"

// An instance adapter, declared here to call it with a receiver of another class.
Kelvo::Core::Any Math_Vec3_wrapper_length(Kelvo::Core::Object* self, std::vector<Kelvo::Core::Any> args);

namespace {

using namespace MathTesting;
using Kelvo::Core::Entry;
using Kelvo::Core::EntryList;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// Wrap a list as an Array value and a shared object as an Object value, the forms the adapters
// convert their arguments from.
Any array(std::vector<Any> elements) { return Any(std::move(elements)); }
Any object(Kelvo::Core::ObjectPtr pointer) { return Any(std::move(pointer)); }

class MathAdapters : public ::testing::Test {
protected:
    // Registers the factories once for the suite; registration also fills the method tables that
    // callDynamic searches.
    static void SetUpTestSuite() { registeredContext(); }
    // Calls a static adapter by its qualified key through the registered context.
    static Any callStatic(const std::string& key, std::vector<Any> args) {
        return registeredContext().callStaticMethod(key, std::move(args));
    }
};

TEST_F(MathAdapters, NewObjectsListTheirComponentsInByteOrderOfTheKeys) {
    // The factory made under the key "Math::Quat" yields a default Quat whose type list ends with
    // its own class.
    auto q = (*registeredContext().lookup("Math::Quat"))();
    EXPECT_THAT(q->getTypeList(), ElementsAre("Kelvo::Core::Object", "Math::Quat"));
    // An integer argument is stored as a Real, so x comes back as 1.0.
    q->setDynamic("x", Any(1));
    q->setDynamic("y", Any(2.0));
    q->setDynamic("z", Any(3.0));
    q->setDynamic("w", Any(4.0));
    EntryList entries;
    // Entries come out as w, x, y, z, the byte order of the keys, not the order they were set in.
    q->extractEntriesTo(entries);
    EXPECT_THAT(entries,
                ElementsAre(Entry("w", Any(4.0)), Entry("x", Any(1.0)), Entry("y", Any(2.0)), Entry("z", Any(3.0))));

    auto m = Math::Matrix4x4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    m->setDynamic("label", Any("frame"));
    entries.clear();
    m->extractEntriesTo(entries);
    // Sixteen components e00 to e33, then the extra value label after every component.
    ASSERT_EQ(entries.size(), 17u);
    for (int i = 0; i < 16; ++i) {
        // Row i / 4, column i % 4: for i = 6 the key is e12 and the value 7.
        std::string key = "e" + std::to_string(i / 4) + std::to_string(i % 4);
        EXPECT_EQ(entries[i], Entry(key, Any(i + 1.0)));
    }
    EXPECT_EQ(entries[16], Entry("label", Any("frame")));
}

TEST_F(MathAdapters, ComponentsAreRealsByName) {
    auto v = std::make_shared<Math::Vec3>();
    v->setDynamic("x", Any(3));
    EXPECT_EQ(v->getDynamic("x"), Any(3.0));
    v->setDynamic("y", Any(1.5));
    // A value that is not a Real is refused, and the component keeps 1.5.
    EXPECT_THAT([&] { v->setDynamic("y", Any("high")); },
                ThrowsMessage<std::runtime_error>("Any does not represent a Real"));
    EXPECT_EQ(v->y(), 1.5);
    // A name that is no component reads as undefined until it is set.
    EXPECT_TRUE(v->getDynamic("w").isUndefined());
    v->setDynamic("w", Any(7));  // not a component: an extra value, listed after them
    EXPECT_EQ(v->getDynamic("w"), Any(7));
    EntryList entries;
    v->extractEntriesTo(entries);
    EXPECT_THAT(entries,
                ElementsAre(Entry("x", Any(3.0)), Entry("y", Any(1.5)), Entry("z", Any(0.0)), Entry("w", Any(7))));
}

TEST_F(MathAdapters, EveryStaticAdapterConvertsCallsAndWraps) {
    Any v = object(vec(1, 2, 3));
    Any q = object(quat(0, 0, 0, 2));
    Any row = array({1, 2, 3, 4});
    Any list = array({4, 1, 2.5});
    struct Case {
        const char* key;
        std::vector<Any> args;
        const char* resultClass;  // nullptr for a Real or Bool result
        Values components;
        Any scalar;
    };
    // clang-format off
    const Case cases[] = {
        {"Math::Matrix3x3::fromRowMajor", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Math::Matrix3x3", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {"Math::Matrix3x3::fromRows", {row, row, array({0, 0, 1})}, "Math::Matrix3x3", {1, 2, 3, 1, 2, 3, 0, 0, 1}, {}},
        {"Math::Matrix3x3::fromColumns", {row, row, array({0, 0, 1})}, "Math::Matrix3x3", {1, 1, 0, 2, 2, 0, 3, 3, 1}, {}},
        {"Math::Matrix3x3::diag", {1, 2, 3}, "Math::Matrix3x3", {1, 0, 0, 0, 2, 0, 0, 0, 3}, {}},
        {"Math::Matrix4x4::fromRowMajor", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}, "Math::Matrix4x4",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}, {}},
        {"Math::Matrix4x4::fromRows", {row, row, row, row}, "Math::Matrix4x4",
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, {}},
        {"Math::Matrix4x4::fromColumns", {row, row, row, row}, "Math::Matrix4x4",
         {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}, {}},
        {"Math::Matrix4x4::fromVec3Quat", {v, q}, "Math::Matrix4x4", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {}},
        {"Math::Quat::angleAxis", {0, v}, "Math::Quat", {0, 0, 0, 1}, {}},
        {"Math::Quat::fromTo", {v, v}, "Math::Quat", {0, 0, 0, 1}, {}},
        {"Math::Quat::normal", {q}, "Math::Quat", {0, 0, 0, 1}, {}},
        {"Math::Quat::fromXYZW", {1, 2, 3, 4.5}, "Math::Quat", {1, 2, 3, 4.5}, {}},
        {"Math::Utils::mean", {list}, nullptr, {}, Any(2.5)},
        {"Math::Utils::median", {list}, nullptr, {}, Any(2.5)},
        {"Math::Utils::harmonicMean", {array({2, 2})}, nullptr, {}, Any(2.0)},
        {"Math::Utils::min", {list}, nullptr, {}, Any(1.0)},
        {"Math::Utils::max", {list}, nullptr, {}, Any(4.0)},
        {"Math::Utils::sum", {list}, nullptr, {}, Any(7.5)},
        {"Math::Utils::equals", {1, 1.0}, nullptr, {}, Any(true)},
        {"Math::Vec3::fromXYZ", {1, 2.5, -3}, "Math::Vec3", {1, 2.5, -3}, {}},
        {"Math::Vec3::X_AXIS", {1, 2}, "Math::Vec3", {1, 0, 0}, {}},  // extra values are ignored
        {"Math::Vec3::Y_AXIS", {}, "Math::Vec3", {0, 1, 0}, {}},
        {"Math::Vec3::Z_AXIS", {}, "Math::Vec3", {0, 0, 1}, {}},
    };
    // clang-format on

    for (const Case& c : cases) {
        // An object result is checked by its class and every component exactly; a scalar by value.
        // In the table, fromColumns reads only the first three values of each four-value row,
        // fromVec3Quat normalises (0, 0, 0, 2) to the identity rotation, and angleAxis with angle
        // 0 gives (0, 0, 0, 1).
        Any result = callStatic(c.key, c.args);
        if (c.resultClass) {
            ASSERT_TRUE(result.isObject()) << c.key;
            EXPECT_EQ(classOf(result), c.resultClass) << c.key;
            EXPECT_TRUE(sameValues(componentsOf(result), c.components)) << c.key;
        } else {
            EXPECT_EQ(result, c.scalar) << c.key;  // Real, or Bool for equals
        }
    }
    // An empty list has mean 0, not 0 / 0.
    EXPECT_EQ(callStatic("Math::Utils::mean", {array({})}), Any(0.0));
}

TEST_F(MathAdapters, EveryInstanceAdapterIsCalledByName) {
    auto v = vec(3, 4, 0);
    auto q = quat(0, 0, 0, 2);
    auto m = Math::Matrix4x4::fromRowMajor(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    // Every method gets this one argument; methods taking none ignore it. Against v = (3, 4, 0):
    // dot is 3 + 8 = 11, cross is (12, -9, 2). The non-unit q = (0, 0, 0, 2) rotates (1, 2, 3) to
    // (4, 8, 12), four times the vector, and its inverse has w = 2 / 4 = 0.5.
    Any arg = object(vec(1, 2, 3));
    struct Case {
        Kelvo::Core::ObjectPtr receiver;
        const char* name;
        const char* resultClass;  // nullptr for a Real result
        Values components;
        Any scalar;
    };
    // preMult adds the translation row (5, 6, 7) to (1, 2, 3), giving (6, 8, 10); the rotation
    // block is the identity, so transform3x3 and its inverse leave (1, 2, 3) unchanged.
    const Case cases[] = {
        {m, "inverse", "Math::Matrix4x4", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -6, -7, 1}, {}},
        {m, "postMult", "Math::Vec3", values(m->postMult(vec(1, 2, 3))), {}},
        {m, "preMult", "Math::Vec3", {6, 8, 10}, {}},
        {m, "transform3x3", "Math::Vec3", {1, 2, 3}, {}},
        {m, "transform3x3inv", "Math::Vec3", {1, 2, 3}, {}},
        {m, "transpose", "Math::Matrix4x4", values(m->transpose()), {}},
        {m, "getInvTranslate", "Math::Vec3", {-5, -6, -7}, {}},
        {m, "getTranslate", "Math::Vec3", {5, 6, 7}, {}},
        {m, "getRotate", "Math::Quat", {0, 0, 0, 1}, {}},
        {m, "copy", "Math::Matrix4x4", values(m), {}},
        {q, "rotate", "Math::Vec3", {4, 8, 12}, {}},
        {q, "conj", "Math::Quat", {-0.0, -0.0, -0.0, 2}, {}},
        {q, "inverse", "Math::Quat", {-0.0, -0.0, -0.0, 0.5}, {}},
        {v, "length", nullptr, {}, Any(5.0)},
        {v, "normal", "Math::Vec3", {0.6000000000000001, 0.8, 0}, {}},
        {v, "dot", nullptr, {}, Any(11.0)},
        {v, "cross", "Math::Vec3", {12, -9, 2}, {}},
        {v, "getOrthogonalUnitVector", "Math::Vec3", values(v->getOrthogonalUnitVector()), {}},
    };
    for (const Case& c : cases) {
        Any result = c.receiver->callDynamic(c.name, {arg});
        if (c.resultClass) {
            ASSERT_TRUE(result.isObject()) << c.name;
            EXPECT_EQ(classOf(result), c.resultClass) << c.name;
            EXPECT_TRUE(sameValues(componentsOf(result), c.components)) << c.name;
        } else {
            EXPECT_EQ(result, c.scalar) << c.name;
        }
    }
}

TEST_F(MathAdapters, WrongArgumentsAreRefusedBeforeAnythingIsBuilt) {
    auto v = vec(1, 2, 3);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Each call must throw with exactly the message given.
    const Case cases[] = {
        // Conversions of the dynamic values.
        {[] {
             // A Real where a row is expected fails the Array conversion.
             callStatic("Math::Matrix3x3::fromRows", {array({1, 2, 3}), Any(1.0), array({1, 2, 3})});
         },
         "Any does not represent an Array"},
        {[] {
             // The string fails the Real conversion before the empty rows are counted, so the
             // conversion message wins over a length message.
             callStatic("Math::Matrix3x3::fromRows", {array({1, "x", 3}), array({}), array({})});
         },
         "Any does not represent a Real"},
        {[] {
             callStatic("Math::Matrix4x4::fromVec3Quat", {Any(), object(quat(0, 0, 0, 1))});
         },
         "Any does not represent an Object"},
        {[&] { v->callDynamic("dot", {Any(2.0)}); }, "Any does not represent an Object"},
        // Short argument lists, short rows, and objects of another class.
        {[] {
             // Too few arguments are counted against the adapter's own arity, which the message
             // names.
             callStatic("Math::Vec3::fromXYZ", {1, 2});
         },
         "Math::Vec3::fromXYZ expects 3 arguments, got 2"},
        {[&] { v->callDynamic("cross", {}); }, "Math::Vec3::cross expects 1 argument, got 0"},
        {[] {
             // The rows are numbered from 0, so the short second row is r1.
             callStatic("Math::Matrix3x3::fromRows", {array({1, 2, 3}), array({1, 2}), array({1, 2, 3})});
         },
         "Math::Matrix3x3::fromRows: r1 holds 2 values, needs 3"},
        {[] {
             // An object of another class reads as empty: the Quat passed for v is reported, so v
             // is checked before q.
             callStatic("Math::Matrix4x4::fromVec3Quat", {object(quat(0, 0, 0, 1)), object(vec(0, 0, 0))});
         },
         "Math::Matrix4x4::fromVec3Quat: v is empty"},
        {[&] { v->callDynamic("dot", {object(quat(0, 0, 0, 1))}); }, "Math::Vec3::dot: rhs is empty"},
        {[] { callStatic("Math::Quat::normal", {object(vec(0, 0, 0))}); }, "Math::Quat::normal: q is empty"},
        {[] {
             Math::Quat q;
             // Called directly with a Quat receiver, the instance adapter checks the receiver's
             // class and refuses it.
             Math_Vec3_wrapper_length(&q, {});
         },
         "Math::Vec3::length must be called on a Math::Vec3"},
    };
    for (const Case& c : cases) EXPECT_THAT(c.call, ThrowsMessage<std::runtime_error>(c.message));
}

TEST_F(MathAdapters, StaticMethodsAndOtherClassesAreNotInAMethodTable) {
    LogCapture log;
    auto v = vec(3, 4, 0);
    // An instance method in the Vec3 table is found and returns 5 for (3, 4, 0).
    EXPECT_EQ(v->callDynamic("length", {}), Any(5.0));
    // A static method is not in an instance's table: the call logs an error and returns undefined.
    EXPECT_TRUE(v->callDynamic("fromXYZ", {1, 2, 3}).isUndefined());
    // The Matrix3x3 table has no transpose, though the Matrix4x4 table has.
    EXPECT_TRUE(Math::Matrix3x3::diag(1, 1, 1)->callDynamic("transpose", {}).isUndefined());
    // mean is static, so a Utils instance does not find it either.
    EXPECT_TRUE(std::make_shared<Math::Utils>()->callDynamic("mean", {array({1})}).isUndefined());
    // Each miss logs one line, in call order.
    EXPECT_EQ(log.text(),
              "error fromXYZ was not found and will return Any::Undefined\n"
              "error transpose was not found and will return Any::Undefined\n"
              "error mean was not found and will return Any::Undefined\n");
}

}  // namespace

/*
 * Tests of Any, the runtime's tagged value: which kind each constructor and factory picks, how
 * accessors read their own kind and throw a runtime_error naming the wanted kind on any other, how
 * equality compares kind first and then value, and how a value and a kind name write as text. The
 * table-driven tests stream each case's name into its failure message, so one loop pinpoints the
 * failing case.
 */
#include "kelvo.runtime/Any.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "kelvo.runtime/Object.h"

namespace Kelvo::Core {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Streams the value through its operator<<, so the text tests see exactly what that operator
// writes, nested arrays included.
std::string text(const Any& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(Any, ConstructorsChooseTheKind) {
    struct Case {
        const char* name;
        Any value;
        AnyType type;
    };
    // Checked again after the table: building an Any from a named string leaves that string
    // unchanged.
    std::string lvalue = "copied";
    // An empty ObjectPtr gives Undefined, whether passed to the constructor or to fromObject,
    // rather than an Object holding null.
    const Case cases[] = {
        {"default", Any(), AnyType::Undefined},
        {"double", Any(2.5), AnyType::Real},
        {"int literal", Any(1), AnyType::Int},
        {"int64", Any(std::int64_t{-7}), AnyType::Int},
        {"unsigned", Any(3u), AnyType::Int},
        {"bool", Any(true), AnyType::Bool},
        {"string literal", Any("text"), AnyType::String},
        {"string lvalue", Any(lvalue), AnyType::String},
        {"array", Any(std::vector<Any>{1, 2}), AnyType::Array},
        {"object", Any(std::make_shared<Object>()), AnyType::Object},
        {"empty object", Any(ObjectPtr()), AnyType::Undefined},
        {"fromObject empty", Any::fromObject(nullptr), AnyType::Undefined},
        {"fromString", Any::fromString("s"), AnyType::String},
        {"fromArray", Any::fromArray({}), AnyType::Array},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.getType(), c.type) << c.name;
    EXPECT_EQ(lvalue, "copied");
}

TEST(Any, AccessorsAcceptTheirKindAndRefuseOthers) {
    EXPECT_EQ(Any(3).asReal(), 3.0);  // an Int reads as a Real
    EXPECT_EQ(Any(3).asInt(), 3);
    EXPECT_TRUE(Any(true).asBool());
    EXPECT_EQ(Any("a").asString(), "a");
    EXPECT_EQ(Any(std::vector<Any>{1}).asArray().size(), 1u);

    struct Refusal {
        Any value;
        std::function<void(const Any&)> read;
        const char* message;
    };
    // Reading widens only Int to Real: a Real 3.0 is refused as Int, and an Int 1 is refused as
    // Bool.
    const Refusal refusals[] = {
        {Any(3.0), [](const Any& v) { v.asInt(); }, "Any does not represent an Int"},
        {Any("x"), [](const Any& v) { v.asReal(); }, "Any does not represent a Real"},
        {Any(1), [](const Any& v) { v.asBool(); }, "Any does not represent a Bool"},
        {Any(true), [](const Any& v) { v.asString(); }, "Any does not represent a String"},
        {Any(), [](const Any& v) { v.asArray(); }, "Any does not represent an Array"},
        {Any(), [](const Any& v) { v.asObject(); }, "Any does not represent an Object"},
    };
    for (const Refusal& r : refusals)
        EXPECT_THAT([&] { r.read(r.value); }, ThrowsMessage<std::runtime_error>(r.message));
}

TEST(Any, EqualityFollowsKindThenValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto object = std::make_shared<Object>();
    const Any nanValue(nan);

    // Kind is compared before value, so Int 1 and Real 1.0 differ.
    EXPECT_NE(Any(1), Any(1.0));
    EXPECT_EQ(Any(true), Any(true));
    EXPECT_NE(Any(true), Any(false));
    EXPECT_EQ(nanValue, nanValue);        // the same value
    EXPECT_NE(nanValue, Any(nanValue));   // a copy: NaN equals nothing
    EXPECT_EQ(Any(object), Any(object));  // identity
    EXPECT_NE(Any(std::make_shared<Object>()), Any(std::make_shared<Object>()));
    EXPECT_EQ(Any(std::vector<Any>{1, 2}), Any(std::vector<Any>{1, 2}));
    EXPECT_NE(Any(std::vector<Any>{1, 2}), Any(std::vector<Any>{1, 2, 3}));
    // Arrays compare element by element, down into nested arrays: these differ only in the
    // innermost element.
    EXPECT_NE(Any(std::vector<Any>{Any(std::vector<Any>{1})}), Any(std::vector<Any>{Any(std::vector<Any>{2})}));
    EXPECT_EQ(Any(), Any());
}

TEST(Any, WritesItsText) {
    EXPECT_EQ(text(Any(std::vector<Any>{1, "a", std::vector<Any>{}})), "[1, a, []]");
    EXPECT_EQ(text(Any()), "Undefined");
    EXPECT_EQ(text(Any(true)), "true");
    EXPECT_EQ(text(Any(-4)), "-4");
    EXPECT_EQ(text(Any(0.5)), "0.5");
}

TEST(Any, KindNames) {
    EXPECT_STREQ(Any(false).typeAsString(), "Bool");
    EXPECT_STREQ(Any::typeToString(AnyType::Undefined), "Undefined");
    // 7 names no kind, so typeToString throws with the number in its message.
    EXPECT_THAT([] { Any::typeToString(static_cast<AnyType>(7)); },
                ThrowsMessage<std::runtime_error>("typeToString called with unknown value 7"));
}

TEST(Any, MovesLeaveTheKindWithEmptyContent) {
    auto object = std::make_shared<Object>();
    Any fromPointer(std::move(object));
    EXPECT_EQ(object, nullptr);

    Any text("moved");
    Any target(std::move(text));
    // A moved-from Any keeps its kind with empty content: a String reads as "", and an Object
    // reads as null rather than throwing.
    EXPECT_TRUE(text.isString());
    EXPECT_EQ(text.asString(), "");

    Any objectValue(std::make_shared<Object>());
    Any other(std::move(objectValue));
    EXPECT_TRUE(objectValue.isObject());
    EXPECT_EQ(objectValue.asObject(), nullptr);
}

}  // namespace
}  // namespace Kelvo::Core

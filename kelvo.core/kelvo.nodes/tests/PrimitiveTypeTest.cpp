/*
 * Checks that a primitive type names itself the same way in `toString` and `toKey`, and that
 * assignability between primitives allows only identity and Int to Real. Models and null targets
 * are shown to be refused by a primitive type.
 */
#include "kelvo.nodes/PrimitiveType.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

TEST(PrimitiveType, NamesAndKeys) {
    // The cast value lies outside the four named kinds and must give the placeholder name, not
    // fail.
    const std::pair<PrimitiveTypeType, const char*> cases[] = {
        {PrimitiveTypeType::Real, "Real"},
        {PrimitiveTypeType::Int, "Int"},
        {PrimitiveTypeType::Bool, "Bool"},
        {PrimitiveTypeType::String, "String"},
        {static_cast<PrimitiveTypeType>(7), "<Unknown primitive type>"},
    };
    for (const auto& [kind, name] : cases) {
        EXPECT_EQ(PrimitiveType::create(kind)->toString(), name);
        EXPECT_EQ(PrimitiveType::create(kind)->toKey(), name);
    }
}

TEST(PrimitiveType, IntWidensToRealAndNothingElseConverts) {
    using K = PrimitiveTypeType;
    const K kinds[] = {K::Real, K::Int, K::Bool, K::String};
    for (K from : kinds)
        for (K to : kinds) {
            // For example, Int to Real is expected to be true, Real to Int false, and Bool to
            // String false.
            const bool expected = from == to || (from == K::Int && to == K::Real);
            EXPECT_EQ(PrimitiveType::create(from)->isAssignableTo(PrimitiveType::create(to)), expected)
                << static_cast<int>(from) << " to " << static_cast<int>(to);
        }
    const TypePtr real = PrimitiveType::create(K::Real);
    // A model that happens to be named "Real" is not the primitive Real: matching by name alone is
    // not enough.
    EXPECT_FALSE(real->isAssignableTo(Samples::model("Real", {})));
    // A null target answers false rather than failing.
    EXPECT_FALSE(real->isAssignableTo(nullptr));
}

}  // namespace
}  // namespace Kelvo

/*
 * Tests the error records. A base record made by Error::create keeps the code, line, column and
 * source id it was given and answers every downcast with null. Each of four subclasses carries a
 * fixed code and the same position fields, keeps its own texts, and answers only its own downcast,
 * with the very same object.
 */
#include "kelvo.error/Error.h"

#include <gtest/gtest.h>

#include "kelvo.error/ParserError.h"

namespace Kelvo {
namespace {

TEST(Error, BaseRecordKeepsItsValuesAndConvertsToNoSubclass) {
    const std::shared_ptr<Error> error = Error::create(SemanticError::CycleFound, 3, 9, "model.kv");
    // CycleFound is the eighth semantic code, counted from 20001, so 20008.
    EXPECT_EQ(error->getErrorCode(), 20008u);
    EXPECT_EQ(error->getLine(), 3u);
    EXPECT_EQ(error->getColumn(), 9u);
    EXPECT_EQ(error->getSourceId(), "model.kv");
    EXPECT_EQ(error->asCycleFoundError(), nullptr);
    EXPECT_EQ(error->asMissingAssignmentError(), nullptr);
    EXPECT_EQ(error->asCircularDependencyError(), nullptr);
    EXPECT_EQ(error->asModelDeclarationNotFound(), nullptr);
    // Any number is kept as given, even one outside the syntax, semantic and runtime ranges.
    EXPECT_EQ(Error::create(123456, 0, 0, "")->getErrorCode(), 123456u);
}

TEST(Error, SubclassesHaveFixedCodesAndAnswerOnlyTheirOwnDowncast) {
    struct Case {
        std::shared_ptr<Error> error;
        error_code_t code;
        std::size_t own;  // index of the own downcast below
    };
    const Case cases[] = {
        {CycleFoundError::create(1, 2, "s", "M", "a -> b -> a"), 20008, 0},
        {MissingAssignmentError::create(1, 2, "s", "M.a"), 30003, 1},
        {CircularDependency::create(1, 2, "s", "a -> b -> a"), 30004, 2},
        {ModelDeclarationNotFound::create(1, 2, "s", "M"), 30008, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error->getErrorCode(), c.code);
        EXPECT_EQ(c.error->getLine(), 1u);
        EXPECT_EQ(c.error->getColumn(), 2u);
        EXPECT_EQ(c.error->getSourceId(), "s");
        // Compared as const void* so that the four differently typed results fit one array and can
        // be matched against the error's own address.
        const void* downcasts[] = {c.error->asCycleFoundError().get(), c.error->asMissingAssignmentError().get(),
                                   c.error->asCircularDependencyError().get(),
                                   c.error->asModelDeclarationNotFound().get()};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(downcasts[i], i == c.own ? static_cast<const void*>(c.error.get()) : nullptr) << c.code;
    }
}

TEST(Error, SubclassesKeepTheirTexts) {
    const auto cycle = CycleFoundError::create(0, 0, "", "Robot", "a -> b -> a");
    EXPECT_EQ(cycle->getModelName(), "Robot");
    EXPECT_EQ(cycle->getCyclicNodesAsString(), "a -> b -> a");
    EXPECT_EQ(MissingAssignmentError::create(0, 0, "", "Robot.arm")->getVarDeclarationPath(), "Robot.arm");
    EXPECT_EQ(CircularDependency::create(0, 0, "", "x -> x")->getCycleAsString(), "x -> x");
    EXPECT_EQ(ModelDeclarationNotFound::create(0, 0, "", "Arm")->getModelName(), "Arm");
}

}  // namespace
}  // namespace Kelvo

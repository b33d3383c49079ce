/*
 * Checks how ErrorReporter stores reports: a new reporter holds none, and reports are kept in the
 * order they arrive, with repeats and empty pointers each stored as entries of their own.
 */
#include "kelvo.error/ErrorReporter.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelvo.error/ParserError.h"

namespace Kelvo {
namespace {

TEST(ErrorReporter, StartsEmpty) {
    const ErrorReporter reporter;
    EXPECT_EQ(reporter.getErrorCount(), 0u);
    EXPECT_EQ(reporter.begin(), reporter.end());
}

TEST(ErrorReporter, KeepsEveryReportInOrderIncludingRepeatsAndEmptyOnes) {
    ErrorReporter reporter;
    const auto first = Error::create(RuntimeError::DivisionByZero, 1, 1, "");
    const auto second = Error::create(RuntimeError::IndexOutOfBounds, 2, 1, "");
    reporter.reportError(first);
    reporter.reportError(second);
    reporter.reportError(first);
    reporter.reportError(nullptr);

    EXPECT_EQ(reporter.getErrorCount(), 4u);
    const std::vector<std::shared_ptr<Error>> walked(reporter.begin(), reporter.end());
    // The shared pointers are compared by address, so first must appear twice, and the nullptr
    // report stays as a fourth, empty entry instead of being dropped.
    EXPECT_EQ(walked, (Errors{first, second, first, nullptr}));
    EXPECT_EQ(reporter.getErrors(), walked);
}

}  // namespace
}  // namespace Kelvo

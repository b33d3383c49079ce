// List statistics: the listed results, empty lists, NaN in the median and the tolerance of equals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "Math/Utils.h"
#include "MathTesting.h"

namespace {

using Math::Utils;
using MathTesting::same;
using List = std::vector<double>;

// Positive infinity, used in the median and harmonicMean cases.
const double inf = std::numeric_limits<double>::infinity();

// Each case applies one list statistic to a list passed by value and compares the result with the
// expected number.
TEST(Utils, Statistics) {
    struct Case {
        const char* name;
        double (*function)(List);
        List values;
        double expected;
    };
    // Worked cases: the duplicates sort to 2, 2, 2, 9, 9, 9, with middles 2 and 9, giving 5.5.
    // NaNs sort last, so {NaN, 3, 1, 2} has middles 2 and 3, giving 2.5. The harmonic mean of {1,
    // 2, 4} is 3 / (1 + 0.5 + 0.25). For {1, -1} the reciprocals cancel to 0, so 2 / 0 = inf.
    const Case cases[] = {
        {"sum", Utils::sum, {1, 2, 3, 4}, 10},
        {"sum", Utils::sum, {}, 0},
        {"sum from +0", Utils::sum, {-0.0}, 0},
        {"sum left to right", Utils::sum, {1, 1e16, -1e16}, 0},
        {"mean", Utils::mean, {1, 2, 3, 4}, 2.5},
        {"mean", Utils::mean, {}, 0},
        {"median", Utils::median, {3, 1, 2}, 2},
        {"median", Utils::median, {4, 1, 3, 2}, 2.5},
        {"median", Utils::median, {5}, 5},
        {"median", Utils::median, {7, 1}, 4},
        {"median", Utils::median, {}, 0},
        {"median of one -0", Utils::median, {-0.0}, -0.0},
        {"median of duplicates", Utils::median, {2, 9, 2, 2, 9, 9}, 5.5},
        {"median, NaN last", Utils::median, {NAN, 3, 1, 2}, 2.5},
        {"median, NaN last", Utils::median, {2, NAN, 1}, 2},
        {"median, NaN in the middle", Utils::median, {NAN, NAN, 5}, NAN},
        {"median, NaN last", Utils::median, {1, NAN, NAN, 2, 3, 0}, 2.5},
        {"median, NaN at the upper middle", Utils::median, {NAN, 2, NAN, 1}, NAN},
        {"median, NaN at both middles", Utils::median, {NAN, NAN, NAN, 1}, NAN},
        {"median of one NaN", Utils::median, {NAN}, NAN},
        {"median with infinities", Utils::median, {inf, -inf, 0}, 0},
        {"harmonicMean", Utils::harmonicMean, {1, 2, 4}, 3 / 1.75},
        {"harmonicMean", Utils::harmonicMean, {2, 2}, 2},
        {"harmonicMean near zero", Utils::harmonicMean, {1e-9, 5}, 0},
        {"harmonicMean stops at zero", Utils::harmonicMean, {5, 0, NAN}, 0},
        {"harmonicMean cancelling", Utils::harmonicMean, {1, -1}, inf},
        {"harmonicMean", Utils::harmonicMean, {}, NAN},
        {"min", Utils::min, {3, -1, -1, 2}, -1},
        {"min", Utils::min, {}, 0},
        {"min skips NaN", Utils::min, {3, NAN, 1}, 1},
        {"min keeps a NaN first value", Utils::min, {NAN, 3, 1}, NAN},
        {"max", Utils::max, {3, -1, -1, 2}, 3},
        {"max", Utils::max, {}, 0},
        {"max skips NaN", Utils::max, {3, NAN, 5}, 5},
        {"max keeps a NaN first value", Utils::max, {NAN, 3, 1}, NAN},
        {"min keeps the first of equal zeros", Utils::min, {0.0, -0.0}, 0.0},
    };
    // Expected NaN results need a comparison other than ==, since NaN never equals itself.
    for (const Case& c : cases)
        EXPECT_TRUE(same(c.function(c.values), c.expected)) << c.name << " gives " << c.function(c.values);
}

// The caller's list must stay in its original order after median runs.
TEST(Utils, MedianLeavesTheCallersListAndAgreesWithSorting) {
    List values{4, 1, 3, 2};
    Utils::median(values);
    EXPECT_EQ(values, (List{4, 1, 3, 2}));

    // Large lists of both parities, with many ties, against a full sort.
    std::mt19937_64 random(7);
    // Values fall in quarter steps from -12.5 to 12.5, only 101 distinct ones, so large lists hold
    // many ties.
    std::uniform_int_distribution<int> draw(-50, 50);
    // Both odd and even sizes are tested, so both branches of the median are compared.
    for (std::size_t n : {1000u, 1001u, 4096u, 4097u}) {
        List list(n);
        for (double& v : list) v = draw(random) / 4.0;
        List sorted = list;
        std::sort(sorted.begin(), sorted.end());
        // Odd n takes the single middle element. Even n averages the two middles, for example
        // indices 499 and 500 when n is 1000.
        double expected = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        EXPECT_EQ(Utils::median(list), expected) << n;
    }
}

// equals compares the absolute difference with a fixed bound between 1e-9 and 1e-7, whatever the
// size of the values.
TEST(Utils, EqualsUsesAnAbsoluteTolerance) {
    struct Case {
        double value, reference;
        bool expected;
    };
    const Case cases[] = {
        {1, 1 + 1e-9, true},
        {1, 1 + 1e-7, false},
        {1e9, 1e9 + 1, false},             // the tolerance does not scale
        {0, std::ldexp(1.0, -26), false},  // strictly below 2^-26
        {0, std::nextafter(std::ldexp(1.0, -26), 0.0), true},
        {NAN, NAN, false},
        {1, NAN, false},
        {inf, inf, false},  // inf - inf is NaN
    };
    // The streamed values identify which pair failed.
    for (const Case& c : cases)
        EXPECT_EQ(Utils::equals(c.value, c.reference), c.expected) << c.value << " " << c.reference;
}

}  // namespace

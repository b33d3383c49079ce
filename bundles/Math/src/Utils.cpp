// Statistics over lists of reals. Each function works on its own copy of the list; sums run
// over the list in order, starting from 0.

#include "Math/Utils.h"

#include <algorithm>
#include <cmath>

namespace Math {

namespace {

// The absolute tolerance of `equals`.
constexpr double epsilon2 = 0x1p-26;

// The mean of the two-value list {a, b}: its sum from 0, halved.
double meanOfTwo(double a, double b) { return ((0.0 + a) + b) / 2.0; }

}  // namespace

double Utils::sum(std::vector<double> values) {
    double s = 0;
    for (double v : values) s = s + v;
    return s;
}

double Utils::mean(std::vector<double> values) {
    if (values.empty()) return 0;
    double n = static_cast<double>(values.size());
    return sum(std::move(values)) / n;
}

// The ascending order puts every NaN after every number (`<` alone orders no NaN). The NaNs are
// moved to the end first; the middle positions among the numbers are then selected with `<` in
// linear time instead of sorting the whole list.
double Utils::median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::size_t n = values.size();
    std::size_t h = n / 2;
    auto numbersEnd = std::partition(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
    std::size_t numbers = static_cast<std::size_t>(numbersEnd - values.begin());
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(h);
    if (h < numbers) std::nth_element(values.begin(), middle, numbersEnd);
    if (n % 2 == 1) return *middle;
    // Position h - 1: the largest value before the middle, or a NaN when the NaNs reach it.
    double below = h - 1 < numbers ? *std::max_element(values.begin(), middle) : *(middle - 1);
    return meanOfTwo(below, *middle);
}

double Utils::harmonicMean(std::vector<double> values) {
    double inv_sum = 0;
    for (double v : values) {
        if (equals(v, 0)) return 0;
        inv_sum = inv_sum + 1 / v;
    }
    return static_cast<double>(values.size()) / inv_sum;  // 0 / 0 for an empty list
}

// Of equal smallest values the first stays; a NaN never replaces m, and a NaN first value stays.
double Utils::min(std::vector<double> values) {
    if (values.empty()) return 0;
    double m = values.front();
    for (double v : values)
        if (m > v) m = v;
    return m;
}

double Utils::max(std::vector<double> values) {
    if (values.empty()) return 0;
    double m = values.front();
    for (double v : values)
        if (v > m) m = v;
    return m;
}

// Absolute, not relative to the magnitudes; false whenever a NaN is involved.
bool Utils::equals(double value, double reference) { return std::fabs(value - reference) < epsilon2; }

}  // namespace Math

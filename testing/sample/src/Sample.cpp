// Hand-written bodies of the sample bundle's methods and operators.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Sample/Geometry.h"
#include "Sample/Tree/Bud.h"

namespace Sample {

// Throws instead of dereferencing an empty pointer, so every operator below, between and centroid
// refuse a null operand; an operand of another class reaches them as an empty pointer too.
static const Point& checked(const PointPtr& point) {
    if (!point) throw std::runtime_error("Sample::Point operand is empty");
    return *point;
}

// std::hypot avoids overflow from squaring large coordinates; (3, 4) gives 5.
double Point::norm() const { return std::hypot(m_x, m_y); }

PointPtr Point::shifted(double dx, double dy) const { return make(m_x + dx, m_y + dy); }

PointPtr Point::make(double x, double y) {
    auto point = std::make_shared<Point>();
    point->m_x = x;
    point->m_y = y;
    return point;
}

PointPtr Point::between(PointPtr from, PointPtr to) {
    const Point& a = checked(from);
    const Point& b = checked(to);
    return make((a.m_x + b.m_x) / 2, (a.m_y + b.m_y) / 2);
}

// Sums both coordinates, then divides by the count; e.g. (0, 0) and (2, 4) give (1, 2). An empty
// list divides by 1 and yields the origin rather than NaN.
PointPtr Point::centroid(std::vector<PointPtr> points) {
    double x = 0, y = 0;
    for (const PointPtr& point : points) {
        x += checked(point).m_x;
        y += checked(point).m_y;
    }
    double count = points.empty() ? 1.0 : static_cast<double>(points.size());
    return make(x / count, y / count);
}

// Max minus min, e.g. {3, 1.5, 2} gives 1.5; the empty check comes first because minmax_element
// would return end iterators.
double Point::spread(std::vector<double> values) {
    if (values.empty()) return 0.0;
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

PointPtr Point::origin() { return make(0, 0); }

// "opened" matches no key in Leaf, Branch or Node, so setDynamic passes it down to
// Object::setDynamic.
void Tree::Bud::onInit() { setDynamic("opened", Kelvo::Core::Any(true)); }

}  // namespace Sample

std::shared_ptr<Sample::Point> operator+(const std::shared_ptr<Sample::Point>& lhs,
                                         const std::shared_ptr<Sample::Point>& rhs) {
    const Sample::Point& left = Sample::checked(lhs);
    const Sample::Point& right = Sample::checked(rhs);
    return Sample::Point::make(left.x() + right.x(), left.y() + right.y());
}

std::shared_ptr<Sample::Point> operator*(double lhs, const std::shared_ptr<Sample::Point>& rhs) {
    const Sample::Point& right = Sample::checked(rhs);
    return Sample::Point::make(lhs * right.x(), lhs * right.y());
}

std::shared_ptr<Sample::Point> operator-(const std::shared_ptr<Sample::Point>& operand) {
    const Sample::Point& value = Sample::checked(operand);
    return Sample::Point::make(-value.x(), -value.y());
}

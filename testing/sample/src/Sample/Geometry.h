#pragma once
// Point algebra of the sample bundle, behind its operators.

#include <memory>

#include "Sample/Point.h"

std::shared_ptr<Sample::Point> operator+(const std::shared_ptr<Sample::Point>& lhs,
                                         const std::shared_ptr<Sample::Point>& rhs);
std::shared_ptr<Sample::Point> operator*(double lhs, const std::shared_ptr<Sample::Point>& rhs);
std::shared_ptr<Sample::Point> operator-(const std::shared_ptr<Sample::Point>& operand);

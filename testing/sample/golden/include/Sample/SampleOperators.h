// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <memory>

#include "Sample/SampleForward.h"

// Sample's operators, declared once, at global scope where the bundle defines them; the
// header of each class among their operands includes them. Argument-dependent lookup does not
// look there: code in a namespace with an operator of its own brings them in (`using ::operator+;`).
std::shared_ptr<Sample::Point> operator+(const std::shared_ptr<Sample::Point>& lhs,
                                         const std::shared_ptr<Sample::Point>& rhs);
std::shared_ptr<Sample::Point> operator*(double lhs, const std::shared_ptr<Sample::Point>& rhs);
std::shared_ptr<Sample::Point> operator-(const std::shared_ptr<Sample::Point>& operand);

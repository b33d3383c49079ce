#pragma once
// A context with the sample bundle registered, an error reporter, a model builder and the
// sample bundle's models declared as a front end would see them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.error/Error.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.testing/ModelBuilder.h"
#include "kelvo.testing/LogCapture.h"

#include "Sample/SampleRegistration.h"

namespace Kelvo::Testing {

class EvaluatorFixture : public ::testing::Test {
protected:
    EvaluatorFixture() {
        Sample_register_factories(context.get());
        pointMake = b.staticMethod(point, "make", point);
        pointNorm = b.method(point, "norm", b.realType());
        nodeWeight = b.variable(node, "weight", b.realType());
        nodeTip = b.variable(node, "tip", point);
        nodeParent = b.variable(node, "parent", node);
        plus = b.overload("Sample", "+", {point, point}, point);
        scale = b.overload("Sample", "*", {b.realType(), point}, point);
        minus = b.overload("Sample", "-", {point}, point);
    }

    // (code, line) of every record reported so far.
    std::vector<std::pair<error_code_t, line_t>> records() const {
        std::vector<std::pair<error_code_t, line_t>> result;
        for (const auto& error : *errors) result.emplace_back(error->getErrorCode(), error->getLine());
        return result;
    }

    ExprPtr makePoint(double x, double y) { return b.call(pointMake, {b.real(x), b.real(y)}); }

    std::shared_ptr<Core::EvaluatorContext> context = std::make_shared<Core::EvaluatorContext>();
    std::shared_ptr<ErrorReporter> errors = std::make_shared<ErrorReporter>();
    ModelBuilder b;

    // The sample bundle's classes as declarations.
    ModelDeclPtr point = b.model("Sample::Point");
    ModelDeclPtr node = b.model("Sample::Node");
    MethodDeclPtr pointMake, pointNorm;
    VarDeclPtr nodeWeight, nodeTip, nodeParent;
    OpOverloadPtr plus, scale, minus;
};

}  // namespace Kelvo::Testing

// Deeply nested expressions are evaluated, abandoned and freed within a 1 MB stack.

#include <pthread.h>

#include <functional>

#include "EvaluatorFixture.h"
#include "kelvo.error/ParserError.h"
#include "kelvo.eval/ExpressionEvaluator.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Record = std::pair<error_code_t, line_t>;
constexpr std::size_t kMaxDepth = Core::ExpressionEvaluator::kMaxDepth;

// Runs the work on a thread of its own with a 1 MB stack.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{1} << 20), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class DeepExpressions : public EvaluatorFixture {
protected:
    // 1 + 1 + ... nested `depth` levels deep (left-deep, as a parser builds a long sum); every
    // level's first token is the innermost literal's, which `innermost` is pointed at if given.
    ExprPtr sum(std::size_t depth, std::weak_ptr<Expression>* innermost = nullptr) {
        ExprPtr expression = b.real(1.0);
        if (innermost) *innermost = expression;
        for (std::size_t level = 1; level < depth; ++level)
            expression = b.binary(expression, "+", b.real(1.0), b.realType());
        return expression;
    }
    // [[[ ... [1] ... ]]] nested `depth` levels deep.
    ExprPtr arrays(std::size_t depth, std::weak_ptr<Expression>* innermost = nullptr) {
        ExprPtr expression = b.real(1.0);
        if (innermost) *innermost = expression;
        for (std::size_t level = 1; level < depth; ++level) expression = b.array({expression});
        return expression;
    }

    Core::ExpressionEvaluator evaluator{context, errors};
};

TEST_F(DeepExpressions, UpToTheLimitTheyAreEvaluated) {
    const ExprPtr deepest = sum(kMaxDepth);
    const ExprPtr nested = arrays(kMaxDepth);
    onSmallStack([&] {
        EXPECT_EQ(evaluator.evalDynamic(deepest), Any(static_cast<double>(kMaxDepth)));
        EXPECT_TRUE(evaluator.evalDynamic(nested).isArray());
    });
    EXPECT_EQ(errors->getErrorCount(), 0u);
}

TEST_F(DeepExpressions, PastTheLimitTheyAreAbandonedWithOneRecord) {
    struct Case {
        const char* name;
        ExprPtr expression;
        line_t line;  // of the first token of the expression past the limit
    };
    const ExprPtr oneTooDeep = sum(kMaxDepth + 1);
    const ExprPtr longSum = sum(20000);
    const ExprPtr nested = arrays(40000);
    const Case cases[] = {
        {"one level too deep", oneTooDeep, oneTooDeep->getFirstToken().line},
        {"a sum of 20,000 terms", longSum, longSum->getFirstToken().line},
        {"arrays 40,000 deep", nested, nested->getFirstToken().line - 2 * kMaxDepth},
    };
    for (const Case& c : cases) {
        errors = std::make_shared<ErrorReporter>();
        Core::ExpressionEvaluator fresh(context, errors);
        Any value;
        onSmallStack([&] { value = fresh.evalDynamic(c.expression); });
        EXPECT_TRUE(value.isUndefined()) << c.name;
        EXPECT_THAT(records(), ::testing::ElementsAre(Record(SyntaxError::InvalidExpression, c.line))) << c.name;
        // The evaluator is still usable afterwards.
        EXPECT_EQ(fresh.evalDynamic(b.real(2.0)), Any(2.0)) << c.name;
    }
}

TEST_F(DeepExpressions, AreFreedWithoutDeepRecursion) {
    std::weak_ptr<Expression> innermostTerm, innermostElement;
    ExprPtr longSum = sum(200000, &innermostTerm);
    ExprPtr nested = arrays(200000, &innermostElement);
    ASSERT_FALSE(innermostTerm.expired() || innermostElement.expired());
    // The release finishes on a 1 MB stack, down to the innermost node.
    onSmallStack([&] {
        longSum.reset();
        nested.reset();
    });
    EXPECT_TRUE(innermostTerm.expired());
    EXPECT_TRUE(innermostElement.expired());
}

}  // namespace
}  // namespace Kelvo::Testing

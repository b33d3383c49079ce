/*
 * Tests ExpressionEvaluator::evalDynamic one expression kind at a time. The kinds covered are
 * literals, primitive arithmetic, indexing, identifiers, document variables, const models, static
 * and instance calls, operator overloads, member access, visitor-driven evaluation, and null
 * pieces. Each case checks the returned Any and, through the fixture's records(), which error code
 * was reported at which line. A failure yields Undefined and at most one record for the whole
 * expression. setThis gives the evaluator the current object that identifiers and member
 * references are read from.
 */
#include "kelvo.eval/ExpressionEvaluator.h"

#include <cmath>
#include <limits>
#include <locale>

#include "EvaluatorFixture.h"
#include "Sample/Node.h"
#include "Sample/Point.h"
#include "kelvo.error/ParserError.h"
#include "kelvo.nodes/Unary.h"

namespace Kelvo::Testing {
namespace {

using Core::Any;
using Core::ObjectPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Record = std::pair<error_code_t, line_t>;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class Expressions : public EvaluatorFixture {
protected:
    Any eval(const ExprPtr& expression) { return evaluator.evalDynamic(expression); }
    // A primitive unary operation written with any operator symbol.
    ExprPtr unary(const std::string& symbol, const ExprPtr& operand, const TypePtr& type) {
        // Only "+" gets its own token type; every other symbol gets Invalid, which
        // PrimitiveArithmetic shows is evaluated as negation.
        const Token op = b.token(symbol == "+" ? TokenType::Plus : TokenType::Invalid, symbol);
        UnaryPtr expression = Unary::create(op, operand);
        expression->setType(type);
        return expression;
    }
    line_t lineOf(const ExprPtr& expression) const { return expression->getFirstToken().line; }

    Core::ExpressionEvaluator evaluator{context, errors};
};

TEST_F(Expressions, NumberLiterals) {
    struct Case {
        const char* lexeme;
        bool isInt;
        Any expected;  // Undefined when an error is reported
        error_code_t code;
    };
    // Leading blanks and one sign are accepted and trailing text is ignored (" -0.125e1x" is
    // -1.25). No digits, a doubled sign, or a Real out of range gives InvalidExpression, while an
    // Int one past the maximum gives IntOutOfBounds. Real lexemes may be hexadecimal: "0x1p3" is 1
    // times 2 to the 3rd, which is 8, and "0x" with no hex digit reads just the 0.
    const Case cases[] = {
        {"42", true, Any(42), 0},
        {"  -7", true, Any(-7), 0},
        {"+5", true, Any(5), 0},
        {"12abc", true, Any(12), 0},
        {"9223372036854775807", true, Any(kMax), 0},
        {"-9223372036854775808", true, Any(kMin), 0},
        {"9223372036854775808", true, Any(), RuntimeError::IntOutOfBounds},
        {"abc", true, Any(), SyntaxError::InvalidExpression},
        {"+-5", true, Any(), SyntaxError::InvalidExpression},
        {"2.5", false, Any(2.5), 0},
        {" -0.125e1x", false, Any(-1.25), 0},
        {"1e999", false, Any(), SyntaxError::InvalidExpression},  // out of range
        {"x1", false, Any(), SyntaxError::InvalidExpression},
        {"0x10", false, Any(16.0), 0},
        {"0x1p3", false, Any(8.0), 0},
        {" -0X.8p1z", false, Any(-1.0), 0},
        {"0x", false, Any(0.0), 0},  // no hexadecimal digit: the 0 is read
        {"0xg", false, Any(0.0), 0},
        {"0x1p99999", false, Any(), SyntaxError::InvalidExpression},  // out of range
        {"INFINITY", false, Any(std::numeric_limits<double>::infinity()), 0},
    };
    for (const Case& c : cases) {
        ExprPtr literal = b.number(c.lexeme, c.isInt ? b.intType() : b.realType());
        // The count is taken per case, so each case checks only what it adds.
        const std::size_t before = errors->getErrorCount();
        EXPECT_EQ(eval(literal), c.expected) << c.lexeme;
        if (c.code) {
            ASSERT_EQ(errors->getErrorCount(), before + 1) << c.lexeme;
            // The new record is the last one, placed at the literal's first-token line.
            EXPECT_EQ(records().back(), Record(c.code, lineOf(literal))) << c.lexeme;
        } else {
            EXPECT_EQ(errors->getErrorCount(), before) << c.lexeme;
        }
    }
}

// A decimal comma in the program's locale must not change how literals are read.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(Expressions, LiteralsIgnoreTheLocale) {
    // Installs a global locale with a comma decimal point, then restores the previous one before
    // checking, so later tests read under the old locale.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    Any value = eval(b.number("2.5", b.realType()));
    std::locale::global(previous);
    EXPECT_EQ(value, Any(2.5));
}

// A literal's value is what its text says: Token::Real keeps six decimals, the text of the double
// itself keeps all of it.
TEST_F(Expressions, RealLiteralsHoldWhatTheirTextSays) {
    const double quarterTurn = std::acos(0.0);
    EXPECT_EQ(eval(b.number(Kelvo::Token::Real(quarterTurn).lexeme, b.realType())), Any(1.570796));
    // The full seventeen-digit text reads back as the exact double.
    EXPECT_EQ(eval(b.number("1.5707963267948966", b.realType())), Any(quarterTurn));
}

TEST_F(Expressions, LiteralsWithoutANumberTypeAreAbandonedSilently) {
    // No type, or a non-number type, gives Undefined and, unlike a bad lexeme, no record.
    EXPECT_TRUE(eval(b.number("1", nullptr)).isUndefined());
    EXPECT_TRUE(eval(b.number("1", b.boolType())).isUndefined());
    EXPECT_THAT(records(), IsEmpty());
    EXPECT_EQ(eval(b.text("hi")), Any("hi"));
    EXPECT_EQ(eval(b.boolean(false)), Any(false));
}

TEST_F(Expressions, PrimitiveArithmetic) {
    struct Case {
        const char* name;
        ExprPtr expression;
        Any expected;
    };
    // Int arithmetic wraps: max + 1 is min, max * 2 is -2, and negating min gives min again. "/"
    // yields a Real even for two Ints (7 / 2 = 3.5), and the expression's type picks the result
    // kind, so negating Int 3 typed Real gives -3.0. An operator outside the four gives zero of
    // the result type without a record.
    const Case cases[] = {
        {"Int / Int is Real", b.binary(b.integer(7), "/", b.integer(2), b.realType()), Any(3.5)},
        {"Int * Int", b.binary(b.integer(6), "*", b.integer(7), b.intType()), Any(42)},
        {"Int + Real", b.binary(b.integer(2), "+", b.real(0.5), b.realType()), Any(2.5)},
        {"Real - Real", b.binary(b.real(1), "-", b.real(0.25), b.realType()), Any(0.75)},
        {"max + 1 wraps", b.binary(b.integer(kMax), "+", b.integer(1), b.intType()), Any(kMin)},
        {"min - 1 wraps", b.binary(b.integer(kMin), "-", b.integer(1), b.intType()), Any(kMax)},
        {"max * 2 wraps", b.binary(b.integer(kMax), "*", b.integer(2), b.intType()), Any(-2)},
        {"-min is min", b.negate(b.integer(kMin), b.intType()), Any(kMin)},
        {"-Real", b.negate(b.integer(3), b.realType()), Any(-3.0)},
        {"+Int keeps", unary("+", b.integer(5), b.intType()), Any(5)},
        {"+min keeps", unary("+", b.integer(kMin), b.intType()), Any(kMin)},
        {"+Real keeps", unary("+", b.real(-2.5), b.realType()), Any(-2.5)},
        {"+Int as Real", unary("+", b.integer(3), b.realType()), Any(3.0)},
        {"other symbols negate", unary("!", b.integer(4), b.intType()), Any(-4)},
        {"unknown operator on Ints", b.binary(b.integer(6), "%", b.integer(4), b.intType()), Any(0)},
        {"unknown operator on Reals", b.binary(b.real(6), "%", b.integer(4), b.realType()), Any(0.0)},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.name;
    EXPECT_THAT(records(), IsEmpty());
}

TEST_F(Expressions, DivisionByZeroIsReportedAtTheDivisor) {
    // Both signs of zero count as zero; the record points at the divisor's line.
    for (double zero : {0.0, -0.0}) {
        ExprPtr divisor = b.real(zero);
        EXPECT_TRUE(eval(b.binary(b.integer(1), "/", divisor, b.realType())).isUndefined());
        EXPECT_EQ(records().back(), Record(RuntimeError::DivisionByZero, lineOf(divisor)));
    }
    EXPECT_EQ(errors->getErrorCount(), 2u);
}

TEST_F(Expressions, Indexing) {
    ExprPtr list = b.array({b.text("a"), b.text("b"), b.text("c")});
    EXPECT_EQ(eval(b.index(list, b.integer(2), b.stringType())), Any("c"));
    EXPECT_EQ(eval(b.array({})), Any(std::vector<Any>{}));

    // 3 is one past the end of the three-element array and -1 is before its start; both report
    // IndexOutOfBounds at the index expression.
    for (std::int64_t outside : {3, -1}) {
        ExprPtr position = b.integer(outside);
        EXPECT_TRUE(eval(b.index(list, position, b.stringType())).isUndefined());
        EXPECT_EQ(records().back(), Record(RuntimeError::IndexOutOfBounds, lineOf(position)));
    }
    // Not an Array, or not an Int index: abandoned without a record.
    EXPECT_TRUE(eval(b.index(b.text("abc"), b.integer(0), b.stringType())).isUndefined());
    EXPECT_TRUE(eval(b.index(list, b.real(1), b.stringType())).isUndefined());
    // Only the two out-of-bounds indices were recorded; the wrong container and the wrong index
    // type added none.
    EXPECT_EQ(errors->getErrorCount(), 2u);
}

TEST_F(Expressions, OneFailureAbandonsTheWholeExpressionWithOneRecord) {
    ExprPtr bad = b.binary(b.integer(1), "/", b.real(0), b.realType());
    // The division fails first and abandons the whole array, so the later out-of-bounds index is
    // never reached: one record.
    EXPECT_TRUE(eval(b.array({b.integer(1), bad, b.index(b.array({}), b.integer(5), b.intType())})).isUndefined());
    EXPECT_EQ(errors->getErrorCount(), 1u);
    EXPECT_EQ(eval(b.integer(3)), Any(3));  // the stack is clean afterwards
}

TEST_F(Expressions, IdentifiersReadThisAndItsMembers) {
    EXPECT_TRUE(eval(b.self(node)).isUndefined());  // no current object yet

    auto self = std::make_shared<Sample::Node>();
    self->setDynamic("weight", Any(2.0));
    evaluator.setThis(self);
    // self yields the current object itself, and a member reference reads the value stored under
    // its name.
    EXPECT_EQ(eval(b.self(node)), Any(ObjectPtr(self)));
    EXPECT_EQ(eval(b.ref(nodeWeight)), Any(2.0));

    ExprPtr missing = b.ref(nodeTip);
    // tip was never set on this object: NotInstantiated at the reference's line.
    EXPECT_TRUE(eval(missing).isUndefined());
    EXPECT_THAT(records(), ElementsAre(Record(RuntimeError::NotInstantiated, lineOf(missing))));
}

TEST_F(Expressions, DocumentVariablesAreEvaluatedInPlaceAndCyclesEnd) {
    VarDeclPtr half = b.documentVariable("half", b.realType(), b.real(0.5));
    // half is evaluated from its initializer where it is referenced: 0.5 * 4 = 2.
    EXPECT_EQ(eval(b.binary(b.ref(half), "*", b.integer(4), b.realType())), Any(2.0));

    // a = b + 1; b = a + 1: a variable met again while it is evaluated abandons the expression.
    VarDeclPtr a = b.documentVariable("a", b.realType(), nullptr);
    VarDeclPtr c = b.documentVariable("c", b.realType(), b.binary(b.ref(a), "+", b.real(1), b.realType()));
    a->setValue(b.binary(b.ref(c), "+", b.real(1), b.realType()));
    // The cycle a, c, a is cut without a record. half still evaluates afterwards, so the cut
    // leaves nothing behind.
    EXPECT_TRUE(eval(b.ref(a)).isUndefined());
    EXPECT_THAT(records(), IsEmpty());
    EXPECT_EQ(eval(b.ref(half)), Any(0.5));
}

TEST_F(Expressions, ConstModelsHaveOneNamedInstanceWithoutOwner) {
    ModelDeclPtr origin = b.constModel("Sample::Origin", point);
    Any first = eval(b.ref(origin));
    Any second = eval(b.ref(origin));
    ASSERT_TRUE(first.isObject());
    // Both evaluations give one object, named after the model with "." in place of "::".
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.asObject()->getName(), "Sample.Origin");
    EXPECT_EQ(first.asObject()->getOwner(), nullptr);
    EXPECT_EQ(first.asObject()->getType(), origin);
    EXPECT_NE(std::dynamic_pointer_cast<Sample::Point>(first.asObject()), nullptr);  // the parent's factory
}

TEST_F(Expressions, StaticCallsGoThroughTheContext) {
    Any made = eval(makePoint(3, 4));
    ASSERT_TRUE(made.isObject());
    EXPECT_EQ(made.asObject()->getType(), point);  // given the declared return model

    MethodDeclPtr unknown = b.staticMethod(point, "unknown", point);
    ExprPtr call = b.call(unknown, {b.real(1)});
    EXPECT_TRUE(eval(call).isUndefined());
    // The record is placed at the line of the receiver's last token.
    auto receiverLast = call->asCall()->getReceiver()->getLastToken().line;
    EXPECT_THAT(records(), ElementsAre(Record(RuntimeError::MissingImplementation, receiverLast)));
}

TEST_F(Expressions, InstanceCallsGoThroughTheObject) {
    // The norm of (3, 4) is 5.
    EXPECT_EQ(eval(b.call(pointNorm, {}, makePoint(3, 4))), Any(5.0));

    // A Node has no "norm": Undefined from callDynamic, reported at the receiver's last token.
    auto self = std::make_shared<Sample::Node>();
    evaluator.setThis(self);
    ExprPtr call = b.call(pointNorm, {});
    LogCapture capture;
    EXPECT_TRUE(eval(call).isUndefined());
    auto receiverLast = call->asCall()->getReceiver()->getLastToken().line;
    EXPECT_THAT(records(), ElementsAre(Record(RuntimeError::MissingImplementation, receiverLast)));
}

TEST_F(Expressions, ArgumentsAreEvaluatedBeforeTheReceiver) {
    ExprPtr failing = b.index(b.array({}), b.integer(0), b.realType());
    ExprPtr missingReceiver = b.ref(nodeTip);  // would report NotInstantiated if evaluated
    evaluator.setThis(std::make_shared<Sample::Node>());
    MethodDeclPtr shifted = b.method(point, "shifted", point);
    // The arguments come first: the empty-array index fails and abandons the call before the
    // receiver is read, so no NotInstantiated is recorded.
    EXPECT_TRUE(eval(b.call(shifted, {b.real(1), failing}, missingReceiver)).isUndefined());
    EXPECT_THAT(records(),
                ElementsAre(Record(RuntimeError::IndexOutOfBounds, lineOf(failing->asIndexing()->getIndex()))));
}

TEST_F(Expressions, OperatorsUseTheirOverloadsKey) {
    // With the overload given, the registered operator under its key is called: x is 1 + 3 = 4,
    // and the result takes the point model as type.
    Any sum = eval(b.binary(makePoint(1, 2), "+", makePoint(3, 4), nullptr, plus));
    auto p = std::dynamic_pointer_cast<Sample::Point>(sum.asObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x(), 4.0);
    EXPECT_EQ(p->getType(), point);

    // scale gives 2 * (1, 2), so y is 4; minus negates x to -1.
    Any scaled = eval(b.binary(b.real(2), "*", makePoint(1, 2), nullptr, scale));
    EXPECT_EQ(std::dynamic_pointer_cast<Sample::Point>(scaled.asObject())->y(), 4.0);
    Any negated = eval(b.negate(makePoint(1, 2), nullptr, minus));
    EXPECT_EQ(std::dynamic_pointer_cast<Sample::Point>(negated.asObject())->x(), -1.0);

    // No overload: abandoned silently; an overload nobody registered: 30006 at the operator.
    EXPECT_TRUE(eval(b.binary(makePoint(1, 2), "+", makePoint(3, 4), nullptr)).isUndefined());
    OpOverloadPtr unregistered = b.overload("Sample", "/", {point, point}, point);
    ExprPtr division = b.binary(makePoint(1, 2), "/", makePoint(3, 4), nullptr, unregistered);
    EXPECT_TRUE(eval(division).isUndefined());
    // The record sits at the operator token's line.
    EXPECT_THAT(records(), ElementsAre(Record(RuntimeError::MissingImplementation,
                                              division->asBinaryOp()->getOperatorToken().line)));
}

TEST_F(Expressions, MemberAccess) {
    auto holder = std::make_shared<Sample::Node>();
    auto tip = Sample::Point::make(1, 2);
    holder->setDynamic("tip", Any(tip));
    holder->setDynamic("weight", Any(3.0));
    evaluator.setThis(holder);
    VarDeclPtr pointX = b.variable(point, "x", b.realType());
    // x of the stored Point (1, 2) is 1.
    EXPECT_EQ(eval(b.member(b.ref(nodeTip), pointX)), Any(1.0));

    // Reading a member that holds nothing reports at the access's last token.
    ExprPtr access = b.member(b.self(node), nodeParent);
    EXPECT_TRUE(eval(access).isUndefined());
    EXPECT_THAT(records(), ElementsAre(Record(RuntimeError::NotInstantiated, access->getLastToken().line)));
}

// A host may drive the evaluator as the visitor it is: a constant accepted through it is read
// as every other kind of expression is, with the same records as evalDynamic gives.
TEST_F(Expressions, ConstantsAcceptedThroughTheVisitorAreRead) {
    auto self = std::make_shared<Sample::Node>();
    evaluator.setThis(self);
    const ExprPtr constants[] = {
        b.number("9223372036854775808", b.intType()),  // out of range
        b.number("x1", b.realType()),                  // no number
        b.ref(nodeTip),                                // a member this object does not hold
    };
    // Driven through the NodeVisitor base reference, as a host would.
    NodeVisitor& visitor = evaluator;
    for (const ExprPtr& constant : constants) {
        SCOPED_TRACE(constant->getFirstToken().lexeme);
        const std::size_t before = errors->getErrorCount();
        eval(constant);
        constant->accept(visitor);
        b.negate(constant, constant->getType())->accept(visitor);  // a composite visit reads it too
        const std::vector<Record> all = records();
        // Three records per constant, one each from evalDynamic, the direct visit and the
        // negation's visit, and all three must equal the first.
        ASSERT_EQ(all.size(), before + 3);
        EXPECT_THAT(std::vector<Record>(all.begin() + before, all.end()),
                    ElementsAre(all[before], all[before], all[before]));
    }
}

TEST_F(Expressions, EmptyPiecesAbandonWithoutCrashing) {
    MethodDeclPtr norm = pointNorm;
    // A call with a method set but a null receiver, so the evaluator meets the missing receiver
    // itself.
    CallPtr withoutReceiver = Call::create(nullptr, {});
    withoutReceiver->setMethod(norm);
    // Each entry has a null in a different place: top level, either operand, the unary operand, an
    // array element, the index, the member-access object, or the call receiver. None may crash or
    // record.
    const ExprPtr broken[] = {
        nullptr,
        b.binary(nullptr, "+", b.integer(1), b.intType()),
        b.binary(b.integer(1), "+", nullptr, b.intType()),
        b.negate(nullptr, b.intType()),
        b.array({b.integer(1), nullptr}),
        Indexing::create(b.array({}), nullptr),
        MemberAccess::create(nullptr, Token()),
        withoutReceiver,
    };
    for (const ExprPtr& expression : broken) EXPECT_TRUE(eval(expression).isUndefined());
    EXPECT_THAT(records(), IsEmpty());
}

TEST_F(Expressions, ExceptionsOfValuesPassThrough) {
    // An Int-typed operand whose value is a Real fails asInt().
    evaluator.setThis(std::make_shared<Sample::Node>());
    auto self = std::make_shared<Sample::Node>();
    self->setDynamic("count", Any(1.5));
    evaluator.setThis(self);
    VarDeclPtr count = b.variable(node, "count", b.intType());
    // count is declared Int but holds 1.5, so reading it as Int throws out of evalDynamic; the
    // next evaluation still works.
    EXPECT_THROW(eval(b.binary(b.ref(count), "+", b.integer(1), b.intType())), std::runtime_error);
    EXPECT_EQ(eval(b.integer(1)), Any(1));
}

}  // namespace
}  // namespace Kelvo::Testing

/*
 * Checks `OperatorOverload::toKey`, which builds a lookup key from the owning document's
 * namespace, the operator's lexeme and the types of the first two parameters. The helpers make
 * parameters with a set type and overloads attached to a given document. The cases trace how
 * namespaces, model qualification, extra operands and a missing document, parameter or type change
 * the key.
 */
#include "kelvo.nodes/OperatorOverload.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/Parameter.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

// The parameter name is always "p". The expected keys show that only the type is used.
ParamPtr parameter(TypePtr type) {
    ParamPtr p = Parameter::create(Samples::name("p"), {});
    p->setType(std::move(type));
    return p;
}

OpOverloadPtr overload(const char* symbol, const std::vector<ParamPtr>& parameters, DocPtr document) {
    // Every overload uses `TokenType::Star`, yet "+" gives `operator_+`. The key therefore takes
    // the token's text, not its type.
    OpOverloadPtr op = OperatorOverload::create(Token(TokenType::Star, symbol, 0, 0), parameters, {});
    // The document supplies the namespace prefix. Without one the key is empty.
    op->setOwningDocument(std::move(document));
    return op;
}

TEST(OperatorOverload, KeyNamesNamespaceSymbolAndTheFirstTwoOperandTypes) {
    const ModelDeclPtr quat = Samples::model("Quat", {});
    const ModelDeclPtr vec3 = Samples::model("Vec3", {});
    const DocPtr math = Samples::document({"Math"}, {quat, vec3});
    const DocPtr nested = Samples::document({"Physics3D", "Bodies"}, {});
    const DocPtr no_namespace = Samples::document({}, {});
    const TypePtr real = PrimitiveType::create(PrimitiveTypeType::Real);

    struct Case {
        OpOverloadPtr op;
        std::string key;
    };
    // Trace of the first case: the namespace "Math" gives "Math", then `operator_*`, then Quat
    // qualified by its document as "Math.Quat", then "Real" unqualified. A third operand is
    // dropped. Nested namespace segments are joined with "::". An empty namespace leaves the key
    // starting with "::".
    const Case cases[] = {
        {overload("*", {parameter(quat), parameter(real)}, math), "Math::operator_*::Math.Quat::Real"},
        {overload("*", {parameter(real), parameter(quat)}, math), "Math::operator_*::Real::Math.Quat"},
        {overload("+", {parameter(vec3), parameter(vec3)}, math), "Math::operator_+::Math.Vec3::Math.Vec3"},
        {overload("-", {parameter(vec3)}, math), "Math::operator_-::Math.Vec3"},
        {overload("-", {parameter(real), parameter(real), parameter(vec3)}, math), "Math::operator_-::Real::Real"},
        {overload("/", {}, nested), "Physics3D::Bodies::operator_/"},
        {overload("+", {parameter(real)}, no_namespace), "::operator_+::Real"},
        {overload("+", {parameter(real)}, nullptr), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.op->toKey(), c.key);
}

TEST(OperatorOverload, MissingOperandParameterOrTypeGivesTheEmptyKey) {
    const DocPtr math = Samples::document({"Math"}, {});
    const TypePtr real = PrimitiveType::create(PrimitiveTypeType::Real);
    // A null parameter pointer among the operands empties the whole key.
    EXPECT_EQ(overload("*", {parameter(real), nullptr}, math)->toKey(), "");
    // A parameter whose type is null empties the key even when the other operand is typed.
    EXPECT_EQ(overload("*", {parameter(nullptr), parameter(real)}, math)->toKey(), "");
    // A single untyped operand empties the key too.
    EXPECT_EQ(overload("-", {parameter(nullptr)}, math)->toKey(), "");
}

}  // namespace
}  // namespace Kelvo

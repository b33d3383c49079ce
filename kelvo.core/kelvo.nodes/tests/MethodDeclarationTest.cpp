/*
 * Checks a method's key, name and type answers, its static qualifier, and the renaming of a
 * variable. A method's key is prefixed with its owning model's key when it has one. A method
 * declaration reports itself as no type and is not assignable even to itself.
 */
#include "kelvo.nodes/MethodDeclaration.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

TEST(MethodDeclaration, KeyIsQualifiedWithTheOwningModel) {
    const MethodDeclPtr length = Samples::method("length");
    const MethodDeclPtr loose = Samples::method("loose");
    const ModelDeclPtr vec3 = Samples::model("Vec3", {length});
    const DocPtr math = Samples::document({"Math"}, {vec3});

    // The key chains namespace, model and method with underscores, while toString gives only the
    // method's name.
    EXPECT_EQ(length->toKey(), "Math_Vec3_length");
    EXPECT_EQ(length->toString(), "length");
    // A method outside any model is keyed by its name alone.
    EXPECT_EQ(loose->toKey(), "loose");
    EXPECT_FALSE(length->isAssignableTo(length));
    EXPECT_FALSE(length->isType());
    EXPECT_EQ(length->asType(), nullptr);
}

TEST(MethodDeclaration, StaticQualifierMakesAStaticMethod) {
    const auto make = [](TokenType qualifier) {
        return MethodDeclaration::create(Token::Keyword(qualifier), Samples::name("m"), {}, {});
    };
    EXPECT_TRUE(make(TokenType::Static)->isStatic());
    // Only the Static qualifier counts; Const does not make a method static.
    EXPECT_FALSE(make(TokenType::Const)->isStatic());
}

TEST(VarDeclaration, SetNameKeepsTheTokensKindAndPosition) {
    const VarDeclPtr variable =
        VarDeclaration::create(Token(TokenType::Identifier, "old", 4, 7), Token(), Token(), {}, nullptr);
    variable->setName("renamed");
    EXPECT_EQ(variable->getName(), "renamed");
    EXPECT_EQ(variable->getNameToken(), Token(TokenType::Identifier, "renamed", 4, 7));
}

}  // namespace
}  // namespace Kelvo

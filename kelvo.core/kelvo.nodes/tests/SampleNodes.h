/*
 * Each builder creates its node first and then sets the back links: `model` points each variable,
 * assignment and method member at the new model, and `document` both lists each model and points
 * it back at the document.
 */
#pragma once
// Small builders for declaration trees in tests: named tokens, variables, methods,
// assignments, models and documents, linked the way a front end links them.

#include <initializer_list>
#include <string>
#include <vector>

#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo::Samples {

// The text is copied into a new string handed to the identifier token.
inline Token name(const std::string& text) { return Token::Identifier(std::string(text)); }

// Segments keep their order. An empty list gives an empty path.
inline std::vector<Token> path(std::initializer_list<const char*> segments) {
    std::vector<Token> tokens;
    for (const char* segment : segments) tokens.push_back(name(segment));
    return tokens;
}

// With the default null type the variable stays unresolved, as a freshly parsed declaration would.
inline VarDeclPtr variable(const std::string& variable_name, TypePtr type = nullptr) {
    VarDeclPtr declaration = VarDeclaration::create(name(variable_name), Token(), Token(), {}, nullptr);
    declaration->setType(std::move(type));
    return declaration;
}

inline MethodDeclPtr method(const std::string& method_name) {
    return MethodDeclaration::create(Token(), name(method_name), {}, {});
}

inline VarAssignPtr assignment(std::initializer_list<const char*> target) {
    return VarAssignment::create(path(target), nullptr);
}

// A model owning its members; `qualifier` Const makes a const model.
inline ModelDeclPtr model(const std::string& model_name, const std::vector<NodePtr>& members,
                          ModelDeclPtr extends = nullptr, TokenType qualifier = TokenType::Uninitialized) {
    // The default qualifier `Uninitialized` is still wrapped in a keyword token, so every model
    // gets one.
    ModelDeclPtr declaration =
        ModelDeclaration::create(Token::Keyword(qualifier), name(model_name), Token(), {}, {}, members);
    declaration->setExtends(std::move(extends));
    // Members of other kinds are stored in the model but get no owning-model link.
    for (const NodePtr& member : members) {
        // Null members are skipped, so a member list may contain them.
        if (!member) continue;
        if (auto var = member->asVarDeclaration()) var->setOwningModel(declaration);
        if (auto assigned = member->asVarAssignment()) assigned->setOwningModel(declaration);
        if (auto declared = member->asMethodDeclaration()) declared->setOwningModel(declaration);
    }
    return declaration;
}

// A document under the namespace segments, owning the given models.
inline DocPtr document(std::initializer_list<const char*> namespace_segments, const std::vector<ModelDeclPtr>& models) {
    // Every sample document has the same source id, "source".
    DocPtr doc = Document::create("source", {});
    // Segments are appended in order, so {"Physics3D", "Bodies"} gives a namespace of two
    // segments.
    for (const char* segment : namespace_segments) doc->appendToNamespace(segment);
    for (const ModelDeclPtr& declaration : models) {
        doc->appendToMembers(declaration);
        // The link must go both ways: the model's owning document is what gives qualified names
        // such as "Math.Quat".
        declaration->setOwningDocument(doc);
    }
    return doc;
}

}  // namespace Kelvo::Samples

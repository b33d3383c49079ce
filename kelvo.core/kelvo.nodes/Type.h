#pragma once
// What an expression, a variable, a parameter or a method's result resolves to: a model
// declaration, a primitive type, or (for keys only) a method declaration.

#include <string>

#include "kelvo.nodes/Node.h"

namespace Kelvo {

class Type : public Node {
public:
    // The type name: "Real", "Math.Vec3", or a method's name.
    virtual std::string toString() const = 0;
    // The key: a primitive type's name, a model's "Math_Vec3", a method's "Math_Vec3_length".
    virtual std::string toKey() const = 0;
    // Whether a value of this type may be stored where `other` is declared; false for an empty `other`.
    virtual bool isAssignableTo(const TypePtr& other) const = 0;

protected:
    explicit Type(NodeType node_type) : Node(node_type) {}
};

// A resolved type: owns a primitive type, which no declaration contains, and links to a model or
// method declaration (release rule of Node.h).
class TypeLink {
public:
    TypePtr get() const { return m_primitive ? m_primitive : m_declaration.get(); }
    // The type when it is a primitive one, without taking a reference.
    const Type* primitive() const { return m_primitive.get(); }
    // Whether it was set to a declaration that is gone (a primitive type is never gone).
    bool gone() const { return m_declaration.gone(); }
    void set(const TypePtr& type) {
        const bool primitive = type && type->isPrimitiveType();
        m_primitive = primitive ? type : nullptr;
        m_declaration.set(primitive ? nullptr : type);
    }

private:
    TypePtr m_primitive;
    Link<Type> m_declaration;
};

}  // namespace Kelvo

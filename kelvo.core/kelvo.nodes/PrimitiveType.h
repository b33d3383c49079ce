#pragma once
// The built-in types Real, Int, Bool and String.

#include <cstdint>
#include <memory>
#include <string>

#include "kelvo.nodes/Type.h"

namespace Kelvo {

enum class PrimitiveTypeType : std::int32_t { Real = 0, Int = 1, Bool = 2, String = 3 };

class PrimitiveType : public Type, public std::enable_shared_from_this<PrimitiveType> {
public:
    static PrimitiveTypePtr create(PrimitiveTypeType type_type);

    PrimitiveTypeType getTypeType() const { return m_type_type; }

    PrimitiveTypePtr asPrimitiveType() override { return shared_from_this(); }
    TypePtr asType() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;
    // "Real", "Int", "Bool" or "String"; "<Unknown primitive type>" for any other value.
    std::string toString() const override;
    std::string toKey() const override { return toString(); }
    // Same kind, or an Int where a Real is declared; never a model type.
    bool isAssignableTo(const TypePtr& other) const override;

private:
    explicit PrimitiveType(PrimitiveTypeType type_type) : Type(NodeType::PrimitiveType), m_type_type(type_type) {}

    PrimitiveTypeType m_type_type;
};

}  // namespace Kelvo

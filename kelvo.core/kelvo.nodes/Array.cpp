/*
 * Creates array literal nodes whose brackets span the expression, and passes each visitor this
 * array as a shared pointer.
 */
#include "kelvo.nodes/Array.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

ArrayPtr Array::create(const std::vector<ExprPtr>& elements, const Token& left_bracket, const Token& right_bracket) {
    // The element pointers are copied, so the array shares its element nodes with the caller's
    // vector.
    ArrayPtr array(new Array);
    array->m_elements = elements;
    array->setFirstToken(left_bracket);
    array->setLastToken(right_bracket);
    return array;
}

void Array::accept(NodeVisitor& visitor) { visitor.visitArray(shared_from_this()); }

}  // namespace Kelvo

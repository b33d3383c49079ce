/*
 * Builds receiver[index] nodes: create moves both operands into the private constructor, and
 * accept hands the node to the visitor's indexing entry.
 */
#include "kelvo.nodes/Indexing.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

Indexing::Indexing(ExprPtr&& receiver, ExprPtr&& index)
    : Expression(NodeType::Indexing), m_receiver(std::move(receiver)), m_index(std::move(index)) {}

IndexingPtr Indexing::create(ExprPtr receiver, ExprPtr index) {
    return IndexingPtr(new Indexing(std::move(receiver), std::move(index)));
}

void Indexing::accept(NodeVisitor& visitor) { visitor.visitIndexing(shared_from_this()); }

}  // namespace Kelvo

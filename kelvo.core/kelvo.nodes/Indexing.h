#pragma once
// receiver[index].

#include <memory>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Indexing : public Expression, public std::enable_shared_from_this<Indexing> {
public:
    // The first and last tokens stay default: the front end sets them.
    static IndexingPtr create(ExprPtr receiver, ExprPtr index);

    ExprPtr getReceiver() const { return m_receiver; }
    ExprPtr getIndex() const { return m_index; }

    ~Indexing() override { releaseOperands({&m_receiver, &m_index}); }

    IndexingPtr asIndexing() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Indexing(ExprPtr&& receiver, ExprPtr&& index);

    ExprPtr m_receiver;
    ExprPtr m_index;
};

}  // namespace Kelvo

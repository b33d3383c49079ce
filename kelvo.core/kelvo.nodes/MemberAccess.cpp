#include "kelvo.nodes/MemberAccess.h"

#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {
namespace {

bool isConstModel(const NodePtr& node) {
    const ModelDeclPtr model = node ? node->asModelDeclaration() : nullptr;
    return model && model->isConst();
}

}  // namespace

MemberAccessPtr MemberAccess::create(ExprPtr receiver, const Token& member_token) {
    MemberAccessPtr access(new MemberAccess);
    access->m_receiver = std::move(receiver);
    access->m_member_token = member_token;
    return access;
}

bool MemberAccess::isConst() const {
    // Walks the receivers outward-in: a.b.c asks c's access, then b's, then the identifier a.
    for (const MemberAccess* access = this;;) {
        const NodePtr member = access->m_member.get();
        if (!member) return false;
        if (isConstModel(member)) return true;
        if (!access->m_receiver) return false;
        if (const MemberAccessPtr inner = access->m_receiver->asMemberAccess()) {
            access = inner.get();  // owned by the outer access, which outlives this loop
            continue;
        }
        const ConstantPtr identifier = access->m_receiver->asConstant();
        return identifier && isConstModel(identifier->getBoundNode());
    }
}

void MemberAccess::accept(NodeVisitor& visitor) { visitor.visitMemberAccess(shared_from_this()); }

}  // namespace Kelvo

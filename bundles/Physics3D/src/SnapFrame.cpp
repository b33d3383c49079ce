// Frames of mate snapping: placements composed along the parent links, and the one write of a
// solved placement into the model.

#include "Physics3D/SnapFrame.h"

#include <spdlog/spdlog.h>

#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics3D/SnapNames.h"

namespace Physics3D {

namespace {

// Exact comparisons: -0.0 counts as 0, a NaN never matches.
bool isOrigin(const std::shared_ptr<Math::Vec3>& position) {
    return !position || (position->x() == 0 && position->y() == 0 && position->z() == 0);
}

bool isIdentity(const std::shared_ptr<Math::Quat>& rotation) {
    return !rotation || (rotation->x() == 0 && rotation->y() == 0 && rotation->z() == 0 && rotation->w() == 1);
}

}  // namespace

SnapFrame::SnapFrame(std::shared_ptr<Transform> transform)
    : m_transform(std::move(transform)),
      m_is_default(!m_transform || (isOrigin(m_transform->position()) && isIdentity(m_transform->rotation()))) {}

void SnapFrame::calculateDepth() {
    // Climb to the top or to the nearest ancestor that knows its depth, then climb again giving
    // each frame on the way its depth, so that a whole model costs one step per frame.
    std::int32_t unknown = 0;
    SnapFrame* frame = this;
    for (; frame && !frame->m_depth_known; frame = frame->m_parent.get()) ++unknown;
    std::int32_t depth = (frame ? frame->m_depth + 1 : 0) + unknown - 1;
    for (SnapFrame* f = this; f != frame; f = f->m_parent.get(), --depth) {
        f->m_depth = depth;
        f->m_depth_known = true;
    }
}

AffineTransform SnapFrame::placement() const {
    if (!m_transform) return AffineTransform();
    return AffineTransform(m_transform->position(), m_transform->rotation());
}

AffineTransform SnapFrame::reduceTo(const std::shared_ptr<SnapFrame>& not_including) const {
    if (this == not_including.get()) return AffineTransform();
    // X_ancestor_this = X_ancestor_Pk * ... * X_P2_P1 * X_P1_this, built from this frame outwards.
    AffineTransform X_ancestor_this = placement();
    for (const SnapFrame* frame = m_parent.get(); frame && frame != not_including.get(); frame = frame->m_parent.get())
        X_ancestor_this = frame->placement() * X_ancestor_this;
    return X_ancestor_this;
}

AffineTransform SnapFrame::reduceInverseTo(const std::shared_ptr<SnapFrame>& not_including) const {
    if (this == not_including.get()) return AffineTransform();
    // X_this_ancestor = X_this_P1 * X_P1_P2 * ... * X_Pk_ancestor, built from this frame outwards.
    AffineTransform X_this_ancestor = placement().invert();
    for (const SnapFrame* frame = m_parent.get(); frame && frame != not_including.get(); frame = frame->m_parent.get())
        X_this_ancestor = X_this_ancestor * frame->placement().invert();
    return X_this_ancestor;
}

void SnapFrame::updateTransform(const AffineTransform& transform) {
    if (!m_transform) return;  // a frame without transform is fixed and never placed
    const Math::Plain::Vec3& p = transform.position();
    const Math::Plain::Quat& r = transform.rotation();
    m_transform->setDynamic("position", Kelvo::Core::Any(Math::Vec3::fromXYZ(p.x, p.y, p.z)));
    m_transform->setDynamic("rotation", Kelvo::Core::Any(Math::Quat::fromXYZW(r.x, r.y, r.z, r.w)));
    SPDLOG_TRACE("Updating transform of {}: {} {} {} {} {} {} {}", FrameName{this}, p.x, p.y, p.z, r.x, r.y, r.z, r.w);
}

std::shared_ptr<SnapFrame> findCommonAncestor(const std::shared_ptr<SnapFrame>& a,
                                              const std::shared_ptr<SnapFrame>& b) {
    // Climb the deeper one, or both when level, until they meet or one runs past its top. The
    // climb goes through the links in place; only the result is copied.
    const std::shared_ptr<SnapFrame>* left = &a;
    const std::shared_ptr<SnapFrame>* right = &b;
    while (*left && *right && *left != *right) {
        const std::int32_t left_depth = (*left)->getDepth();
        const std::int32_t right_depth = (*right)->getDepth();
        if (left_depth >= right_depth) left = &(*left)->getParent();
        if (right_depth >= left_depth) right = &(*right)->getParent();
    }
    return *left && *right ? *left : nullptr;
}

}  // namespace Physics3D

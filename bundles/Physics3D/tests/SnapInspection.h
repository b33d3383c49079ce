#pragma once
// The tests' view of a snapper's run: the steps before the main loop, the tables they fill, and
// the indexed road's main loop with a step of the test's own once its counts are made.

#include <functional>
#include <memory>

#include "Physics3D/Snap.h"

class SnapInspection {
public:
    explicit SnapInspection(Snap& snap) : m_snap(snap) {}

    void prepare(Physics3D::System* target) { m_snap.prepare(target); }
    std::shared_ptr<SnapFrame> frameOf(const Kelvo::Core::Object* body_or_system) const {
        return m_snap.frameOf(body_or_system);
    }
    std::shared_ptr<SnapFrame> force(const std::shared_ptr<Physics3D::Charges::MateConnector>& connector) {
        return m_snap.force(connector);
    }
    static bool isFree(const SnapFrame& frame) { return Snap::isFree(frame); }

    // The indexed road on the prepared tables: `meanwhile` runs once the road has counted the
    // free frames of every path, before its main loop.
    void runIndexed(const std::function<void()>& meanwhile) { m_snap.runIndexed(meanwhile); }

private:
    Snap& m_snap;
};

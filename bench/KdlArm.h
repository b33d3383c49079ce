#pragma once
// The example's six-axis arm as a KDL chain, the anchor that snapping and the host's whole road are
// timed against: link i turns about its hinge axis by the hinge's angle and reaches its end
// connector kLinkLength up its own z axis.
//
// Each call to forwardKinematics() takes the next of a ring of joint-angle sets. A KDL joint keeps
// the pose of the last angle it was asked for and answers a repeated angle from that cache, so an
// anchor that repeated the same angles would time the cache (about half the work) rather than the
// forward kinematics a host computes for a moving arm.

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "kelvo.testing/SixAxisManipulatorModel.h"

namespace Kelvo::Bench {

class KdlArm {
public:
    using Manipulator = Kelvo::Testing::SixAxisManipulatorModel;

    KdlArm() {
        for (std::size_t i = 0; i < 6; ++i) {
            const auto& axis = Manipulator::kJointAxes[i];
            m_chain.addSegment(KDL::Segment(KDL::Joint(axis[2] != 0 ? KDL::Joint::RotZ : KDL::Joint::RotY),
                                            KDL::Frame(KDL::Vector(0, 0, Manipulator::kLinkLength))));
        }
        // The first set is the model's own initial angles; the others move every joint.
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> angle(-3.0, 3.0);
        m_angles.assign(kAngleSets, KDL::JntArray(6));
        for (std::size_t set = 0; set < kAngleSets; ++set)
            for (unsigned i = 0; i < 6; ++i) m_angles[set](i) = set == 0 ? Manipulator::kInitialAngles[i] : angle(rng);
        m_solver = std::make_unique<KDL::ChainFkSolverPos_recursive>(m_chain);
    }

    // The frame of every link's end connector at the model's initial angles.
    std::vector<KDL::Frame> initialTips() const {
        std::vector<KDL::Frame> tips(6);
        KDL::ChainFkSolverPos_recursive(m_chain).JntToCart(m_angles.front(), tips);
        return tips;
    }

    // KDL 1.5's recursive forward kinematics of the whole chain (every link's frame) at the next
    // set of angles.
    const std::vector<KDL::Frame>& forwardKinematics() {
        m_next = (m_next + 1) % kAngleSets;
        m_solver->JntToCart(m_angles[m_next], m_tips);
        return m_tips;
    }

private:
    static constexpr std::size_t kAngleSets = 64;
    KDL::Chain m_chain;
    std::vector<KDL::JntArray> m_angles;
    std::unique_ptr<KDL::ChainFkSolverPos_recursive> m_solver;
    std::vector<KDL::Frame> m_tips = std::vector<KDL::Frame>(6);
    std::size_t m_next = 0;
};

}  // namespace Kelvo::Bench

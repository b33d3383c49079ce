#pragma once
// What the Robotics tests share: a context with every bundle a robot model needs, and model
// classes that note each initialisation request they receive.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelvo.testing/DataBundleChecks.h"
#include "kelvo.testing/RoboticsContext.h"

namespace Kelvo::Testing {

// A model class that notes every walk that reaches it ("<label>") besides its own initialisation
// ("<label> init", which replaces the class's own, snapping included), so that a test sees how
// often a walk asks an object to initialise and when the once-only step lets it through.
template <typename T>
class Visited : public Logged<T> {
public:
    Visited(std::string label, std::vector<std::string>& log)
        : Logged<T>(label + " init", log), m_label(std::move(label)), m_log(log) {}
    void triggerOnInit() override {
        m_log.push_back(m_label);
        T::triggerOnInit();
    }

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

template <typename T>
std::shared_ptr<Visited<T>> visited(std::string label, std::vector<std::string>& log) {
    return std::make_shared<Visited<T>>(std::move(label), log);
}

}  // namespace Kelvo::Testing

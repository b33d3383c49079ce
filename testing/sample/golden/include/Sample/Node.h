// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvo.runtime/Object.h"
#include "Sample/SampleForward.h"

namespace Sample {

class Node : public Kelvo::Core::Object {
public:
    Node() : Node(&staticTypeList()) {}
    ~Node() override { releaseObjects(m_children, m_tip, m_parent); }

    std::string label() const { return m_label; }
    double weight() const { return m_weight; }
    bool enabled() const { return m_enabled; }
    std::shared_ptr<Sample::Node> parent() const { return m_parent; }
    std::shared_ptr<Sample::Point> tip() const { return m_tip; }
    std::vector<std::shared_ptr<Sample::Node>> children() const { return m_children; }
    std::vector<double> samples() const { return m_samples; }
    std::vector<std::int64_t> ids() const { return m_ids; }

    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;
    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;
    Kelvo::Core::Any getDynamic(const std::string& key) const override;
    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;
    void triggerOnInit() override;

    static const std::vector<std::string>& staticTypeList();

protected:
    // Derived classes hand their own type list down to the root.
    explicit Node(const std::vector<std::string>* typeList) : Kelvo::Core::Object(typeList) {}

    std::string m_label;
    double m_weight = 0.0;
    bool m_enabled = false;
    std::shared_ptr<Sample::Node> m_parent;
    std::shared_ptr<Sample::Point> m_tip;
    std::vector<std::shared_ptr<Sample::Node>> m_children;
    std::vector<double> m_samples;
    std::vector<std::int64_t> m_ids;
};

}  // namespace Sample

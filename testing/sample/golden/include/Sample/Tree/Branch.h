// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sample/Node.h"
#include "Sample/SampleForward.h"

namespace Sample::Tree {

class Branch : public Sample::Node {
public:
    Branch() : Branch(&staticTypeList()) {}
    ~Branch() override { releaseObjects(m_anchor); }

    double Depth() const { return m_Depth; }
    // parent, stored by Sample::Node of a base, read as Sample::Tree::Branch.
    std::shared_ptr<Sample::Tree::Branch> parent() const;
    std::shared_ptr<Sample::Point> anchor() const { return m_anchor; }

    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;
    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;
    Kelvo::Core::Any getDynamic(const std::string& key) const override;
    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;
    void triggerOnInit() override;

    static const std::vector<std::string>& staticTypeList();

protected:
    // Derived classes hand their own type list down to the root.
    explicit Branch(const std::vector<std::string>* typeList) : Sample::Node(typeList) {}

    double m_Depth = 0.0;
    std::shared_ptr<Sample::Point> m_anchor;
};

}  // namespace Sample::Tree

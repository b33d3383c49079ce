// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sample/Tree/Branch.h"
#include "Sample/SampleForward.h"
#include "kelvo.runtime/ModelSupport.h"

namespace Sample::Tree {

class Leaf : public Sample::Tree::Branch {
public:
    Leaf() : Leaf(&staticTypeList()) {}
    ~Leaf() override = default;

    // children, stored by [Sample::Node] of a base, read as [Sample::Tree::Leaf].
    std::vector<std::shared_ptr<Sample::Tree::Leaf>> children() const;
#ifndef SWIG
    // children read in place, each entry cast when read: no copy of the list.
    Kelvo::Core::Gen::NarrowedList<Sample::Tree::Leaf, Sample::Node> childrenView() const {
        return Kelvo::Core::Gen::NarrowedList<Sample::Tree::Leaf, Sample::Node>(m_children);
    }
#endif
    std::string colour() const { return m_colour; }

    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;
    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;
    Kelvo::Core::Any getDynamic(const std::string& key) const override;
    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;
    void triggerOnInit() override;

    static const std::vector<std::string>& staticTypeList();

protected:
    // Derived classes hand their own type list down to the root.
    explicit Leaf(const std::vector<std::string>* typeList) : Sample::Tree::Branch(typeList) {}

    std::string m_colour;
};

}  // namespace Sample::Tree

// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sample/Tree/Branch.h"
#include "Sample/SampleForward.h"

namespace Sample::Tree {

class Leaf : public Sample::Tree::Branch {
public:
    Leaf() : Leaf(&staticTypeList()) {}
    ~Leaf() override = default;

    // children, stored by [Sample::Node] of a base, read as [Sample::Tree::Leaf].
    std::vector<std::shared_ptr<Sample::Tree::Leaf>> children() const;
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

// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sample/Tree/Bud.h"

namespace Sample::Tree {

class Seed : public Sample::Tree::Bud {
public:
    Seed() : Seed(&staticTypeList()) {}
    ~Seed() override = default;

    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;
    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;
    Kelvo::Core::Any getDynamic(const std::string& key) const override;
    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;
    void triggerOnInit() override;

    static const std::vector<std::string>& staticTypeList();

protected:
    // Derived classes hand their own type list down to the root.
    explicit Seed(const std::vector<std::string>* typeList) : Sample::Tree::Bud(typeList) {}
};

}  // namespace Sample::Tree

// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvo.runtime/Object.h"
#include "Sample/SampleForward.h"
#include "Sample/SampleOperators.h"

namespace Sample {

class Point : public Kelvo::Core::Object {
public:
    Point() : Point(&staticTypeList()) {}
    ~Point() override = default;

    double x() const { return m_x; }
    double y() const { return m_y; }

    double norm() const;
    std::shared_ptr<Sample::Point> shifted(double dx, double dy) const;
    static std::shared_ptr<Sample::Point> make(double x, double y);
    static std::shared_ptr<Sample::Point> between(std::shared_ptr<Sample::Point> from, std::shared_ptr<Sample::Point> to);
    static std::shared_ptr<Sample::Point> centroid(std::vector<std::shared_ptr<Sample::Point>> points);
    static double spread(std::vector<double> values);
    static std::shared_ptr<Sample::Point> origin();

    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;
    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;
    Kelvo::Core::Any getDynamic(const std::string& key) const override;
    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;
    void triggerOnInit() override;

    static const std::vector<std::string>& staticTypeList();

protected:
    // Derived classes hand their own type list down to the root.
    explicit Point(const std::vector<std::string>* typeList) : Kelvo::Core::Object(typeList) {}

    double m_x = 0.0;
    double m_y = 0.0;
};

}  // namespace Sample

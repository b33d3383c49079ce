// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once
// What Sample_register_factories registers, by kind, in call order: factory keys, static method keys,
// operator keys and the names in the classes' method tables (each name once).

#include <array>

namespace Kelvo::Registered {

struct Sample {
    static constexpr std::array<const char*, 6> factories{
        "Sample::Point",
        "Sample::Node",
        "Sample::Tree::Branch",
        "Sample::Tree::Leaf",
        "Sample::Tree::Bud",
        "Sample::Tree::Seed",
    };
    static constexpr std::array<const char*, 4> staticMethods{
        "Sample::Point::make",
        "Sample::Point::between",
        "Sample::Point::centroid",
        "Sample::Point::spread",
    };
    static constexpr std::array<const char*, 3> operators{
        "Sample::operator_+::Sample.Point::Sample.Point",
        "Sample::operator_*::Real::Sample.Point",
        "Sample::operator_-::Sample.Point",
    };
    static constexpr std::array<const char*, 2> methods{
        "norm",
        "shifted",
    };
};

}  // namespace Kelvo::Registered

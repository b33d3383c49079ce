#include "kelvo.runtime/AddressTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Kelvo::Core {
namespace {

// Keys through many growths, every one still found with its first value; clearing forgets them
// all, and the table serves again afterwards.
TEST(AddressTable, KeepsTheFirstValueOfEveryKeyThroughGrowthAndForgetsThemWhenCleared) {
    std::vector<double> objects(5000);
    AddressTable<std::size_t> table;
    EXPECT_EQ(table.find(&objects[0]), nullptr);
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(table.findOrAdd(&objects[i], i), i);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(table.findOrAdd(&objects[i], 0), i);  // present: the stored value stays
        ASSERT_NE(table.find(&objects[i]), nullptr);
        EXPECT_EQ(*table.find(&objects[i]), i);
    }
    EXPECT_EQ(table.find(&table), nullptr);

    table.clear();
    for (const double& object : objects) EXPECT_EQ(table.find(&object), nullptr);
    EXPECT_EQ(table.findOrAdd(&objects[7], 70), 70u);
    EXPECT_EQ(*table.find(&objects[7]), 70u);
}

}  // namespace
}  // namespace Kelvo::Core

#include "kelvo.runtime/AddressTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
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

// A free slot has no key: a null address is never found, however full the table, and is refused
// as a new key rather than taking a free slot's value.
TEST(AddressTable, ANullAddressIsNoKey) {
    std::vector<double> objects(40);
    AddressTable<std::size_t> table;
    EXPECT_EQ(table.find(nullptr), nullptr);
    for (std::size_t i = 0; i < objects.size(); ++i) table.findOrAdd(&objects[i], i);
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_THROW(table.findOrAdd(nullptr, 7), std::invalid_argument);
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_EQ(*table.find(&objects[0]), 0u);
}

}  // namespace
}  // namespace Kelvo::Core

// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
#pragma once

#include <memory>

namespace Sample {
class Point;
using PointPtr = std::shared_ptr<Point>;
class Node;
using NodePtr = std::shared_ptr<Node>;
}  // namespace Sample

namespace Sample::Tree {
class Branch;
using BranchPtr = std::shared_ptr<Branch>;
class Leaf;
using LeafPtr = std::shared_ptr<Leaf>;
class Bud;
using BudPtr = std::shared_ptr<Bud>;
class Seed;
using SeedPtr = std::shared_ptr<Seed>;
}  // namespace Sample::Tree

// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.
// The Sample classes of a Python module; %include after bundle.i.

%{
#include "Sample/Node.h"
#include "Sample/Point.h"
#include "Sample/Tree/Branch.h"
#include "Sample/Tree/Leaf.h"
#include "Sample/Tree/Bud.h"
#include "Sample/Tree/Seed.h"
%}

// Shared references to every class of every chain the module reaches, the root first,
// each made from the root's by the class's own cast.
%kelvo_shared_class(Kelvo::Core::Object)
%kelvo_shared_class(Sample::Node)
%kelvo_shared_class(Sample::Point)
%kelvo_shared_class(Sample::Tree::Branch)
%kelvo_shared_class(Sample::Tree::Leaf)
%kelvo_shared_class(Sample::Tree::Bud)
%kelvo_shared_class(Sample::Tree::Seed)

// Python names.
%rename(Node) Sample::Node;
%rename(Point) Sample::Point;
%rename(Tree_Branch) Sample::Tree::Branch;
%rename(Tree_Leaf) Sample::Tree::Leaf;
%rename(Tree_Bud) Sample::Tree::Bud;
%rename(Tree_Seed) Sample::Tree::Seed;
// The module does not wrap these classes' bases, so their Python classes have none.
%warnfilter(401) Sample::Node;
%warnfilter(401) Sample::Point;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Node>)
%template(Sample_Node_Vector) std::vector<std::shared_ptr<Sample::Node> >;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Point>)
%template(Sample_Point_Vector) std::vector<std::shared_ptr<Sample::Point> >;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Tree::Branch>)
%template(Sample_Tree_Branch_Vector) std::vector<std::shared_ptr<Sample::Tree::Branch> >;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Tree::Leaf>)
%template(Sample_Tree_Leaf_Vector) std::vector<std::shared_ptr<Sample::Tree::Leaf> >;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Tree::Bud>)
%template(Sample_Tree_Bud_Vector) std::vector<std::shared_ptr<Sample::Tree::Bud> >;
%kelvo_sequence_iterators(std::shared_ptr<Sample::Tree::Seed>)
%template(Sample_Tree_Seed_Vector) std::vector<std::shared_ptr<Sample::Tree::Seed> >;

// The classes, bases first.
%include "Sample/Node.h"
%include "Sample/Point.h"
%include "Sample/Tree/Branch.h"
%include "Sample/Tree/Leaf.h"
%include "Sample/Tree/Bud.h"
%include "Sample/Tree/Seed.h"

// Each function's signature names every class it reaches by the class's Python name.
%init %{
  kelvo_nameInSignatures(d, SwigMethods, SwigMethods_proxydocs, {
      {"Sample::Node", "Node"},
      {"Sample::Point", "Point"},
      {"Sample::Tree::Branch", "Tree_Branch"},
      {"Sample::Tree::Leaf", "Tree_Leaf"},
      {"Sample::Tree::Bud", "Tree_Bud"},
      {"Sample::Tree::Seed", "Tree_Seed"},
      {"Kelvo::Core::Object", "Object"},
  });
%}
%kelvo_name_constructors

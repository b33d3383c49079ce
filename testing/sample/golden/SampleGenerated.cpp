// Generated from testing/sample/model/Sample.table by tools/kelvo_classgen; do not edit.

#include "Sample/SampleRegistration.h"
#include "Sample/Node.h"
#include "Sample/Point.h"
#include "Sample/SampleOperators.h"
#include "Sample/Tree/Branch.h"
#include "Sample/Tree/Bud.h"
#include "Sample/Tree/Leaf.h"
#include "Sample/Tree/Seed.h"
#include "Sample/Geometry.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.runtime/ModelSupport.h"

using Kelvo::Core::Any;
using namespace Kelvo::Core::Gen;

// Method tables, one per class: built empty when the module loads, in this order,
// destroyed when it unloads, and filled only by Sample_register_factories.
namespace {
Kelvo::Core::MethodTable Sample__Point__methodMap;
Kelvo::Core::MethodTable Sample__Node__methodMap;
Kelvo::Core::MethodTable Sample__Tree__Branch__methodMap;
Kelvo::Core::MethodTable Sample__Tree__Leaf__methodMap;
Kelvo::Core::MethodTable Sample__Tree__Bud__methodMap;
Kelvo::Core::MethodTable Sample__Tree__Seed__methodMap;
}  // namespace

// ---- Sample::Point ----

namespace Sample {

const std::vector<std::string>& Point::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Kelvo::Core::Object::staticTypeList(), "Sample::Point");
    return list;
}

Any Point::getDynamic(const std::string& key) const {
    if (isKey(key, "x")) return toAny(m_x);
    if (isKey(key, "y")) return toAny(m_y);
    return Kelvo::Core::Object::getDynamic(key);
}

void Point::setDynamic(const std::string& key, Any&& value) {
    if (isKey(key, "x")) return assignField(m_x, value);
    if (isKey(key, "y")) return assignField(m_y, value);
    Kelvo::Core::Object::setDynamic(key, std::move(value));
}

void Point::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Point::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "x");
    appendEntry(out, *this, "y");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Point::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Point__methodMap, this, name, args);
}

void Point::triggerOnInit() {
    Kelvo::Core::Object::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Point__factory__create() {
    return std::make_shared<Point>();
}

}  // namespace Sample

Any Sample_Point_wrapper_norm(Kelvo::Core::Object* self, std::vector<Any> /*args*/) {
    auto& object = receiver<Sample::Point>(self, "Sample::Point::norm", "Sample::Point");
    return toAny(object.norm());
}

Any Sample_Point_wrapper_shifted(Kelvo::Core::Object* self, std::vector<Any> args) {
    auto& object = receiver<Sample::Point>(self, "Sample::Point::shifted", "Sample::Point");
    expectArguments(args, 2, "Sample::Point::shifted");
    auto dx = fromAny<double>(args[0]);
    auto dy = fromAny<double>(args[1]);
    return toAny(object.shifted(dx, dy));
}

Any Sample_Point_wrapper_make(std::vector<Any> args) {
    expectArguments(args, 2, "Sample::Point::make");
    auto x = fromAny<double>(args[0]);
    auto y = fromAny<double>(args[1]);
    return toAny(Sample::Point::make(x, y));
}

Any Sample_Point_wrapper_between(std::vector<Any> args) {
    expectArguments(args, 2, "Sample::Point::between");
    auto to = fromAny<std::shared_ptr<Sample::Point>>(args[1]);
    auto from = fromAny<std::shared_ptr<Sample::Point>>(args[0]);
    return toAny(Sample::Point::between(std::move(from), std::move(to)));
}

Any Sample_Point_wrapper_centroid(std::vector<Any> args) {
    expectArguments(args, 1, "Sample::Point::centroid");
    auto points = fromAny<std::vector<std::shared_ptr<Sample::Point>>>(args[0]);
    return toAny(Sample::Point::centroid(std::move(points)));
}

Any Sample_Point_wrapper_spread(std::vector<Any> args) {
    expectArguments(args, 1, "Sample::Point::spread");
    auto values = fromAny<std::vector<double>>(args[0]);
    return toAny(Sample::Point::spread(std::move(values)));
}

// ---- Sample::Node ----

namespace Sample {

const std::vector<std::string>& Node::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Kelvo::Core::Object::staticTypeList(), "Sample::Node");
    return list;
}

Any Node::getDynamic(const std::string& key) const {
    if (isKey(key, "label")) return toAny(m_label);
    if (isKey(key, "weight")) return toAny(m_weight);
    if (isKey(key, "enabled")) return toAny(m_enabled);
    if (isKey(key, "parent")) return toAny(m_parent);
    if (isKey(key, "tip")) return toAny(m_tip);
    if (isKey(key, "children")) return toAny(m_children);
    if (isKey(key, "samples")) return toAny(m_samples);
    if (isKey(key, "ids")) return toAny(m_ids);
    return Kelvo::Core::Object::getDynamic(key);
}

void Node::setDynamic(const std::string& key, Any&& value) {
    if (isKey(key, "label")) return assignField(m_label, value);
    if (isKey(key, "weight")) return assignField(m_weight, value);
    if (isKey(key, "enabled")) return assignField(m_enabled, value);
    if (isKey(key, "parent")) return assignField(m_parent, value);
    if (isKey(key, "tip")) return assignField(m_tip, value);
    if (isKey(key, "children")) return assignField(m_children, value);
    if (isKey(key, "samples")) return assignField(m_samples, value);
    if (isKey(key, "ids")) return assignField(m_ids, value);
    Kelvo::Core::Object::setDynamic(key, std::move(value));
}

void Node::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    out.push_back(parent());
    out.push_back(tip());
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Node::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "children");
    appendEntry(out, *this, "enabled");
    appendEntry(out, *this, "ids");
    appendEntry(out, *this, "label");
    appendEntry(out, *this, "parent");
    appendEntry(out, *this, "samples");
    appendEntry(out, *this, "tip");
    appendEntry(out, *this, "weight");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Node::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Node__methodMap, this, name, args);
}

void Node::triggerOnInit() {
    initField(m_parent);
    initField(m_tip);
    Kelvo::Core::Object::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Node__factory__create() {
    return std::make_shared<Node>();
}

}  // namespace Sample

// ---- Sample::Tree::Branch ----

namespace Sample::Tree {

const std::vector<std::string>& Branch::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Sample::Node::staticTypeList(), "Sample::Tree::Branch");
    return list;
}

std::shared_ptr<Sample::Tree::Branch> Branch::parent() const {
    return narrow<Sample::Tree::Branch>(m_parent);
}

Any Branch::getDynamic(const std::string& key) const {
    if (isKey(key, "Depth")) return toAny(m_Depth);
    if (isKey(key, "parent")) return toAny(parent());
    if (isKey(key, "anchor")) return toAny(m_anchor);
    return Sample::Node::getDynamic(key);
}

void Branch::setDynamic(const std::string& key, Any&& value) {
    if (isKey(key, "Depth")) return assignField(m_Depth, value);
    if (isKey(key, "parent")) return assignNarrowed<Sample::Tree::Branch>(m_parent, value);
    if (isKey(key, "anchor")) return assignField(m_anchor, value);
    Sample::Node::setDynamic(key, std::move(value));
}

void Branch::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    out.push_back(anchor());
    out.push_back(parent());
    out.push_back(tip());
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Branch::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "Depth");
    appendEntry(out, *this, "anchor");
    appendEntry(out, *this, "children");
    appendEntry(out, *this, "enabled");
    appendEntry(out, *this, "ids");
    appendEntry(out, *this, "label");
    appendEntry(out, *this, "parent");
    appendEntry(out, *this, "samples");
    appendEntry(out, *this, "tip");
    appendEntry(out, *this, "weight");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Branch::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Tree__Branch__methodMap, this, name, args);
}

void Branch::triggerOnInit() {
    initField(parent());
    initField(m_anchor);
    Sample::Node::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Branch__factory__create() {
    return std::make_shared<Branch>();
}

}  // namespace Sample::Tree

// ---- Sample::Tree::Leaf ----

namespace Sample::Tree {

const std::vector<std::string>& Leaf::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Sample::Tree::Branch::staticTypeList(), "Sample::Tree::Leaf");
    return list;
}

std::vector<std::shared_ptr<Sample::Tree::Leaf>> Leaf::children() const {
    return narrow<Sample::Tree::Leaf>(m_children);
}

Any Leaf::getDynamic(const std::string& key) const {
    if (isKey(key, "children")) return toAny(children());
    if (isKey(key, "colour")) return toAny(m_colour);
    return Sample::Tree::Branch::getDynamic(key);
}

void Leaf::setDynamic(const std::string& key, Any&& value) {
    if (isKey(key, "children")) return assignNarrowed<Sample::Tree::Leaf>(m_children, value);
    if (isKey(key, "colour")) return assignField(m_colour, value);
    Sample::Tree::Branch::setDynamic(key, std::move(value));
}

void Leaf::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    out.push_back(anchor());
    out.push_back(parent());
    out.push_back(tip());
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Leaf::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "Depth");
    appendEntry(out, *this, "anchor");
    appendEntry(out, *this, "children");
    appendEntry(out, *this, "colour");
    appendEntry(out, *this, "enabled");
    appendEntry(out, *this, "ids");
    appendEntry(out, *this, "label");
    appendEntry(out, *this, "parent");
    appendEntry(out, *this, "samples");
    appendEntry(out, *this, "tip");
    appendEntry(out, *this, "weight");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Leaf::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Tree__Leaf__methodMap, this, name, args);
}

void Leaf::triggerOnInit() {
    Sample::Tree::Branch::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Leaf__factory__create() {
    return std::make_shared<Leaf>();
}

}  // namespace Sample::Tree

// ---- Sample::Tree::Bud ----

namespace Sample::Tree {

const std::vector<std::string>& Bud::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Sample::Tree::Leaf::staticTypeList(), "Sample::Tree::Bud");
    return list;
}

Any Bud::getDynamic(const std::string& key) const {
    return Sample::Tree::Leaf::getDynamic(key);
}

void Bud::setDynamic(const std::string& key, Any&& value) {
    Sample::Tree::Leaf::setDynamic(key, std::move(value));
}

void Bud::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    out.push_back(anchor());
    out.push_back(parent());
    out.push_back(tip());
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Bud::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "Depth");
    appendEntry(out, *this, "anchor");
    appendEntry(out, *this, "children");
    appendEntry(out, *this, "colour");
    appendEntry(out, *this, "enabled");
    appendEntry(out, *this, "ids");
    appendEntry(out, *this, "label");
    appendEntry(out, *this, "parent");
    appendEntry(out, *this, "samples");
    appendEntry(out, *this, "tip");
    appendEntry(out, *this, "weight");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Bud::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Tree__Bud__methodMap, this, name, args);
}

void Bud::triggerOnInit() {
    Sample::Tree::Leaf::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Bud__factory__create() {
    return std::make_shared<Bud>();
}

}  // namespace Sample::Tree

// ---- Sample::Tree::Seed ----

namespace Sample::Tree {

const std::vector<std::string>& Seed::staticTypeList() {
    static const std::vector<std::string> list = extendTypeList(Sample::Tree::Bud::staticTypeList(), "Sample::Tree::Seed");
    return list;
}

Any Seed::getDynamic(const std::string& key) const {
    return Sample::Tree::Bud::getDynamic(key);
}

void Seed::setDynamic(const std::string& key, Any&& value) {
    Sample::Tree::Bud::setDynamic(key, std::move(value));
}

void Seed::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {
    out.push_back(anchor());
    out.push_back(parent());
    out.push_back(tip());
    Kelvo::Core::Object::extractObjectFieldsTo(out);
}

void Seed::extractEntriesTo(Kelvo::Core::EntryList& out) const {
    appendEntry(out, *this, "Depth");
    appendEntry(out, *this, "anchor");
    appendEntry(out, *this, "children");
    appendEntry(out, *this, "colour");
    appendEntry(out, *this, "enabled");
    appendEntry(out, *this, "ids");
    appendEntry(out, *this, "label");
    appendEntry(out, *this, "parent");
    appendEntry(out, *this, "samples");
    appendEntry(out, *this, "tip");
    appendEntry(out, *this, "weight");
    Kelvo::Core::Object::extractEntriesTo(out);
}

Any Seed::callDynamic(const std::string& name, const std::vector<Any>& args) {
    return callMethod(Sample__Tree__Seed__methodMap, this, name, args);
}

void Seed::triggerOnInit() {
    Sample::Tree::Bud::triggerOnInit();
}

static Kelvo::Core::ObjectPtr Seed__factory__create() {
    return std::make_shared<Seed>();
}

}  // namespace Sample::Tree

// ---- Operators ----

namespace Sample {

Any operator_Plus_Sample_Point_Sample_Point(Any lhs, Any rhs) {
    auto left = fromAny<std::shared_ptr<Sample::Point>>(lhs);
    auto right = fromAny<std::shared_ptr<Sample::Point>>(rhs);
    return toAny(::operator+(left, right));
}

Any operator_Star_Real_Sample_Point(Any lhs, Any rhs) {
    auto left = fromAny<double>(lhs);
    auto right = fromAny<std::shared_ptr<Sample::Point>>(rhs);
    return toAny(::operator*(left, right));
}

Any operator_Minus_Sample_Point(Any operand) {
    auto value = fromAny<std::shared_ptr<Sample::Point>>(operand);
    return toAny(::operator-(value));
}

}  // namespace Sample

extern "C" KELVO_EXPORT void Sample_register_factories(void* context) {
    if (context == nullptr) return;
    auto& registry = *static_cast<Kelvo::Core::EvaluatorContext*>(context);

    // Operators
    registry.registerBinaryOperatorMethod("Sample::operator_+::Sample.Point::Sample.Point", Sample::operator_Plus_Sample_Point_Sample_Point);
    registry.registerBinaryOperatorMethod("Sample::operator_*::Real::Sample.Point", Sample::operator_Star_Real_Sample_Point);
    registry.registerUnaryOperatorMethod("Sample::operator_-::Sample.Point", Sample::operator_Minus_Sample_Point);

    // Sample::Point
    registry.registerFactory("Sample::Point", Sample::Point__factory__create);
    Sample__Point__methodMap["norm"] = Sample_Point_wrapper_norm;
    Sample__Point__methodMap["shifted"] = Sample_Point_wrapper_shifted;
    registry.registerStaticMethod("Sample::Point::make", Sample_Point_wrapper_make);
    registry.registerStaticMethod("Sample::Point::between", Sample_Point_wrapper_between);
    registry.registerStaticMethod("Sample::Point::centroid", Sample_Point_wrapper_centroid);
    registry.registerStaticMethod("Sample::Point::spread", Sample_Point_wrapper_spread);

    // Sample::Node
    registry.registerFactory("Sample::Node", Sample::Node__factory__create);

    // Sample::Tree::Branch
    registry.registerFactory("Sample::Tree::Branch", Sample::Tree::Branch__factory__create);

    // Sample::Tree::Leaf
    registry.registerFactory("Sample::Tree::Leaf", Sample::Tree::Leaf__factory__create);

    // Sample::Tree::Bud
    registry.registerFactory("Sample::Tree::Bud", Sample::Tree::Bud__factory__create);

    // Sample::Tree::Seed
    registry.registerFactory("Sample::Tree::Seed", Sample::Tree::Seed__factory__create);
}

// The core's native interface: the dynamic value, the base object's dynamic protocol, the
// registry and its function types, the sorted assignments and the two evaluators' public members.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if defined(__cpp_impl_three_way_comparison)
#include <compare>
#endif
#if defined(__cpp_concepts)
#include <concepts>
#include <functional>
#endif
// Compiled as C++20 too, where the checks below take in `<=>` and the comparison concepts.
#if __cplusplus > 201703L && !(defined(__cpp_lib_three_way_comparison) && defined(__cpp_lib_concepts))
#error "C++20 without the standard library's three-way comparison or concepts: the checks would leave them out"
#endif

#include "NodeListReads.h"
#include "Signature.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.eval/ExpressionEvaluator.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"
#include "kelvo.runtime/Any.h"
#include "kelvo.runtime/Object.h"

namespace Kelvo::Interface {
namespace {

using Core::Any;
using Core::AnyType;
using Core::Object;
using Core::ObjectPtr;
using std::is_same_v;

// ---- The dynamic value ----

static_assert(is_same_v<std::underlying_type_t<AnyType>, std::int32_t>);
static_assert(static_cast<int>(AnyType::Int) == 0 && static_cast<int>(AnyType::Real) == 1 &&
              static_cast<int>(AnyType::Bool) == 2 && static_cast<int>(AnyType::String) == 3 &&
              static_cast<int>(AnyType::Object) == 4 && static_cast<int>(AnyType::Array) == 5 &&
              static_cast<int>(AnyType::Undefined) == 6);

// A plain value type, built from each kind; strings, lists and objects are moved in.
static_assert(std::is_default_constructible_v<Any> && std::is_copy_constructible_v<Any> &&
              std::is_move_constructible_v<Any> && std::is_copy_assignable_v<Any> && std::is_move_assignable_v<Any>);
static_assert(std::is_constructible_v<Any, double> && std::is_constructible_v<Any, std::int64_t> &&
              std::is_constructible_v<Any, bool> && std::is_constructible_v<Any, std::string&&> &&
              std::is_constructible_v<Any, std::vector<Any>&&> && std::is_constructible_v<Any, ObjectPtr&&>);

static_assert(is_same_v<decltype(&Any::fromString), Any (*)(std::string)>);
static_assert(is_same_v<decltype(&Any::fromArray), Any (*)(std::vector<Any>)>);
static_assert(is_same_v<decltype(&Any::fromObject), Any (*)(ObjectPtr)>);

static_assert(is_same_v<decltype(&Any::getType), AnyType (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isReal), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isInt), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isBool), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isString), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isObject), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isArray), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::isUndefined), bool (Any::*)() const>);

static_assert(is_same_v<decltype(&Any::asReal), double (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::asInt), std::int64_t (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::asBool), bool (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::asString), std::string (Any::*)() const>);
// The held list itself, read-only: adapters iterate it without a copy.
static_assert(is_same_v<decltype(&Any::asArray), const std::vector<Any>& (Any::*)() const>);
static_assert(is_same_v<decltype(&Any::asObject), ObjectPtr (Any::*)() const>);

// A constant text per kind.
static_assert(std::is_convertible_v<decltype(Any::typeToString(std::declval<const AnyType&>())), std::string>);
static_assert(std::is_convertible_v<decltype(std::declval<const Any&>().typeAsString()), std::string>);

static_assert(is_same_v<decltype(&Any::operator==), bool (Any::*)(const Any&) const>);
static_assert(is_same_v<decltype(&Any::operator!=), bool (Any::*)(const Any&) const>);
[[maybe_unused]] constexpr auto writeAny = static_cast<std::ostream& (*)(std::ostream&, const Any&)>(&Core::operator<<);

// ---- The base object's dynamic protocol ----

static_assert(is_same_v<ObjectPtr, std::shared_ptr<Object>>);
static_assert(std::is_default_constructible_v<Object> && std::is_constructible_v<Object, std::string>);
static_assert(std::has_virtual_destructor_v<Object>);

static_assert(is_same_v<decltype(&Object::getName), std::string (Object::*)() const>);
static_assert(is_same_v<decltype(&Object::getType), ModelDeclPtr (Object::*)() const>);
static_assert(is_same_v<decltype(&Object::getTypeList), const std::vector<std::string>& (Object::*)() const>);
static_assert(is_same_v<decltype(&Object::getOwner), ObjectPtr (Object::*)() const>);

static_assert(is_same_v<decltype(&Object::onInit), void (Object::*)()>);
static_assert(is_same_v<decltype(&Object::setDynamic), void (Object::*)(const std::string&, Any&&)>);
static_assert(is_same_v<decltype(&Object::extractObjectFieldsTo), void (Object::*)(std::vector<ObjectPtr>&) const>);
static_assert(
    is_same_v<decltype(&Object::extractEntriesTo), void (Object::*)(std::vector<std::pair<std::string, Any>>&) const>);
static_assert(is_same_v<decltype(&Object::getDynamic), Any (Object::*)(const std::string&) const>);
static_assert(is_same_v<decltype(&Object::callDynamic), Any (Object::*)(const std::string&, const std::vector<Any>&)>);
static_assert(is_same_v<decltype(&Object::triggerOnInit), void (Object::*)()>);

// Each of them virtual: a model class overrides them all (this one is never made).
class EveryOverride : public Object {
public:
    ~EveryOverride() override;
    void onInit() override;
    void setDynamic(const std::string& key, Any&& value) override;
    void extractObjectFieldsTo(std::vector<ObjectPtr>& out) const override;
    void extractEntriesTo(std::vector<std::pair<std::string, Any>>& out) const override;
    Any getDynamic(const std::string& key) const override;
    Any callDynamic(const std::string& name, const std::vector<Any>& args) override;
    void triggerOnInit() override;
};

static_assert(is_same_v<decltype(&Object::get<double>), double (Object::*)(const std::string&) const>);
static_assert(is_same_v<decltype(&Object::get<std::int64_t>), std::int64_t (Object::*)(const std::string&) const>);
static_assert(is_same_v<decltype(&Object::get<bool>), bool (Object::*)(const std::string&) const>);
static_assert(is_same_v<decltype(&Object::get<std::string>), std::string (Object::*)(const std::string&) const>);
static_assert(is_same_v<decltype(&Object::getValues<Object>), std::vector<ObjectPtr> (Object::*)() const>);

// An instance method as the method tables hold it.
static_assert(is_same_v<Core::DynamicMethod, Any (*)(Object*, std::vector<Any>)>);

// ---- The registry ----

static_assert(is_same_v<Core::FactoryMethod, ObjectPtr (*)()>);
static_assert(is_same_v<Core::StaticMethod, Any (*)(std::vector<Any>)>);
static_assert(is_same_v<Core::BinaryOperatorMethod, Any (*)(Any, Any)>);
static_assert(is_same_v<Core::UnaryOperatorMethod, Any (*)(Any)>);

using Core::EvaluatorContext;
static_assert(std::is_default_constructible_v<EvaluatorContext>);
static_assert(hasShape<decltype(&EvaluatorContext::registerFactory), void(const char*, Core::FactoryMethod)>);
static_assert(hasShape<decltype(&EvaluatorContext::registerStaticMethod), void(const char*, Core::StaticMethod)>);
static_assert(
    hasShape<decltype(&EvaluatorContext::registerBinaryOperatorMethod), void(const char*, Core::BinaryOperatorMethod)>);
static_assert(
    hasShape<decltype(&EvaluatorContext::registerUnaryOperatorMethod), void(const char*, Core::UnaryOperatorMethod)>);
static_assert(hasShape<decltype(&EvaluatorContext::lookup), std::optional<Core::FactoryMethod>(std::string)>);
static_assert(hasShape<decltype(&EvaluatorContext::callStaticMethod), Any(std::string, std::vector<Any>)>);
static_assert(hasShape<decltype(&EvaluatorContext::callBinaryOperator), Any(std::string, Any, Any)>);
static_assert(hasShape<decltype(&EvaluatorContext::callUnaryOperator), Any(std::string, Any)>);

// ---- The declaration tree: the create(...) operations a host calls first ----

static_assert(is_same_v<decltype(&Document::create), DocPtr (*)(const std::string&, const std::vector<NodePtr>&)>);
static_assert(is_same_v<decltype(&ModelDeclaration::create),
                        ModelDeclPtr (*)(const Token&, const Token&, const Token&, const std::vector<Token>&,
                                         const std::vector<AnnotationPtr>&, const std::vector<NodePtr>&)>);
static_assert(is_same_v<decltype(&VarDeclaration::create),
                        VarDeclPtr (*)(const Token&, const Token&, const Token&, const std::vector<Token>&, ExprPtr)>);
static_assert(
    is_same_v<decltype(&MethodDeclaration::create),
              MethodDeclPtr (*)(const Token&, const Token&, const std::vector<ParamPtr>&, const std::vector<Token>&)>);
static_assert(is_same_v<decltype(&Constant::create), ConstantPtr (*)(const Token&)>);
static_assert(is_same_v<decltype(&PrimitiveType::create), PrimitiveTypePtr (*)(PrimitiveTypeType)>);
static_assert(is_same_v<decltype(&Call::create), CallPtr (*)(ExprPtr, const std::vector<ExprPtr>&)>);
static_assert(is_same_v<decltype(&MemberAccess::create), MemberAccessPtr (*)(ExprPtr, const Token&)>);

// ---- Sorted assignments ----
//
// Paths are SortedAssignment::Path, whose segments link their nodes without owning them, so that
// a copied path never dangles and a tree is freed with its document. A path is made from a list of
// nodes wherever one is taken, so a caller that hands create(...) the lists of node pointers it
// takes compiles unchanged, and it serves the code a host writes to the `const std::vector<NodePtr>&`
// that getThisPath() and getTargetPath() stand for as that vector would: below, what must compile
// and what must not; NodeListReads.h holds the statements, run on both by the tests.

using Path = SortedAssignment::Path;
using Nodes = std::vector<NodePtr>;
static_assert(std::is_convertible_v<const Nodes&, Path>);
static_assert(is_same_v<decltype(&SortedAssignment::create),
                        SortedAssignmentPtr (*)(const Path&, const Path&, std::int64_t, std::int64_t, std::int64_t,
                                                bool, ExprPtr, NodePtr)>);
static_assert(std::is_base_of_v<std::enable_shared_from_this<SortedAssignment>, SortedAssignment>);
// Made only by create, and never copied or moved, as a node is not:
// `std::make_shared<SortedAssignment>(*entry)` does not compile.
static_assert(!std::is_default_constructible_v<SortedAssignment>);
static_assert(!std::is_constructible_v<SortedAssignment, SortedAssignment&> &&
              !std::is_copy_constructible_v<SortedAssignment> && !std::is_move_constructible_v<SortedAssignment>);
static_assert(!std::is_copy_assignable_v<SortedAssignment> && !std::is_move_assignable_v<SortedAssignment>);

static_assert(is_same_v<decltype(&SortedAssignment::getThisPath), const Path& (SortedAssignment::*)() const>);
static_assert(is_same_v<decltype(&SortedAssignment::getTargetPath), const Path& (SortedAssignment::*)() const>);

// Every statement of NodeListReads.h compiles on a path as on a vector.
[[maybe_unused]] constexpr auto readVectorAsHost = &readAsHost<Nodes>;
[[maybe_unused]] constexpr auto readPathAsHost = &readAsHost<Path>;

// The path converts to the host's own list, in every form of initialisation.
static_assert(std::is_convertible_v<const Path&, Nodes> && std::is_constructible_v<Nodes, const Path&> &&
              std::is_assignable_v<Nodes&, const Path&>);

// Its iterators are random access, as a vector's, so that std::prev, std::distance and the
// reverse iterators step backwards and jump; an input iterator compiles there and then walks
// forwards for ever.
static_assert(is_same_v<std::iterator_traits<Path::const_iterator>::iterator_category,
                        std::iterator_traits<Nodes::const_iterator>::iterator_category>);
static_assert(is_same_v<std::iterator_traits<Path::const_iterator>::value_type, NodePtr>);
static_assert(is_same_v<std::iterator_traits<Path::const_iterator>::difference_type, std::ptrdiff_t>);
static_assert(is_same_v<Path::iterator, Path::const_iterator> && is_same_v<Path::size_type, Nodes::size_type>);

// Each read gives the node itself, read-only, whichever way it is taken: its decayed type and what
// its arrow reaches are the vector's.
template <typename List>
using ReadThroughBegin = decltype(*std::declval<const List&>().begin());
template <typename List>
using ReadThroughReverse = decltype(*std::declval<const List&>().crbegin());
template <typename List>
using ReadThroughIndex = decltype(std::declval<const List&>()[0]);
template <typename List>
using ReadThroughAt = decltype(std::declval<const List&>().at(0));
template <typename List>
using ReadThroughFront = decltype(std::declval<const List&>().front());
template <typename List>
using ReadThroughBack = decltype(std::declval<const List&>().back());
template <template <typename> class Read>
inline constexpr bool readsAsConstNode =
    is_same_v<Read<Path>, const NodePtr>&& is_same_v<std::remove_reference_t<Read<Nodes>>, const NodePtr>;
static_assert(readsAsConstNode<ReadThroughBegin> && readsAsConstNode<ReadThroughReverse> &&
              readsAsConstNode<ReadThroughIndex> && readsAsConstNode<ReadThroughAt> &&
              readsAsConstNode<ReadThroughFront> && readsAsConstNode<ReadThroughBack>);
static_assert(is_same_v<decltype(std::declval<const Path&>().begin()->get()), Node*>);
static_assert(is_same_v<decltype(std::declval<const Path&>().rbegin()->get()), Node*>);
static_assert(is_same_v<decltype(std::declval<const Path&>() == std::declval<const Path&>()), bool>);
static_assert(is_same_v<decltype(std::declval<const Path&>() < std::declval<const Nodes&>()), bool>);
#if defined(__cpp_lib_three_way_comparison)
// Under C++20, `<=>` on two paths, on a path and a vector and on a vector and a path gives what it
// gives on two vectors, none of them ambiguous.
// clang-format off
template <typename Left, typename Right>
using ThreeWay = decltype(std::declval<const Left&>() <=> std::declval<const Right&>());
// clang-format on
static_assert(is_same_v<ThreeWay<Nodes, Nodes>, std::strong_ordering>);
static_assert(is_same_v<ThreeWay<Path, Path>, ThreeWay<Nodes, Nodes>> &&
              is_same_v<ThreeWay<Path, Nodes>, ThreeWay<Nodes, Nodes>> &&
              is_same_v<ThreeWay<Nodes, Path>, ThreeWay<Nodes, Nodes>>);
// Their iterators, and the reverse iterators over them, compare with `<=>` as a vector's do (the
// tests compare what each comparison answers, at every two positions of a path and of a vector).
static_assert(is_same_v<ThreeWay<Path::const_iterator, Path::const_iterator>, std::strong_ordering> &&
              is_same_v<ThreeWay<Nodes::const_iterator, Nodes::const_iterator>, std::strong_ordering>);
static_assert(is_same_v<ThreeWay<Path::const_reverse_iterator, Path::const_reverse_iterator>,
                        ThreeWay<Nodes::const_reverse_iterator, Nodes::const_reverse_iterator>>);
#endif
#if defined(__cpp_lib_concepts) && defined(__cpp_lib_three_way_comparison)
// A path and a vector have the vector as their common reference, whatever their qualifiers, so that
// the standard's comparison concepts hold between them and its function objects take them, in
// either order, as on two vectors.
template <typename Left, typename Right>
constexpr bool commonReferenceIsVector() {
    return is_same_v<std::common_reference_t<const Left&, const Right&>, Nodes> &&
           is_same_v<std::common_reference_t<Left&, Right&&>, Nodes> &&
           is_same_v<std::common_reference_t<Left, Right>, Nodes>;
}
static_assert(commonReferenceIsVector<Path, Nodes>() && commonReferenceIsVector<Nodes, Path>());
template <typename Left, typename Right>
constexpr bool comparedAsVectors() {
    return std::equality_comparable_with<Left, Right> && std::totally_ordered_with<Left, Right> &&
           std::three_way_comparable_with<Left, Right, std::strong_ordering> &&
           std::is_invocable_r_v<std::strong_ordering, std::compare_three_way, const Left&, const Right&> &&
           std::is_invocable_r_v<bool, std::ranges::less, const Left&, const Right&> &&
           std::is_invocable_r_v<bool, std::ranges::equal_to, const Left&, const Right&>;
}
static_assert(comparedAsVectors<Nodes, Nodes>());
static_assert(comparedAsVectors<Path, Nodes>() && comparedAsVectors<Nodes, Path>());
#endif

// What a const vector refuses, a path refuses: writing through a read, an arrow or a reference to
// the whole. Each write is first seen to compile on a plain vector, so that the check can fail.
template <typename List>
using WriteThroughBegin = decltype(*std::declval<List>().begin() = nullptr);
template <typename List>
using WriteThroughReverse = decltype(*std::declval<List>().rbegin() = nullptr);
template <typename List>
using WriteThroughIndex = decltype(std::declval<List>()[0] = nullptr);
template <typename List>
using WriteThroughAt = decltype(std::declval<List>().at(0) = nullptr);
template <typename List>
using WriteThroughFront = decltype(std::declval<List>().front() = nullptr);
template <typename List>
using WriteThroughBack = decltype(std::declval<List>().back() = nullptr);
template <typename List>
using ResetThroughArrow = decltype(std::declval<List>().begin()->reset());
template <typename List>
using SwapTwoEntries = decltype(std::swap(*std::declval<List>().begin(), *std::declval<List>().begin()));
template <typename List>
using AssignTheWhole = decltype(std::declval<List>() = std::declval<List>());
template <template <typename> class Write>
inline constexpr bool refusedAsOnConstVector =
    compiles<Write, Nodes&> && !compiles<Write, const Nodes&> && !compiles<Write, const Path&>;
static_assert(refusedAsOnConstVector<WriteThroughBegin>);
static_assert(refusedAsOnConstVector<WriteThroughReverse>);
static_assert(refusedAsOnConstVector<WriteThroughIndex>);
static_assert(refusedAsOnConstVector<WriteThroughAt>);
static_assert(refusedAsOnConstVector<WriteThroughFront>);
static_assert(refusedAsOnConstVector<WriteThroughBack>);
static_assert(refusedAsOnConstVector<ResetThroughArrow>);
static_assert(refusedAsOnConstVector<SwapTwoEntries>);
static_assert(refusedAsOnConstVector<AssignTheWhole>);

static_assert(hasShape<decltype(&SortedAssignment::getDegree), std::int64_t()>);
static_assert(hasShape<decltype(&SortedAssignment::updateDegree), void(std::int64_t)>);
static_assert(hasShape<decltype(&SortedAssignment::getDepth), std::int64_t()>);
static_assert(hasShape<decltype(&SortedAssignment::setDepth), void(std::int64_t)>);
static_assert(hasShape<decltype(&SortedAssignment::getDepthOfFirstBecomes), std::int64_t()>);
static_assert(hasShape<decltype(&SortedAssignment::setDepthOfFirstBecomes), void(std::int64_t)>);
static_assert(hasShape<decltype(&SortedAssignment::isValid), bool()>);
static_assert(hasShape<decltype(&SortedAssignment::setValid), void(bool)>);
static_assert(hasShape<decltype(&SortedAssignment::getValue), ExprPtr()>);
static_assert(hasShape<decltype(&SortedAssignment::setValue), void(ExprPtr)>);
static_assert(hasShape<decltype(&SortedAssignment::getSource), NodePtr()>);
static_assert(hasShape<decltype(&SortedAssignment::setSource), void(NodePtr)>);
static_assert(hasShape<decltype(&SortedAssignment::getOwningModel), ModelDeclPtr()>);
static_assert(hasShape<decltype(&SortedAssignment::getLastType), TypePtr()>);
static_assert(hasShape<decltype(&SortedAssignment::getType), TypePtr(std::size_t)>);

// The comparisons and the rendering, static on two paths and as members on the entry's target path.
[[maybe_unused]] constexpr auto samePaths =
    static_cast<bool (*)(const Path&, const Path&)>(&SortedAssignment::samePathAs);
[[maybe_unused]] constexpr auto shadowing = static_cast<bool (*)(const Path&, const Path&)>(&SortedAssignment::shadows);
[[maybe_unused]] constexpr auto shadowed =
    static_cast<bool (*)(const Path&, const Path&)>(&SortedAssignment::shadowedBy);
[[maybe_unused]] constexpr auto pathText =
    static_cast<std::string (*)(const Path&)>(&SortedAssignment::targetPathAsString);
static_assert(is_same_v<decltype(std::declval<SortedAssignment&>().samePathAs(std::declval<const Path&>())), bool>);
static_assert(is_same_v<decltype(std::declval<SortedAssignment&>().shadows(std::declval<const Path&>())), bool>);
static_assert(is_same_v<decltype(std::declval<SortedAssignment&>().shadowedBy(std::declval<const Path&>())), bool>);
static_assert(is_same_v<decltype(std::declval<SortedAssignment&>().targetPathAsString()), std::string>);

static_assert(is_same_v<decltype(&SortedAssignment::resolveTypeOrNull), TypePtr (*)(const NodePtr&)>);
static_assert(is_same_v<decltype(&SortedAssignment::resolveName), std::string (*)(const NodePtr&)>);

// ---- The evaluators ----

using Core::ExpressionEvaluator;
static_assert(std::is_base_of_v<NodeVisitor, ExpressionEvaluator> &&
              std::has_virtual_destructor_v<ExpressionEvaluator>);
static_assert(
    std::is_constructible_v<ExpressionEvaluator, std::shared_ptr<EvaluatorContext>, std::shared_ptr<ErrorReporter>>);
static_assert(is_same_v<decltype(&ExpressionEvaluator::evalDynamic), Any (ExpressionEvaluator::*)(const ExprPtr&)>);
static_assert(is_same_v<decltype(&ExpressionEvaluator::setThis), void (ExpressionEvaluator::*)(const ObjectPtr&)>);
static_assert(
    is_same_v<decltype(&ExpressionEvaluator::setCurrentDocument), void (ExpressionEvaluator::*)(const DocPtr&)>);
// The owner by value: an instance keeps what it is given without another reference count.
static_assert(is_same_v<decltype(&ExpressionEvaluator::createInstance),
                        ObjectPtr (ExpressionEvaluator::*)(const ModelDeclPtr&, ObjectPtr)>);

using Core::Evaluator;
static_assert(std::has_virtual_destructor_v<Evaluator>);
static_assert(std::is_constructible_v<Evaluator, std::shared_ptr<EvaluatorContext>, std::shared_ptr<ErrorReporter>>);
static_assert(is_same_v<decltype(&Evaluator::evalModel), ObjectPtr (Evaluator::*)(const ModelDeclPtr&)>);

}  // namespace
}  // namespace Kelvo::Interface

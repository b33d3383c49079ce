// The snapper's reading of what an object is, from its dynamic type's chain of classes.

#include "Physics3D/SnapKinds.h"

#include <cxxabi.h>

#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/System.h"

namespace Physics3D {

namespace {

using Kelvo::Core::Object;

// Whether neither class derives from the other.
template <typename A, typename B>
constexpr bool unrelated = !std::is_base_of_v<A, B> && !std::is_base_of_v<B, A>;

// Whether no class among these derives from another.
template <typename First, typename... Rest>
constexpr bool noneDerivesFromAnother() {
    if constexpr (sizeof...(Rest) == 0) {
        return true;
    } else {
        return (unrelated<First, Rest> && ...) && noneDerivesFromAnother<Rest...>();
    }
}

// snapKindsOf tries the kinds one after the other and stops at the first that the object is: the
// answer is whole only while no object can be two of them, which under single inheritance holds
// while no class of a kind derives from the class of a sibling kind.
static_assert(noneDerivesFromAnother<Interactions::Mate, System, Bodies::Body, Bodies::Kinematics>(),
              "one of Mate, System, Body and Kinematics derives from another: an object could be two "
              "kinds, and snapKindsOf would give only the first");
static_assert(noneDerivesFromAnother<Interactions::Hinge, Interactions::Prismatic, Interactions::Cylindrical>(),
              "one of Hinge, Prismatic and Cylindrical derives from another: a mate could be two kinds, and "
              "snapKindsOf would give only the first");
static_assert(std::is_base_of_v<Interactions::Mate, Interactions::Hinge> &&
                  std::is_base_of_v<Interactions::Mate, Interactions::Prismatic> &&
                  std::is_base_of_v<Interactions::Mate, Interactions::Cylindrical>,
              "Hinge, Prismatic and Cylindrical are read as kinds of mate: each must derive from Mate");

// The classes of a dynamic type, read from its type information: the type itself and each base
// up to the root, as model classes have them (single inheritance). A type of another shape is
// not read (`readable` is false), and the caller asks dynamic_cast instead.
class TypeChain {
public:
    explicit TypeChain(const std::type_info& type) {
        const std::type_info& oneBase = typeid(abi::__si_class_type_info);
        const std::type_info& noBase = typeid(abi::__class_type_info);
        const std::type_info* level = &type;
        while (level && m_depth < kMaxDepth) {
            m_levels[m_depth++] = level;
            // By address first: the shapes' type information is the C++ runtime's own.
            const std::type_info& shape = typeid(*level);
            if (&shape == &oneBase || (&shape != &noBase && shape == oneBase))
                level = static_cast<const abi::__si_class_type_info*>(level)->__base_type;
            else if (&shape == &noBase || shape == noBase)
                level = nullptr;  // the root
            else
                return;  // multiple or virtual bases
        }
        m_readable = !level;
    }

    bool readable() const { return m_readable; }
    // Whether `type` stands in the chain `depth` levels below the root.
    bool hasAt(std::size_t depth, const std::type_info& type) const {
        return depth < m_depth && *m_levels[m_depth - 1 - depth] == type;
    }

private:
    static constexpr std::size_t kMaxDepth = 32;
    const std::type_info* m_levels[kMaxDepth];  // the type first, the root last
    std::size_t m_depth = 0;
    bool m_readable = false;
};

// Whether an object whose dynamic type `chain` reads is a T. Under single inheritance it is when
// T stands in the chain as far below the root as in T's own chain, whose depth T's list of class
// names gives (the generator writes one name per class of the chain): one comparison. A type
// that could not be read is asked by a checked cast.
template <typename T>
bool isA(const TypeChain& chain, const Object& object) {
    if (!chain.readable()) return dynamic_cast<const T*>(&object) != nullptr;
    return chain.hasAt(T::staticTypeList().size() - 1, typeid(T));
}

}  // namespace

unsigned snapKindsOf(const Object& object) {
    using namespace Interactions;
    const TypeChain chain(typeid(object));
    // The kinds exclude one another but for a mate's own kind (checked above).
    if (isA<Mate>(chain, object)) {
        if (isA<Hinge>(chain, object)) return kMate | kHinge;
        if (isA<Prismatic>(chain, object)) return kMate | kPrismatic;
        if (isA<Cylindrical>(chain, object)) return kMate | kCylindrical;
        return kMate;
    }
    if (isA<System>(chain, object)) return kSystem;
    if (isA<Bodies::Body>(chain, object)) return kBody;
    if (isA<Bodies::Kinematics>(chain, object)) return kKinematics;
    return 0;
}

}  // namespace Physics3D

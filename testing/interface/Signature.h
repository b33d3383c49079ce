#pragma once
// What the interface checks compare: the exact type of a member or function, and for members
// whose constness the interface leaves open, the result and parameters alone.

#include <type_traits>

namespace Kelvo::Interface {

// R(Args...) of a member function pointer, const or not.
template <typename Member>
struct CallShape;
template <typename R, typename C, typename... Args>
struct CallShape<R (C::*)(Args...)> {
    using type = R(Args...);
};
template <typename R, typename C, typename... Args>
struct CallShape<R (C::*)(Args...) const> {
    using type = R(Args...);
};

template <typename Member, typename Shape>
inline constexpr bool hasShape = std::is_same_v<typename CallShape<Member>::type, Shape>;

}  // namespace Kelvo::Interface

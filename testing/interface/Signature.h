#pragma once
// What the interface checks compare: the exact type of a member or function, for members whose
// constness the interface leaves open the result and parameters alone, and whether an expression
// compiles at all.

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

// Whether Expression<Args...> is well-formed (the detection idiom): a check that some code must not
// compile names it as a template alias and asserts compiles<...> false.
template <typename Void, template <typename...> class Expression, typename... Args>
struct Detect : std::false_type {};
template <template <typename...> class Expression, typename... Args>
struct Detect<std::void_t<Expression<Args...>>, Expression, Args...> : std::true_type {};

template <template <typename...> class Expression, typename... Args>
inline constexpr bool compiles = Detect<void, Expression, Args...>::value;

}  // namespace Kelvo::Interface

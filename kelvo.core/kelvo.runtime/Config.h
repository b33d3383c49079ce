#pragma once
// What Kelvo's headers need of the compiler, checked before anything else: the headers whose code
// needs C++17 include this first, so that an older standard (clang 14's default is C++14) stops at
// one message that says so instead of at the first of many errors it would cause.

#if __cplusplus < 201703L
#error "Kelvo's headers need C++17 or later: compile with -std=c++17 (or a later standard)"
// A missing header is fatal: the compiler stops here.
#include <kelvo-needs-cxx17>
#endif

#pragma once
// A drop far down the stack, for the object release's tests and benchmark.

#include <cstddef>
#include <functional>

namespace Kelvo::Testing {

// Runs the drop from a frame about 100 KiB below the caller's: more than 64 KiB below the top of
// the stack, where every drop frees iteratively.
[[gnu::noinline]] inline void farDown(const std::function<void()>& drop) {
    // A size the compiler cannot know and both ends used around the drop: clang shrinks a buffer
    // of known size to what is used, and calls the drop in its place once nothing follows.
    volatile std::size_t size = 100 * 1024;
    volatile char* below = static_cast<char*>(__builtin_alloca(size));
    below[0] = 0;
    drop();
    below[size - 1] = 0;
}

}  // namespace Kelvo::Testing

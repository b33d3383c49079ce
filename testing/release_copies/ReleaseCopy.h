#pragma once
// One copy of the runtime and the sample bundle in a shared library of its own (static, hidden),
// as each Python module carries one: what the object release's tests and benchmark reach of it.
// The build makes such libraries, kelvo_release_copy_a, _b, _c and _u, from ReleaseCopy.cpp.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelvo.runtime/ObjectRelease.h"

namespace Kelvo::Testing {

struct ReleaseCopy {
    // A sample node made by this copy, holding next (if any) in its single-object field: the
    // node's destructor, and so the release of what it holds, is this copy's.
    std::shared_ptr<void> (*nodeHolding)(std::shared_ptr<void> next);
    // A sample node made by this copy, holding the nodes given side by side in its list field.
    std::shared_ptr<void> (*nodeHoldingEach)(const std::vector<std::shared_ptr<void>>& nodes);
    // The copy's meeting point, and its meeting another copy's.
    const Core::ObjectRelease::ThreadDropsOf* (*meetingPoint)();
    bool (*meet)(const Core::ObjectRelease::ThreadDropsOf* point);
};

// Loads the copy at path (a library of its own, its symbols kept to itself), or aborts saying why;
// library, where given, takes the loader's handle.
inline const ReleaseCopy& loadReleaseCopy(const char* path, void** handle = nullptr) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle) *handle = library;
    void* entry = library ? dlsym(library, "kelvo_release_copy") : nullptr;
    if (!entry) {
        std::fprintf(stderr, "loading %s: %s\n", path, dlerror());
        std::abort();
    }
    return *reinterpret_cast<const ReleaseCopy* (*)()>(entry)();
}

}  // namespace Kelvo::Testing

// A copy of the runtime and the sample bundle, reached through one exported entry point.

#include "ReleaseCopy.h"

#include "Sample/Node.h"

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectRelease;

// next crosses the boundary as shared_ptr<void> and is cast to Sample::Node, so it must be a node
// made by a copy's own functions.
std::shared_ptr<void> nodeHolding(std::shared_ptr<void> next) {
    auto node = std::make_shared<Sample::Node>();
    if (next) node->setDynamic("parent", Any(std::static_pointer_cast<Sample::Node>(std::move(next))));
    return node;
}

// Each child is cast back to Sample::Node and stored in the "children" list field.
std::shared_ptr<void> nodeHoldingEach(const std::vector<std::shared_ptr<void>>& nodes) {
    std::vector<Any> children;
    children.reserve(nodes.size());
    for (const std::shared_ptr<void>& child : nodes)
        children.emplace_back(std::static_pointer_cast<Sample::Node>(child));
    auto node = std::make_shared<Sample::Node>();
    node->setDynamic("children", Any(std::move(children)));
    return node;
}

// Filled with this library's own functions, so every call made through it runs this copy's
// runtime.
const Kelvo::Testing::ReleaseCopy kCopy{&nodeHolding, &nodeHoldingEach, &ObjectRelease::meetingPoint,
                                        &ObjectRelease::meet};

}  // namespace

// extern "C" keeps the name unmangled for dlsym, and default visibility exports it even where
// other symbols are hidden.
extern "C" [[gnu::visibility("default")]] const Kelvo::Testing::ReleaseCopy* kelvo_release_copy() { return &kCopy; }

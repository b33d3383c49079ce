// Model objects made and dropped by a host that compiles with -masm=intel, so that every piece of
// assembly it emits, the inline assembly of Kelvo's headers included, is read in Intel's dialect:
// an object on the host's stack that holds another, and a chain of the host's own objects long
// enough that its drop reaches the end of what the release frees in place.

#include <cstdio>
#include <memory>
#include <utility>

#include "Physics/Charges/ContactGeometry.h"
#include "Physics/Charges/Material.h"

namespace {

// The host's class: its destructor, and the generated ones it runs, are compiled here.
class Geometry final : public Physics::Charges::ContactGeometry {};

std::shared_ptr<Geometry> geometryWithMaterial() {
    auto geometry = std::make_shared<Geometry>();
    geometry->setDynamic("material", Kelvo::Core::Any(std::make_shared<Physics::Charges::Material>()));
    return geometry;
}

}  // namespace

int main() {
    {
        Physics::Charges::ContactGeometry geometry;
        geometry.setDynamic("material", Kelvo::Core::Any(std::make_shared<Physics::Charges::Material>()));
    }
    std::shared_ptr<Geometry> head = geometryWithMaterial();
    const std::weak_ptr<Geometry> tail = head;
    for (int i = 1; i < 100000; ++i) {
        std::shared_ptr<Geometry> geometry = geometryWithMaterial();
        geometry->setDynamic("next", Kelvo::Core::Any(std::move(head)));
        head = std::move(geometry);
    }
    head.reset();
    if (!tail.expired()) {
        std::puts("the chain's last object outlived the drop of its head");
        return 1;
    }
    return 0;
}

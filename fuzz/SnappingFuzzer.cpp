// Mate snapping over systems drawn from the input: nested systems, posed and kinematically
// controlled frames (bodies listed twice too), bodies without kinematics, systems without a
// transform, mates of every kind closing loops, joining a body to itself or a connector to
// itself, and mates whose charges lack a connector or name one too many. Systems then gain extra
// values and kinematically controlled lists that hold objects of any class (stored there as empty
// entries), and objects whose list of class names claims a class they are not. The model is
// built twice and each copy snapped by one road of the main loop; both must leave bit-identical
// transforms.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "FuzzSupport.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/Snap.h"
#include "kelvo.testing/SnapModels.h"

namespace {

using namespace Kelvo::Fuzzing;
using namespace Kelvo::Testing;

// Components that line axes up, cancel out or degenerate, besides any finite real (the model's
// numbers are literals, which have no infinity or NaN).
double component(FuzzedDataProvider& input) {
    static const double usual[] = {0.0, 1.0, -1.0, 0.5, 2.0};
    return input.ConsumeIntegralInRange(0, 3) != 0 ? pickFrom(input, usual) : finiteReal(input);
}

Vector vector(FuzzedDataProvider& input) { return {component(input), component(input), component(input)}; }

std::optional<Pose> pose(FuzzedDataProvider& input) {
    if (!input.ConsumeBool()) return std::nullopt;
    const Vector position = vector(input);
    const double x = component(input), y = component(input), z = component(input), w = component(input);
    return Pose{position, {x, y, z, w}};
}

SnapLayout layoutFrom(FuzzedDataProvider& input) {
    SnapLayout layout;
    layout.systems[0].has_transform = input.ConsumeBool();
    const int systems = input.ConsumeIntegralInRange(0, 5);
    for (int k = 1; k <= systems; ++k) {
        const int parent = input.ConsumeIntegralInRange(0, k - 1);
        layout.addSystem(parent, pose(input));
        layout.systems[k].has_transform = input.ConsumeIntegralInRange(0, 7) != 0;
    }
    const int lastSystem = static_cast<int>(layout.systems.size()) - 1;

    const int bodies = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < bodies; ++i) {
        layout.addBody(input.ConsumeIntegralInRange(0, lastSystem), pose(input));
        layout.bodies[i].has_kinematics = input.ConsumeIntegralInRange(0, 7) != 0;
    }
    if (bodies > 0) {
        const int listed = input.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < listed; ++i)
            layout.systems[input.ConsumeIntegralInRange(0, lastSystem)].kinematically_controlled.push_back(
                input.ConsumeIntegralInRange(0, bodies - 1));
    }

    const int connectors = input.ConsumeIntegralInRange(0, 24);
    for (int j = 0; j < connectors; ++j) {
        const bool onBody = bodies > 0 && input.ConsumeIntegralInRange(0, 3) != 0;
        const int owner = input.ConsumeIntegralInRange(0, onBody ? bodies - 1 : lastSystem);
        const Vector position = vector(input), mainAxis = vector(input), normal = vector(input);
        layout.addConnector(onBody, owner, position, mainAxis, normal);
    }
    if (connectors > 0) {
        const int mates = input.ConsumeIntegralInRange(0, 24);
        for (int i = 0; i < mates; ++i) {
            const auto kind = static_cast<MateKind>(input.ConsumeIntegralInRange(0, 3));
            const int holder = input.ConsumeIntegralInRange(0, lastSystem);
            const int first = input.ConsumeIntegralInRange(0, connectors - 1);
            const int second = input.ConsumeIntegralInRange(0, connectors - 1);
            const double angle = component(input), offset = component(input);
            layout.addMate(kind, holder, first, second, angle, offset);
        }
    }
    return layout;
}

// Charges of a mate as the input rewrites them, by connector index (-1: an empty entry).
struct ChargesEdit {
    std::size_t mate;
    std::vector<int> connectors;
};

std::vector<ChargesEdit> editsFrom(FuzzedDataProvider& input, const SnapLayout& layout) {
    std::vector<ChargesEdit> edits;
    if (layout.mates.empty()) return edits;
    const int count = input.ConsumeIntegralInRange(0, 3);
    const int last = static_cast<int>(layout.connectors.size()) - 1;
    for (int e = 0; e < count; ++e) {
        ChargesEdit edit{input.ConsumeIntegralInRange<std::size_t>(0, layout.mates.size() - 1), {}};
        const int size = input.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < size; ++i) edit.connectors.push_back(input.ConsumeIntegralInRange(-1, last));
        edits.push_back(edit);
    }
    return edits;
}

void applyEdits(const SnapModel& model, const std::vector<ChargesEdit>& edits) {
    for (const ChargesEdit& edit : edits) {
        std::vector<Any> charges;
        for (int connector : edit.connectors)
            charges.push_back(connector < 0 ? Any() : Any(model.connectors[connector]));
        model.mates[edit.mate]->setDynamic("charges", Any(std::move(charges)));
    }
}

// An object for a system's extra value or list entry: one of the model's bodies, connectors,
// systems or mates, or a new object whose list of class names lies (a lying mate gets two of the
// model's connectors as charges).
struct Pick {
    enum What { Body, Connector, System, Mate, Lie } what;
    int index;
    int charge0, charge1;
};

// What the input adds to one system: an extra value, or (as a whole) its kinematically
// controlled list.
struct Addition {
    int system;
    bool isList;
    std::vector<Pick> picks;
};

Pick pickFrom(FuzzedDataProvider& input, const SnapLayout& layout, bool systemsToo) {
    const auto what = static_cast<Pick::What>(input.ConsumeIntegralInRange(0, 4));
    const auto count = [&](Pick::What kind) -> int {
        switch (kind) {
            case Pick::Body: return static_cast<int>(layout.bodies.size());
            case Pick::Connector: return static_cast<int>(layout.connectors.size());
            case Pick::System: return systemsToo ? static_cast<int>(layout.systems.size()) : 0;
            case Pick::Mate: return static_cast<int>(layout.mates.size());
            case Pick::Lie: return kLyingObjects;
        }
        return 0;
    };
    // A kind the model has none of becomes a lie.
    Pick pick{count(what) > 0 ? what : Pick::Lie, 0, -1, -1};
    pick.index = input.ConsumeIntegralInRange(0, count(pick.what) - 1);
    if (pick.what == Pick::Lie && !layout.connectors.empty()) {
        const int last = static_cast<int>(layout.connectors.size()) - 1;
        pick.charge0 = input.ConsumeIntegralInRange(0, last);
        pick.charge1 = input.ConsumeIntegralInRange(0, last);
    }
    return pick;
}

std::vector<Addition> additionsFrom(FuzzedDataProvider& input, const SnapLayout& layout) {
    std::vector<Addition> additions;
    const int count = input.ConsumeIntegralInRange(0, 4);
    const int lastSystem = static_cast<int>(layout.systems.size()) - 1;
    for (int a = 0; a < count; ++a) {
        Addition addition{input.ConsumeIntegralInRange(0, lastSystem), input.ConsumeBool(), {}};
        // A system held as an extra value could hold its own holder; a list holds none of them.
        const int picks = addition.isList ? input.ConsumeIntegralInRange(0, 4) : 1;
        for (int p = 0; p < picks; ++p) addition.picks.push_back(pickFrom(input, layout, addition.isList));
        additions.push_back(addition);
    }
    return additions;
}

Kelvo::Core::ObjectPtr objectOf(const SnapModel& model, const Pick& pick) {
    switch (pick.what) {
        case Pick::Body: return model.bodies[pick.index];
        case Pick::Connector: return model.connectors[pick.index];
        case Pick::System: return model.systems[pick.index];
        case Pick::Mate: return model.mates[pick.index];
        case Pick::Lie: break;
    }
    Kelvo::Core::ObjectPtr lie = lyingObject(pick.index);
    if (pick.charge0 >= 0 && dynamic_cast<Physics3D::Interactions::Mate*>(lie.get()))
        lie->setDynamic(
            "charges", Any(std::vector<Any>{Any(model.connectors[pick.charge0]), Any(model.connectors[pick.charge1])}));
    return lie;
}

void applyAdditions(const SnapModel& model, const std::vector<Addition>& additions) {
    for (std::size_t a = 0; a < additions.size(); ++a) {
        const Addition& addition = additions[a];
        Physics3D::System& system = *model.systems[addition.system];
        if (addition.isList) {
            std::vector<Any> entries;
            for (const Pick& pick : addition.picks) entries.emplace_back(objectOf(model, pick));
            system.setDynamic("kinematically_controlled", Any(std::move(entries)));
        } else {
            system.setDynamic("extra" + std::to_string(a), Any(objectOf(model, addition.picks.front())));
        }
    }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameTransform(const std::shared_ptr<Physics3D::Transform>& a, const std::shared_ptr<Physics3D::Transform>& b) {
    if (!a || !b) return !a && !b;
    auto pa = a->position(), pb = b->position();
    auto qa = a->rotation(), qb = b->rotation();
    if (!pa != !pb || !qa != !qb) return false;
    if (pa && !(sameBits(pa->x(), pb->x()) && sameBits(pa->y(), pb->y()) && sameBits(pa->z(), pb->z()))) return false;
    return !qa || (sameBits(qa->x(), qb->x()) && sameBits(qa->y(), qb->y()) && sameBits(qa->z(), qb->z()) &&
                   sameBits(qa->w(), qb->w()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const SnapLayout layout = layoutFrom(input);
    const std::vector<ChargesEdit> edits = editsFrom(input, layout);
    const std::vector<Addition> additions = additionsFrom(input, layout);

    // A factory per input: its declarations grow with every model it builds.
    SnapModelFactory factory;
    SnapModel oracle = factory.build(layout);
    SnapModel indexed = factory.build(layout);
    for (const SnapModel* model : {&oracle, &indexed}) {
        try {
            applyEdits(*model, edits);
        } catch (const std::exception&) {
            // A refused list stops the edits at the same place in both copies.
        }
        applyAdditions(*model, additions);
    }
    Physics3D::Snap().snap(oracle.root.get(), Physics3D::Snap::Road::PassByPass);
    Physics3D::Snap().snap(indexed.root.get(), Physics3D::Snap::Road::Indexed);

    const auto expected = oracle.transforms(), actual = indexed.transforms();
    for (std::size_t t = 0; t < expected.size(); ++t) {
        if (!sameTransform(expected[t], actual[t])) {
            std::fprintf(stderr, "the two snapping roads placed transform %zu differently\n", t);
            std::abort();
        }
    }
    return 0;
}

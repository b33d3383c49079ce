// A host whose code sits in a namespace that declares an operator+ of its own. That operator hides
// the global ones from ordinary lookup, and argument-dependent lookup on std::shared_ptr<Math::Vec3>
// looks in std, Math and Kelvo::Core, never in the global namespace where Math's operators stand:
// the host brings them in with a using-declaration, then adds its own values and Math's vectors
// alike. Math/Vec3.h alone declares the vector sum.

#include <cstdio>

#include "Math/Vec3.h"

namespace Host {

struct Money {
    long cents;
};

Money operator+(Money lhs, Money rhs) { return {lhs.cents + rhs.cents}; }

using ::operator+;

int run() {
    const Money total = Money{150} + Money{275};
    const auto sum = Math::Vec3::fromXYZ(1, 2, 3) + Math::Vec3::fromXYZ(4, 5, 6.5);
    if (total.cents != 425 || sum->x() != 5 || sum->y() != 7 || sum->z() != 9.5) {
        std::printf("expected 425 cents and the vector (5, 7, 9.5), got %ld cents and (%g, %g, %g)\n", total.cents,
                    sum->x(), sum->y(), sum->z());
        return 1;
    }
    return 0;
}

}  // namespace Host

int main() { return Host::run(); }

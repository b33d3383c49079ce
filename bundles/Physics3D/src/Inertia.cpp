// Builder of symmetric inertia tensors; models reach it as "Physics3D::Bodies::Inertia::symmetric_tensor".

#include "Physics3D/Bodies/Inertia.h"

#include <stdexcept>

#include "Math/Matrix3x3.h"
#include "Math/Vec3.h"

namespace Physics3D::Bodies {

// The diagonal comes from diag; each off-diagonal value fills both of its mirrored places.
// The values are used as given: nothing checks that the result is a valid inertia tensor.
std::shared_ptr<Math::Matrix3x3> Inertia::symmetric_tensor(std::shared_ptr<Math::Vec3> diag, double e01_10,
                                                           double e02_20, double e12_21) {
    // The adapter casts its first argument to Math::Vec3, so an object of another class arrives empty.
    if (!diag) {
        throw std::runtime_error(
            "Physics3D::Bodies::Inertia::symmetric_tensor expects a Math::Vec3 diagonal, got none");
    }
    return Math::Matrix3x3::fromRowMajor(diag->x(), e01_10, e02_20, e01_10, diag->y(), e12_21, e02_20, e12_21,
                                         diag->z());
}

}  // namespace Physics3D::Bodies

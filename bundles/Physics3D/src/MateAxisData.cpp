// Builder of uniform mate-axis data; models reach it as "Physics3D::Interactions::MateAxisData::create".

#include "Physics3D/Interactions/MateAxisData.h"

namespace Physics3D::Interactions {

// A plain record (neither stiffness nor damping) with one value on all six axes.
std::shared_ptr<MateAxisData> MateAxisData::create(double value) {
    auto data = std::make_shared<MateAxisData>();
    data->m_along_main = value;
    data->m_along_normal = value;
    data->m_along_cross = value;
    data->m_around_main = value;
    data->m_around_normal = value;
    data->m_around_cross = value;
    return data;
}

}  // namespace Physics3D::Interactions

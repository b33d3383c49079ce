/*
 * Implements the root object's by-name behaviour over its extra values. Reads and writes go to the
 * DynamicValues store, listings copy its entries in insertion order, and an unknown method logs an
 * error and gives Undefined. triggerOnInit walks the object-valued extra values depth first
 * through initField, which guards against cycles, before running this object's onInit.
 * internal_get backs the typed get and is instantiated here for its four kinds.
 */
#include "kelvo.runtime/Object.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace Kelvo::Core {

const std::vector<std::string>& Object::staticTypeList() {
    static const std::vector<std::string> list{"Kelvo::Core::Object"};
    return list;
}

void Object::onInit() {}

void Object::setDynamic(const std::string& key, Any&& value) { m_dynamic_values.set(key, std::move(value)); }

Any Object::getDynamic(const std::string& key) const {
    const Any* value = m_dynamic_values.find(key);
    return value ? *value : Any();
}

void Object::extractObjectFieldsTo(ObjectList& out) const {
    for (const auto& [key, value] : m_dynamic_values) {
        if (!value.isObject()) continue;
        // A value of the Object kind whose pointer is empty is logged, not appended.
        if (ObjectPtr object = value.asObject()) {
            out.push_back(std::move(object));
        } else {
            SPDLOG_ERROR("Invalid object in __dynamicFields");
        }
    }
}

void Object::extractEntriesTo(EntryList& out) const {
    for (const auto& entry : m_dynamic_values) out.push_back(entry);
}

Any Object::callDynamic(const std::string& name, const std::vector<Any>& /*args*/) {
    SPDLOG_ERROR("{} was not found and will return Any::Undefined", name);
    return Any();
}

void Object::triggerOnInit() {
    if (m_initialized) return;
    // Set before the walk, so that a cycle through extra values ends here.
    m_initialized = true;
    // By position, holding each child: an onInit below may store new extra values here.
    for (std::size_t i = 0; i < m_dynamic_values.size(); ++i) {
        const Any& value = m_dynamic_values.at(i).second;
        if (value.isObject()) initField(value.asObject());
    }
    onInit();
}

void Object::initField(Object* child) {
    // m_init_walking marks a child whose triggerOnInit is on the stack. It is cleared on both the
    // normal and the exceptional path, so a throwing onInit does not leave the flag set.
    if (!child || child->m_init_walking) return;
    child->m_init_walking = true;
    try {
        child->triggerOnInit();
    } catch (...) {
        child->m_init_walking = false;
        throw;
    }
    child->m_init_walking = false;
}

template <AnyType K>
typename NativeOf<K>::type ObjectInternal::internal_get(const Object& object, const std::string& key) {
    Any value = object.getDynamic(key);
    if (value.isUndefined()) throw std::runtime_error("Could not find key " + key);
    if constexpr (K == AnyType::Real) {
        // An Int read as Real is widened: get<double> on a key holding 3 returns 3.0 instead of
        // throwing.
        if (value.isInt()) return value.asReal();
    }
    if (value.getType() != K)
        throw std::runtime_error("Caller requested wrong type for " + key + ", was " + value.typeAsString());
    if constexpr (K == AnyType::Real)
        return value.asReal();
    else if constexpr (K == AnyType::Int)
        return value.asInt();
    else if constexpr (K == AnyType::Bool)
        return value.asBool();
    else
        return value.asString();
}

// Object::get in the header only declares internal_get, so these four explicit instantiations are
// what its calls link against.
template double ObjectInternal::internal_get<AnyType::Real>(const Object&, const std::string&);
template std::int64_t ObjectInternal::internal_get<AnyType::Int>(const Object&, const std::string&);
template bool ObjectInternal::internal_get<AnyType::Bool>(const Object&, const std::string&);
template std::string ObjectInternal::internal_get<AnyType::String>(const Object&, const std::string&);

}  // namespace Kelvo::Core

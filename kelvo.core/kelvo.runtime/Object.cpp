#include "kelvo.runtime/Object.h"

#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <variant>

namespace Kelvo::Core {

const std::vector<std::string>& Object::staticTypeList() {
    static const std::vector<std::string> list{"Kelvo::Core::Object"};
    return list;
}

namespace {

// How far below the top of a thread's stack drops free their objects in place: on a large stack
// a long chain takes no more than this.
constexpr std::uintptr_t kStackReach = 64 * 1024;
// What the floor leaves below it at least: room for one outermost drop in each module on the
// thread (with debug and sanitized builds' frames), malloc and free of the list they defer to.
constexpr std::uintptr_t kStackMargin = 32 * 1024;

}  // namespace

bool ObjectRelease::measureStack() {
    // The thread's bounds, read from the thread and not from where this drop stands, give every
    // module the same floor.
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* base = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
            low = reinterpret_cast<std::uintptr_t>(base);
            high = low + size;
        }
        pthread_attr_destroy(&attributes);
    }
    if (!high) {  // no bounds: a reach below this drop, and what lies above it counts as outside
        high = stackPosition();
        low = high - kStackReach;
    }
    // A stack smaller than the margin keeps one byte in place, so that the floor stays known.
    const std::uintptr_t floor = std::min(std::max(low + kStackMargin, high - kStackReach), high - 1);
    t_stack.floor = floor;
    t_stack.room = high - floor;
    return aboveFloor();
}

void ObjectRelease::defer(std::shared_ptr<void> object) { t_stack.deferred->push_back(std::move(object)); }

void ObjectRelease::releaseDeferred(std::vector<std::shared_ptr<void>>& deferred) {
    // One after another, each from the outermost drop's frame, so that the stack they take stays
    // bounded; what they hand over in turn joins the same list.
    while (!deferred.empty()) {
        std::shared_ptr<void> last = std::move(deferred.back());
        deferred.pop_back();
        last.reset();
    }
}

template <typename Visit>
void ObjectRelease::visitObjects(Any& value, const Visit& visit) {
    if (value.isObject()) {
        visit(std::get<ObjectPtr>(value.m_value));
    } else if (value.isArray()) {
        for (Any& element : std::get<std::vector<Any>>(value.m_value)) visitObjects(element, visit);
    }
}

void ObjectRelease::releaseValues(DynamicValues& values) {
    if (aboveFloor()) return;  // room on the stack: the values free their objects
    if (!t_stack.room && measureStack()) return;
    // In place: the dying object's values are destroyed right after, holding empty pointers.
    if (t_stack.deferred) {
        for (DynamicValues::Entry& entry : values.m_entries)
            visitObjects(entry.second, [](ObjectPtr& object) { defer(object); });
        return;
    }
    Outermost outermost;
    for (DynamicValues::Entry& entry : values.m_entries)
        visitObjects(entry.second, [](ObjectPtr& object) { drop(object); });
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

template double ObjectInternal::internal_get<AnyType::Real>(const Object&, const std::string&);
template std::int64_t ObjectInternal::internal_get<AnyType::Int>(const Object&, const std::string&);
template bool ObjectInternal::internal_get<AnyType::Bool>(const Object&, const std::string&);
template std::string ObjectInternal::internal_get<AnyType::String>(const Object&, const std::string&);

}  // namespace Kelvo::Core

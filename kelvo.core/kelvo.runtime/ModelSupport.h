#pragma once
// What generated model classes and adapters call: every conversion between Any and a
// field, argument or result kind is written once, here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "kelvo.runtime/Any.h"
#include "kelvo.runtime/Export.h"
#include "kelvo.runtime/Object.h"

namespace Kelvo::Core::Gen {

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- Dispatch by name ----

// Whether the key is the field's name: the length first, then the bytes, compared at a size
// known when compiling (the generic string comparison measures and compares at run time).
template <std::size_t N>
bool isKey(const std::string& key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// ---- Casts to a model class ----

// The object cast to C, empty when it is of another class: a dynamic cast, skipped when the
// object's dynamic type is C itself (the usual case, and far cheaper to check). type_info
// equality compares names as dynamic_cast does, so a class built into several modules matches.
template <typename C, typename Stored>
std::shared_ptr<C> castObject(const std::shared_ptr<Stored>& object) {
    if (object && typeid(*object) == typeid(C)) return std::static_pointer_cast<C>(object);
    return std::dynamic_pointer_cast<C>(object);
}

// ---- Native value -> Any (field reads and adapter results) ----

inline Any toAny(double value) { return Any(value); }
inline Any toAny(bool value) { return Any(value); }
inline Any toAny(std::int64_t value) { return Any(value); }
inline Any toAny(const std::string& value) { return Any(value); }

// An empty pointer gives Undefined.
template <typename T>
Any toAny(const std::shared_ptr<T>& object) {
    return Any(ObjectPtr(object));
}

// One element per entry, in order.
template <typename T>
Any toAny(const std::vector<T>& list) {
    std::vector<Any> array;
    array.reserve(list.size());
    for (const T& element : list) array.push_back(toAny(element));
    return Any(std::move(array));
}

// ---- Any -> native value (adapter arguments and operands) ----

// double, bool, std::int64_t and std::string by the Any accessors; a model class by asObject()
// and a dynamic cast (another class gives an empty pointer); a list element by element.
template <typename T>
T fromAny(const Any& value) {
    if constexpr (std::is_same_v<T, double>) {
        return value.asReal();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.asBool();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return value.asInt();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.asString();
    } else if constexpr (IsSharedPtr<T>::value) {
        return castObject<typename T::element_type>(value.asObject());
    } else {
        static_assert(IsVector<T>::value, "no conversion from Any to this type");
        T list;
        for (const Any& element : value.asArray()) list.push_back(fromAny<typename T::value_type>(element));
        return list;
    }
}

// ---- Field writes ----

// Single values keep their old value when the conversion throws.
template <typename T>
void assignField(T& field, const Any& value) {
    if constexpr (IsVector<T>::value) {
        // Cleared first; a failing element leaves the ones before it in the list.
        field.clear();
        for (const Any& element : value.asArray()) field.push_back(fromAny<typename T::value_type>(element));
    } else {
        field = fromAny<T>(value);
    }
}

// A narrowed field keeps its value in the base's member, cast to the narrower class
// (an object of another class is stored as an empty pointer).
template <typename Narrow, typename Stored>
void assignNarrowed(std::shared_ptr<Stored>& field, const Any& value) {
    field = castObject<Narrow>(value.asObject());
}

template <typename Narrow, typename Stored>
void assignNarrowed(std::vector<std::shared_ptr<Stored>>& field, const Any& value) {
    field.clear();
    for (const Any& element : value.asArray()) field.push_back(castObject<Narrow>(element.asObject()));
}

// ---- Narrowed reads ----

template <typename Narrow, typename Stored>
std::shared_ptr<Narrow> narrow(const std::shared_ptr<Stored>& field) {
    return castObject<Narrow>(field);
}

// Entries of another class stay in the list as empty pointers.
template <typename Narrow, typename Stored>
std::vector<std::shared_ptr<Narrow>> narrow(const std::vector<std::shared_ptr<Stored>>& field) {
    std::vector<std::shared_ptr<Narrow>> list;
    list.reserve(field.size());
    for (const auto& entry : field) list.push_back(castObject<Narrow>(entry));
    return list;
}

// A narrowed list read in place, without the copy that the list accessor makes: each entry is
// cast when it is read, so it answers as the copy would. It refers to the stored list, which
// must outlive it and stay unchanged while it is read.
template <typename Narrow, typename Stored>
class NarrowedList {
public:
    explicit NarrowedList(const std::vector<std::shared_ptr<Stored>>& stored) : m_stored(&stored) {}

    std::size_t size() const { return m_stored->size(); }
    bool empty() const { return m_stored->empty(); }
    std::shared_ptr<Narrow> operator[](std::size_t index) const { return castObject<Narrow>((*m_stored)[index]); }

private:
    const std::vector<std::shared_ptr<Stored>>* m_stored;
};

// ---- Listings ----

// Appends (name, the object's virtual getDynamic(name)): a listing reads each field as a caller
// by name does, so that a subclass overriding getDynamic is listed with what it answers.
template <std::size_t N>
void appendEntry(EntryList& out, const Object& self, const char (&name)[N]) {
    std::string key(name, N - 1);
    Any value = self.getDynamic(key);
    out.emplace_back(std::move(key), std::move(value));
}

// ---- Adapters ----

// Throws "<method> expects N arguments, got M" when the call has too few arguments;
// arguments beyond those the method declares are ignored.
void expectArguments(const std::vector<Any>& args, std::size_t expected, const char* method);

[[noreturn]] void throwWrongReceiver(const char* method, const char* className);

// The receiver of an instance adapter, checked to be of the method's class.
template <typename C>
C& receiver(Object* self, const char* method, const char* className) {
    C* object = dynamic_cast<C*>(self);
    if (!object) throwWrongReceiver(method, className);
    return *object;
}

// callDynamic of a generated class: the class's own table, else the root's not-found answer.
Any callMethod(const MethodTable& table, Object* self, const std::string& name, const std::vector<Any>& args);

// A class's type list: its base's list with its own qualified name appended.
std::vector<std::string> extendTypeList(const std::vector<std::string>& base, const char* className);

}  // namespace Kelvo::Core::Gen

#pragma once
// The base of every model class: an object that can be driven entirely by name.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelvo.runtime/Any.h"
#include "kelvo.runtime/DynamicValues.h"
#include "kelvo.runtime/ObjectRelease.h"

namespace Kelvo::Core {

class ExpressionEvaluator;
class Evaluator;

// An instance method as the evaluator calls it: the receiver and the call's arguments.
using DynamicMethod = Any (*)(Object* self, std::vector<Any> args);
// One per model class and module: method name -> adapter.
using MethodTable = std::unordered_map<std::string, DynamicMethod>;

using Entry = std::pair<std::string, Any>;
using EntryList = std::vector<Entry>;
using ObjectList = std::vector<ObjectPtr>;

class Object {
public:
    Object() : Object(&staticTypeList()) {}
    explicit Object(std::string name) : Object(&staticTypeList()) { m_name = std::move(name); }
    // Inline, as the constructors are: a generated class's destructor then releases the whole
    // chain's members in one function.
    virtual ~Object() { releaseObjects(m_dynamic_values); }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string getName() const { return m_name; }
    // The model declaration the object was built from; empty unless the evaluator set it.
    ModelDeclPtr getType() const { return m_model_decl; }
    // Qualified class names, "Kelvo::Core::Object" first and the most derived class last.
    const std::vector<std::string>& getTypeList() const { return *m_type_list; }
    // The object whose field first received this one; empty for roots and once the owner is gone.
    ObjectPtr getOwner() const { return m_owner.lock(); }

    // The hook hand-written classes override; triggerOnInit runs it once per object.
    virtual void onInit();
    // Stores the value under the key: a declared field, or else an extra value.
    virtual void setDynamic(const std::string& key, Any&& value);
    // Appends every single-object field (empty ones too), then the objects among the extra values.
    virtual void extractObjectFieldsTo(ObjectList& out) const;
    // Appends (name, value) for every declared field in byte order of the names, then the extra values.
    virtual void extractEntriesTo(EntryList& out) const;
    // The value of a declared field or an extra value; Undefined when there is none.
    virtual Any getDynamic(const std::string& key) const;
    // Calls a method of the class's table by name; an unknown name logs an error and gives Undefined.
    virtual Any callDynamic(const std::string& name, const std::vector<Any>& args);
    // Initialises the single-object fields and object extra values depth first, then this object once.
    virtual void triggerOnInit();

    // Typed read of a field or extra value (double, std::int64_t, bool or std::string);
    // throws when the key is absent or holds another kind (a double accepts an Int).
    template <typename T>
    T get(const std::string& key) const;

    // The set single-object fields and object extra values that are of class T, in listing order.
    template <typename T>
    std::vector<std::shared_ptr<T>> getValues() const;

    static const std::vector<std::string>& staticTypeList();

protected:
    // The constructor that generated classes reach: the most derived one hands down the list of
    // its class, built once per class, so that a new object looks its list up once.
    explicit Object(const std::vector<std::string>* typeList) : m_type_list(typeList) {}

    const std::vector<std::string>* m_type_list;

    // Initialises one field's object as part of this object's walk. An object whose walk is
    // already on the stack is skipped, so that cyclic graphs end.
    static void initField(Object* child);

    // Generated destructors hand their object fields here, to be freed on a bounded stack.
    template <typename... Fields>
    void releaseObjects(Fields&... fields) {
        ObjectRelease::release(*this, fields...);
    }
    template <typename T>
    static void initField(const std::shared_ptr<T>& child) {
        initField(static_cast<Object*>(child.get()));
    }

private:
    friend class ExpressionEvaluator;
    friend class Evaluator;

    void setName(const std::string& name) { m_name = name; }

    DynamicValues m_dynamic_values;
    ModelDeclPtr m_model_decl;
    std::string m_name;
    // Not a strong reference: an owner holds its children through fields, and a cycle of
    // shared pointers would never be freed.
    std::weak_ptr<Object> m_owner;
    bool m_initialized = false;
    bool m_init_walking = false;
};

// The native type of each kind that Object::get reads.
template <AnyType K>
struct NativeOf;
template <>
struct NativeOf<AnyType::Real> {
    using type = double;
};
template <>
struct NativeOf<AnyType::Int> {
    using type = std::int64_t;
};
template <>
struct NativeOf<AnyType::Bool> {
    using type = bool;
};
template <>
struct NativeOf<AnyType::String> {
    using type = std::string;
};

// The typed reads behind Object::get, instantiated for Real, Int, Bool and String.
class ObjectInternal {
public:
    template <AnyType K>
    static typename NativeOf<K>::type internal_get(const Object& object, const std::string& key);
};

template <typename T>
T Object::get(const std::string& key) const {
    if constexpr (std::is_same_v<T, double>)
        return ObjectInternal::internal_get<AnyType::Real>(*this, key);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return ObjectInternal::internal_get<AnyType::Int>(*this, key);
    else if constexpr (std::is_same_v<T, bool>)
        return ObjectInternal::internal_get<AnyType::Bool>(*this, key);
    else {
        static_assert(std::is_same_v<T, std::string>, "get reads double, std::int64_t, bool or std::string");
        return ObjectInternal::internal_get<AnyType::String>(*this, key);
    }
}

template <typename T>
std::vector<std::shared_ptr<T>> Object::getValues() const {
    ObjectList fields;
    extractObjectFieldsTo(fields);
    std::vector<std::shared_ptr<T>> values;
    for (ObjectPtr& field : fields)
        if (auto value = std::dynamic_pointer_cast<T>(std::move(field))) values.push_back(std::move(value));
    return values;
}

}  // namespace Kelvo::Core

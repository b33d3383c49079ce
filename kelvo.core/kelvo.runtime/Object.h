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

#ifndef SWIG
// Frees the objects that destructors drop on a bounded stack, however long the chain of objects
// holding the next. A destructor hands its object fields here before its members are destroyed.
// Each thread's stack gets a floor, computed once per thread from the stack's own bounds, so that
// every module carrying a copy of this runtime draws the same line and a chain that crosses
// modules gets no more stack than one within a module. A drop above the floor costs one
// comparison: its members free their objects as they always would. The first drop below it frees
// its objects in place as the outermost; deeper drops hand theirs to it, and it frees them one
// after another once its own are freed. A position outside the thread's stack (a coroutine's own
// stack) counts as below the floor.
class ObjectRelease {
public:
    // The object fields of a dying object (the classes may be incomplete where a destructor is
    // defined inline).
    template <typename... Fields>
    static void release(Fields&... fields) {
        if (!aboveFloor() && !(ownsNothing(fields) && ...)) releaseOffThePath(fields...);
    }
    // The objects among a dying object's extra values, directly or in lists.
    static void release(DynamicValues& values) {
        if (values.m_entries.data()) releaseValues(values);  // the test the list's destructor makes too
    }

private:
    // Whether a field shares the ownership of nothing (it has no reference count block, so an
    // empty weak pointer does not order before it): the test its own destructor makes.
    template <typename T>
    static bool ownsNothing(const std::shared_ptr<T>& field) {
        return !std::weak_ptr<void>().owner_before(field);
    }
    template <typename T>
    static bool ownsNothing(const std::vector<std::shared_ptr<T>>& list) {
        return !list.data();
    }

    // Where the stack is now: the stack pointer itself, never a sanitizer's stand-in for a local.
    [[gnu::always_inline]] static std::uintptr_t stackPosition() {
#if defined(__x86_64__)
        std::uintptr_t position;
        asm("mov {%%rsp, %0|%0, rsp}" : "=r"(position));  // either dialect (-masm=intel); no frame pointer
        return position;
#else
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
    }

    // Whether the stack position lies in [floor, floor + room): false until the thread's floor
    // is known (both zero), so that the thread's first drop that owns something measures it.
    [[gnu::always_inline]] static bool aboveFloor() { return stackPosition() - t_stack.floor < t_stack.room; }

    // Out of line, so that a destructor stays as small as one that only destroys its members.
    template <typename... Fields>
    [[gnu::noinline, gnu::cold]] static void releaseOffThePath(Fields&... fields) {
        if (!t_stack.room && measureStack()) return;
        if (t_stack.deferred) return (defer(fields), ...);
        Outermost outermost;
        (drop(fields), ...);
    }
    static void releaseValues(DynamicValues& values);
    // Sets the thread's floor from its stack's bounds; whether the drop is above it.
    static bool measureStack();

    // The first drop below the floor: once its own objects are freed, frees what deeper drops
    // handed to it.
    class Outermost {
    public:
        Outermost() { t_stack.deferred = &m_deferred; }
        ~Outermost() {
            if (!m_deferred.empty()) releaseDeferred(m_deferred);
            t_stack.deferred = nullptr;
        }
        Outermost(const Outermost&) = delete;
        Outermost& operator=(const Outermost&) = delete;

    private:
        std::vector<std::shared_ptr<void>> m_deferred;
    };

    template <typename T>
    static void drop(std::shared_ptr<T>& field) {
        field.reset();
    }
    template <typename T>
    static void drop(std::vector<std::shared_ptr<T>>& list) {
        for (std::shared_ptr<T>& field : list) field.reset();
    }
    template <typename T>
    static void defer(std::shared_ptr<T>& field) {
        if (!ownsNothing(field)) defer(std::shared_ptr<void>(std::move(field)));
    }
    template <typename T>
    static void defer(std::vector<std::shared_ptr<T>>& list) {
        for (std::shared_ptr<T>& field : list) defer(field);
    }
    static void defer(std::shared_ptr<void> object);
    static void releaseDeferred(std::vector<std::shared_ptr<void>>& deferred);
    // Calls visit on each object in the value and in the lists inside it.
    template <typename Visit>
    static void visitObjects(Any& value, const Visit& visit);

    // The thread's stack as the release sees it, in one plain value that every destructor reads
    // cheaply: where drops free their objects in place, and the outermost drop's list while one
    // runs.
    struct Stack {
        std::uintptr_t floor;
        std::uintptr_t room;
        std::vector<std::shared_ptr<void>>* deferred;
    };
    static inline thread_local Stack t_stack{};
};
#endif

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

    // Generated destructors hand their object fields here (ObjectRelease above).
    template <typename... Fields>
    static void releaseObjects(Fields&... fields) {
        ObjectRelease::release(fields...);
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

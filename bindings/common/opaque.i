// What modules lend one another for the types they know, and the freeing of opaque objects.
//
// A module lends, for each type it knows, how to free an owned value of it and, for a shared
// reference to a model class, how to make one from the root's by a checked cast. Another module
// may hand out the type (an object under its most derived class, see kelvo_wrapObject) or free it
// without having compiled it. Owned results of types that no loaded module has bound to a Python
// class come out as opaque objects: SWIG 4.1 frees such an object's native value only through the
// bound class, so it would leak the value and print "swig/python detected a memory leak" to
// stdout; here the module's opaque objects free it themselves. Part of the shared interface (kelvo.i).

%fragment("kelvo_opaque", "header", fragment="kelvo_registry") %{
#include <memory>
#include <unordered_map>

#include "kelvo.runtime/Object.h"

namespace {

// Every module that knows a type lends the same operations for it.
struct KelvoTypeOperations {
  void (*release)(void* value);                          // frees an owned value
  void* (*share)(const Kelvo::Core::ObjectPtr& object);  // a new shared reference, or null if not one of the class
};

template <class T>
void kelvo_deleteAs(void* value) {
  delete static_cast<T*>(value);
}

template <class Class>
void* kelvo_shareAs(const Kelvo::Core::ObjectPtr& object) {
  std::shared_ptr<Class> cast = std::dynamic_pointer_cast<Class>(object);
  return cast ? new std::shared_ptr<Class>(std::move(cast)) : 0;
}

const char* const kelvo_lentCapsuleName = "kelvo.lent_operations";

// The lent operations by registry entry name: a dict in SWIG's shared runtime module, which every
// module holds from its first lending on, since objects are freed even after sys.modules is
// cleared at exit. Borrowed; null with no error set if it cannot be had.
PyObject* kelvo_lentOperations() {
  static PyObject* lent = 0;
  if (lent) return lent;
  // Added only where none is (PyDict_SetDefault), as the registry is: making the dict may collect
  // garbage and so let another thread's import lend first.
  PyObject* runtime = kelvo_runtimeModule();
  PyObject* attributes = runtime ? PyModule_GetDict(runtime) : 0;
  PyObject* fresh = attributes ? PyDict_New() : 0;
  PyObject* key = fresh ? PyUnicode_InternFromString("kelvo_lent_operations") : 0;
  PyObject* shared = key ? PyDict_SetDefault(attributes, key, fresh) : 0;
  Py_XINCREF(shared);
  Py_XDECREF(key);
  Py_XDECREF(fresh);
  PyErr_Clear();
  lent = shared;
  return lent;
}

// Lends `operations` (static) for `type`, unless a module lent them before.
void kelvo_lend(const swig_type_info* type, const KelvoTypeOperations* operations) {
  PyObject* lent = kelvo_lentOperations();
  PyObject* key = lent ? PyUnicode_FromString(type->name) : 0;
  PyObject* capsule = key ? PyCapsule_New(const_cast<KelvoTypeOperations*>(operations), kelvo_lentCapsuleName, 0) : 0;
  if (capsule) PyDict_SetDefault(lent, key, capsule);
  Py_XDECREF(capsule);
  Py_XDECREF(key);
  PyErr_Clear();
}

// The operations some loaded module lent for `type`, or null; remembered once found.
const KelvoTypeOperations* kelvo_operationsOf(const swig_type_info* type) {
  static auto* found = new std::unordered_map<const swig_type_info*, const KelvoTypeOperations*>();
  auto known = found->find(type);
  if (known != found->end()) return known->second;
  PyObject *error, *value, *traceback;
  PyErr_Fetch(&error, &value, &traceback);  // a dealloc may run while an exception is set
  PyObject* lent = kelvo_lentOperations();
  PyObject* capsule = lent ? PyDict_GetItemString(lent, type->name) : 0;
  const auto* operations =
      capsule ? static_cast<const KelvoTypeOperations*>(PyCapsule_GetPointer(capsule, kelvo_lentCapsuleName)) : 0;
  PyErr_Clear();
  PyErr_Restore(error, value, traceback);
  if (operations) (*found)[type] = operations;
  return operations;
}

template <class T>
void kelvo_lendDeleter(const swig_type_info* type) {
  static const KelvoTypeOperations operations = {&kelvo_deleteAs<T>, 0};
  kelvo_lend(type, &operations);
}

template <class Class>
void kelvo_lendSharedClass(const swig_type_info* type) {
  static const KelvoTypeOperations operations = {&kelvo_deleteAs<std::shared_ptr<Class> >, &kelvo_shareAs<Class>};
  kelvo_lend(type, &operations);
}

destructor kelvo_swigDealloc = 0;

void kelvo_deallocSwigObject(PyObject* object) {
  SwigPyObject* swigObject = reinterpret_cast<SwigPyObject*>(object);
  if (swigObject->own == SWIG_POINTER_OWN && swigObject->ty) {
    SwigPyClientData* bound = static_cast<SwigPyClientData*>(swigObject->ty->clientdata);
    const KelvoTypeOperations* operations = (bound && bound->destroy) ? 0 : kelvo_operationsOf(swigObject->ty);
    if (operations) {
      operations->release(swigObject->ptr);
      swigObject->own = 0;
      Py_XDECREF(Swig_Capsule_global);  // taken when the owning object was made
    }
  }
  kelvo_swigDealloc(object);
}

}  // namespace
%}

%fragment("kelvo_opaque");
%init %{
  if (!kelvo_swigDealloc) {
    kelvo_swigDealloc = SwigPyObject_type()->tp_dealloc;
    SwigPyObject_type()->tp_dealloc = kelvo_deallocSwigObject;
  }
%}

// TYPE, a value type that the module can hand out, frees itself as an opaque object too.
%define %kelvo_deleter(TYPE...)
%fragment("kelvo_deleter<" #TYPE ">", "init", fragment="kelvo_opaque") %{
  kelvo_lendDeleter< TYPE >($descriptor(TYPE *));
%}
%fragment("kelvo_deleter<" #TYPE ">");
%enddef

// TYPE, a class held by shared reference: SWIG's shared reference to it, which frees itself as an
// opaque object too.
%define %kelvo_shared(TYPE...)
%shared_ptr(TYPE)
%kelvo_deleter(std::shared_ptr< TYPE >)
%enddef

// CLASS, a class of the root's chains, as %kelvo_shared; the module lends every module its checked
// cast from the root's shared reference, by which kelvo_wrapObject hands its objects out.
%define %kelvo_shared_cast(CLASS...)
%shared_ptr(CLASS)
%fragment("kelvo_shared_class<" #CLASS ">", "init", fragment="kelvo_opaque") %{
  kelvo_lendSharedClass< CLASS >($descriptor(std::shared_ptr< CLASS > *));
%}
%fragment("kelvo_shared_class<" #CLASS ">");
%enddef

// CLASS as %kelvo_shared_cast, for a module whose functions also hand out lists of it.
%define %kelvo_shared_class(CLASS...)
%kelvo_shared_cast(CLASS)
%kelvo_deleter(std::vector<std::shared_ptr< CLASS > >)
%enddef

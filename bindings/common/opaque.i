// Owned results of types that no loaded module has bound to a Python class come out as opaque
// objects. SWIG 4.1 frees such an object's native value only through the bound class, so it
// would leak the value and print "swig/python detected a memory leak" to stdout; here the
// module's opaque objects free it themselves. Part of the shared interface (kelvo.i).

%fragment("kelvo_opaque", "header") %{
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using KelvoDeleter = void (*)(void*);

template <class T>
void kelvo_deleteAs(void* value) {
  delete static_cast<T*>(value);
}

// Deleters of the value types named by %kelvo_deleter, by registry entry.
std::unordered_map<const swig_type_info*, KelvoDeleter>& kelvo_valueDeleters() {
  static std::unordered_map<const swig_type_info*, KelvoDeleter> deleters;
  return deleters;
}

// Every shared reference, list of shared references and allocator has one layout whatever
// its class (see kelvo_wrapObject), so one deleter serves each of these shapes.
KelvoDeleter kelvo_findDeleter(const swig_type_info* type) {
  struct Shape {
    const char* prefix;
    KelvoDeleter deleter;
  };
  static const Shape shapes[] = {
      {"_p_std__shared_ptrT_", &kelvo_deleteAs<std::shared_ptr<void> >},
      {"_p_std__vectorT_std__shared_ptrT_", &kelvo_deleteAs<std::vector<std::shared_ptr<void> > >},
      {"_p_std__allocatorT_", &kelvo_deleteAs<std::allocator<char> >},
  };
  for (const Shape& shape : shapes)
    if (std::strncmp(type->name, shape.prefix, std::strlen(shape.prefix)) == 0) return shape.deleter;
  auto found = kelvo_valueDeleters().find(type);
  return found == kelvo_valueDeleters().end() ? 0 : found->second;
}

destructor kelvo_swigDealloc = 0;

void kelvo_deallocSwigObject(PyObject* object) {
  SwigPyObject* swigObject = reinterpret_cast<SwigPyObject*>(object);
  if (swigObject->own == SWIG_POINTER_OWN && swigObject->ty) {
    SwigPyClientData* bound = static_cast<SwigPyClientData*>(swigObject->ty->clientdata);
    KelvoDeleter deleter = (bound && bound->destroy) ? 0 : kelvo_findDeleter(swigObject->ty);
    if (deleter) {
      deleter(swigObject->ptr);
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
  kelvo_valueDeleters()[$descriptor(TYPE *)] = &kelvo_deleteAs< TYPE >;
%}
%fragment("kelvo_deleter<" #TYPE ">");
%enddef

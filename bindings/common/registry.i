// How a module holds on to the shared registry of types. Part of the shared interface (kelvo.i).
//
// The registry is the capsule "type_pointer_capsule" of SWIG's runtime module, an interpreter-level
// module found through sys.modules. SWIG 4.1 imports that module anew for every type lookup that its
// per-module cache has not answered yet (each new query text, the first conversion of a list or of a
// wrong string argument) and, when the import fails, walks a null registry. Test runners that
// restore sys.modules take the runtime module away, which also frees the registry's type bindings
// with it. So each module holds the runtime module from its import on, and SWIG's runtime is told
// to remember the registry once found (SWIG_LINK_RUNTIME: it then asks SWIG_ReturnGlobalTypeList,
// below, until it gets an answer, and keeps that answer). Modules imported on several threads at once
// must still make one registry: finding it, publishing it as the first module and holding the runtime
// module are one step (kelvo_registry) that every path of SWIG's runtime goes through.
//
// A module that cannot have the registry refuses to import. SWIG_InitializeModule has by then built
// the module's types on their own and marked the module initialised, so that a retry of the import
// would link the module into the registry without merging its types; the refusal undoes that first.

%begin %{
#define SWIG_LINK_RUNTIME
%}

%fragment("kelvo_registry", "header") %{
#include "kelvo.runtime/ObjectRelease.h"

namespace {

// SWIG's runtime module where this module found or published the registry, held from then on (the
// module's import), and that registry: null before.
PyObject* kelvo_heldRuntime = 0;
swig_module_info* kelvo_joinedRegistry = 0;

// Whether this module's copy of the object release could not read the records of the other
// modules sharing the registry: the module then refuses to import.
bool kelvo_releaseApart = false;

// The copies of the object release that the modules sharing a registry carry (one each) share one
// record of the drops in progress per thread, so that a chain whose links switch modules is freed
// by one drop. The first Kelvo module publishes its meeting point with the registry itself, as the
// registry's module data (which SWIG's Python runtime leaves unused), in the same step as it finds
// or publishes the registry: so every module that shares the registry finds the same point, and
// nothing else can part them. The runtime module's attribute kelvo_object_release names the same
// capsule for a C++ host that carries a copy of its own. Whether this module's copy reads the
// records that point reaches (a point of another layout, another name, is not read).
bool kelvo_meetObjectRelease(swig_module_info* registry, PyObject* attributes, PyObject* unpublished) {
  using Kelvo::Core::ObjectRelease;
  if (!registry->clientdata && unpublished) {
    // Made before the look-ups with a stand-in pointer: from reading the module data to writing it
    // nothing allocates (a collection could let another import in between).
    PyCapsule_SetPointer(unpublished, const_cast<ObjectRelease::ThreadDropsOf*>(ObjectRelease::meetingPoint()));
    Py_INCREF(unpublished);
    registry->clientdata = unpublished;  // held as long as the registry, for the process's life
    PyObject* attribute = PyUnicode_FromString("kelvo_object_release");
    if (attribute) PyDict_SetDefault(attributes, attribute, unpublished);
    Py_XDECREF(attribute);
  }
  PyObject* published = static_cast<PyObject*>(registry->clientdata);
  if (!published || !PyCapsule_IsValid(published, ObjectRelease::kMeetingName)) return false;
  const void* point = PyCapsule_GetPointer(published, ObjectRelease::kMeetingName);
  return ObjectRelease::meet(static_cast<const ObjectRelease::ThreadDropsOf*>(point));
}

// Finds the registry in SWIG's runtime module (making that module if sys.modules has none) or, given
// this module's own table and no registry there yet, publishes that table as the registry; holds the
// runtime module the first time. Modules imported on several threads at once must not both find
// none and each publish their own, so from the look-up in sys.modules to the publishing nothing runs
// Python code or releases the GIL: no import (PyCapsule_Import runs the import system) and no decref
// of anything that may have a finalizer. Making the runtime module may run a collection, which may
// run finalizers; so each entry is added only where none is (PyDict_SetDefault), never replaced.
// The registry, or null with no error set if the runtime module's entry cannot hold one; once had,
// always that one.
swig_module_info* kelvo_registry(swig_module_info* own) {
  if (kelvo_joinedRegistry) return kelvo_joinedRegistry;
  const char* const runtimeName = "swig_runtime_data" SWIG_RUNTIME_VERSION;
  // Made before the look-ups: creating an object with no finalizer runs nothing, but freeing this
  // unpublished capsule must not unregister the module (SWIG's destructor is set once published).
  PyObject* capsule = own ? PyCapsule_New(own, SWIGPY_CAPSULE_NAME, 0) : 0;
  PyObject* meeting = PyCapsule_New(&kelvo_releaseApart, Kelvo::Core::ObjectRelease::kMeetingName, 0);
  PyObject* modules = PyImport_GetModuleDict();
  PyObject* runtime = PyDict_GetItemString(modules, runtimeName);
  if (!runtime) {
    // Making a module may run a collection: once made, it goes in only if no one else's went in meanwhile.
    PyObject* made = PyModule_New(runtimeName);
    PyObject* name = made ? PyUnicode_FromString(runtimeName) : 0;
    runtime = name ? PyDict_SetDefault(modules, name, made) : 0;
    Py_XDECREF(name);
    Py_XDECREF(made);  // a plain module: freeing an unpublished one runs nothing
  }
  PyObject* attributes = runtime && PyModule_Check(runtime) ? PyModule_GetDict(runtime) : 0;
  PyObject* found = attributes ? PyDict_GetItemString(attributes, SWIGPY_CAPSULE_ATTR_NAME) : 0;
  if (!found && attributes && capsule) {
    PyObject* attribute = PyUnicode_FromString(SWIGPY_CAPSULE_ATTR_NAME);
    found = attribute ? PyDict_SetDefault(attributes, attribute, capsule) : 0;
    Py_XDECREF(attribute);
    if (found == capsule) {  // published, as SWIG_Python_SetModule does
      PyCapsule_SetDestructor(capsule, SWIG_Python_DestroyModule);
      ++interpreter_counter;
      Swig_Capsule_global = capsule;
    }
  }
  const bool publishedOwn = found && found == capsule;
  Py_XDECREF(capsule);  // kept by the runtime module if published
  auto* registry = found ? static_cast<swig_module_info*>(PyCapsule_GetPointer(found, SWIGPY_CAPSULE_NAME)) : 0;
  if (registry && !kelvo_meetObjectRelease(registry, attributes, meeting) && !publishedOwn) {
    kelvo_releaseApart = true;  // joined nothing: the import is refused
    registry = 0;
  }
  Py_XDECREF(meeting);  // held by the registry if published
  if (registry) {
    Py_INCREF(runtime);
    kelvo_heldRuntime = runtime;
    kelvo_joinedRegistry = registry;
  }
  PyErr_Clear();
  return registry;
}

// SWIG's runtime module, which carries the registry and what modules lend one another (opaque.i).
// Borrowed; null if the module could not have the registry (its import then failed).
PyObject* kelvo_runtimeModule() {
  return kelvo_heldRuntime;
}

// Where SWIG_InitializeModule publishes this module's table when it found no registry: the same step,
// which joins the registry instead if another module published one since.
void kelvo_publishRegistry(swig_module_info* own) {
  swig_module_info* registry = kelvo_registry(own);
  if (registry && registry != own) {
    own->next = registry->next;
    registry->next = own;
  }
}

// Undoes what SWIG_InitializeModule did to a module that had no registry, so that the next import
// initialises the module again and joins the registry in full. Having none, the module was linked
// into no registry and built its types on their own: every cast into its own cast lists, and no
// other module saw them. Each type and cast then stands as generated, and the module uninitialised.
void kelvo_forgetTypes(swig_module_info* own) {
  for (size_t i = 0; i < own->size; ++i) {
    own->type_initial[i]->cast = 0;
    for (swig_cast_info* cast = own->cast_initial[i]; cast->type; ++cast) cast->next = cast->prev = 0;
    own->types[i] = 0;
  }
  own->next = 0;
}

}  // namespace

// Where SWIG's runtime finds the registry (SWIG_GetModule asks until it has an answer, then keeps it).
extern "C" void* SWIG_ReturnGlobalTypeList(void*) {
  return kelvo_registry(0);
}

#undef SWIG_SetModule
#define SWIG_SetModule(clientdata, own) kelvo_publishRegistry(own)
%}

%fragment("kelvo_registry");
%init %{
  // The module has joined the registry (or published it, as the first module) and holds the runtime
  // module: from now on SWIG's runtime looks types up there without importing anything. Or it had
  // none, and leaves nothing behind that a retry could trust.
  if (!kelvo_joinedRegistry) {
    kelvo_forgetTypes(&swig_module);
    Py_DECREF(m);
    PyErr_SetString(PyExc_ImportError,
                    kelvo_releaseApart ? "the Kelvo modules imported before free their objects by another object release "
                                         "(another release of Kelvo, or one that has dropped objects already)"
                                       : "the shared registry of types could not be found");
    return NULL;
  }
%}

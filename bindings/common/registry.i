// How a module holds on to the shared registry of types. Part of the shared interface (kelvo.i).
//
// The registry is the capsule "type_pointer_capsule" of SWIG's runtime module, an interpreter-level
// module found through sys.modules. SWIG 4.1 imports that module anew for every type lookup that its
// per-module cache has not answered yet (each new query text, the first conversion of a list or of a
// wrong string argument) and, when the import fails, walks a null registry. Test runners that
// restore sys.modules take the runtime module away, which also frees the registry's type bindings
// with it. So each module holds the runtime module from its import on, and SWIG's runtime is told
// to remember the registry once found (SWIG_LINK_RUNTIME: it then asks SWIG_ReturnGlobalTypeList,
// below, until it gets an answer, and keeps that answer).

%begin %{
#define SWIG_LINK_RUNTIME
%}

%fragment("kelvo_registry", "header") %{
// Where SWIG's runtime finds the registry: the capsule of its runtime module, or null with no error
// set before any module has published one.
extern "C" void* SWIG_ReturnGlobalTypeList(void*) {
  void* registry = PyCapsule_Import(SWIGPY_CAPSULE_NAME, 0);
  if (!registry) PyErr_Clear();
  return registry;
}

namespace {

// SWIG's runtime module, which carries the registry and what modules lend one another (opaque.i).
// Held from the module's import on, where it is called first. Borrowed; null if it could not be had.
PyObject* kelvo_runtimeModule() {
  static PyObject* const runtime = [] {
    PyObject* found = PyImport_AddModule("swig_runtime_data" SWIG_RUNTIME_VERSION);
    if (!found) PyErr_Clear();
    Py_XINCREF(found);
    return found;
  }();
  return runtime;
}

}  // namespace
%}

%fragment("kelvo_registry");
%init %{
  // The module has joined the registry (or published it, as the first module): from now on SWIG's
  // runtime looks types up there without importing anything.
  kelvo_runtimeModule();
  if (!SWIG_GetModule(0)) {
    PyErr_SetString(PyExc_ImportError, "the shared registry of types could not be found");
    return NULL;
  }
%}

// Conversions that hand lists over as plain Python lists, applied per function by the module
// interfaces: object lists under each entry's most derived class, and lists of reals.
// Part of the shared interface (kelvo.i).

%fragment("kelvo_lists", "header", fragment="kelvo_opaque") %{
#include <memory>
#include <string>
#include <vector>

#include "kelvo.runtime/Object.h"

// A new owning proxy of the object under the most derived class of its type list that some loaded
// module knows, or None. Its shared reference is made by that class's checked cast, lent by a module
// that knows the class (see opaque.i); an object that is none of them comes out as the root.
inline PyObject* kelvo_wrapObject(const Kelvo::Core::ObjectPtr& object) {
  if (!object) return SWIG_Py_Void();
  const std::vector<std::string>& names = object->getTypeList();
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const std::string query = "std::shared_ptr< " + *name + " > *";
    swig_type_info* type = SWIG_TypeQuery(query.c_str());  // remembered per query text
    const KelvoTypeOperations* operations = type ? kelvo_operationsOf(type) : 0;
    if (void* shared = (operations && operations->share) ? operations->share(object) : 0)
      return SWIG_NewPointerObj(shared, type, SWIG_POINTER_OWN);
  }
  return SWIG_NewPointerObj(new Kelvo::Core::ObjectPtr(object), SWIG_TypeQuery("std::shared_ptr< Kelvo::Core::Object > *"),
                            SWIG_POINTER_OWN);
}

// A new Python list with one item per value, made by `item`; null with the error set when an item fails.
template <class Value, class Item>
PyObject* kelvo_pythonList(const std::vector<Value>& values, Item item) {
  PyObject* items = PyList_New(static_cast<Py_ssize_t>(values.size()));
  for (std::size_t i = 0; items && i < values.size(); ++i) {
    PyObject* converted = item(values[i]);
    if (!converted) Py_CLEAR(items);
    else PyList_SET_ITEM(items, static_cast<Py_ssize_t>(i), converted);
  }
  return items;
}

template <class T>
PyObject* kelvo_wrapObjectList(const std::vector<std::shared_ptr<T> >& list) {
  return kelvo_pythonList(list, [](const std::shared_ptr<T>& object) { return kelvo_wrapObject(object); });
}

inline PyObject* kelvo_wrapRealList(const std::vector<double>& values) {
  return kelvo_pythonList(values, PyFloat_FromDouble);
}

// A list (or a subclass of list) of floats and ints, bools included; None is the empty list.
// Fails with the interpreter's error set: TypeError "not a list" or "list must contain numbers",
// or OverflowError for an int too large for a real.
inline bool kelvo_unwrapRealList(PyObject* argument, std::vector<double>& values) {
  values.clear();
  if (argument == Py_None) return true;
  if (!PyList_Check(argument)) {
    PyErr_SetString(PyExc_TypeError, "not a list");
    return false;
  }
  const Py_ssize_t count = PyList_GET_SIZE(argument);
  values.reserve(static_cast<std::size_t>(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* item = PyList_GET_ITEM(argument, i);
    if (PyFloat_Check(item)) {
      values.push_back(PyFloat_AS_DOUBLE(item));
    } else if (PyLong_Check(item)) {
      const double value = PyLong_AsDouble(item);
      if (value == -1.0 && PyErr_Occurred()) return false;
      values.push_back(value);
    } else {
      PyErr_SetString(PyExc_TypeError, "list must contain numbers");
      return false;
    }
  }
  return true;
}
%}

// The result of FUNCTION, a list of shared references to ELEMENT, as a Python list of proxies.
%define %kelvo_wrap_object_list(ELEMENT, FUNCTION)
%typemap(out, fragment="kelvo_lists") std::vector<std::shared_ptr< ELEMENT > > FUNCTION %{
  $result = kelvo_wrapObjectList< ELEMENT >($1);
  if (!$result) SWIG_fail;
%}
%enddef

// The result of FUNCTION, one object, as a proxy of its most derived class.
%define %kelvo_wrap_object(FUNCTION)
%typemap(out, fragment="kelvo_lists") std::shared_ptr< Kelvo::Core::Object > FUNCTION %{
  $result = kelvo_wrapObject($1);
  if (!$result) SWIG_fail;
%}
%enddef

// The result of FUNCTION, a list of reals, as a Python list of floats.
%define %kelvo_wrap_real_list(FUNCTION)
%typemap(out, fragment="kelvo_lists") std::vector<double> FUNCTION %{
  $result = kelvo_wrapRealList($1);
  if (!$result) SWIG_fail;
%}
%enddef

// Every list-of-reals parameter named NAME, taken from a Python list of numbers. Parameters are
// converted from left to right, so the first failing one ends the call before anything runs.
%define %kelvo_unwrap_real_list(NAME)
%typemap(in, fragment="kelvo_lists") std::vector<double> NAME (std::vector<double> values) %{
  if (!kelvo_unwrapRealList($input, values)) SWIG_fail;
  $1 = std::move(values);
%}
%typemap(typecheck, precedence=SWIG_TYPECHECK_DOUBLE_ARRAY) std::vector<double> NAME %{
  $1 = PyList_Check($input) || $input == Py_None;
%}
%enddef

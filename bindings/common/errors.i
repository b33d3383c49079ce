// How failures cross into Python. Part of the shared interface (kelvo.i): it must precede
// std_string.i and std_vector.i, because %exception and typemaps apply only to what follows them.

%include <exception.i>

%fragment("kelvo_proxies", "header") %{
#include <cstring>
#include <memory>

#include "kelvo.runtime/Object.h"

// After an explicit delete_X, what the proxy held is gone: leave the proxy empty instead of
// dangling, so that its later use fails cleanly and its death frees nothing twice.
// `converted` is what the argument conversion produced; it differs from the proxy's own
// pointer when the proxy was converted through a cast, and then the proxy keeps its reference.
inline void kelvo_emptyDeletedProxy(PyObject* input, void* converted, swig_type_info* valueType) {
  if (Py_REFCNT(input) == 0) return;  // the proxy's own death: nothing is left to use
  SwigPyObject* proxy = SWIG_Python_GetSwigThis(input);
  if (!proxy || proxy->ptr != converted) return;
  if (proxy->ty == valueType) {
    proxy->ptr = 0;  // a value: the conversion already took ownership away
  } else if (proxy->own) {
    // A shared reference: the destructor deletes the proxy's heap-held reference; an empty
    // one takes its place, so that casts of the proxy still read a valid (empty) reference.
    proxy->ptr = new std::shared_ptr<Kelvo::Core::Object>();
  }
}
%}

// Native exceptions become Python exceptions carrying the message; nothing reaches std::terminate.
// SwigPyIterator's == / != / - are covered too (SWIG leaves them unguarded). GUARD, code that may
// refuse the call first, serves the functions named below.
%define %kelvo_exception(NAME, GUARD)
%exception NAME {
  GUARD
  try {
    $action
  } catch (const std::exception& error) {
    SWIG_exception(SWIG_RuntimeError, error.what());
  } catch (...) {
    SWIG_exception(SWIG_RuntimeError, "unknown native exception");
  }
}
%enddef
%kelvo_exception(, )

// Iterators of different kinds: RuntimeError "bad iterator type". The container operations
// get std_except.i's own mapping of std::invalid_argument (ValueError) when std_vector.i follows.
%typemap(throws, noblock=1) std::invalid_argument {
  SWIG_exception(SWIG_RuntimeError, $1.what());
}
// SWIG turns any failure of a binary operator into NotImplemented, which would make == of two
// iterators of different kinds answer False, and `it + n` past the end a TypeError, instead of
// raising their own errors.
%feature("python:maybecall", "0") swig::SwigPyIterator::operator==;
%feature("python:maybecall", "0") swig::SwigPyIterator::operator!=;
%feature("python:maybecall", "0") swig::SwigPyIterator::operator-;
%feature("python:maybecall", "0") swig::SwigPyIterator::operator+;

// The object of a member function: None, or a proxy emptied by delete_X or holding an empty
// reference, fails cleanly instead of being used. For delete_X the proxy is left empty (see
// kelvo_emptyDeletedProxy).
%typemap(check, noblock=1, fragment="kelvo_proxies") SWIGTYPE *self, const SWIGTYPE *self {
  if (std::strncmp("$symname", "delete_", 7) == 0) {
    kelvo_emptyDeletedProxy(swig_obj[0], argp$argnum, $descriptor);
  } else if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
}

// An rvalue-reference argument (setDynamic's Any&&, new_Any) is moved from while the proxy keeps
// owning the moved-from value, which holds the same kind with emptied content. (SWIG 4.1 releases
// the proxy's value and deletes it after the call, so that the proxy's next use crashes.)
%typemap(in, noblock=1) SWIGTYPE && (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, %convertptr_flags);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

// front, back and pop_back of an empty sequence are undefined in C++; SWIG calls them unguarded.
%kelvo_exception(front, if (arg1->empty()) SWIG_exception_fail(SWIG_IndexError, "index out of range");)
%kelvo_exception(back, if (arg1->empty()) SWIG_exception_fail(SWIG_IndexError, "index out of range");)
%kelvo_exception(pop_back, if (arg1->empty()) SWIG_exception_fail(SWIG_IndexError, "pop from empty container");)

// The initialisation hook (X_swiginit) given something other than a native wrapper as its second
// argument: TypeError. SWIG 4.1 passes it on to SwigPyObject_append, whose refusal it then
// dereferences. Every X_swiginit calls SWIG_Python_InitShadowInstance, which this checks first.
%header %{
SWIGINTERN PyObject* kelvo_initProxy(PyObject* args) {
  PyObject* arguments[2];
  if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, arguments)) return NULL;
  if (!SwigPyObject_Check(arguments[1])) {
    PyErr_SetString(PyExc_TypeError, "swiginit expects a native wrapper as its second argument");
    return NULL;
  }
  return SWIG_Python_InitShadowInstance(args);
}
#define SWIG_Python_InitShadowInstance kelvo_initProxy
%}

// Mends of SWIG 4.1's own sequence code. Part of the shared interface (kelvo.i), after std_vector.i.

// In a Python sequence passed as a list of shared references, None gives an empty entry
// (SWIG 4.1 refuses it there, although append(None) works).
%fragment("kelvo_sequence_entries", "header", fragment="StdTraits") %{
#include <memory>
namespace swig {
template <class T>
struct traits_asptr<std::shared_ptr<T> > {
  static int asptr(PyObject* object, std::shared_ptr<T>** value) {
    if (object == Py_None) {
      if (value) *value = new std::shared_ptr<T>();
      return SWIG_NEWOBJ;
    }
    swig_type_info* descriptor = type_info<std::shared_ptr<T> >();
    if (!descriptor) return SWIG_ERROR;
    if (!value) return SWIG_ConvertPtr(object, 0, descriptor, 0);
    std::shared_ptr<T>* converted = 0;
    int newmem = 0;
    int result = SWIG_ConvertPtrAndOwn(object, (void**)&converted, descriptor, 0, &newmem);
    if (SWIG_IsOK(result)) {
      if (newmem & SWIG_CAST_NEW_MEMORY) result |= SWIG_NEWOBJMASK;
      *value = converted;
    }
    return result;
  }
};
}  // namespace swig
%}
%fragment("kelvo_sequence_entries");

// Slices. SWIG 4.1 reads a slice with PySlice_GetIndices and ignores its failure, which leaves the
// indices unset for any index that is not a plain int (v["a":] gave some slice); each slice is first
// normalised here with Python's own rules and errors (TypeError, ValueError "slice step cannot be
// zero"), so that SWIG's code sees plain ints.
%fragment("kelvo_slices", "header") %{
inline PyObject* kelvo_normalizedSlice(PyObject* slice) {
  Py_ssize_t start = 0, stop = 0, step = 0;
  if (!PySlice_Check(slice)) {
    PyErr_SetString(PyExc_TypeError, "slice expected");
    return 0;
  }
  if (PySlice_Unpack(slice, &start, &stop, &step) < 0) return 0;
  PyObject* first = PyLong_FromSsize_t(start);
  PyObject* last = PyLong_FromSsize_t(stop);
  PyObject* stride = PyLong_FromSsize_t(step);
  PyObject* normalized = (first && last && stride) ? PySlice_New(first, last, stride) : 0;
  Py_XDECREF(first);
  Py_XDECREF(last);
  Py_XDECREF(stride);
  return normalized;
}
%}
%typemap(check, noblock=1, fragment="kelvo_slices") PySliceObject* (PyObject* normalized = 0) {
  normalized = kelvo_normalizedSlice(reinterpret_cast<PyObject*>($1));
  if (!normalized) SWIG_fail;
  $1 = reinterpret_cast<PySliceObject*>(normalized);
}
%typemap(freearg, noblock=1) PySliceObject* {
  Py_XDECREF(normalized$argnum);
}

// A slice that starts at or past the end is empty, as in Python (SWIG 4.1 read it from position 0:
// v[10:] of three entries gave all three). This overload is more specialised than SWIG's own
// swig::getslice, so every vector's __getitem__ and __getslice__ call it.
%fragment("kelvo_sequence_slices", "header", fragment="SwigPySequence_Base") %{
namespace swig {
template <class T, class A, class Difference>
inline std::vector<T, A>* getslice(const std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step) {
  typedef std::vector<T, A> Sequence;
  Difference first = 0, last = 0;
  slice_adjust(i, j, step, self->size(), first, last);
  Sequence* slice = new Sequence();
  if (step > 0 && i >= static_cast<Difference>(self->size())) return slice;  // slice_adjust left it at 0
  if (step > 0) {
    for (Difference at = first; at < last; at += step) slice->push_back((*self)[at]);
  } else {
    for (Difference at = first; at > last; at += step) slice->push_back((*self)[at]);
  }
  return slice;
}
}  // namespace swig
%}
%fragment("kelvo_sequence_slices");

// A list of values (AnyVector, TokenVector) hands out its entries as copies, owned by their proxies:
// a view into the list would dangle once the list changes. For every const TYPE& result.
%define %kelvo_copied_entries(TYPE)
%typemap(out) const TYPE& %{
  $result = SWIG_NewPointerObj(new TYPE(*$1), $descriptor(TYPE *), SWIG_POINTER_OWN);
%}
%enddef

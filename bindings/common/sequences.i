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

// Reading, replacing and removing slices, as Python's list does for every step but 0. These overloads
// are more specialised than SWIG's own swig::getslice, setslice and delslice, so every vector's
// __getitem__, __setitem__, __delitem__ and the older __getslice__ forms call them. SWIG 4.1's own
// read a slice that starts past the end from position 0 (v[10:] of three entries gave all three),
// and stepped by adding the step to a position, which overflowed for steps near 2**63 (hung,
// crashed, or read the wrong entries).
%fragment("kelvo_sequence_slices", "header", fragment="SwigPySequence_Base") %{
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace swig {
// The entries a slice selects: `count` positions from `first`, `step` apart.
struct SliceSelection {
  Py_ssize_t first;
  Py_ssize_t step;
  Py_ssize_t count;

  Py_ssize_t at(Py_ssize_t k) const { return first + k * step; }  // k < count: within the list
};

// Python's slice rules (PySlice_AdjustIndices) for bounds that count from the end once already
// (as PySlice_GetIndices leaves them); the step is never 0 and above -PY_SSIZE_T_MAX here. No
// expression overflows: the bounds are clamped into [-1, size] before any arithmetic.
template <class Difference>
inline SliceSelection select_slice(Difference i, Difference j, Py_ssize_t step, size_t size) {
  if (step == 0) throw std::invalid_argument("slice step cannot be zero");
  const Py_ssize_t length = static_cast<Py_ssize_t>(size);
  auto clamp = [&](Difference bound) -> Py_ssize_t {
    if (bound < 0) return step < 0 ? -1 : 0;
    if (bound >= static_cast<Difference>(length)) return step < 0 ? length - 1 : length;
    return static_cast<Py_ssize_t>(bound);
  };
  const Py_ssize_t start = clamp(i), stop = clamp(j);
  Py_ssize_t count = 0;
  if (step > 0 && start < stop) count = (stop - start - 1) / step + 1;
  if (step < 0 && stop < start) count = (start - stop - 1) / -step + 1;
  return {start, step, count};
}

template <class T, class A, class Difference>
inline std::vector<T, A>* getslice(const std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step) {
  const SliceSelection selection = select_slice(i, j, step, self->size());
  std::vector<T, A>* slice = new std::vector<T, A>();
  slice->reserve(static_cast<size_t>(selection.count));
  for (Py_ssize_t k = 0; k < selection.count; ++k) slice->push_back((*self)[selection.at(k)]);
  return slice;
}

template <class T, class A, class Difference, class InputSeq>
inline void setslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step, const InputSeq& is = InputSeq()) {
  const SliceSelection selection = select_slice(i, j, step, self->size());
  const std::vector<T, A> entries(is.begin(), is.end());  // `is` may be this very list
  if (step == 1) {
    // Any length: the range from the start (up to the stop, if after it) is replaced.
    auto first = self->begin() + selection.first;
    self->erase(first, first + selection.count);
    self->insert(self->begin() + selection.first, entries.begin(), entries.end());
    return;
  }
  if (entries.size() != static_cast<size_t>(selection.count)) {
    char message[128];
    std::snprintf(message, sizeof message, "attempt to assign sequence of size %lu to extended slice of size %lu",
                  static_cast<unsigned long>(entries.size()), static_cast<unsigned long>(selection.count));
    throw std::invalid_argument(message);
  }
  for (Py_ssize_t k = 0; k < selection.count; ++k) (*self)[selection.at(k)] = entries[k];
}

template <class T, class A, class Difference>
inline void delslice(std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step) {
  SliceSelection selection = select_slice(i, j, step, self->size());
  if (selection.count == 0) return;
  if (step < 0) selection = {selection.at(selection.count - 1), -step, selection.count};  // the same entries, forward
  // Keep every entry that is not selected, in order, then drop the tail.
  Py_ssize_t kept = selection.first, removed = 0;
  for (Py_ssize_t at = selection.first; at < static_cast<Py_ssize_t>(self->size()); ++at) {
    if (removed < selection.count && at == selection.at(removed)) {
      ++removed;
      continue;
    }
    (*self)[kept++] = std::move((*self)[at]);
  }
  self->erase(self->begin() + kept, self->end());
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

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

// A slice that starts at or past the end is empty, as in Python (SWIG 4.1 reads it from
// position 0: v[10:] of three entries gave all three). This overload is more specialised than
// SWIG's own swig::getslice, so every vector's __getitem__ and __getslice__ call it.
%fragment("kelvo_sequence_slices", "header", fragment="SwigPySequence_Base") %{
namespace swig {
template <class T, class A, class Difference>
inline std::vector<T, A>* getslice(const std::vector<T, A>* self, Difference i, Difference j, Py_ssize_t step) {
  typedef std::vector<T, A> Sequence;
  const Difference size = static_cast<Difference>(self->size());
  Difference first = 0, last = 0;
  slice_adjust(i, j, step, self->size(), first, last);
  if (step > 0 && i >= size) return new Sequence();  // slice_adjust leaves such a start at 0
  Sequence* slice = new Sequence();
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

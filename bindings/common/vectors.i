// How a Python argument becomes a native list. Part of the shared interface (kelvo.i), before
// std_vector.i: this fragment takes the place of SWIG 4.1's own "StdVectorTraits", whose conversion
// of a Python sequence leaked the list built so far when an entry could not be converted.

%fragment("StdVectorTraits", "header", fragment="StdSequenceTraits") %{
#include <memory>
#include <vector>

namespace swig {
template <class T>
struct traits_reserve<std::vector<T> > {
  static void reserve(std::vector<T>& seq, typename std::vector<T>::size_type n) { seq.reserve(n); }
};

template <class T>
struct traits_asptr<std::vector<T> > {
  typedef std::vector<T> sequence;

  // A sequence object of the type is used as it is; any other Python sequence is converted entry by
  // entry into a new list, which the caller owns (SWIG_NEWOBJ). A failing entry fails the whole
  // argument with its TypeError, and the list built so far is freed.
  static int asptr(PyObject* obj, sequence** seq) {
    if (obj == Py_None || SWIG_Python_GetSwigThis(obj)) {
      sequence* existing = 0;
      swig_type_info* descriptor = swig::type_info<sequence>();
      if (descriptor && SWIG_IsOK(::SWIG_ConvertPtr(obj, (void**)&existing, descriptor, 0))) {
        if (seq) *seq = existing;
        return SWIG_OLDOBJ;
      }
      return SWIG_ERROR;
    }
    if (!PySequence_Check(obj)) return SWIG_ERROR;
    try {
      SwigPySequence_Cont<T> entries(obj);
      if (!seq) return entries.check() ? SWIG_OK : SWIG_ERROR;
      std::unique_ptr<sequence> converted(new sequence());
      assign(entries, converted.get());
      *seq = converted.release();
      return SWIG_NEWOBJ;
    } catch (std::exception& e) {
      if (seq && !PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, e.what());
      return SWIG_ERROR;
    }
  }
};

template <class T>
struct traits_from<std::vector<T> > {
  static PyObject* from(const std::vector<T>& vec) { return traits_from_stdseq<std::vector<T> >::from(vec); }
};
}  // namespace swig
%}

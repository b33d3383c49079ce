// The iterator of every sequence type. Part of the shared interface (kelvo.i), before std_vector.i:
// this fragment takes the place of SWIG 4.1's own "SwigPyIterator_T" (the first definition of a
// fragment wins), whose faults it mends:
//   - a copy lost the ability to step back, so `it - n`, `it + 0` and `previous` on a copy failed;
//   - reading or stepping past either end dereferenced past the list (unbounded iterators);
//   - begin, end, rbegin, rend, insert and erase gave iterators that did not keep their list
//     alive, and any iterator dangled once its list grew;
//   - distance and equal of iterators into different lists answered as if they were one list.
// Here an iterator holds its list's Python object and a position counted from the first entry in
// its direction; every operation reads the live list, and leaving it raises StopIteration.
//
// The base class takes the place of SWIG 4.1's "SwigPyIterator" likewise: there `it + n` and `it - n`
// leaked their copy (which holds the list) when the step failed, and a step by -2**63 negated it.

%fragment("SwigPyIterator", "header", fragment="<stddef.h>") %{
#include <memory>

namespace swig {
struct stop_iteration {};

struct SwigPyIterator {
protected:
  SwigPyIterator() {}

public:
  virtual ~SwigPyIterator() {}

  virtual PyObject* value() const = 0;
  // n steps forward or back; any n, stepping outside the list raises stop_iteration.
  virtual SwigPyIterator* incr(size_t n = 1) = 0;
  virtual SwigPyIterator* decr(size_t /*n*/ = 1) { throw stop_iteration(); }
  virtual ptrdiff_t distance(const SwigPyIterator& /*x*/) const { throw std::invalid_argument("operation not supported"); }
  virtual bool equal(const SwigPyIterator& /*x*/) const { throw std::invalid_argument("operation not supported"); }
  virtual SwigPyIterator* copy() const = 0;

  PyObject* next() {
    PyObject* obj = value();
    try {
      incr();
    } catch (...) {
      Py_XDECREF(obj);
      throw;
    }
    return obj;
  }
  PyObject* __next__() { return next(); }
  PyObject* previous() {
    decr();
    return value();
  }

  // The magnitude of n as a step count, also for the most negative n.
  static size_t steps(ptrdiff_t n) { return n < 0 ? size_t(0) - static_cast<size_t>(n) : static_cast<size_t>(n); }
  SwigPyIterator* advance(ptrdiff_t n) { return n < 0 ? decr(steps(n)) : incr(steps(n)); }
  SwigPyIterator* retreat(ptrdiff_t n) { return n < 0 ? incr(steps(n)) : decr(steps(n)); }

  bool operator==(const SwigPyIterator& x) const { return equal(x); }
  bool operator!=(const SwigPyIterator& x) const { return !operator==(x); }
  SwigPyIterator& operator+=(ptrdiff_t n) { return *advance(n); }
  SwigPyIterator& operator-=(ptrdiff_t n) { return *retreat(n); }
  SwigPyIterator* operator+(ptrdiff_t n) const {
    std::unique_ptr<SwigPyIterator> moved(copy());
    moved->advance(n);
    return moved.release();
  }
  SwigPyIterator* operator-(ptrdiff_t n) const {
    std::unique_ptr<SwigPyIterator> moved(copy());
    moved->retreat(n);
    return moved.release();
  }
  ptrdiff_t operator-(const SwigPyIterator& x) const { return x.distance(*this); }

  static swig_type_info* descriptor() {
    static swig_type_info* desc = SWIG_TypeQuery("swig::SwigPyIterator *");
    return desc;
  }
};
}  // namespace swig
%}

%fragment("SwigPyIterator_T", "header", fragment="<stddef.h>", fragment="SwigPyIterator",
          fragment="StdTraits", fragment="StdIteratorTraits") %{
#include <iterator>
#include <stdexcept>

namespace swig {

// The list a native iterator walks, and its direction. libstdc++'s vector iterators name their
// container's type.
template <class Iterator>
struct sequence_of {};

template <class Pointer, class Sequence>
struct sequence_of<__gnu_cxx::__normal_iterator<Pointer, Sequence> > {
  typedef Sequence type;
  static const bool backward = false;
};

template <class Iterator>
struct sequence_of<std::reverse_iterator<Iterator> > {
  typedef typename sequence_of<Iterator>::type type;
  static const bool backward = true;
};

// An iterator made without its list's Python object (the result of begin, insert, ...) is given
// it afterwards (see %kelvo_sequence_iterators).
class AttachableIterator : public SwigPyIterator {
public:
  AttachableIterator() {}
  virtual void attach(PyObject* seq) = 0;
};

// What SWIG's typemaps of iterator arguments (insert, erase) read: the native iterator.
template <typename OutIterator>
class SwigPyIterator_T : public AttachableIterator {
public:
  typedef OutIterator out_iterator;

  SwigPyIterator_T() {}

  // A default-constructed iterator when the position lies outside the list; the guards of insert
  // and erase refuse it (this runs outside the wrappers' exception handling, so it must not throw).
  virtual out_iterator get_current() const = 0;
};

template <class ValueType>
struct from_oper {
  typedef const ValueType& argument_type;
  typedef PyObject* result_type;
  result_type operator()(argument_type v) const { return swig::from(v); }
};

template <typename OutIterator,
          typename ValueType = typename std::iterator_traits<OutIterator>::value_type,
          typename FromOper = from_oper<ValueType> >
class SequenceIterator_T : public SwigPyIterator_T<OutIterator> {
public:
  typedef typename sequence_of<OutIterator>::type Sequence;
  typedef SequenceIterator_T<OutIterator, ValueType, FromOper> self_type;

  SequenceIterator_T(const OutIterator& current, PyObject* seq)
      : m_list(seq), m_pending(current) {
    if (seq) m_position = position_of(current);
  }

  void attach(PyObject* seq) override {
    m_list = SwigPtr_PyObject(seq);
    m_position = position_of(m_pending);
  }

  PyObject* value() const {
    const Sequence* list = sequence();
    if (!list || m_position < 0 || m_position >= size(list)) throw stop_iteration();
    return from(static_cast<const ValueType&>(*(start(list) + m_position)));
  }

  SwigPyIterator* incr(size_t n = 1) { return step(true, n); }
  SwigPyIterator* decr(size_t n = 1) { return step(false, n); }

  ptrdiff_t distance(const SwigPyIterator& other) const { return same_list(other).m_position - m_position; }
  bool equal(const SwigPyIterator& other) const { return same_list(other).m_position == m_position; }

  SwigPyIterator* copy() const { return new self_type(*this); }

  OutIterator get_current() const {
    Sequence* list = sequence();
    if (!list || m_position < 0 || m_position > size(list)) return OutIterator();
    return start(list) + m_position;
  }

private:
  FromOper from;
  SwigPtr_PyObject m_list;
  OutIterator m_pending;
  ptrdiff_t m_position = 0;

  // The list, or null once its proxy has been emptied.
  Sequence* sequence() const {
    Sequence* list = 0;
    if (!SWIG_IsOK(SWIG_ConvertPtr(m_list, reinterpret_cast<void**>(&list), type_info<Sequence>(), 0))) return 0;
    return list;
  }

  static ptrdiff_t size(const Sequence* list) { return static_cast<ptrdiff_t>(list->size()); }

  static OutIterator start(Sequence* list) {
    if constexpr (sequence_of<OutIterator>::backward) return OutIterator(list->rbegin());
    else return OutIterator(list->begin());
  }
  static OutIterator start(const Sequence* list) { return start(const_cast<Sequence*>(list)); }

  ptrdiff_t position_of(const OutIterator& current) const {
    Sequence* list = sequence();
    return list ? std::distance(start(list), current) : 0;
  }

  // Steps stay within the list: from the first entry to the position past the last. Compared as
  // room left in the list, so that no step count overflows.
  SwigPyIterator* step(bool forward, size_t n) {
    const Sequence* list = sequence();
    if (!list || m_position < 0) throw stop_iteration();
    const size_t at = static_cast<size_t>(m_position), end = list->size();
    if (forward ? (at > end || n > end - at) : (n > at || at - n > end)) throw stop_iteration();
    m_position = static_cast<ptrdiff_t>(forward ? at + n : at - n);
    return this;
  }

  const self_type& same_list(const SwigPyIterator& other) const {
    const self_type* that = dynamic_cast<const self_type*>(&other);
    if (!that) throw std::invalid_argument("bad iterator type");
    if (that->sequence() != sequence()) throw std::invalid_argument("iterators of different lists");
    return *that;
  }
};

template <typename OutIter>
inline SwigPyIterator* make_output_iterator(const OutIter& current, const OutIter& /*begin*/,
                                            const OutIter& /*end*/, PyObject* seq = 0) {
  return new SequenceIterator_T<OutIter>(current, seq);
}

template <typename OutIter>
inline SwigPyIterator* make_output_iterator(const OutIter& current, PyObject* seq = 0) {
  return new SequenceIterator_T<OutIter>(current, seq);
}

}  // namespace swig

// Gives an iterator that a list's operation returned (begin, insert, ...) its list.
inline void kelvo_attachIterator(PyObject* result, PyObject* list) {
  void* pointer = 0;
  if (!result || !SWIG_IsOK(SWIG_ConvertPtr(result, &pointer, swig::SwigPyIterator::descriptor(), 0))) return;
  if (auto* iterator = dynamic_cast<swig::AttachableIterator*>(static_cast<swig::SwigPyIterator*>(pointer)))
    iterator->attach(list);
}
%}

// advance, incr, decr, += and -= step the iterator and return it: the same Python object, not a
// second proxy of the same native iterator (which outlived a temporary: `v.begin().advance(1)`),
// nor a new owner that takes ownership away from the old one (SWIG's in-place operators).
%typemap(out, noblock=1) swig::SwigPyIterator* advance, swig::SwigPyIterator* incr, swig::SwigPyIterator* decr,
                         swig::SwigPyIterator& operator+=, swig::SwigPyIterator& operator-= {
  (void)$1;
  $result = swig_obj[0];
  Py_INCREF($result);
}
%feature("del", "0") swig::SwigPyIterator::operator+=;
%feature("new", "0") swig::SwigPyIterator::operator+=;
%feature("del", "0") swig::SwigPyIterator::operator-=;
%feature("new", "0") swig::SwigPyIterator::operator-=;

// For the list type std::vector<ELEMENT>, before its %template: the iterators its operations return
// hold the list, and insert and erase take only positions inside the list (another list's position,
// a position past the end for erase, or a range whose ends are swapped is undefined in C++); the
// allocator that get_allocator hands out, which no module binds, frees itself (see opaque.i).
%define %kelvo_sequence_iterators(ELEMENT...)
%kelvo_deleter(std::allocator< ELEMENT >)
%typemap(ret, noblock=1, fragment="SwigPyIterator_T") std::vector< ELEMENT >::iterator,
                                                       std::vector< ELEMENT >::reverse_iterator {
  kelvo_attachIterator($result, swig_obj[0]);
}
%typemap(check, noblock=1, fragment="kelvo_iterator_positions") std::vector< ELEMENT >::iterator pos {
  if (!kelvo_isPosition(*arg1, *&$1, std::strstr("$symname", "_erase") == 0)) {
    SWIG_exception_fail(SWIG_IndexError, "iterator out of range");
  }
}
%typemap(check, noblock=1, fragment="kelvo_iterator_positions") std::vector< ELEMENT >::iterator last {
  if (!kelvo_isRange(*arg1, *&arg2, *&$1)) {
    SWIG_exception_fail(SWIG_IndexError, "iterator out of range");
  }
}
%enddef

%fragment("kelvo_iterator_positions", "header") %{
#include <cstring>
#include <functional>
#include <vector>

// Whether a native position lies in the list; compared as addresses, since it may belong to
// another list or be a default-constructed one.
template <class T, class A, class Iterator>
inline bool kelvo_isPosition(std::vector<T, A>& list, const Iterator& position, bool endAllowed) {
  const std::less<const T*> before;
  const T* at = position.base();
  const T* first = list.data();
  const T* last = first + list.size();
  return !before(at, first) && (endAllowed ? !before(last, at) : before(at, last));
}

template <class T, class A, class Iterator>
inline bool kelvo_isRange(std::vector<T, A>& list, const Iterator& first, const Iterator& last) {
  return kelvo_isPosition(list, first, true) && kelvo_isPosition(list, last, true) &&
         !std::less<const T*>()(last.base(), first.base());
}
%}

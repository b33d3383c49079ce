"""Sequence types and their iterator: every operation checked against Python's own list doing the same,
then the operations Python's list does not have, the error texts and the iterator."""

import itertools

import pytest

import KelvoSample as S
import Lumeq as L
from conftest import raises


def node(i):
    made = S.Node()
    made.setDynamic("label", L.Any.fromString(f"n{i}"))
    return made


# name, sequence type, element maker, key that identifies an element for comparison
KINDS = [
    ("StringVector", L.StringVector, lambda i: f"s{i}", lambda x: x),
    ("ObjectVector", L.ObjectVector, lambda i: L.Object(f"o{i}"), lambda o: None if o is None else o.getName()),
    ("AnyVector", L.AnyVector, lambda i: L.Any(float(i)), lambda a: a.asReal()),
    ("Sample_Node_Vector", S.Sample_Node_Vector, node, lambda n: None if n is None else n.label()),
]
KIND_IDS = [kind[0] for kind in KINDS]

BOUNDS = [None, -6, -4, -1, 0, 1, 3, 4, 10]
STEPS = [None, 1, 2, 3, -1, -2]


def operations(make):
    """(name, operation) pairs that apply to Python's list and to a sequence object alike."""
    cases = [("len", len), ("bool", bool), ("iterate", list), ("reversed", lambda s: list(reversed(s))),
             ("pop", lambda s: s.pop()), ("append", lambda s: s.append(make(7)))]
    for i in range(-5, 5):
        cases += [(f"get {i}", lambda s, i=i: s[i]),
                  (f"set {i}", lambda s, i=i: s.__setitem__(i, make(8))),
                  (f"del {i}", lambda s, i=i: s.__delitem__(i))]
    for start, stop, step in itertools.product(BOUNDS, BOUNDS, STEPS):
        cut = slice(start, stop, step)
        cases += [(f"get {cut}", lambda s, cut=cut: s[cut]), (f"del {cut}", lambda s, cut=cut: s.__delitem__(cut))]
        for count in (0, 1, 2, 3):
            cases.append((f"set {cut} to {count}",
                          lambda s, cut=cut, count=count: s.__setitem__(cut, [make(20 + j) for j in range(count)])))
    cases += [("get step 0", lambda s: s[::0]), ("set step 0", lambda s: s.__setitem__(slice(None, None, 0), []))]
    return cases


def outcome(operation, sequence, key):
    """What an operation gave, comparable between a list and a sequence object."""
    try:
        result = operation(sequence)
    except (IndexError, ValueError, TypeError) as error:
        return type(error)
    if isinstance(result, (bool, int, type(None))):
        return result
    if isinstance(result, (list, L.StringVector, L.ObjectVector, L.AnyVector, S.Sample_Node_Vector)):
        return [key(x) for x in result]
    return key(result)


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_operations_match_python_list(name, kind, make, key):
    mismatches = []
    for case, operation in operations(make):
        elements = [make(i) for i in range(4)]
        expected_list, actual = list(elements), kind(elements)
        expected = outcome(operation, expected_list, key)
        got = outcome(operation, actual, key)
        if (expected, [key(x) for x in expected_list]) != (got, [key(x) for x in actual]):
            mismatches.append(f"{case}: list {expected} {[key(x) for x in expected_list]}, "
                              f"{name} {got} {[key(x) for x in actual]}")
    assert not mismatches, "\n".join(mismatches[:20])


HUGE = [2**63 - 2, 2**63 - 1, 2**63, 2**64, 2**100]
HUGE_BOUNDS = [None, 0, 2, -1, -6, 5] + HUGE + [-x for x in HUGE]
HUGE_STEPS = [1, 2, -1, -3] + HUGE + [-x for x in HUGE]


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_slices_with_huge_bounds_and_steps_match_python_list(name, kind, make, key):
    """No step overflows a position: reading, replacing and removing follow Python's list."""
    mismatches = []
    for start, stop, step in itertools.product(HUGE_BOUNDS, HUGE_BOUNDS, HUGE_STEPS):
        cut = slice(start, stop, step)
        selected = len(list(range(5))[cut])
        for case, operation in [("get", lambda s: s[cut]), ("del", lambda s: s.__delitem__(cut)),
                                ("set", lambda s: s.__setitem__(cut, [make(20 + j) for j in range(selected)]))]:
            elements = [make(i) for i in range(5)]
            expected_list, actual = list(elements), kind(elements)
            expected, got = outcome(operation, expected_list, key), outcome(operation, actual, key)
            if (expected, [key(x) for x in expected_list]) != (got, [key(x) for x in actual]):
                mismatches.append(f"{case} {cut}: list {expected} {[key(x) for x in expected_list]}, "
                                  f"{name} {got} {[key(x) for x in actual]}")
    assert not mismatches, "\n".join(mismatches[:20])


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_error_texts(name, kind, make, key):
    full = kind([make(i) for i in range(4)])
    raises(IndexError, "pop from empty container", kind().pop)
    raises(IndexError, "index out of range", full.__getitem__, 4)
    raises(IndexError, "index out of range", full.__setitem__, -5, make(9))
    raises(IndexError, "index out of range", full.__delitem__, 4)
    raises(ValueError, "slice step cannot be zero", full.__getitem__, slice(None, None, 0))
    raises(ValueError, "attempt to assign sequence of size 1 to extended slice of size 2",
           full.__setitem__, slice(None, None, 2), [make(9)])
    assert [key(x) for x in full] == [key(make(i)) for i in range(4)]
    # Unguarded in C++: an empty list's ends.
    raises(IndexError, "index out of range", kind().front)
    raises(IndexError, "index out of range", kind().back)
    raises(IndexError, "pop from empty container", kind().pop_back)


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_operations_beyond_pythons_list(name, kind, make, key):
    items = [make(i) for i in range(3)]
    sequence = kind(items)
    assert kind(sequence) is not sequence and [key(x) for x in kind(sequence)] == [key(x) for x in items]
    assert (sequence.size(), sequence.empty(), kind().empty(), sequence.__nonzero__()) == (3, False, True, True)
    assert (key(sequence.front()), key(sequence.back())) == (key(items[0]), key(items[2]))
    sequence.push_back(make(3))
    sequence.pop_back()
    position = sequence.insert(sequence.begin() + 1, make(5))
    assert key(position.value()) == key(make(5))
    sequence.insert(sequence.end(), 2, make(6))
    assert [key(x) for x in sequence] == [key(make(i)) for i in (0, 5, 1, 2, 6, 6)]
    after = sequence.erase(sequence.begin() + 1)
    assert key(after.value()) == key(make(1))
    sequence.erase(sequence.begin() + 3, sequence.end())
    assert [key(x) for x in sequence] == [key(make(i)) for i in range(3)]
    sequence.__setslice__(0, 1, kind([make(7), make(8)]))
    sequence.__delslice__(2, 3)
    assert [key(x) for x in sequence.__getslice__(0, 10)] == [key(make(i)) for i in (7, 8, 2)]
    sequence.assign(2, make(4))
    sequence.resize(3, make(9))
    assert [key(x) for x in sequence] == [key(make(i)) for i in (4, 4, 9)]
    sequence.reserve(10)
    assert sequence.capacity() >= 10
    other = kind([make(1)])
    sequence.swap(other)
    assert ([key(x) for x in sequence], len(other)) == ([key(make(1))], 3)
    with pytest.raises(TypeError):
        sequence.swap([make(2)])
    assert sequence.get_allocator() is not None
    sequence.clear()
    assert len(sequence) == 0


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_iterators(name, kind, make, key):
    items = [make(i) for i in range(3)]
    sequence = kind(items)
    it = sequence.iterator()
    seen = [key(next(it)) for _ in range(3)]
    with pytest.raises(StopIteration):
        next(it)
    assert seen == [key(x) for x in items]
    first = sequence.begin()
    assert key((first + 2).value()) == key(items[2])
    assert key(((first + 2) - 1).value()) == key(items[1])
    assert key((first + 0).value()) == key(items[0])
    assert key((sequence.end() - 1).value()) == key(items[2])
    assert key(sequence.rbegin().value()) == key(items[2])
    assert key((sequence.rend() - 1).value()) == key(items[0])
    assert (sequence.end() - first, first.distance(sequence.end()), first == sequence.begin(),
            first != sequence.begin() + 1) == (3, 3, True, True)
    stepped = sequence.begin()
    assert stepped.advance(2) is stepped and stepped.incr() is stepped and stepped.decr(3) is stepped
    stepped += 1
    stepped -= 1
    assert key(stepped.value()) == key(items[0])
    # Leaving the list fails cleanly, bounded or not.
    for leave in (lambda: sequence.end().value(), lambda: sequence.begin() - 1, lambda: sequence.end() + 1,
                  lambda: sequence.begin().previous(), lambda: sequence.rend().value()):
        with pytest.raises(StopIteration):
            leave()


def test_iterator_keeps_its_list_and_follows_it():
    it = L.StringVector(["a", "b"]).begin()  # the list lives on in the iterator
    assert it.value() == "a"
    growing = L.StringVector(["a"])
    it = growing.begin()
    for _ in range(100):
        growing.append("x")  # reallocates the native list
    assert (it.value(), (it + 100).value()) == ("a", "x")


def test_iterator_kinds_and_lists_do_not_mix():
    vector, other = L.StringVector(["a", "b"]), L.StringVector(["c"])
    for mixed in (lambda: vector.begin().distance(vector.rbegin()), lambda: vector.begin() == vector.rbegin(),
                  lambda: vector.begin() - vector.rbegin(), lambda: vector.begin() == S.Sample_Node_Vector().begin()):
        raises(RuntimeError, "bad iterator type", mixed)
    raises(RuntimeError, "iterators of different lists", vector.begin().equal, other.begin())
    raises(IndexError, "iterator out of range", vector.insert, other.begin(), "x")
    raises(IndexError, "iterator out of range", vector.erase, vector.end())
    raises(IndexError, "iterator out of range", vector.erase, vector.end(), vector.begin())
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'StringVector_erase'"):
        vector.erase(vector.rbegin())
    assert list(vector) == ["a", "b"]


def test_shared_reference_lists_hold_empty_entries():
    groups = S.Sample_Node_Vector(2)
    assert groups[0] is None and groups[1] is None and groups.pop() is None
    assert groups.front() is None and groups.back() is None
    # Through the iterator an empty entry is a proxy holding an empty reference.
    assert [type(x) for x in S.Sample_Node_Vector(2)] == [S.Node, S.Node]
    first, second = node(1), node(2)
    shared = S.Sample_Node_Vector([first, None, second])
    assert shared[1] is None and shared[0].label() == "n1"
    first.setDynamic("label", L.Any.fromString("changed"))  # proxies and list share their objects
    assert shared[0].label() == "changed" and first.label() == "changed"
    # An element of the wrong kind makes the whole argument fail; no form of the overload matches.
    with pytest.raises(TypeError) as refused:
        S.Sample_Node_Vector([first, "x"])
    assert str(refused.value).startswith("Wrong number or type of arguments for overloaded function "
                                         "'new_Sample_Node_Vector'.\n  Possible C/C++ prototypes are:\n")


def test_elements_of_value_lists_are_copies():
    values = L.AnyVector([L.Any(1.0)])
    first = values[0]
    values.clear()
    values.append(L.Any(2.0))
    assert first.asReal() == 1.0  # not a view into the list, which has changed since
    tokens_of_text = L.StringVector(["a"])
    assert tokens_of_text.front() == "a"

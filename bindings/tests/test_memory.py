"""Refused calls free what they built: an iterator step past either end, and a list argument with an
entry that cannot be converted."""

import gc
import os
import weakref

import pytest

import Lumeq as L
import Tarnel as T
from conftest import under_sanitizer
from test_sequences import KINDS, KIND_IDS


def resident_mb():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


@pytest.mark.parametrize("name,kind,make,key", KINDS, ids=KIND_IDS)
def test_a_refused_iterator_step_frees_its_copy(name, kind, make, key):
    sequence = kind([make(i) for i in range(3)])
    alive = weakref.ref(sequence)
    first, last = sequence.begin(), sequence.end()
    for refused in (lambda: first + 4, lambda: first - 1, lambda: last + 1, lambda: last - 4,
                    lambda: first + (2**63 - 1), lambda: first + (-2**63), lambda: last - (2**63 - 1),
                    lambda: last - (-2**63)):
        with pytest.raises(StopIteration):
            refused()
    del sequence, first, last
    gc.collect()
    assert alive() is None  # no leaked copy holds the list


def test_steps_of_any_size_stay_within_the_list():
    sequence = L.StringVector(["a", "b", "c"])
    it = sequence.begin()
    for refused in (lambda: it.incr(2**64 - 1), lambda: it.decr(2**64 - 1), lambda: it.advance(-2**63),
                    lambda: it.advance(2**63 - 1)):
        with pytest.raises(StopIteration):
            refused()
    it += 3
    it -= 3
    assert it.value() == "a" and (it + 3 == sequence.end()) and (sequence.end() - 3).value() == "a"


TOKEN = L.Token()
DECLARATION = L.ModelDeclaration.create(TOKEN, TOKEN, TOKEN, [], [], [])
# Functions of one form (an overloaded function checks every entry before it converts any).
REFUSED_LISTS = [
    ("Object_callDynamic", lambda: L.Object("o").callDynamic("f", [L.Any(1.0)] * 1000 + [None])),
    ("Any_fromArray", lambda: L.Any.fromArray([L.Any(1.0)] * 1000 + [None])),
    ("Vec3_callDynamic", lambda: T.Vec3().callDynamic("f", [L.Any(1.0)] * 1000 + [None])),
    ("ModelDeclaration_create tokens",
     lambda: L.ModelDeclaration.create(TOKEN, TOKEN, TOKEN, [TOKEN] * 1000 + [None], [], [])),
    ("ModelDeclaration_create members",
     lambda: L.ModelDeclaration.create(TOKEN, TOKEN, TOKEN, [], [], [DECLARATION] * 2000 + ["x"])),
]


@pytest.mark.skipif(under_sanitizer(), reason="resident memory is no measure under a sanitizer")
@pytest.mark.parametrize("name,refused", REFUSED_LISTS, ids=[name for name, _ in REFUSED_LISTS])
def test_a_refused_list_argument_frees_the_entries_converted(name, refused):
    def run(times):
        for _ in range(times):
            with pytest.raises(TypeError):
                refused()

    run(20)  # the allocator's pools settle
    before = resident_mb()
    run(500)  # a leak of the converted entries would keep 16 to 100 MB
    assert resident_mb() - before < 8

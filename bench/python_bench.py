#!/usr/bin/python3
"""The cost of calls into the Python modules, beside plain Python in the same run. Run by hand:

    /usr/bin/python3 bench/python_bench.py [build/python]

Prints the time per call, best of several repeats, for a field accessor, getDynamic and a Math
operation, each through its proxy method and its flat function, and for an object handed out under
its most derived class, next to a Python attribute read and a builtin call.
"""

import os
import sys
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "python"))

import _Tarnel  # noqa: E402
import Lumeq  # noqa: E402  (so that getDynamic hands out Any proxies)
import Tarnel  # noqa: E402


class Plain:
    def __init__(self):
        self.x = 1.0


vector = Tarnel.Vec3.fromXYZ(1.0, 2.0, 3.0)
other = Tarnel.Vec3.fromXYZ(0.0, 0.0, 1.0)
rotation = Tarnel.Quat.angleAxis(0.5, other)
held = Lumeq.Any(vector)
plain = Plain()
numbers = [1.0, 2.0, 3.0]

CASES = [
    ("Python attribute read      plain.x", lambda: plain.x),
    ("builtin call               len(numbers)", lambda: len(numbers)),
    ("field accessor             vector.x()", lambda: vector.x()),
    ("field accessor, flat       _Tarnel.Vec3_x(vector)", lambda: _Tarnel.Vec3_x(vector)),
    ("getDynamic                 vector.getDynamic('x')", lambda: vector.getDynamic("x")),
    ("getDynamic, flat           _Tarnel.Vec3_getDynamic(...)", lambda: _Tarnel.Vec3_getDynamic(vector, "x")),
    ("Math operation             vector.cross(other)", lambda: vector.cross(other)),
    ("Math operation             rotation.rotate(vector)", lambda: rotation.rotate(vector)),
    ("Math operation, flat       _Tarnel.Vec3_cross(...)", lambda: _Tarnel.Vec3_cross(vector, other)),
    ("object under its class     held.asObject()", lambda: held.asObject()),
]


def nanoseconds_per_call(function, calls=200000, repeats=5):
    return min(timeit.repeat(function, number=calls, repeat=repeats)) / calls * 1e9


def main():
    assert Lumeq.SHARED_PTR_DISOWN == 0
    print(f"CPython {sys.version.split()[0]}, {len(CASES)} cases, best of 5 x 200000 calls")
    for name, function in CASES:
        print(f"  {name:<60} {nanoseconds_per_call(function):8.1f} ns")


if __name__ == "__main__":
    main()

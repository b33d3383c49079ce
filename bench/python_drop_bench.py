#!/usr/bin/python3
"""The cost of dropping objects that come from every module in turn, each module carrying its own
copy of the runtime. Run by hand:

    /usr/bin/python3 bench/python_drop_bench.py [build/python]

Prints the CPU time per object, best of several interleaved rounds, of dropping a chain of 100,000 objects whose
links switch modules at every link, beside the same objects held side by side in a Python list.
The chain should cost at most 1.5 times as much.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "python"))

import Dimra  # noqa: E402
import Fenvo  # noqa: E402
import Fenvo_d  # noqa: E402
import Haptor  # noqa: E402
import Kestu_d  # noqa: E402
import Lumeq  # noqa: E402
import Tarnel  # noqa: E402
import Tarnel_d  # noqa: E402

MAKES = [Lumeq.Object, Tarnel.Vec3, Kestu_d.Charges_Material, Haptor.Shaft, Tarnel_d.Vec3, Dimra.CollisionGroup,
         Fenvo.Links_RigidLink, Fenvo_d.Links_RigidLink]
OBJECTS = 100000


def chain_switching_modules():
    head = None
    for i in range(OBJECTS):
        node = MAKES[i % len(MAKES)]()
        if head is not None:
            node.setDynamic("next", Lumeq.Any(head))
        head = node
    return [head]


def side_by_side():
    return [MAKES[i % len(MAKES)]() for i in range(OBJECTS)]


def seconds_to_drop(make):
    made = make()
    start = time.process_time()
    made.clear()
    return time.process_time() - start


def main(rounds=9):
    # Interleaved rounds, best of each: a change in the machine's load shows in both alike.
    chain = side = float("inf")
    for _ in range(rounds):
        chain = min(chain, seconds_to_drop(chain_switching_modules))
        side = min(side, seconds_to_drop(side_by_side))
    print(f"a chain switching modules at every link   {chain / OBJECTS * 1e6:.3f} us per object")
    print(f"the same objects side by side             {side / OBJECTS * 1e6:.3f} us per object")
    print(f"chain / side by side                      {chain / side:.2f}")


if __name__ == "__main__":
    main()

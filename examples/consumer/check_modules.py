"""Imports every Kelvo Python module from one folder, each in a fresh interpreter, and uses it once.

    <python> -I check_modules.py <folder of the installed modules>

<python> is the interpreter the modules were built for (one of the CMake package's
Kelvo_PYTHON_EXECUTABLES), and runs each import.

Each interpreter runs with -I and the folder as the only addition to its module path, so a module
found anywhere else (a build tree, PYTHONPATH) fails the check. A folder that holds no module, a
module the check does not know how to use, or one whose file is not named for the interpreter
running the check (its own suffix, _Lumeq.cpython-311-x86_64-linux-gnu.so for CPython 3.11) fails it
too.
"""

import glob
import importlib.machinery
import os
import re
import subprocess
import sys

# The suffix of this interpreter's own extension modules, which no other interpreter takes.
SUFFIX = importlib.machinery.EXTENSION_SUFFIXES[0]

# Module -> (statements that use it, what they print).
USES = {
    "Lumeq": ("print(Lumeq.Object('probe').getName(), Lumeq.Any(2.5).asReal())", "probe 2.5"),
    "Tarnel": ("print(Tarnel.Vec3.fromXYZ(3, 4, 0).length())", "5.0"),
    "Tarnel_d": ("print(Tarnel_d.Vec3.fromXYZ(3, 4, 0).length())", "5.0"),
    "Kestu_d": ("import Lumeq\n"
                "body = Kestu_d.Bodies_Body()\n"
                "body.setDynamic('inertia', Lumeq.Any(Kestu_d.Bodies_Inertia()))\n"
                "print(type(body.inertia()).__name__)", "Bodies_Inertia"),
    "Haptor": ("print(Haptor.Gear().damping())", "0.0"),
    "Dimra": ("print(len(Dimra.CollisionGroup().bodies()))", "0"),
    "Fenvo": ("joint = Fenvo.Joints_HingeJoint()\nprint(len(joint.links()), joint.mate())", "0 None"),
    "Fenvo_d": ("joint = Fenvo_d.Joints_HingeJoint()\nprint(len(joint.links()), joint.mate())", "0 None"),
}

PROGRAM = """
import sys
sys.path.insert(0, {folder!r})
import {module}
{use}
for name in {modules!r}:
    if name in sys.modules:
        assert sys.modules[name].__file__.startswith({folder!r}), sys.modules[name].__file__
"""


def extension_files(folder, module):
    """The extension files of a module in a folder, named for any interpreter or for none:
    _<name>.<tag>.so and _<name>.so, never another module's (_<name>_d.<tag>.so is <name>_d's)."""
    named = re.compile("_" + re.escape(module) + r"(\.[^.]+)?\.so")
    return [file for file in os.listdir(folder) if named.fullmatch(file)]


def modules_in(folder):
    """The SWIG modules in a folder: each companion <name>.py beside an extension file of its own."""
    return sorted(os.path.basename(companion)[:-3] for companion in glob.glob(os.path.join(folder, "*.py"))
                  if extension_files(folder, os.path.basename(companion)[:-3]))


def main(folder):
    folder = os.path.realpath(folder)
    found = modules_in(folder)
    if not found:
        return f"no Python modules (<name>.py beside _<name>.<tag>.so or _<name>.so) in {folder}"
    unknown = [module for module in found if module not in USES]
    if unknown:
        return f"{', '.join(unknown)} in {folder}: modules that USES does not exercise"
    not_named = [module for module in found if not os.path.isfile(os.path.join(folder, f"_{module}{SUFFIX}"))]
    if not_named:
        return f"{', '.join(not_named)} in {folder}: no file named for this interpreter (_<name>{SUFFIX})"
    failures = 0
    for module, (use, expected) in USES.items():
        program = PROGRAM.format(folder=folder, module=module, use=use, modules=sorted(USES))
        run = subprocess.run([sys.executable, "-I", "-c", program], capture_output=True, text=True)
        printed = run.stdout.strip()
        if run.returncode != 0 or printed != expected:
            failures += 1
            print(f"{module}: expected {expected!r}, got {printed!r} (exit {run.returncode})\n{run.stderr}")
        else:
            print(f"{module}: {printed}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

"""Each module file is named for the interpreter it is built for, with that interpreter's own suffix
(EXT_SUFFIX), so that another interpreter does not take it for one of its own: modules built for
CPython 3.8 and for 3.11 sit side by side, and each interpreter finds only its own."""

import importlib.machinery
import os
import subprocess
import sys
from pathlib import Path

import pytest

import _Dimra
import _Fenvo
import _Fenvo_d
import _Haptor
import _KelvoSample
import _Kestu_d
import _Lumeq
import _Tarnel
import _Tarnel_d

MODULES = [_Lumeq, _Tarnel, _Tarnel_d, _Kestu_d, _Haptor, _Dimra, _Fenvo, _Fenvo_d, _KelvoSample]
SOURCE = Path(__file__).resolve().parents[2]
# Other interpreters load none of this build's modules, so they run without the sanitizer runtime
# that a checked build preloads into the tests' interpreter.
PLAIN = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}


def test_every_module_file_carries_the_suffix_of_the_interpreter_running_it():
    suffix = importlib.machinery.EXTENSION_SUFFIXES[0]
    assert suffix.startswith(".cpython-")
    assert [os.path.basename(module.__file__) for module in MODULES] == [module.__name__ + suffix for module in MODULES]


def other_interpreters():
    """Debian's CPython and the CPython 3.8 that scripts/find-python38.sh finds, but for the one running."""
    candidates = ["/usr/bin/python3"]
    found = subprocess.run(["bash", SOURCE / "scripts" / "find-python38.sh"], stdout=subprocess.PIPE, text=True,
                           env=PLAIN)
    if found.returncode == 0:
        candidates.append(found.stdout.strip())
    others = []
    for python in candidates:
        version = subprocess.run([python, "-c", "import sys; print(sys.version_info[:2])"], stdout=subprocess.PIPE,
                                 text=True, env=PLAIN)
        if version.returncode == 0 and version.stdout.strip() != str(sys.version_info[:2]):
            others.append(python)
    return others


OTHERS = other_interpreters()

# Run by another interpreter with the folders of this build's modules first on its path: how each
# module's import ends.
IMPORT_EACH = """
import sys
sys.path[:0] = sys.argv[1].split(':')
for name in sys.argv[2:]:
    try:
        __import__(name)
        print(name, 'imported')
    except ImportError as error:
        print(name, type(error).__name__)
"""


@pytest.mark.parametrize("other", OTHERS or [pytest.param(None, marks=pytest.mark.skip(
    reason="no CPython of another version on this machine"))])
def test_another_interpreter_finds_no_module_file_of_this_build(other):
    folders = sorted({os.path.dirname(module.__file__) for module in MODULES})
    names = [module.__name__ for module in MODULES]
    # -I: neither PYTHONPATH nor the user's site folder adds modules of another build.
    done = subprocess.run([other, "-I", "-c", IMPORT_EACH, ":".join(folders), *names], capture_output=True,
                          text=True, env=PLAIN)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [f"{name} ModuleNotFoundError" for name in names]

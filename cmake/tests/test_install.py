"""Installing over a prefix that holds an earlier release: the files that release installed and this
one has moved or renamed are gone, and everything else is as a fresh install leaves it, with what
the earlier release did not install kept."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

CMAKE = os.environ.get("KELVO_CMAKE", "cmake")
BUILD = Path(os.environ["KELVO_BUILD_DIR"])
SCRATCH = Path(os.environ.get("KELVO_SCRATCH_DIR", "/tmp"))
COMPONENTS = os.environ["KELVO_INSTALL_COMPONENTS"].split()
if not COMPONENTS:
    raise RuntimeError("KELVO_INSTALL_COMPONENTS names no component to install")
PREFIX = "/opt/kelvo"


def prefix_in(root, staged):
    """Where an install under root puts the prefix: root itself, or, staged as a package is built,
    PREFIX inside root as DESTDIR."""
    return root / PREFIX.lstrip("/") if staged else root


def install(root, component, staged):
    """Installs the component under root and returns the prefix's folder."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if staged:
        env["DESTDIR"] = str(root)
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX if staged else root, "--component", component],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    assert done.returncode == 0, done.stdout
    return prefix_in(root, staged)


def files_under(folder):
    return {str(path.relative_to(folder)) for path in folder.rglob("*") if not path.is_dir()}


def python_folder(installed):
    """The folder of the installed modules, relative to the prefix."""
    folders = {str(Path(path).parent) for path in installed if path.endswith("/Lumeq.py")}
    assert len(folders) == 1, f"expected one folder holding Lumeq.py, got {sorted(folders)}"
    return folders.pop()


# What an earlier release left in the prefix, and beside it what stands there of another's, from
# the files a fresh install of the component puts there.
def earlier_development(installed):
    # The sorted assignments' header, since moved to kelvo.nodes.
    return ["include/kelvo/kelvo.eval/SortedAssignment.h"], []


def earlier_python(installed):
    # Modules named _<name>.so, which any interpreter loads, before they carried their
    # interpreter's suffix; beside them, those of another interpreter, which must stay.
    folder = python_folder(installed)
    modules = sorted(path[len(folder) + 1:-3] for path in installed
                     if path.startswith(folder + "/") and path.endswith(".py") and "/" not in path[len(folder) + 1:])
    assert modules, f"no modules installed in {folder}"
    return ([f"{folder}/_{module}.so" for module in modules],
            [f"{folder}/_{module}.cpython-312-x86_64-linux-gnu.so" for module in modules])


EARLIER = {"Development": earlier_development, "Python": earlier_python}


@pytest.fixture
def scratch(request):
    folder = SCRATCH / ("install_" + request.node.name.translate(str.maketrans("[]-", "___")))
    shutil.rmtree(folder, ignore_errors=True)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.mark.parametrize("staged", [False, True], ids=["prefix", "DESTDIR"])
@pytest.mark.parametrize("component", COMPONENTS)
def test_install_over_an_earlier_release(scratch, component, staged):
    fresh = files_under(install(scratch / "fresh", component, staged))
    left, kept = EARLIER[component](fresh)
    assert not set(left + kept) & fresh, "a file of the earlier release is one of this release's"

    prefix = prefix_in(scratch / "over", staged)
    for path in left + kept:
        (prefix / path).parent.mkdir(parents=True, exist_ok=True)
        (prefix / path).write_text("// installed by an earlier release\n")
    over = files_under(install(scratch / "over", component, staged))

    still_there = sorted(over & set(left))
    assert not still_there, f"the install left the earlier release's {still_there}"
    removed = sorted((fresh | set(kept)) - over)
    assert not removed, f"the install removed what it should keep: {removed}"
    assert over == fresh | set(kept)

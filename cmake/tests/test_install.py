"""Installing over a prefix that holds an earlier release: the files that release installed and this
one has moved or renamed are gone, and everything else is as a fresh install leaves it, with what
the earlier release did not install kept. What the installed CMake package says of the Python
modules: the interpreter they were built for, by the name that keeps its version, and, where builds
for two interpreters are installed into one prefix, each of them."""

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


def install(root, component, staged, build=BUILD):
    """Installs the component of the build (every component for None) under root and returns the
    prefix's folder."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if staged:
        env["DESTDIR"] = str(root)
    command = [CMAKE, "--install", build, "--prefix", PREFIX if staged else root]
    if component:
        command += ["--component", component]
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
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


def configure_host(prefix, scratch, languages, body):
    """Configures a host project of the languages whose CMakeLists.txt runs body after its
    project(), with the prefix on its CMAKE_PREFIX_PATH; returns the exit status and the output."""
    host = scratch / f"host-{languages}"
    host.mkdir(parents=True, exist_ok=True)
    (host / "CMakeLists.txt").write_text(
        f"cmake_minimum_required(VERSION 3.25)\nproject(Host LANGUAGES {languages})\n{body}")
    done = subprocess.run([CMAKE, "-S", host, "-B", scratch / f"host-{languages}-build", "-G", "Ninja",
                           f"-DCMAKE_PREFIX_PATH={prefix}"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def python_package(prefix, scratch, languages="CXX"):
    """What a host's find_package(Kelvo) under the prefix sets of the Python modules: the variables
    Kelvo_PYTHON_EXECUTABLE, Kelvo_PYTHON_DIR and the lists Kelvo_PYTHON_EXECUTABLES and
    Kelvo_PYTHON_DIRS."""
    status, output = configure_host(prefix, scratch, languages,
        "find_package(Kelvo REQUIRED)\n"
        "foreach(name IN ITEMS EXECUTABLE DIR EXECUTABLES DIRS)\n"
        '  message(STATUS "Kelvo_PYTHON_${name}=${Kelvo_PYTHON_${name}}")\nendforeach()\n')
    assert status == 0, output
    said = dict(line[len("-- Kelvo_"):].split("=", 1) for line in output.splitlines()
                if line.startswith("-- Kelvo_PYTHON_"))
    return (said["PYTHON_EXECUTABLE"], said["PYTHON_DIR"],
            list(zip(said["PYTHON_EXECUTABLES"].split(";"), said["PYTHON_DIRS"].split(";"))))


def modules_python(build):
    """The interpreter a build folder's modules are built for, and its version "X.Y"."""
    python = cached(build, "KELVO_MODULES_PYTHON")
    version = subprocess.run([python, "-c", "import sys; print('%d.%d' % sys.version_info[:2])"],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    return python, version


def cached(build, name):
    for line in (Path(build) / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise AssertionError(f"{build} has no {name} in its cache")


def assert_names_its_interpreter(python_executable, build):
    """The package names the interpreter of the build's modules by the name that keeps its version
    (python3.11, not python3, which an upgrade may lead to another version)."""
    python, version = modules_python(build)
    assert Path(python_executable).name == f"python{version}", \
        f"the package names {python_executable} for modules built for Python {version}"
    assert os.path.samefile(python_executable, python), f"{python_executable} is not {python}"


@pytest.mark.skipif("Python" not in COMPONENTS, reason="the build has no Python modules")
def test_package_names_the_modules_interpreter(scratch):
    prefix = install(scratch / "prefix", None, staged=False)
    python_executable, python_dir, each = python_package(prefix, scratch)
    assert_names_its_interpreter(python_executable, BUILD)
    assert Path(python_dir) == prefix / python_folder(files_under(prefix))
    assert each == [(python_executable, python_dir)]


# A project that enables no language (project(x NONE)), as one that wants only the modules' folders
# is written, finds the package with the same variables as a C++ project and no targets; asked for
# a bundle, it fails saying that the bundles are C++ targets.
def test_package_in_a_project_without_cxx(scratch):
    prefix = install(scratch / "prefix", None, staged=False)
    assert python_package(prefix, scratch, "NONE") == python_package(prefix, scratch, "CXX")

    status, output = configure_host(prefix, scratch, "NONE",
                                    'find_package(Kelvo REQUIRED)\nif(TARGET Kelvo::Core)\n'
                                    '  message(FATAL_ERROR "Kelvo::Core in a project without C++")\nendif()\n'
                                    "find_package(Kelvo REQUIRED COMPONENTS Robotics)\n")
    said = " ".join(output.split())
    assert status != 0, said
    assert ("the Kelvo bundles asked for (Robotics) are C++ targets, and this project has not enabled C++: enable "
            "it (project(<name> LANGUAGES CXX) or enable_language(CXX)) before find_package(Kelvo)") in said, said


# A build for another interpreter than BUILD's (scripts/test.sh names build-py38, built for CPython
# 3.8), installed into one prefix with BUILD, whole, as a plain `cmake --install` does.
OTHER_BUILD = os.environ.get("KELVO_OTHER_INTERPRETER_BUILD_DIR")


@pytest.mark.skipif(not OTHER_BUILD, reason="no build for another interpreter (KELVO_OTHER_INTERPRETER_BUILD_DIR "
                                            "unset; scripts/test.sh names build-py38)")
@pytest.mark.parametrize("last", ["other", "this"])
def test_package_names_each_interpreters_modules(scratch, last):
    builds = [BUILD, Path(OTHER_BUILD)] if last == "other" else [Path(OTHER_BUILD), BUILD]
    versions = [modules_python(build)[1] for build in builds]
    assert versions[0] != versions[1], f"both builds are for Python {versions[0]}"
    for build in builds:
        prefix = install(scratch / "prefix", None, staged=False, build=build)
    python_executable, python_dir, each = python_package(prefix, scratch)

    assert len(each) == 2, f"the package names {each}, not the modules of both interpreters"
    for build, version in zip(builds, versions):
        named = [(python, folder) for python, folder in each if os.path.samefile(python, modules_python(build)[0])]
        assert len(named) == 1, f"the package names {each}, not once the modules for Python {version}"
        assert_names_its_interpreter(named[0][0], build)
        assert list(Path(named[0][1]).glob(f"_Lumeq.cpython-{version.replace('.', '')}-*")), \
            f"{named[0][1]} holds no _Lumeq for Python {version}"
    # The package's own: the modules of the build installed last, whose package file stands.
    assert (python_executable, python_dir) in each
    assert os.path.samefile(python_executable, modules_python(builds[-1])[0])

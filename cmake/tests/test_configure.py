"""Configuring Kelvo on machines that lack something, or in a folder configured before."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

CMAKE = os.environ.get("KELVO_CMAKE", "cmake")
SOURCE = Path(os.environ.get("KELVO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SCRATCH = Path(os.environ.get("KELVO_SCRATCH_DIR", "/tmp"))
# Only what each case needs, so that a configure runs the generator and little else.
NOTHING_BUT_LIBRARIES = ["-DKELVO_BUILD_TESTS=OFF", "-DKELVO_BUILD_BENCHMARKS=OFF",
                         "-DKELVO_BUILD_EXAMPLES=OFF", "-DKELVO_BUILD_PYTHON=OFF"]


def configure(folder, *options, fresh=True):
    build = SCRATCH / folder
    if fresh:
        shutil.rmtree(build, ignore_errors=True)
    done = subprocess.run([CMAKE, "-S", SOURCE, "-B", build, "-G", "Ninja", *NOTHING_BUT_LIBRARIES, *options],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # CMake wraps a message's lines: compare words.
    return done.returncode, " ".join(done.stdout.split()), build


def cached(build, name):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return None


# What a configure says when what the options that are on need is missing: a paragraph per option,
# naming what it lacks, the Debian packages that bring it and the option that turns it off, then once
# where all the packages come from.
TESTS_WITHOUT_GTEST = ("Kelvo's tests need GoogleTest, not found here. Install it (Debian packages libgtest-dev and "
                       "libgmock-dev), or configure with -DKELVO_BUILD_TESTS=OFF to build Kelvo without its tests.")
BENCHMARKS_WITHOUT_BENCHMARK_AND_KDL = (
    "Kelvo's benchmarks need Google Benchmark and Orocos KDL, not found here. Install them (Debian packages "
    "libbenchmark-dev and liborocos-kdl-dev), or configure with -DKELVO_BUILD_BENCHMARKS=OFF to build Kelvo without "
    "its benchmarks.")
PYTHON_WITHOUT_SWIG = ("Kelvo's Python modules need SWIG 4.1, not found here. Install it (Debian package swig), or "
                       "configure with -DKELVO_BUILD_PYTHON=OFF to build Kelvo without its Python modules.")
TESTS_WITHOUT_PYTHON_LIBRARY = (
    "Kelvo's tests need the Python library of /usr/bin/python3, not found here. Install it (Debian package "
    "python3-dev), or configure with -DKELVO_BUILD_TESTS=OFF to build Kelvo without its tests.")
INSTALL_DEPS = "bash scripts/install-deps.sh in Kelvo's source folder installs every Debian package that Kelvo needs."


def python_without_soabi():
    """Debian's interpreter with sysconfig's SOABI and EXT_SUFFIX unset, as an interpreter built
    without them answers FindPython, and otherwise the same."""
    folder = SCRATCH / "python_without_soabi"
    (folder / "site").mkdir(parents=True, exist_ok=True)
    (folder / "site" / "sitecustomize.py").write_text(
        "import sysconfig\nsysconfig.get_config_vars().update(SOABI=None, EXT_SUFFIX=None, SO=None)\n")
    python = folder / "python3"
    python.write_text(f'#!/bin/sh\nPYTHONPATH={folder / "site"} exec /usr/bin/python3 "$@"\n')
    python.chmod(0o755)
    return python


PYTHON_WITHOUT_SOABI = python_without_soabi()
# What installing a package cannot mend is mended by choosing another interpreter: the paragraph
# names the option that chooses it, and the script that installs the packages is not named for it.
CHOOSE_ANOTHER_MODULES_PYTHON = (
    "Choose another interpreter with -DKELVO_MODULES_PYTHON=<path>, or configure with -DKELVO_BUILD_PYTHON=OFF to "
    "build Kelvo without its Python modules.")
PYTHON_WITHOUT_ABI = (
    "Kelvo's Python modules need an interpreter that names the ABI of its extension modules, so that no other "
    f"interpreter loads them: {PYTHON_WITHOUT_SOABI} (KELVO_MODULES_PYTHON) leaves sysconfig's SOABI unset. "
    + CHOOSE_ANOTHER_MODULES_PYTHON)


def python2():
    """A Python 2.7: the machine's own, or else Debian's interpreter answering as 2.7 does when asked
    its version (FindPython and Kelvo's configure ask sys.version_info), which is all a configure
    asks of an interpreter before it refuses a Python 2."""
    real = shutil.which("python2.7")  # a pyenv shim may stand there for a version pyenv lacks
    if real and subprocess.run([real, "-c", "import sys; sys.exit(sys.version_info[:2] != (2, 7))"],
                               capture_output=True).returncode == 0:
        return real
    folder = SCRATCH / "python2"
    (folder / "site").mkdir(parents=True, exist_ok=True)
    (folder / "site" / "sitecustomize.py").write_text("import sys\nsys.version_info = (2, 7, 18, 'final', 0)\n")
    python = folder / "python2.7"
    python.write_text(f'#!/bin/sh\nPYTHONPATH={folder / "site"} exec /usr/bin/python3 "$@"\n')
    python.chmod(0o755)
    return python


PYTHON2 = python2()
PYTHON_2 = (f"Kelvo's Python modules need Python 3: {PYTHON2} (KELVO_MODULES_PYTHON) is Python 2.7. "
            + CHOOSE_ANOTHER_MODULES_PYTHON)

WITHOUT_GTEST = ["-DKELVO_BUILD_TESTS=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"]
WITHOUT_BENCHMARK_AND_KDL = ["-DKELVO_BUILD_BENCHMARKS=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                             "-DCMAKE_DISABLE_FIND_PACKAGE_orocos_kdl=ON"]
WITHOUT_SWIG = ["-DKELVO_BUILD_PYTHON=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_SWIG=ON"]
# The modules' interpreter and headers are there, its library is not.
WITHOUT_PYTHON_LIBRARY = ["-DKELVO_BUILD_PYTHON=ON", "-DKELVO_BUILD_TESTS=ON",
                          "-DPython3_LIBRARY=/nonexistent/libpython3.so"]
WITHOUT_ABI = ["-DKELVO_BUILD_PYTHON=ON", f"-DKELVO_MODULES_PYTHON={PYTHON_WITHOUT_SOABI}"]
WITH_PYTHON_2 = ["-DKELVO_BUILD_PYTHON=ON", f"-DKELVO_MODULES_PYTHON={PYTHON2}"]

MISSING = [
    # (case, options, the paragraphs the configure stops with, in order, the line naming the
    #  script that installs the packages last where it says it)
    ("gtest", WITHOUT_GTEST, [TESTS_WITHOUT_GTEST, INSTALL_DEPS]),
    ("benchmark_and_kdl", WITHOUT_BENCHMARK_AND_KDL, [BENCHMARKS_WITHOUT_BENCHMARK_AND_KDL, INSTALL_DEPS]),
    ("swig", WITHOUT_SWIG, [PYTHON_WITHOUT_SWIG, INSTALL_DEPS]),
    ("python_library", WITHOUT_PYTHON_LIBRARY, [TESTS_WITHOUT_PYTHON_LIBRARY, INSTALL_DEPS]),
    ("gtest_benchmark_and_swig", WITHOUT_GTEST + WITHOUT_BENCHMARK_AND_KDL + WITHOUT_SWIG,
     [TESTS_WITHOUT_GTEST, BENCHMARKS_WITHOUT_BENCHMARK_AND_KDL, PYTHON_WITHOUT_SWIG, INSTALL_DEPS]),
    ("abi", WITHOUT_ABI, [PYTHON_WITHOUT_ABI]),
    ("gtest_and_abi", WITHOUT_GTEST + WITHOUT_ABI, [TESTS_WITHOUT_GTEST, PYTHON_WITHOUT_ABI, INSTALL_DEPS]),
    # A Python 2 is what it is, not a missing interpreter, and nothing else is asked of it.
    ("python2", WITH_PYTHON_2, [PYTHON_2]),
    ("swig_and_python2", WITHOUT_SWIG + WITH_PYTHON_2, [PYTHON_2, PYTHON_WITHOUT_SWIG, INSTALL_DEPS]),
]


@pytest.mark.parametrize("case,options,said", MISSING, ids=[case for case, _, _ in MISSING])
def test_missing(case, options, said):
    status, output, _ = configure(f"missing_{case}", *options)
    assert status != 0
    assert " ".join(said) in output, output
    assert output.count(INSTALL_DEPS) == said.count(INSTALL_DEPS), output
    assert output.count(" need ") == len(said) - said.count(INSTALL_DEPS), output


def find_python38():
    found = subprocess.run(["bash", SOURCE / "scripts" / "find-python38.sh"], stdout=subprocess.PIPE, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


def generator_paragraph(python, is_what):
    return (f"Kelvo's class generator needs Python 3.9 or later: {python} (KELVO_PYTHON) {is_what}. Choose another "
            "interpreter with -DKELVO_PYTHON=<path>.")


# An interpreter the class generator cannot run on stops the configure before the generator runs,
# named as the generator's alone, even with the Python modules on (whose interpreter it also is).
GENERATOR_INTERPRETERS = [
    # (case, how to find the interpreter, what the configure says it is)
    ("python38", find_python38, "is Python 3.8"),
    ("python2", lambda: PYTHON2, "is Python 2.7"),
    ("missing", lambda: "/opt/nowhere/python3", "does not run (No such file or directory)"),
]


@pytest.mark.parametrize("case,interpreter,is_what", GENERATOR_INTERPRETERS,
                         ids=[case for case, _, _ in GENERATOR_INTERPRETERS])
def test_unfit_generator_interpreter(case, interpreter, is_what):
    python = interpreter()
    if not python:
        pytest.skip(f"no interpreter for the case {case} on this machine")
    status, output, build = configure(f"generator_{case}", f"-DKELVO_PYTHON={python}", "-DKELVO_BUILD_PYTHON=ON")
    assert status != 0
    assert generator_paragraph(python, is_what) in output, output
    assert "Traceback" not in output and "class generator failed" not in output, output
    assert "KELVO_MODULES_PYTHON" not in output and "KELVO_BUILD_PYTHON" not in output, output
    assert INSTALL_DEPS not in output, output

    # Choosing another, as the paragraph says, mends the folder: the modules' interpreter, which
    # followed the generator's, follows it again.
    status, output, build = configure(f"generator_{case}", "-DKELVO_PYTHON=/usr/bin/python3",
                                      "-DKELVO_BUILD_PYTHON=ON", fresh=False)
    assert status == 0, output
    assert cached(build, "KELVO_MODULES_PYTHON") == "/usr/bin/python3"


def test_absolute_python_folder():
    status, output, _ = configure("absolute_python_folder", "-DKELVO_BUILD_PYTHON=ON",
                                  "-DKELVO_INSTALL_PYTHONDIR=/opt/kelvo-python")
    assert status != 0
    assert ("KELVO_INSTALL_PYTHONDIR is /opt/kelvo-python, an absolute folder; it names where the Python modules go "
            "relative to the install prefix.") in output, output

    # Without the install rules, the folder is never used.
    status, output, _ = configure("absolute_python_folder", "-DKELVO_BUILD_PYTHON=ON", "-DKELVO_INSTALL=OFF",
                                  "-DKELVO_INSTALL_PYTHONDIR=/opt/kelvo-python")
    assert status == 0, output


def test_newer_swig(tmp_path):
    real = shutil.which("swig")
    if not real:
        pytest.skip("no SWIG on this machine")
    # A SWIG that calls itself 4.2.0 and is otherwise the machine's own.
    fake = tmp_path / "swig"
    fake.write_text('#!/bin/sh\n'
                    'case "$1" in -version) printf "\\nSWIG Version 4.2.0\\n";; *) exec %s "$@";; esac\n' % real)
    fake.chmod(0o755)
    status, output, _ = configure("newer_swig", "-DKELVO_BUILD_PYTHON=ON", f"-DSWIG_EXECUTABLE={fake}")
    assert status == 0, output
    assert "Kelvo's Python modules are tested with SWIG 4.1" in output
    assert "found SWIG 4.2.0" in output

    status, output, _ = configure("newer_swig", "-DKELVO_BUILD_PYTHON=ON", f"-DSWIG_EXECUTABLE={real}")
    assert status == 0, output
    assert "tested with SWIG" not in output


# With the tests, whose host program embeds the interpreter and so links its library.
MODULES_AND_TESTS = ["-DKELVO_BUILD_PYTHON=ON", "-DKELVO_BUILD_TESTS=ON"]


def test_other_interpreter():
    other = find_python38()
    if not other:
        pytest.skip("no second interpreter with its headers (CPython 3.8) on this machine")
    first = "/usr/bin/python3"
    version = subprocess.run([first, "-c", "import sys; print('%d.%d' % sys.version_info[:2])"],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    status, output, build = configure("other_interpreter", *MODULES_AND_TESTS,
                                      f"-DKELVO_MODULES_PYTHON={first}")
    assert status == 0, output
    assert cached(build, "KELVO_INSTALL_PYTHONDIR") == f"lib/python{version}/dist-packages"

    status, output, build = configure("other_interpreter", *MODULES_AND_TESTS,
                                      f"-DKELVO_MODULES_PYTHON={other}", fresh=False)
    assert status == 0, output
    assert cached(build, "KELVO_INSTALL_PYTHONDIR") == "lib/python3.8/dist-packages"
    assert "python3.8" in cached(build, "_Python3_INCLUDE_DIR")
    assert "python3.8" in cached(build, "_Python3_LIBRARY_RELEASE")

    # A folder set by hand stays where it was put, whatever the interpreter.
    status, output, build = configure("other_interpreter", *MODULES_AND_TESTS,
                                      f"-DKELVO_MODULES_PYTHON={first}", "-DKELVO_INSTALL_PYTHONDIR=lib/kelvo-python", fresh=False)
    assert status == 0, output
    status, output, build = configure("other_interpreter", *MODULES_AND_TESTS,
                                      f"-DKELVO_MODULES_PYTHON={other}", fresh=False)
    assert status == 0, output
    assert cached(build, "KELVO_INSTALL_PYTHONDIR") == "lib/kelvo-python"


def without_pytest(tmp_path):
    """An interpreter with its headers that cannot import pytest: the CPython 3.8 of
    scripts/find-python38.sh where it cannot, or else Debian's without its site folders (-S), which
    hold Debian's pytest."""
    python38 = find_python38()
    if python38 and subprocess.run([python38, "-c", "import pytest"], capture_output=True).returncode != 0:
        return python38
    stand_in = tmp_path / "python3-without-site"
    stand_in.write_text('#!/bin/sh\nexec /usr/bin/python3 -S "$@"\n')
    stand_in.chmod(0o755)
    if subprocess.run([stand_in, "-c", "import pytest"], capture_output=True).returncode == 0:
        pytest.skip("no interpreter without pytest on this machine: even /usr/bin/python3 -S imports it")
    return stand_in


def pytest_warning(python):
    return (f"Kelvo's Python tests run with {python}, which cannot import pytest, so ctest fails each of them with "
            '"No module named pytest". Install pytest for that interpreter (Debian\'s python3-pytest for '
            "/usr/bin/python3), or name a folder where it finds pytest with -DKELVO_PYTEST_PATH=<folder>. "
            "scripts/test-python38.sh runs them under CPython 3.8 with Debian's pytest on the path.")


def test_tests_interpreter_without_pytest(tmp_path):
    python = without_pytest(tmp_path)
    status, output, _ = configure("without_pytest", *MODULES_AND_TESTS, f"-DKELVO_MODULES_PYTHON={python}")
    assert status == 0, output
    assert output.count(pytest_warning(python)) == 1, output

    # Told where the interpreter finds pytest (here a stand-in), the configure says nothing.
    found = tmp_path / "pytest-path"
    found.mkdir()
    (found / "pytest.py").write_text("")
    status, output, _ = configure("without_pytest", *MODULES_AND_TESTS, f"-DKELVO_MODULES_PYTHON={python}",
                                  f"-DKELVO_PYTEST_PATH={found}", fresh=False)
    assert status == 0, output
    assert "cannot import pytest" not in output


# A folder of KELVO_PYTEST_PATH that is not there stops the configure, named as such, whether or not
# the interpreter imports pytest without it.
PYTEST_PATHS = [
    # (case, KELVO_PYTEST_PATH given a folder that exists, with the missing folder last)
    ("missing", lambda there: "/nonexistent/pytest-path"),
    ("second_of_two", lambda there: f"{there}:/nonexistent/pytest-path"),
    ("a_file", lambda there: f"{there}/pytest.py"),
]


@pytest.mark.parametrize("case,pytest_path", PYTEST_PATHS, ids=[case for case, _ in PYTEST_PATHS])
def test_pytest_path_not_a_folder(tmp_path, case, pytest_path):
    (tmp_path / "pytest.py").write_text("")
    folders = pytest_path(tmp_path)
    status, output, _ = configure("pytest_path_not_a_folder", *MODULES_AND_TESTS, f"-DKELVO_PYTEST_PATH={folders}")
    assert status != 0, output
    assert f"KELVO_PYTEST_PATH names {folders.split(':')[-1]}: no such folder." in output, output
    assert "cannot import pytest" not in output, output


def test_install_before_the_libraries_are_built(tmp_path):
    """An install from a folder whose libraries are not built (one that built only the Python
    modules, say) names the target that builds them and installs nothing, the modules included."""
    status, output, build = configure("install_unbuilt", "-DKELVO_BUILD_PYTHON=ON")
    assert status == 0, output
    prefix = tmp_path / "prefix"
    done = subprocess.run([CMAKE, "--install", build, "--prefix", prefix],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    said = " ".join(done.stdout.split())
    assert done.returncode != 0, said
    assert (f"Kelvo's libraries are not all built in {build} (not there: libkelvo_eval.a, " in said
            and f"Build them first with cmake --build {build} --target kelvo_development_libraries, then install "
                "again. Nothing was installed." in said), said
    assert not [path for path in prefix.rglob("*") if not path.is_dir()], "the install left files in the prefix"

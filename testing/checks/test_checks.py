"""The project's own checks (scripts/, examples/consumer/check_modules.py) on inputs that hold
nothing to check: an empty folder or prefix, a tree without sources, a build without tests, a fuzz
target that runs no input. Each must fail and say why, never pass without checking; on a small
good input, where one is cheap, each passes.

Every case runs the scripts from a tree of its own under a scratch folder: the scripts, a small
CMake project standing in for Kelvo where a script builds one, and the files the case names."""

import os
import re
import shutil
import subprocess

import pytest

SOURCE_ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = "/usr/bin/python3"
# The suffix of PYTHON's own extension modules (".cpython-311-x86_64-linux-gnu.so").
SUFFIX = subprocess.run([PYTHON, "-c", "import importlib.machinery as m; print(m.EXTENSION_SUFFIXES[0])"],
                        stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
IN_KELVO = "namespace Kelvo { int f() { return 1; } }"


class Archive:
    """A static archive compiled from one C++ source."""

    def __init__(self, source):
        self.source = source

    def write(self, path):
        source = path + ".cpp"
        with open(source, "w") as out:
            out.write(self.source)
        subprocess.run(["g++", "-c", source, "-o", path + ".o"], check=True)
        subprocess.run(["ar", "rc", path, path + ".o"], check=True)
        os.remove(source)
        os.remove(path + ".o")


class EmptyArchive:
    def write(self, path):
        subprocess.run(["ar", "rc", path], check=True)


def make_tree(root, files):
    """The scripts, and `files`: path -> text, an Archive, or None for an empty folder. No .git: the
    tree stands for a copy from an archive."""
    shutil.copytree(os.path.join(SOURCE_ROOT, "scripts"), os.path.join(root, "scripts"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(os.path.join(SOURCE_ROOT, "examples", "consumer", "check_modules.py"), root)
    for path, content in files.items():
        path = os.path.join(root, path)
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, str):
            with open(path, "w") as out:
                out.write(content)
        else:
            content.write(path)


def run(command, tree):
    """Exit status and output of a check run in `tree`, with an empty standard input: a check that
    read it would find nothing to check."""
    # The caller's settings (KELVO_SANITIZE_BUILD, KELVO_FUZZ_SECONDS) must not lead a script out of its tree.
    env = {name: value for name, value in os.environ.items() if not name.startswith("KELVO_")}
    done = subprocess.run(command, cwd=tree, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def cmake_project(body):
    return f"cmake_minimum_required(VERSION 3.25)\nproject(StandIn NONE)\nenable_testing()\n{body}\n"


# A fuzz target that stands in for libFuzzer's: it reports how many inputs it ran.
FUZZER = """
file(WRITE ${{CMAKE_BINARY_DIR}}/fuzz/{name} "#!/bin/sh\\necho stat::number_of_executed_units: {runs}\\n")
file(CHMOD ${{CMAKE_BINARY_DIR}}/fuzz/{name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_custom_target({name})
"""
# A parent project that, asked for the Python modules, stops naming the option, as Kelvo does without SWIG.
SUBPROJECT_REFUSING_PYTHON = """cmake_minimum_required(VERSION 3.25)
project(Parent NONE)
if(KELVO_BUILD_PYTHON)
  message(FATAL_ERROR "no SWIG: configure with -DKELVO_BUILD_PYTHON=OFF")
endif()
"""
PASSING_TEST = "add_test(NAME {name} COMMAND ${{CMAKE_COMMAND}} -E true)"
# A project that, as Kelvo's Python tests do, needs the modules' interpreter to find pytest on
# KELVO_PYTEST_PATH, and stops otherwise.
NEEDS_PYTEST = """
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${KELVO_PYTEST_PATH} ${KELVO_MODULES_PYTHON} -c "import pytest"
                RESULT_VARIABLE no_pytest)
if(no_pytest)
  message(FATAL_ERROR "${KELVO_MODULES_PYTHON} finds no pytest on KELVO_PYTEST_PATH '${KELVO_PYTEST_PATH}'")
endif()
"""


def find_python38():
    found = subprocess.run(["bash", os.path.join(SOURCE_ROOT, "scripts", "find-python38.sh")],
                           stdout=subprocess.PIPE, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


PYTHON38 = find_python38()
needs_python38 = pytest.mark.skipif(PYTHON38 is None, reason="no CPython 3.8 on this machine")

CASES = [
    # (what, command, files of the tree, passes, what it prints)
    ("format: no sources", ["bash", "scripts/check-format.sh"], {},
     False, r"no C\+\+ sources found under .*: nothing to check"),
    ("format --fix: no sources", ["bash", "scripts/check-format.sh", "--fix"], {},
     False, r"no C\+\+ sources found"),

    ("symbols: empty prefix", [PYTHON, "scripts/check-global-symbols.py", "prefix"], {"prefix": None},
     False, r"no archives in prefix"),
    ("symbols: an archive that defines nothing", [PYTHON, "scripts/check-global-symbols.py", "lib"],
     {"lib/libkelvo_empty.a": EmptyArchive(), "lib/libkelvo_good.a": Archive(IN_KELVO)},
     False, r"no defined symbols in lib/libkelvo_empty\.a"),
    ("symbols: Kelvo's namespace only", [PYTHON, "scripts/check-global-symbols.py", "lib"],
     {"lib/libkelvo_good.a": Archive(IN_KELVO)},
     True, r"1 archives, \d+ defined symbols: 1 in Kelvo's namespaces, .* 0 global"),
    ("symbols: a global function", [PYTHON, "scripts/check-global-symbols.py", "lib"],
     {"lib/libkelvo_bad.a": Archive("int helper() { return 1; }")},
     False, r"1 global\n  helper\(\)"),

    ("declarations: empty prefix", [PYTHON, "scripts/check-global-declarations.py", "include"], {"include": None},
     False, r"no headers under .*include"),
    ("declarations: Kelvo's namespace only", [PYTHON, "scripts/check-global-declarations.py", "include"],
     {"include/kelvo/Good.h": "namespace Kelvo { int f(); }\n"},
     True, r"1 installed headers: 0 entry points, adapters and Math operators, 0 other global declarations"),

    ("modules: empty folder", [PYTHON, "check_modules.py", "python"], {"python": None},
     False, r"no Python modules \(<name>\.py beside _<name>\.<tag>\.so or _<name>\.so\) in .*python"),
    ("modules: one the check does not use", [PYTHON, "check_modules.py", "python"],
     {"python/Stray.py": "", "python/_Stray.so": ""},
     False, r"Stray in .*: modules that USES does not exercise"),
    ("modules: named for no interpreter, or for another", [PYTHON, "check_modules.py", "python"],
     {"python/Lumeq.py": "", "python/_Lumeq.so": "", "python/Tarnel.py": "",
      "python/_Tarnel.cpython-38-x86_64-linux-gnu.so": ""},
     False, r"Lumeq, Tarnel in .*python: no file named for this interpreter "
            r"\(_<name>\.cpython-3\d+-x86_64-linux-gnu\.so\)"),
    # Tarnel_d's file, named for this interpreter, is not Tarnel's: the check goes on to use them.
    ("modules: a companion beside another module's file", [PYTHON, "check_modules.py", "python"],
     {"python/Tarnel.py": "", "python/Tarnel_d.py": "", f"python/_Tarnel_d{SUFFIX}": ""},
     False, r"Tarnel_d: expected '5\.0', got ''"),

    ("reproducible: no project", ["bash", "scripts/check-reproducible.sh"], {},
     False, r"no CMake project under .* to build"),
    ("reproducible: an empty source name", ["bash", "scripts/check-reproducible.sh", "kelvo_runtime="], {},
     False, r"expected <library target>=<source named in it>, got 'kelvo_runtime='"),
    ("reproducible: a target without an archive", ["bash", "scripts/check-reproducible.sh", "kelvo_idle=idle.cpp"],
     {"CMakeLists.txt": cmake_project("add_custom_target(kelvo_idle)")},
     False, r"the build of kelvo_idle wrote no libkelvo_idle\.a"),
    ("reproducible: one archive from two folders", ["bash", "scripts/check-reproducible.sh", "kelvo_fixed=fixed.cpp"],
     {"CMakeLists.txt": cmake_project('file(WRITE ${CMAKE_BINARY_DIR}/libkelvo_fixed.a "built from fixed.cpp\\n")\n'
                                      "add_custom_target(kelvo_fixed)")},
     True, r"libkelvo_fixed\.a: identical from two folders, names fixed\.cpp"),

    ("subproject: none", ["bash", "scripts/check-subproject.sh"], {},
     False, r"examples/subproject.* does not exist"),
    ("subproject: without Kelvo", ["bash", "scripts/check-subproject.sh"],
     {"examples/subproject/CMakeLists.txt": SUBPROJECT_REFUSING_PYTHON},
     False, r"examples/subproject has no target kelvo_runtime: it does not build Kelvo"),
    ("subproject: Kelvo's libraries, no modules", ["bash", "scripts/check-subproject.sh"],
     {"examples/subproject/CMakeLists.txt": SUBPROJECT_REFUSING_PYTHON + "add_custom_target(kelvo_runtime)\n"},
     True, r"under add_subdirectory: no Python modules unless asked"),

    ("sanitize: no tests", ["bash", "scripts/sanitize.sh"], {"CMakeLists.txt": cmake_project("")},
     False, r"No tests were found"),
    ("sanitize: one test", ["bash", "scripts/sanitize.sh"],
     {"CMakeLists.txt": cmake_project(PASSING_TEST.format(name="passes"))},
     True, r"100% tests passed, 0 tests failed out of 1"),

    ("fuzz: no seeds", ["bash", "scripts/fuzz.sh"], {},
     False, r"no seeds for fuzz target 'kelvo_fuzz_evaluator' in fuzz/corpus/kelvo_fuzz_evaluator"),
    ("fuzz: an empty target name", ["bash", "scripts/fuzz.sh", ""], {"fuzz/corpus/kelvo_fuzz_busy/seed": "x"},
     False, r"no seeds for fuzz target '' in fuzz/corpus/"),
    ("fuzz: a target that runs no input", ["bash", "scripts/fuzz.sh", "kelvo_fuzz_idle"],
     {"CMakeLists.txt": cmake_project(FUZZER.format(name="kelvo_fuzz_idle", runs=0)),
      "fuzz/corpus/kelvo_fuzz_idle/seed": "x"},
     False, r"kelvo_fuzz_idle ran no inputs"),
    ("fuzz: a target that runs inputs", ["bash", "scripts/fuzz.sh", "kelvo_fuzz_busy"],
     {"CMakeLists.txt": cmake_project(FUZZER.format(name="kelvo_fuzz_busy", runs=12)),
      "fuzz/corpus/kelvo_fuzz_busy/seed": "x"},
     True, r"kelvo_fuzz_busy: 12 inputs, no failure"),

    ("python 3.8: another interpreter", ["bash", "scripts/test-python38.sh", PYTHON], {},
     False, r"/usr/bin/python3 is cpython 3\.\d+, not cpython 3\.8"),
    pytest.param("python 3.8: no Python tests", ["bash", "scripts/test-python38.sh", PYTHON38 or ""],
                 {"CMakeLists.txt": cmake_project("add_custom_target(kelvo_python_test_modules)")},
                 False, r"No tests were found", marks=needs_python38),
    pytest.param("python 3.8: one Python test, pytest found", ["bash", "scripts/test-python38.sh", PYTHON38 or ""],
                 {"CMakeLists.txt": cmake_project(NEEDS_PYTEST + "add_custom_target(kelvo_python_test_modules)\n" +
                                                  PASSING_TEST.format(name="python_test_passes"))},
                 True, r"100% tests passed, 0 tests failed out of 1", marks=needs_python38),
]


def case_id(case):
    return (case.values if hasattr(case, "values") else case)[0]


@pytest.mark.parametrize("what,command,files,passes,message", CASES, ids=[case_id(case) for case in CASES])
def test_check(tmp_path, what, command, files, passes, message):
    tree = str(tmp_path / "tree")
    make_tree(tree, files)
    status, printed = run(command, tree)
    assert (status == 0) == passes, f"exit {status}:\n{printed}"
    assert re.search(message, printed), printed


def copy_of_kelvo(destination):
    """The tree's files as a checkout holds them (without the build folders), in `destination`."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=SOURCE_ROOT, stdout=subprocess.PIPE, text=True)
    toplevel = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=SOURCE_ROOT, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout.strip()
    if listed.returncode == 0 and os.path.realpath(toplevel or "/") == SOURCE_ROOT:
        for path in filter(None, listed.stdout.split("\0")):
            if os.path.isfile(os.path.join(SOURCE_ROOT, path)):
                os.makedirs(os.path.join(destination, os.path.dirname(path)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE_ROOT, path), os.path.join(destination, path))
    else:  # already a copy without git
        shutil.copytree(SOURCE_ROOT, destination, ignore=shutil.ignore_patterns(".git", "build*", "__pycache__"))


def test_format_check_outside_git_checks_the_same_files(tmp_path):
    """A copy of the tree without .git (an archive) is checked file by file: the same files as in a
    checkout, build folders and the golden copies left out, and a misformatted line fails it."""
    tree = str(tmp_path / "kelvo")
    copy_of_kelvo(tree)
    misformatted = "int  planted (  ) {return 0 ;}\n"
    for skipped in ("build/Planted.cpp", "build-asan/fuzz/Planted.h", "testing/sample/golden/Planted.h"):
        os.makedirs(os.path.dirname(os.path.join(tree, skipped)), exist_ok=True)
        with open(os.path.join(tree, skipped), "w") as out:
            out.write(misformatted)
    check = ["bash", "scripts/check-format.sh"]

    subprocess.run(["git", "init", "-q"], cwd=tree, check=True)
    subprocess.run(["git", "add", "-A"], cwd=tree, check=True)
    status, in_checkout = run(check, tree)
    assert status == 0, in_checkout
    shutil.rmtree(os.path.join(tree, ".git"))
    status, in_copy = run(check, tree)
    assert status == 0, in_copy
    assert in_copy == in_checkout
    assert int(re.match(r"(\d+) files follow \.clang-format", in_copy).group(1)) > 0

    with open(os.path.join(tree, "kelvo.core", "kelvo.runtime", "Object.cpp"), "a") as out:
        out.write(misformatted)
    status, printed = run(check, tree)
    assert status != 0, printed
    assert "kelvo.core/kelvo.runtime/Object.cpp differs from .clang-format" in printed, printed

"""The rule that decides what Kelvo may place in the global namespace (scripts/global_scope.py),
shared by the installed-archive and installed-header checks, over names as nm prints them and
c++filt reads them: what the generator and the Math bundle write passes, look-alikes do not. Then the
installed-header check itself, on small include trees: each declaration must stand once."""

import os
import shutil
import subprocess
import sys

import pytest

SCRIPTS = os.path.join(os.path.dirname(__file__), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
from global_scope import global_function  # noqa: E402

VEC3 = "RKSt10shared_ptrIN4Math4Vec3EE"
ARGUMENTS = "St6vectorIN5Kelvo4Core3AnyESaIS2_EE"
CASES = [
    # (what it is, the name an archive defines, what the rule makes of it)
    ("an entry point", "Math_register_factories", "entry point"),
    ("an entry point of no bundle", "Maths_register_factories", None),
    ("a C function of a bundle", "Math_register_everything", None),
    ("an instance method's adapter", "_Z24Math_Vec3_wrapper_lengthPN5Kelvo4Core6ObjectESt6vectorINS0_3AnyESaIS4_EE",
     "adapter"),
    ("a static adapter in a nested namespace", "_Z50Physics3D__Bodies_Inertia_wrapper_symmetric_tensor" + ARGUMENTS,
     "adapter"),
    ("an adapter's split-off cold part", "_Z50Physics3D__Bodies_Inertia_wrapper_symmetric_tensor" + ARGUMENTS + ".cold",
     "adapter"),
    ("an adapter's name on other parameters", "_Z24Math_Vec3_wrapper_lengthi", None),
    ("_wrapper_ in another name", "_Z20helper_wrapper_counti", None),
    ("_wrapper_ under a namespace of no bundle", "_Z23Mathx_Vec3_wrapper_norm" + ARGUMENTS, None),
    ("Vec3 + Vec3", "_Zpl" + VEC3 + "S4_", "Math operator"),
    ("real * Quat", "_ZmldRKSt10shared_ptrIN4Math4QuatEE", "Math operator"),
    ("Matrix3x3 * Vec3", "_ZmlRKSt10shared_ptrIN4Math9Matrix3x3EERKS_INS0_4Vec3EE", "Math operator"),
    ("-Vec3", "_Zng" + VEC3, "Math operator"),
    ("+Vec3, which Math does not declare", "_Zps" + VEC3, None),
    ("Vec3 << stream", "_ZlsRSo" + VEC3, None),
    ("an operator on Math::Utils", "_ZmlRKSt10shared_ptrIN4Math5UtilsEEd", None),
    ("an operator on a list of Math objects", "_ZmlRKSt6vectorISt10shared_ptrIN4Math4Vec3EESaIS3_EEd", None),
    ("an operator on a string", "_ZplRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEd", None),
    ("an operator on reals alone", "_Zmldd", None),
    ("an operator in the Math namespace", "_ZN4MathplERKSt10shared_ptrINS_4Vec3EES4_", None),
]


@pytest.mark.parametrize("what,mangled,expected", CASES, ids=[case[0] for case in CASES])
def test_global_function(what, mangled, expected):
    demangled = subprocess.run(["c++filt"], input=mangled, capture_output=True, text=True, check=True).stdout.strip()
    assert demangled != mangled or not mangled.startswith("_Z"), f"c++filt does not read {mangled}"
    assert global_function(mangled, demangled) == expected, demangled


# Small include trees for scripts/check-global-declarations.py, each header below the forward one.
FORWARD = "#pragma once\n#include <memory>\nnamespace Math {\nclass Vec3;\nclass Quat;\nclass Matrix3x3;\n}\n"
HEAD = '#pragma once\n#include "Math/MathForward.h"\n'
PRODUCT = ("std::shared_ptr<Math::Vec3> operator*(const std::shared_ptr<Math::Matrix3x3>& lhs,"
           " const std::shared_ptr<Math::Vec3>& rhs);\n")
VEC3_SUM = ("std::shared_ptr<Math::Vec3> operator+(const std::shared_ptr<Math::Vec3>&,"
            " const std::shared_ptr<Math::Vec3>&);\n")
QUAT_SUM = ("std::shared_ptr<Math::Quat> operator+(const std::shared_ptr<Math::Quat>&,"
            " const std::shared_ptr<Math::Quat>&);\n")
ENTRY_POINT = 'extern "C" void Math_register_factories(void* context);\n'
TREES = [
    # (what, {header: what it declares below HEAD}, what the check names as declared more than once)
    ("each operator in one header that both class headers include",
     {"Math/MathOperators.h": PRODUCT + VEC3_SUM, "Math/Matrix3x3.h": '#include "Math/MathOperators.h"\n',
      "Math/Vec3.h": '#include "Math/MathOperators.h"\n'}, []),
    ("a product declared by both class headers", {"Math/Matrix3x3.h": PRODUCT, "Math/Vec3.h": PRODUCT + VEC3_SUM},
     ["operator*(std::shared_ptr<Math::Matrix3x3> const&, std::shared_ptr<Math::Vec3> const&) declared 2 times: "
      "Math/Matrix3x3.h:3, Math/Vec3.h:3"]),
    ("two overloads of + in two headers", {"Math/Quat.h": QUAT_SUM, "Math/Vec3.h": VEC3_SUM}, []),
    ("an entry point declared twice in one header", {"Math/MathRegistration.h": ENTRY_POINT + ENTRY_POINT},
     ["Math_register_factories declared 2 times: Math/MathRegistration.h:3, Math/MathRegistration.h:4"]),
]


@pytest.mark.skipif(shutil.which("clang++") is None, reason="the header check reads clang's syntax tree")
@pytest.mark.parametrize("what,headers,repeated", TREES, ids=[tree[0] for tree in TREES])
def test_header_check_refuses_a_declaration_that_stands_twice(tmp_path, what, headers, repeated):
    (tmp_path / "Math").mkdir()
    (tmp_path / "Math" / "MathForward.h").write_text(FORWARD)
    for header, declarations in headers.items():
        (tmp_path / header).write_text(HEAD + declarations)
    result = subprocess.run([sys.executable, os.path.join(SCRIPTS, "check-global-declarations.py"), str(tmp_path)],
                            capture_output=True, text=True)
    assert result.returncode == (1 if repeated else 0), result.stdout + result.stderr
    assert f"{len(repeated)} declared more than once" in result.stdout, result.stdout
    for line in repeated:
        assert "  " + line in result.stdout.splitlines(), result.stdout

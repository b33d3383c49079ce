"""The rule that decides what Kelvo may place in the global namespace (scripts/global_scope.py),
shared by the installed-archive and installed-header checks, over names as nm prints them and
c++filt reads them: what the generator and the Math bundle write passes, look-alikes do not."""

import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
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

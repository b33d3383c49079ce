"""Ownership: proxies keep their references, objects live as long as anything holds them, list results
are copies, setDynamic moves only what it keeps, and owned opaque results free themselves silently."""

from signal import SIGSYS
import subprocess
import sys

import _Dimra
import _Kestu_d
import Dimra as D
import Kestu_d as K
import Lumeq as L
import Tarnel as T
from conftest import run_python, under_sanitizer


def test_passing_a_proxy_never_takes_its_reference():
    vector, output = T.Vec3.fromXYZ(1, 2, 3), K.Signals_Output()
    signal = K.Signals_Vec3OutputSignal.create(vector, output)
    L.Any(vector)
    assert vector.x() == 1.0 and signal.value().x() == 1.0 and signal.source() is not None


def test_an_object_lives_while_a_field_holds_it():
    model, friction = K.Interactions_SurfaceContact_Model(), K.Interactions_Friction_DryFrictionType()
    friction.setDynamic("coefficient", L.Any(0.25))
    model.setDynamic("friction", L.Any(friction))
    _Kestu_d.delete_Interactions_Friction_DryFrictionType(friction)
    del friction
    held = model.friction()
    assert type(held) is K.Interactions_Friction_FrictionType  # the declared class
    assert held.getDynamic("coefficient").asReal() == 0.25


def test_a_group_deleted_through_its_proxy_lives_on_in_a_pair():
    pair, group = D.DisableCollisionPair(), D.CollisionGroup()
    group.setDynamic("label", L.Any.fromString("kept"))
    pair.setDynamic("group1", L.Any(group))
    _Dimra.delete_CollisionGroup(group)
    held = pair.group1()
    assert type(held) is D.CollisionGroup and held.getDynamic("label").asString() == "kept"


def test_list_results_are_copies():
    interaction = K.Interactions_Interaction()
    interaction.setDynamic("charges", L.Any.fromArray([L.Any(K.Charges_Charge())]))
    charges = interaction.charges()
    assert type(charges) is K.Physics_Charges_Charge_Vector
    charges.append(K.Charges_Charge())
    assert len(interaction.charges()) == 1


def test_set_dynamic_moves_only_what_the_object_keeps_as_an_extra_value():
    material = K.Charges_Material()
    declared, extra = L.Any(7.5), L.AnyVector([L.Any(1.0)])
    material.setDynamic("density", declared)  # a declared field only reads the value
    kept = L.Any(extra)
    material.setDynamic("label", kept)  # an extra value takes the content
    assert (material.density(), declared.asReal()) == (7.5, 7.5)
    assert (kept.getType(), len(kept.asArray()), len(material.getDynamic("label").asArray())) == (L.AnyType_Array, 0, 1)
    assert len(extra) == 1  # the AnyVector was copied into the Any


CHAIN = """
import KelvoSample as S
import Lumeq as L
head = {make}()
for _ in range(300000):
    node = {make}()
    node.setDynamic("{field}", L.Any(head))
    head = node
del head, node
print("freed")
"""


def test_a_long_chain_of_objects_is_freed_without_exhausting_the_stack():
    for make, field in [("S.Node", "parent"), ("L.Object", "next")]:
        assert run_python(CHAIN.format(make=make, field=field)) == "freed\n", (make, field)


# A chain whose objects come in turn from every module (each carries its own copy of the runtime),
# dropped on a thread with a small stack: the copies share one bound on the stack, not one each.
# Weak watches on every 1,000th object, the chain's far end first, say whether all were freed.
MIXED_CHAIN = """
import threading
{forbid}
import Dimra, Fenvo, Fenvo_d, Haptor, Kestu_d, Lumeq, Tarnel, Tarnel_d
from KelvoSample import watchObject, watchedObjectsAlive
makes = [Lumeq.Object, Tarnel.Vec3, Kestu_d.Charges_Material, Haptor.Shaft, Tarnel_d.Vec3, Dimra.CollisionGroup,
         Fenvo.Links_RigidLink, Fenvo_d.Links_RigidLink][:{modules}]
head = None
watched = 0
for i in range(20000):
    node = makes[i // {run} % len(makes)]()
    if head is not None:
        node.setDynamic("next", Lumeq.Any(head))
    if i % 1000 == 0:
        watchObject(node)
        watched += 1
    head = node
del node
def drop():
    global head
    head = None
threading.stack_size({stack_kib} * 1024)
thread = threading.Thread(target=drop)
thread.start()
thread.join()
kept = watchedObjectsAlive()
print("freed" if watched and not kept else f"{{kept}} of {{watched}} watched objects kept")
"""


# Installs a seccomp filter on the interpreter that ends it (SIGSYS) or fails with EPERM on the
# calls that read or write another process's memory or trace it (process_vm_readv, _writev,
# ptrace), as a hardened service's or a container's filter does, and lets every other call through.
FORBID_KERNEL_READS = """
import ctypes, os
libc = ctypes.CDLL(None, use_errno=True)
class SockFilter(ctypes.Structure):
    _fields_ = [("code", ctypes.c_ushort), ("jt", ctypes.c_ubyte), ("jf", ctypes.c_ubyte), ("k", ctypes.c_uint)]
class SockFprog(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.POINTER(SockFilter))]
LOAD_WORD, JUMP_IF_EQUAL, RETURN = 0x20, 0x15, 0x06
ALLOW, X86_64 = 0x7FFF0000, 0xC000003E
PROCESS_VM_READV, PROCESS_VM_WRITEV, PTRACE = 310, 311, 101
rows = [(LOAD_WORD, 0, 0, 4), (JUMP_IF_EQUAL, 1, 0, X86_64), (RETURN, 0, 0, ALLOW), (LOAD_WORD, 0, 0, 0),
        (JUMP_IF_EQUAL, 3, 0, PROCESS_VM_READV), (JUMP_IF_EQUAL, 2, 0, PROCESS_VM_WRITEV), (JUMP_IF_EQUAL, 1, 0, PTRACE),
        (RETURN, 0, 0, ALLOW), (RETURN, 0, 0, {action})]
program = SockFprog(len(rows), (SockFilter * len(rows))(*[SockFilter(*row) for row in rows]))
NO_NEW_PRIVS, SET_SECCOMP, FILTER = 38, 22, 2
if libc.prctl(NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or libc.prctl(SET_SECCOMP, FILTER, ctypes.byref(program)) != 0:
    raise OSError(ctypes.get_errno(), "installing a seccomp filter")
"""
KILLS, REFUSES = 0x80000000, 0x00050001  # the process ends with SIGSYS; the call fails with EPERM


def forbidding(action):
    return FORBID_KERNEL_READS.replace("{action}", str(action)) if action else ""


def test_the_filter_forbids_reading_through_the_kernel():
    read = """
import ctypes, os
libc = ctypes.CDLL(None, use_errno=True)
word, copy = ctypes.c_long(1), ctypes.c_long(0)
class IoVec(ctypes.Structure):
    _fields_ = [("base", ctypes.c_void_p), ("length", ctypes.c_size_t)]
local, remote = IoVec(ctypes.addressof(copy), 8), IoVec(ctypes.addressof(word), 8)
print(libc.syscall(310, os.getpid(), ctypes.byref(local), 1, ctypes.byref(remote), 1, 0), ctypes.get_errno())
"""
    assert run_python(read) == "8 0\n"
    assert run_python(forbidding(REFUSES) + read) == "-1 1\n"
    killed = subprocess.run([sys.executable, "-c", forbidding(KILLS) + read], capture_output=True)
    assert killed.returncode == -SIGSYS


def test_a_chain_across_modules_is_freed_on_a_small_thread_stack():
    # Runs of one object switch modules at every link: each object's destructor, in one module,
    # hands what it holds to the drop of another module that is releasing it, so that the chain
    # is freed within 64 KiB; a destructor that started a drop of its own at every switch would
    # overrun the thread's stack. Runs of hundreds switch now and then. The release asks the
    # kernel for nothing, so a filter that kills or refuses reads through it changes nothing.
    rows = [(64, 8, 1, None), (64, 8, 400, None), (128, 8, 200, None), (256, 8, 400, None), (64, 8, 1, KILLS),
            (64, 8, 1, REFUSES)]
    for stack_kib, modules, run, action in rows:
        script = MIXED_CHAIN.format(stack_kib=stack_kib, modules=modules, run=run, forbid=forbidding(action))
        assert run_python(script) == "freed\n", (stack_kib, modules, run, action)


# What the runtime module's attribute kelvo_object_release holds (a capsule for C++ hosts) does not
# part the modules: they find the records they share through the registry itself. The first module
# is imported, then the attribute deleted, set to 42 or to a capsule of another name, then the rest.
TAMPERED = """
import ctypes, sys
import Lumeq
runtime = sys.modules["swig_runtime_data4"]
capsule_name = b"kelvo.another.layout"
make_capsule = ctypes.pythonapi.PyCapsule_New
make_capsule.restype, make_capsule.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
{tamper}
"""


def test_the_modules_share_the_records_whatever_the_runtime_module_holds():
    tampers = ["del runtime.kelvo_object_release", "runtime.kelvo_object_release = 42",
               "runtime.kelvo_object_release = make_capsule(8, capsule_name, None)"]
    for tamper in tampers:
        prefix = TAMPERED.format(tamper=tamper)
        script = MIXED_CHAIN.format(stack_kib=64, modules=8, run=1, forbid=prefix)
        assert run_python(script) == "freed\n", tamper


# A module refuses to import where the registry's modules free their objects by records it cannot
# read: the registry's module data (SWIG's swig_module_info.clientdata, after types, size, next,
# type_initial and cast_initial) holds a meeting point of another layout, as another release of
# Kelvo would put there.
REGISTRY_OF_ANOTHER_RELEASE = """
import ctypes
import Lumeq
runtime = __import__("swig_runtime_data4")
get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
get_pointer.restype, get_pointer.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
registry = get_pointer(runtime.type_pointer_capsule, b"swig_runtime_data4.type_pointer_capsule")
make_capsule = ctypes.pythonapi.PyCapsule_New
make_capsule.restype, make_capsule.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
name = ctypes.create_string_buffer(b"kelvo.object_release.thread_drops.0")
other_layout = make_capsule(8, name, None)
ctypes.c_void_p.from_address(registry + 5 * ctypes.sizeof(ctypes.c_void_p)).value = id(other_layout)
try:
    import Tarnel
except ImportError as error:
    print(error)
"""


def test_a_module_refuses_to_import_where_it_cannot_read_the_registrys_records():
    assert run_python(REGISTRY_OF_ANOTHER_RELEASE) == (
        "the Kelvo modules imported before free their objects by another object release (another release "
        "of Kelvo, or one that has dropped objects already)\n")


# The same chain, switching modules at every link, left alive when the interpreter exits, which
# frees it as it clears the modules: under any filter, the exit is a clean one.
CHAIN_ALIVE_AT_EXIT = """
import Dimra, Fenvo, Fenvo_d, Haptor, Kestu_d, Lumeq, Tarnel, Tarnel_d
makes = [Lumeq.Object, Tarnel.Vec3, Kestu_d.Charges_Material, Haptor.Shaft, Tarnel_d.Vec3, Dimra.CollisionGroup,
         Fenvo.Links_RigidLink, Fenvo_d.Links_RigidLink]
head = None
for i in range(100000):
    node = makes[i % len(makes)]()
    if head is not None:
        node.setDynamic("next", Lumeq.Any(head))
    head = node
print("exiting")
"""


def test_a_chain_across_modules_alive_at_exit_is_freed_by_a_clean_exit():
    for action in [None, KILLS, REFUSES]:
        assert run_python(forbidding(action) + CHAIN_ALIVE_AT_EXIT) == "exiting\n", action


LEAK_PROBE = """
import gc, resource
{imports}
def resident_kilobytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize() // 1024
def churn(count):
    for _ in range(count):
{body}
churn(20000)
gc.collect()
before = resident_kilobytes()
churn(200000)
gc.collect()
print("grown", resident_kilobytes() - before)
"""

OPAQUE_RESULTS = [
    # an Any before the core module is imported, from a release and a debug build
    ("import _Tarnel\nvector = _Tarnel.new_Vec3()", "        _Tarnel.Vec3_getDynamic(vector, 'x')"),
    ("import _Kestu_d\nsignal = _Kestu_d.new_Signals_Vec3OutputSignal()", "        _Kestu_d.Signals_OutputSignal_getDynamic(signal, 'k')"),
    # objects whose class no companion module has bound, and a Math object from the Physics module
    ("import _Tarnel", "        _Tarnel.Vec3_fromXYZ(1.0, 2.0, 3.0)"),
    ("import _Kestu_d\nimport Lumeq\nvector = Lumeq.Any(_Kestu_d.new_Signals_Vec3OutputSignal())",
     "        vector.asObject()"),
    # lists of nodes and other node classes, opaque in the core module
    ("import Lumeq\nmodel = Lumeq.ModelDeclaration.create(Lumeq.Token(), Lumeq.Token(), Lumeq.Token(), [], [], [])",
     "        model.getMembers(); model.asType(); Lumeq.StringVector().get_allocator()"),
]


def test_owned_opaque_results_free_themselves_silently():
    for imports, body in OPAQUE_RESULTS:
        out = run_python(LEAK_PROBE.format(imports=imports, body=body))
        assert "memory leak" not in out, (imports, out[:300])
        grown = int(out.split()[-1])
        assert grown < 4096 or under_sanitizer(), f"{imports}: resident memory grew by {grown} kB over 200000 results"

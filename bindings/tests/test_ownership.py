"""Ownership: proxies keep their references, objects live as long as anything holds them, list results
are copies, setDynamic moves only what it keeps, and owned opaque results free themselves silently."""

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


def test_a_chain_across_modules_is_freed_on_a_small_thread_stack():
    # Runs of one object switch modules at every link: each object's destructor, in one module,
    # hands what it holds to the drop of another module that is releasing it, so that the chain
    # is freed within 64 KiB; a destructor that started a drop of its own at every switch would
    # overrun the thread's stack. Runs of hundreds switch now and then.
    for stack_kib, modules, run in [(64, 8, 1), (64, 8, 400), (128, 8, 200), (256, 8, 400)]:
        assert run_python(MIXED_CHAIN.format(stack_kib=stack_kib, modules=modules, run=run)) == "freed\n", (
            stack_kib, modules, run)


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

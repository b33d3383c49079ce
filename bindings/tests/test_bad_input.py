"""Bad input never crashes the interpreter: every flat function of every module is called with None,
emptied proxies and arguments of the wrong kind, alone and after a valid object, and may only raise
the errors of a refused call. Each module runs in its own interpreter, so that a crash names the
function it happened in."""

import subprocess
import sys
import os

import pytest

PROBE = r"""
import importlib, sys
import Lumeq

module = importlib.import_module({module!r})
companion = importlib.import_module({module!r}[1:])
classes = sorted((n[:-len("_swigregister")] for n in dir(module) if n.endswith("_swigregister")), key=len, reverse=True)

def instance(name):
    made = getattr(companion, name, None)
    try:
        return made() if isinstance(made, type) else None
    except Exception:
        return None

def emptied():
    proxy = Lumeq.Object("emptied")
    Lumeq.delete_Object(proxy) if hasattr(Lumeq, "delete_Object") else Lumeq._Lumeq.delete_Object(proxy)
    return proxy

bad = [None, 1.5, 7, "text", object(), [None], Lumeq.Object("valid"), Lumeq.Any(), emptied(), Lumeq.AnyVector()]
refusals = (TypeError, ValueError, RuntimeError, IndexError, OverflowError, StopIteration, NotImplementedError)
unexpected = []
for name in sorted(dir(module)):
    function = getattr(module, name)
    if name.startswith("_") or not callable(function) or name.endswith("_swigregister"):
        continue
    owner = next((c for c in classes if name.startswith(c + "_")), None)
    receiver = instance(owner) if owner else None
    calls = [(value,) * count for value in bad for count in range(5)]
    if receiver is not None:
        calls += [(receiver,) + (value,) * count for value in bad for count in range(4)]
    for arguments in calls:
        print(name, file=sys.stderr, flush=True)
        try:
            function(*arguments)
        except refusals:
            pass
        except Exception as error:
            unexpected.append(f"{{name}}{{tuple(type(a).__name__ for a in arguments)}}: {{type(error).__name__}} {{error}}")
print("\n".join(unexpected))
print("probed", module.__name__)
"""


@pytest.mark.parametrize("module", ["_Lumeq", "_Tarnel", "_Tarnel_d", "_Kestu_d", "_Haptor", "_Dimra", "_Fenvo",
                                    "_Fenvo_d", "_KelvoSample"])
def test_every_flat_function_refuses_bad_input_cleanly(module):
    result = subprocess.run([sys.executable, "-c", PROBE.format(module=module)], capture_output=True, text=True,
                            env=os.environ)
    last_call = result.stderr.strip().splitlines()[-1:] if result.stderr else []
    assert result.returncode == 0, f"crashed in {last_call}: {result.stderr[-2000:]}"
    lines = [line for line in result.stdout.splitlines() if line and not line.startswith("[")]
    assert lines == [f"probed {module}"], "\n".join(lines)

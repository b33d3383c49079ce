"""Shared helpers of the Python module tests. CTest puts the build's module folders on PYTHONPATH."""

import os
import subprocess
import sys

import pytest


def raises(exception, text, function, *args):
    """Calls function(*args), which must raise exception with exactly this text."""
    with pytest.raises(exception) as caught:
        function(*args)
    assert str(caught.value) == text
    return caught.value


def under_sanitizer():
    """Whether a sanitizer runtime is loaded: it keeps freed memory in quarantine, so resident
    memory says nothing about leaks there."""
    with open("/proc/self/maps") as maps:
        mapped = maps.read()
    runtimes = ("libasan", "libclang_rt.asan", "liblsan", "libtsan")
    return any(runtime in mapped for runtime in runtimes) or "ASAN_OPTIONS" in os.environ


def run_python(code, *args):
    """Runs code in a fresh interpreter (to control which modules are loaded) with args as its sys.argv[1:];
    returns its stdout."""
    result = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, env=os.environ)
    assert result.returncode == 0, result.stderr
    return result.stdout

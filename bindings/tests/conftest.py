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


def run_python(code):
    """Runs code in a fresh interpreter (to control which modules are loaded); returns its stdout."""
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ)
    assert result.returncode == 0, result.stderr
    return result.stdout

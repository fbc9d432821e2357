import ctypes
import logging
import os
import tempfile
from pathlib import Path

import pytest

import equilix.basic as eqxb
from equilix.core import EquilixError

SHARED_DATA = Path(__file__).parents[2] / ".." / "shared" / "data"


def shared_data_file(name):
    path = SHARED_DATA / name
    if not path.is_file():
        pytest.skip("shared data-file %s not found (../shared/data is absent)" % name)
    return path.resolve()


@pytest.fixture(autouse=True)
def fresh_engine():
    """Every test starts and ends with an initialised engine at its defaults."""
    eqxb.tqini()
    yield
    eqxb.tqini()


@pytest.fixture
def transcript(tmp_path, monkeypatch):
    """Turn the call transcript on in a temporary folder; returns a function that
    gives the lines written since its last call."""
    monkeypatch.chdir(tmp_path)
    eqxb.enable_logging()
    seen = [0]

    def new_lines():
        path = tmp_path / "calls.log"
        lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
        fresh = lines[seen[0]:]
        seen[0] = len(lines)
        return fresh

    yield new_lines
    eqxb.disable_logging()
    root = logging.getLogger()
    for handler in list(root.handlers):
        root.removeHandler(handler)
        handler.close()


@pytest.fixture(scope="session")
def engine_lib():
    """The engine library the binding is linked to, for reading its message lines directly."""
    lib = ctypes.CDLL(str(Path(eqxb.__file__).with_name("libthermocore.so")))
    lib.TQERR.argtypes = [ctypes.c_char_p, ctypes.c_int64, ctypes.POINTER(ctypes.c_int32)]
    return lib


def engine_message_lines(lib):
    """The three current message lines as TQERR hands them out (80 characters each)."""
    buf = ctypes.create_string_buffer(240)
    err = ctypes.c_int32(0)
    lib.TQERR(buf, 80, ctypes.byref(err))
    raw = buf.raw[:240].decode("ascii")
    return [raw[i * 80:(i + 1) * 80] for i in range(3)]



# The temporary directory of this run is a fresh one of its own (the machine's
# is shared with other programs), given to this process and to every process
# a test starts; pytest's own tmp_path folders stay where they were.
os.environ.setdefault("PYTEST_DEBUG_TEMPROOT", tempfile.gettempdir())
_RUN_TMP = Path(tempfile.mkdtemp(prefix="equilix-tests-"))
tempfile.tempdir = str(_RUN_TMP)
os.environ["TMPDIR"] = str(_RUN_TMP)


@pytest.fixture(scope="session", autouse=True)
def temporary_directory_untouched():
    """No test may leave a file in the temporary directory."""
    yield
    left = sorted(p.name for p in _RUN_TMP.iterdir())
    tempfile.tempdir = None
    if not left:
        _RUN_TMP.rmdir()
    assert not left, "files left in the temporary directory %s: %s" % (_RUN_TMP, left)

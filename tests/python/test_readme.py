"""The README's commands and Python example run as written."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).parents[2]
CO = ROOT / ".." / "shared" / "data" / "CO.dat"


def test_python_example_runs():
    if not CO.is_file():
        pytest.skip("../shared/data/CO.dat not found (../shared/data is absent)")
    blocks = re.findall(r"```python\n(.*?)```", (ROOT / "README.md").read_text(), re.S)
    assert len(blocks) == 1
    env = dict(os.environ, EQXX_RUN_PARALLEL="1")
    done = subprocess.run([sys.executable, "-P", "-c", blocks[0]], cwd=ROOT, env=env, capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 4 and lines[0].startswith("G = -")
    assert "'gas_ideal': 1.0" in lines[1]
    assert float(lines[2].split()[-1]) == pytest.approx(0.5, rel=1e-6)


def test_main_job_takes_temperature_and_amounts_from_other_directories(tmp_path):
    if not (ROOT / "build" / "release" / "build.ninja").is_file():
        pytest.skip("the main job has not been built yet (bash scripts/run-example.sh builds it)")
    ho = ROOT / ".." / "shared" / "data" / "HO.dat"
    if not ho.is_file():
        pytest.skip("../shared/data/HO.dat not found (../shared/data is absent)")
    data_file = os.path.relpath(ho, tmp_path)
    done = subprocess.run(["bash", str(ROOT / "scripts" / "run-example.sh"), data_file, "1500", "H=2",
                           "O=1"], cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    out = done.stdout
    assert "T = 1500 K" in out
    assert re.search(r"^ H +2\.0000E\+00$", out, re.M) and re.search(r"^ O +1\.0000E\+00$", out, re.M)

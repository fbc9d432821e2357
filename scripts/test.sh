#!/usr/bin/env bash
# Runs every test: the C++ engine tests (built with AddressSanitizer and
# UndefinedBehaviorSanitizer, array bounds checked) under ctest, then the
# Python tests under pytest when the package has any. The equilibrium
# benchmark runs once in its quick mode as a smoke run (its times are not
# judged).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
      -DTHERMOCORE_SANITIZE=ON -DEQUILIX_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

if [ -d ../shared/data ]; then
  build/test/bench_equilibrium --quick --data ../shared/data
else
  echo "benchmark smoke run skipped: ../shared/data is absent"
fi

if [ -f pyproject.toml ] && [ -d tests/python ] && ls tests/python/test_*.py >/dev/null 2>&1; then
  py=${PYTHON:-python3}
  "$py" -m pip install -q --no-build-isolation . 
  (cd tests/python && "$py" -m pytest -q)
fi

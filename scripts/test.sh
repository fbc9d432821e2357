#!/usr/bin/env bash
# Runs every test: the C++ engine tests (built with AddressSanitizer and
# UndefinedBehaviorSanitizer, array bounds checked) under ctest, then the
# Python tests under pytest when the package has any. The equilibrium
# benchmark runs once in its quick mode as a smoke run (its times are not
# judged). Both sanitizer builds compile at -O1, as the sanitizers advise:
# every check stays, and the minimiser's regression rows, which take seconds
# each in a Release build, run about three times faster than at -O0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

debug_flags=(-DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1")
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON "${debug_flags[@]}" \
      -DTHERMOCORE_SANITIZE=ON -DEQUILIX_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

if [ -d ../shared/data ]; then
  build/test/bench_equilibrium --quick --data ../shared/data
else
  echo "benchmark smoke run skipped: ../shared/data is absent"
fi

# The same tests built by clang with its sanitizers. The reader fuzz targets
# (libFuzzer) are built apart, since the coverage instrumentation they need
# would slow every test of the clang build about three times, and run once
# over the corpus of inputs that once failed. A short fuzz run of its own is
# scripts/fuzz.sh.
bash scripts/setup.sh --clang
CC=clang CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON "${debug_flags[@]}" \
      -DTHERMOCORE_SANITIZE=ON >/dev/null
cmake --build build/clang -j "$jobs"
ctest --test-dir build/clang -j "$jobs" --output-on-failure
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF "${debug_flags[@]}" \
      -DTHERMOCORE_SANITIZE=ON -DEQUILIX_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_text fuzz_binary fuzz_transparent
for kind in text binary transparent; do
  build/fuzz/tests/fuzz/fuzz_$kind -runs=0 "tests/data/fuzz-corpus/$kind"
done

if [ -f pyproject.toml ] && [ -d tests/python ] && ls tests/python/test_*.py >/dev/null 2>&1; then
  py=${PYTHON:-python3}
  "$py" -m pip install -q --no-build-isolation . 
  (cd tests/python && "$py" -m pytest -q)
fi

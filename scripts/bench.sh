#!/usr/bin/env bash
# Builds the benchmark programs (Release) and runs each with the shared data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DEQUILIX_BENCHMARKS=ON >/dev/null
cmake --build build/bench >/dev/null
for b in build/bench/bench_*; do
  echo "== $(basename "$b")"
  "$b"
done

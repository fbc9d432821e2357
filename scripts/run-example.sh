#!/usr/bin/env bash
# The main job: set up, build the engine and run the example program on a
# data-file (default ../shared/data/CO.dat beside the repository).
# Usage: run-example.sh [data-file [T/K [component=amount ...]]]
set -euo pipefail
args=("$@")
# Only the data-file is a path; it is resolved before the directory changes.
# The temperature and the component=amount pairs pass through unchanged.
if [ ${#args[@]} -gt 0 ]; then args[0]=$(realpath -m -- "${args[0]}"); fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Ninja re-runs CMake by itself when a CMakeLists.txt changed.
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target equilix_example >/dev/null
./build/release/equilix_example "${args[@]}"

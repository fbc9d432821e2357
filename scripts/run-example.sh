#!/usr/bin/env bash
# The main job: set up, build the engine and run the example program on a
# data-file (default ../shared/data/CO.dat beside the repository).
set -euo pipefail
args=()
for a in "$@"; do args+=("$(realpath -m -- "$a")"); done
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target equilix_example >/dev/null
./build/release/equilix_example "${args[@]}"

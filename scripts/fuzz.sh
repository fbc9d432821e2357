#!/usr/bin/env bash
# A short fuzz run of each data-file reader (text, binary, transparent): not
# part of CI. Builds the libFuzzer targets with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer (array bounds checked), seeds them from the
# shared data-files, their binary and transparent copies and the corpus of
# inputs that once failed, and runs each target for FUZZ_SECONDS (default
# 60) on FUZZ_JOBS processes (default 1). Inputs that fail are written to
# build/fuzz/findings/<target>/; minimise one and add it to
# tests/data/fuzz-corpus/<kind>/ once it is fixed.
#
#   scripts/fuzz.sh [text|binary|transparent ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --clang
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(text binary transparent)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHERMOCORE_SANITIZE=ON \
      -DEQUILIX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc 2>/dev/null || echo 2)" \
      --target fuzz_seeds $(printf 'fuzz_%s ' "${kinds[@]}")

# Seeds: the data-files as they are and their binary and transparent copies.
seeds=build/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{text,binary,transparent}
for dir in ../shared/data ../shared/data-extra; do
  [ -d "$dir" ] && cp "$dir"/*.dat "$seeds/text/" 2>/dev/null || true
done
build/fuzz/tests/fuzz/fuzz_seeds "$seeds" "$seeds"/text/*.dat || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
parallel=""
[ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
status=0
for kind in "${kinds[@]}"; do
  work=build/fuzz/corpus/$kind
  findings=build/fuzz/findings/$kind
  mkdir -p "$work" "$findings"
  echo "== fuzz_$kind for ${seconds}s"
  # -rss_limit_mb and -malloc_limit_mb: a reader must take no more memory
  # than the file can fill. -timeout: one equilibrium on a full-size seed
  # takes minutes under the sanitizers.
  build/fuzz/tests/fuzz/fuzz_$kind "$work" "$seeds/$kind" tests/data/fuzz-corpus/$kind \
    -max_total_time="$seconds" $parallel -max_len=400000 -timeout=600 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 || status=1
done
exit $status

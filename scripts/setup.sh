#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine with
# Python 3.11: a C++ compiler, CMake, Ninja, GoogleTest, and the Python build
# and test packages. Safe to run again; when everything is present it costs
# one short Python process. With --clang also clang and its sanitizer and
# libFuzzer runtimes (the clang job of the tests, the fuzz run).
set -euo pipefail

need_apt=()
command -v g++ >/dev/null 2>&1 || need_apt+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need_apt+=(libgtest-dev)
if [ "${1:-}" = "--clang" ]; then
  command -v clang++ >/dev/null 2>&1 || need_apt+=(clang)
fi
apt_install() {
  local sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "$@" >/dev/null
}
if [ ${#need_apt[@]} -gt 0 ]; then
  apt_install "${need_apt[@]}"
fi
# The runtimes of clang's sanitizers and of libFuzzer, of the version of the
# clang installed.
if [ "${1:-}" = "--clang" ] &&
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt_install "libclang-rt-$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)-dev"
fi

py=${PYTHON:-python3}
# One interpreter looks every module up without importing it and prints the
# pip names of those it cannot find.
missing=$("$py" - <<'PYEOF'
import importlib.util
names = {"cmake": "cmake", "ninja": "ninja", "pytest": "pytest", "Cython": "Cython",
         "scikit_build_core": "scikit-build-core"}
print(" ".join(pip for mod, pip in names.items() if importlib.util.find_spec(mod) is None))
PYEOF
)
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
if [ -n "${missing// /}" ]; then
  # shellcheck disable=SC2086
  "$py" -m pip install -q $missing
fi

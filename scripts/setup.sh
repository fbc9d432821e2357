#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine with
# Python 3.11: a C++ compiler, CMake, Ninja, GoogleTest, and the Python build
# and test packages. Safe to run again.
set -euo pipefail

need_apt=()
command -v g++ >/dev/null 2>&1 || need_apt+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need_apt+=(libgtest-dev)
if [ ${#need_apt[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need_apt[@]}" >/dev/null
fi

py=${PYTHON:-python3}
missing=()
for mod in cmake ninja pytest Cython scikit_build_core; do
  "$py" -c "import $mod" >/dev/null 2>&1 || missing+=("${mod//_/-}")
done
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
if [ ${#missing[@]} -gt 0 ]; then
  "$py" -m pip install -q "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages the program needs to run and to build (and,
# with --test, what the tests need too), then configures and builds a
# Release tree in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/packages.txt scripts/packages-build.txt)
[[ "${1:-}" == --test ]] && lists+=(scripts/packages-test.txt)

mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | awk 'NF')
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"

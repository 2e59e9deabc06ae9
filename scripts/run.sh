#!/usr/bin/env bash
# Fresh Debian 12 machine to a running program: install, build, start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/app/xihadou

#!/usr/bin/env bash
# Fresh Debian 12 machine to every test run: install, build, then ctest with
# its own X server and window manager, so it needs no display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
source scripts/xsession.sh
start_x_session
trap stop_x_session EXIT

ctest --test-dir build --output-on-failure --timeout 600 "$@"

#!/usr/bin/env bash
# Start-up, memory, idle and sound benchmarks of the program beside a minimal
# Qt baseline and beside the floor (bench/floor), on an X server and a sound
# server of their own. Prints a table and writes it to bench/results.md.
#   bash bench/run.sh [BUILD_DIR] [options of bench/bench.py: --runs N --idle-runs N --only startup,floor,instructions,sprites,memory,nodevice,idle,sound,soundpath,playing,pictures,resize --before OLDER_BUILD --before-label TEXT --soundbench PATH]
# BUILD_DIR defaults to ./build; it is configured (Release) when it has no cache yet.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

build="build"
if [[ $# -gt 0 && "$1" != --* ]]; then
    build="$1"
    shift
fi
build="$(realpath -m "$build")"

sudo=()
((EUID == 0)) || sudo=(sudo)

# The program's and the tests' packages, and what only the benchmarks use.
bench_packages=(pulseaudio pulseaudio-utils util-linux mount timgm6mb-soundfont fluid-soundfont-gm valgrind)
mapfile -t wanted < <({ cat scripts/packages.txt scripts/packages-test.txt | sed 's/#.*//'; printf '%s\n' "${bench_packages[@]}"; } | awk 'NF')
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel 2 --target xihadou xhd_baseline xhd_floor xhd_mapwatch xhd_soundbench xhd_picturebench

# A bind mount inside a private mount namespace switches the soundfont the
# program finds for that one process; it needs root.
run_root=()
((EUID == 0)) || run_root=(sudo --preserve-env)

work="$(mktemp -d /tmp/xhd-bench.XXXXXX)"
pulse_pid=""
cleanup() {
    [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null || true
    stop_x_session
    rm -rf "$work"
}

source scripts/xsession.sh
start_x_session
trap cleanup EXIT

# A sound server of our own with a null output: the tunes are rendered and
# played as for a user, and nobody hears them. Its own runtime folder keeps it
# apart from any desktop session (and lets root run it).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes --log-target=file:"$work/pulse.log" \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=xhd_null"
for _ in $(seq 50); do
    [[ -S "$XDG_RUNTIME_DIR/pulse/native" ]] && break
    sleep 0.1
done
pulse_pid="$(cat "$XDG_RUNTIME_DIR/pulse/pid")"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pactl set-default-sink xhd_null
echo "Sound server $PULSE_SERVER (pid $pulse_pid), null sink xhd_null"

echo "Load before: $(uptime)"
"${run_root[@]}" env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/bench.py \
    --build "$build" --workdir "$work" --out "$root/bench/results.md" "$@"
echo "Load after: $(uptime)"

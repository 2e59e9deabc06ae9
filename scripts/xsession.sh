# Starts Xvfb and openbox for the end-to-end tests and benchmarks (sourced).
# openbox runs with our own configuration, which binds nothing to Alt: the
# game is played with Alt held.

start_x_session() {
    local here
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    local fdfile
    fdfile="$(mktemp)"
    # -noreset: a reset when the last client leaves drops clients connecting meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [[ -s "$fdfile" ]] && break
        sleep 0.1
    done
    [[ -s "$fdfile" ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
    openbox --config-file "$here/../tests/e2e/openbox-rc.xml" >/dev/null 2>&1 &
    WM_PID=$!
    # Ready once the window manager has claimed the screen.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    kill -0 "$WM_PID" 2>/dev/null || { echo "openbox did not start" >&2; return 1; }
    echo "X session on $DISPLAY (Xvfb $XVFB_PID, openbox $WM_PID)"
}

stop_x_session() {
    [[ -n "${WM_PID:-}" ]] && kill "$WM_PID" 2>/dev/null || true
    [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}

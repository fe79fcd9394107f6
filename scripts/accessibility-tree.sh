#!/bin/sh
# Runs the program under a virtual X server with the accessibility bus and prints what a screen
# reader sees: the tree of every window, each node's role, name, description and states.
# For people to look at; it is not part of the tests.
#   scripts/accessibility-tree.sh [path/to/brovinta] [seconds to wait for the start] [arguments...]
# The arguments go to the program (a test file, say, opens the testing tab with that test).
# Needs: xvfb at-spi2-core python3-pyatspi dbus-x11 (Debian packages).
set -eu
program=${1:-build/check/brovinta}
wait=${2:-5}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# The system's Python has the distribution's pyatspi; another one first in PATH may not.
python=
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "missing: python3-pyatspi" >&2; exit 1; }

display=:$(( $$ % 500 + 100 ))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT INT TERM
sleep 1

DISPLAY=$display QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
dbus-run-session -- sh -c '
    launcher=$(for d in /usr/libexec /usr/lib/at-spi2-core /usr/lib/x86_64-linux-gnu/at-spi2-core; do
        [ -x "$d/at-spi-bus-launcher" ] && echo "$d/at-spi-bus-launcher" && break; done)
    [ -n "$launcher" ] && "$launcher" --launch-immediately &
    sleep 1
    program=$1 wait=$2 python=$3
    shift 3
    "$program" "$@" &
    app=$!
    sleep "$wait"
    "$python" - <<PY
import pyatspi

def show(node, depth=0):
    if depth > 30:
        return
    try:
        states = node.getState().getStates()
        names = [pyatspi.stateToString(s) for s in states
                 if s in (pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED, pyatspi.STATE_SHOWING)]
        print("  " * depth + "[%s] \"%s\" %s %s" % (node.getRoleName(), node.name,
              ("(" + node.description + ")") if node.description else "", " ".join(names)))
        for child in node:
            if child is not None:
                show(child, depth + 1)
    except Exception as e:
        print("  " * depth + "?", e)

desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is not None and "brovinta" in (app.name or "").lower():
        show(app)
PY
    kill "$app" 2>/dev/null || true
' sh "$program" "$wait" "$python" "$@"

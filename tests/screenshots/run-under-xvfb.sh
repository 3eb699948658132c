#!/usr/bin/env bash
# Runs a test program on a virtual X display of 1280 x 800 with a plain window manager, as
# a person would see the programs: Xvfb on a free display number, openbox when installed.
# Usage: run-under-xvfb.sh PROGRAM [ARGS...]
# Exit status: the program's; 77 (skipped) when Xvfb is not installed.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "run-under-xvfb.sh: Xvfb is not installed; skipped" >&2
  exit 77
fi
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "run-under-xvfb.sh: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
home=$(mktemp -d)
export DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
fi
"$@"
status=$?
rm -rf "$home"
exit "$status"

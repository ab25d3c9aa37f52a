#!/usr/bin/env bash
# Runs a command on a display of its own with a real window manager: Xvfb with openbox, as an office PC has a
# window manager that frames, stacks and focuses windows (the offscreen platform does none of that).
# Exits 77 (a skipped test for CTest) when Xvfb or openbox is missing.
set -uo pipefail
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with-window-manager: $tool is not installed; skipped" >&2; exit 77; }
done
fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.05; done
display=":$(head -n 1 "$fd_file")"
rm -f "$fd_file"
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
# The window manager announces itself on the root window once it runs.
for _ in $(seq 100); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
exit "$status"

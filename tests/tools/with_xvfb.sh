#!/usr/bin/env bash
# Runs a command against a private virtual X server (1920 × 1080 unless
# SEIREI_XVFB_SCREEN says otherwise, e.g. 1280x800x24; no window manager) with the dummy audio driver. Exits 77 (a skip for ctest) when
# Xvfb is not installed.
set -u
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb): skipped"; exit 77; }
tmp=$(mktemp -d)
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 "${SEIREI_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
unset WAYLAND_DISPLAY
DISPLAY=":$(head -n1 "$tmp/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@"

#!/usr/bin/env bash
# How soon a started screensaver shows its first picture, beside the floor: a bare SDL
# program that opens a full-screen window the same way and presents one frame. Each is
# started several times on its own Xvfb; the time from the start to the first put of
# pixels that are not all black (noted by an LD_PRELOAD shim on XShmPutImage/XPutImage,
# after a sync with the server) is taken, and the medians and their ratio are printed,
# at 1920x1080 and at 3840x2160.
#
#   bench/player_start.sh [BUILD_DIR] [STARTS]      (default build, 7 starts)
#
# The fixture is a project of the screen's size with a mirroring lake, a marsh band of
# ragged water and a noisy picture, built into a screensaver with a music file so that the
# 1080p one weighs about 11 MB; its settings file turns the music off, so the runs are
# silent. Each start is ended with SIGTERM before the next. A benchmark, not a test: the
# machine's load moves the numbers, so the load average is printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
STARTS=${2:-7}
SRC=$(pwd)
for t in Xvfb xdpyinfo convert python3 cc pkg-config; do
  command -v $t >/dev/null || { echo "player_start: $t is missing (scripts/install-deps installs it)" >&2; exit 1; }
done
[ -x "$BUILD/lumivale" ] && [ -x "$BUILD/lumivale-studio" ] || { echo "player_start: build $BUILD first" >&2; exit 1; }

RUN=$(mktemp -d)
XPID=""
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The helpers: the shim, the bare window and the timer.
cc -O2 -shared -fPIC -o "$RUN/first_picture_shim.so" "$SRC/bench/start/first_picture_shim.c" -ldl
# shellcheck disable=SC2046
cc -O2 -o "$RUN/bare_window" "$SRC/bench/start/bare_window.c" $(pkg-config --cflags --libs sdl2)
cc -O2 -o "$RUN/launch_timer" "$SRC/bench/start/launch_timer.c"

# Music of 48 s (44.1 kHz 16-bit stereo noise, ~8.5 MB): weight in the bundle, never played.
python3 - "$RUN/music.wav" <<'PY'
import os, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(bytes(b & 0x3F for b in os.urandom(44100 * 4 * 48)))
PY

# make_fixture W H: $RUN/W/Shore.scr (and Shore.ini, music off).
make_fixture() {
  local w=$1 h=$2 dir="$RUN/$1"
  local lake=$((h * 11 / 20)) marsh=$((h * 11 / 20 - h / 12))
  mkdir -p "$dir"
  # A sky-to-land gradient with fine grain, as a photograph has.
  convert -size "${w}x${h}" gradient:'#3868a8-#586838' \( -size "${w}x${h}" xc: +noise Random \) \
    -compose blend -define compose:args=35 -composite "$dir/picture.png"
  # Black land, the lake below $lake (blue: wave set 1, mirrored), and above it a marsh
  # band where water and land alternate pixel by pixel.
  convert -size "${w}x$((lake - marsh))" xc: +noise Random -channel R -separate +channel -threshold 50% \
    -fill '#0000FF' -opaque white "$dir/marsh.png"
  convert -size "${w}x${h}" xc:black -fill '#0000FF' -draw "rectangle 0,$lake $w,$h" \
    "$dir/marsh.png" -geometry "+0+$marsh" -composite -type TrueColor "PNG24:$dir/mask.png"
  cat >"$dir/scene.ini" <<EOF
[Project]
Title=Shore
Picture=picture.png
Mask=mask.png

[Wave0]
Amp=6
Freq=17
Speed=15
Direction=1
Horizontal=0
Vertical=1
Perspective=1
Remainder=360
Distortion=0
Enabled=1
Mirror=1
EOF
  "$BUILD/lumivale-studio" new "$dir/scene.ini" --out "$dir/Shore.zqp" >/dev/null
  "$BUILD/lumivale-studio" build "$dir/Shore.zqp" --out "$dir/Shore.scr" --music "$RUN/music.wav" \
    --player "$BUILD/lumivale" >/dev/null
  chmod +x "$dir/Shore.scr"
  printf '[Config]\r\nMusic=0\r\n' >"$dir/Shore.ini"
}

# Starts Xvfb of W x H on a free display; sets XPID and DISPLAY.
start_x() {
  for n in $(seq 140 180); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 "$1x$2x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    XPID=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
    kill "$XPID"; wait "$XPID" 2>/dev/null || true
  done
  echo "player_start: no display could be started" >&2
  exit 1
}
stop_x() { kill "$XPID"; wait "$XPID" 2>/dev/null || true; XPID=""; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

export XDG_RUNTIME_DIR="$RUN/xdg" XDG_CONFIG_HOME="$RUN/config" LUMI_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

echo "player_start: $STARTS starts each; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  make_fixture "$w" "$h"
  mb=$(awk "BEGIN { printf \"%.1f\", $(stat -c %s "$RUN/$w/Shore.scr") / 1048576 }")
  start_x "$w" "$h"
  : >"$RUN/bare.ms"
  : >"$RUN/player.ms"
  for _ in $(seq "$STARTS"); do
    "$RUN/launch_timer" "$RUN/first_picture_shim.so" 20000 "$RUN/bare_window" >>"$RUN/bare.ms"
    "$RUN/launch_timer" "$RUN/first_picture_shim.so" 20000 "$RUN/$w/Shore.scr" /s >>"$RUN/player.ms"
  done
  stop_x
  bare=$(median <"$RUN/bare.ms")
  player=$(median <"$RUN/player.ms")
  printf '%-9s screensaver %5.1f MB  first picture: player %6.1f ms  bare SDL window %6.1f ms  ratio %.2f\n' \
    "$size" "$mb" "$player" "$bare" "$(awk "BEGIN { print $player / $bare }")"
  echo "          player: $(tr '\n' ' ' <"$RUN/player.ms")"
  echo "          bare:   $(tr '\n' ' ' <"$RUN/bare.ms")"
  rm -rf "${RUN:?}/$w"
done
echo "player_start: load after: $(cut -d' ' -f1-3 /proc/loadavg)"

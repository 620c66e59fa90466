#!/usr/bin/env bash
# The screensaver's sound on a real X server (its own Xvfb) with SDL's disk audio driver,
# which writes what the player would play into a file: a build with its sound effects
# plays the demo's water loop; a build with music plays it again and again at its volume;
# of two copies started xscreensaver-style only one makes sound; "Sound=0" and "Music=0"
# in the settings keep them quiet; without an audio device it plays on.
PLAYER=$1 STUDIO=$2 XWIN=$3 SRC=$4 WORK=$5
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run import convert; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  prepare_builds
  "$STUDIO" build "$WORK/Lake.zqp" --out "$WORK/Sound.scr" --sound --player "$PLAYER" || { echo "FAIL: build --sound"; exit 1; }
  cp "$WORK/Sound.scr" "$WORK/Quiet.scr"
  printf '[Config]\r\nSound=0\r\n' >"$WORK/Quiet.ini"
  # Music of 0.4 s (a sine at 0.8 of full scale), built in at volume 50.
  python3 - "$WORK/tune.wav" <<'PY' || { echo "FAIL: tune"; exit 1; }
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(0.8 * 32767 * math.sin(2 * math.pi * 440 * i / 44100)))
                           for i in range(int(0.4 * 44100))))
PY
  "$STUDIO" build "$WORK/Lake.zqp" --out "$WORK/Tune.scr" --music "$WORK/tune.wav" --music-volume 50 \
    --player "$PLAYER" || { echo "FAIL: build --music"; exit 1; }
  cp "$WORK/Tune.scr" "$WORK/NoTune.scr"
  printf '[Config]\r\nMusic=0\r\n' >"$WORK/NoTune.ini"
  chmod +x "$WORK"/*.scr
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 640x480x24 -nolisten tcp -noreset" bash "$0" "$@"
  rc=$?
  [ $rc != 0 ] && { echo "sound_xvfb_test: exit $rc; the X server said:"; cat "$WORK/xvfb.err"; }
  exit $rc
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1
export SDL_AUDIODRIVER=disk
trap 'kill $(jobs -p) 2>/dev/null' EXIT

# Some sample of the raw file $1 is not zero.
has_sound() {
  [ -f "$1" ] && python3 -c "import sys; sys.exit(0 if any(open(sys.argv[1], 'rb').read()) else 1)" "$1"
}
# The X window $1 shows a frame: none of its grey background is left.
drawn() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null || return 1
  local grey
  grey=$(convert "$WORK/shot.png" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:)
  [ "${grey%.*}" = 0 ]
}
# The raw file $1 holds sound $2 seconds after its first sound, with the same peak as the
# first play's, and that peak is $3 (within a tenth).
sounds_on_at() {
  [ -f "$1" ] && python3 - "$@" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
s = struct.unpack("<%dh" % (len(d) // 2), d[: len(d) // 2 * 2])
first = next((i for i, v in enumerate(s) if v), None)
late = first + int(float(sys.argv[2]) * 44100) * 2 if first is not None else len(s)
if late + 0.2 * 88200 > len(s):
    sys.exit(1)
peak = lambda a, b: max(abs(v) for v in s[a:b])
p1, p2, want = peak(first, first + 17640), peak(late, late + 17640), float(sys.argv[3])
ok = abs(p1 - want) < want / 10 and abs(p2 - want) < want / 10
print("peaks %d and %d, want %d" % (p1, p2, want))
sys.exit(0 if ok else 2)
PY
}
stderr_says() { grep -q "$2" "$1" 2>/dev/null; }
# A window for a copy of the player to play in; sets BOX.
new_box() {
  local out="$WORK/box$1.txt"
  "$XWIN" 160 120 >"$out" &
  poll 30 test -s "$out"
  BOX=$(head -1 "$out")
}
stop() {
  kill -TERM "$1" 2>/dev/null
  wait_exit "$1" 30
}

# Every run gets a fresh window, so that "drawn" means drawn by that run.

# --- a build with its sound effects plays the looping water sound ---------------------
new_box 1
SDL_DISKAUDIOFILE="$WORK/one.raw" "$WORK/Sound.scr" -window-id "$BOX" 2>"$WORK/one.err" &
pid=$!
poll 30 has_sound "$WORK/one.raw" && pass "the looping effect is written" || fail "no sound written: $(cat "$WORK/one.err")"
stop $pid
[ "$RC" = 0 ] && pass "ends with 0 while sounding" || fail "exit $RC"

# --- two copies at once: one owner of the sound ----------------------------------------
new_box 2; box1=$BOX
new_box 3; box2=$BOX
SDL_DISKAUDIOFILE="$WORK/a.raw" "$WORK/Sound.scr" -window-id "$box1" 2>"$WORK/a.err" &
pa=$!
SDL_DISKAUDIOFILE="$WORK/b.raw" "$WORK/Sound.scr" -window-id "$box2" 2>"$WORK/b.err" &
pb=$!
either() { has_sound "$WORK/a.raw" || has_sound "$WORK/b.raw"; }
silent_one() { stderr_says "$WORK/a.err" "another copy" || stderr_says "$WORK/b.err" "another copy"; }
poll 30 either && poll 30 silent_one && poll 30 drawn "$box1" && poll 30 drawn "$box2"
n=0
has_sound "$WORK/a.raw" && n=$((n + 1))
has_sound "$WORK/b.raw" && n=$((n + 1))
[ $n = 1 ] && pass "two copies: one writes sound" || fail "two copies: $n write sound; $(cat "$WORK/a.err" "$WORK/b.err")"
stop $pa
stop $pb

# --- "Sound=0" in the settings: nothing is written --------------------------------------
new_box 4
SDL_DISKAUDIOFILE="$WORK/quiet.raw" "$WORK/Quiet.scr" -window-id "$BOX" 2>"$WORK/quiet.err" &
pid=$!
poll 30 drawn "$BOX" || fail "Sound=0: nothing drawn"
# Give a device that was wrongly asked for the time it takes to open.
for ((i = 0; i < 20; i++)); do [ -e "$WORK/quiet.raw" ] && break; sleep 0.1; done
[ ! -e "$WORK/quiet.raw" ] && pass "Sound=0: nothing written" || fail "Sound=0 opened the audio device"
stop $pid

# --- music: it loops, each time at the volume it was built with ---------------------------
new_box 5
SDL_DISKAUDIOFILE="$WORK/tune.raw" "$WORK/Tune.scr" -window-id "$BOX" 2>"$WORK/tune.err" &
pid=$!
# 1.3 s on, the fourth play of the 0.4 s file; volume 50 halves 0.8 of full scale.
poll 30 has_sound "$WORK/tune.raw" && poll 30 sounds_on_at "$WORK/tune.raw" 1.3 13107 >"$WORK/tune.out"
rc=$?
[ $rc = 0 ] && pass "music restarts at its volume ($(tail -1 "$WORK/tune.out"))" ||
  fail "music: $(tail -1 "$WORK/tune.out") $(cat "$WORK/tune.err")"
stop $pid

# --- "Music=0" in the settings: nothing is written ---------------------------------------
new_box 6
SDL_DISKAUDIOFILE="$WORK/notune.raw" "$WORK/NoTune.scr" -window-id "$BOX" 2>"$WORK/notune.err" &
pid=$!
poll 30 drawn "$BOX" || fail "Music=0: nothing drawn"
for ((i = 0; i < 20; i++)); do [ -e "$WORK/notune.raw" ] && break; sleep 0.1; done
[ ! -e "$WORK/notune.raw" ] && pass "Music=0: nothing written" || fail "Music=0 opened the audio device"
stop $pid

# --- no audio device: plays on, with one line on stderr ---------------------------------
new_box 7
SDL_AUDIODRIVER=no-such-driver "$WORK/Sound.scr" -window-id "$BOX" 2>"$WORK/nodev.err" &
pid=$!
poll 30 stderr_says "$WORK/nodev.err" "no sound" && poll 30 drawn "$BOX" && kill -0 $pid 2>/dev/null &&
  pass "no audio device: plays on" || fail "no audio device: $(cat "$WORK/nodev.err")"
stop $pid
lines=$(grep -vc CRITICAL "$WORK/nodev.err")
[ "$RC" = 0 ] && [ "$lines" = 1 ] && pass "no audio device: one line on stderr" || fail "no device: exit $RC, stderr: $(cat "$WORK/nodev.err")"

[ $FAILS = 0 ] && echo "all passed" || echo "$FAILS failed"
[ $FAILS = 0 ]

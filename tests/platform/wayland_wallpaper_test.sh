#!/usr/bin/env bash
# The Wayland wallpaper's surfaces, through tests/platform/wl_wallpaper_probe:
#   under sway started headless (pixman, no GPU) with two outputs, grim's shot of each
#   shows the probe's scene; an output created while playing shows it; an output at scale
#   2 gets a buffer at its physical size; fullscreen windows on every output pause it
#   until nothing wakes it but the connection, and closing them resumes it;
#   under weston started headless (no layer shell, no XWayland) the probe exits 2 naming
#   the protocol.
# Given the player, the tool and the source folder too, the same for the player itself:
# lumivale --wallpaper with the demo scene under sway shows the scene on every output (not
# one colour, and moving between two shots) and ends on SIGTERM with 0; under weston it
# exits 2 with the message, no window made.
# sway refuses to run as root, so the compositors and clients run as a throwaway user made
# here (useradd) and removed at the end. Exit 77 (skipped) without root or a tool.
# Usage: wayland_wallpaper_test.sh PROBE WORKDIR [PLAYER STUDIO SRC]
set -u
PROBE=$1
WORK=$2
PLAYER=${3:-} STUDIO=${4:-} SRC=${5:-}
HERE=$(cd "$(dirname "$0")" && pwd)
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
skip() { echo "SKIP: $*"; exit 77; }
# Runs "${@:2}" every tenth of a second until it succeeds; 1 when $1 seconds pass first.
poll() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

[ "$(id -u)" = 0 ] || skip "needs root to make the throwaway user sway runs as"
for tool in sway swaymsg grim weston weston-flower identify convert compare useradd setpriv python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done

rm -rf "$WORK"
mkdir -p "$WORK"
# The user's own folders: outside the build tree, which it may not be able to reach.
T=$(mktemp -d /tmp/lumi-wayland.XXXXXX)
chmod 755 "$T"
U=lumiw$$
useradd -M -d "$T/home" -s /bin/sh "$U" || skip "useradd failed"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do poll 10 eval "! kill -0 $p 2>/dev/null" || kill -9 "$p" 2>/dev/null; done
  userdel -f "$U" 2>/dev/null
  cp "$T"/*.log "$T"/*.err "$T"/shots/*.png "$WORK"/ 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
mkdir -p "$T/home" "$T/run" "$T/shots"
chown "$U:" "$T/home" "$T/run" "$T/shots"
chmod 700 "$T/run"
cp "$PROBE" "$T/probe"
chmod 755 "$T/probe"
if [ -n "$PLAYER" ]; then
  python3 "$SRC/scripts/make-demo-scene" "$T/scene" 800x600 >/dev/null || { echo "FAIL: scene"; exit 1; }
  "$STUDIO" new "$T/scene/scene.ini" --out "$T/Lake.zqp" >/dev/null || { echo "FAIL: new"; exit 1; }
  "$STUDIO" build "$T/Lake.zqp" --out "$T/Lake.scr" --player "$PLAYER" >/dev/null || { echo "FAIL: build"; exit 1; }
  chmod 755 "$T/Lake.scr"
fi
cat >"$T/sway.conf" <<'CONF'
xwayland disable
default_border none
CONF
chmod 644 "$T/sway.conf"

# A sanitizer build's options go along, with a copy of the suppressions file the user can
# read (its own may lie in a folder the user cannot enter).
SAN=()
if [ -n "${LSAN_OPTIONS:-}" ]; then
  supp=$(printf '%s\n' "$LSAN_OPTIONS" | tr ':' '\n' | sed -n 's/^suppressions=//p' | head -1)
  if [ -n "$supp" ] && [ -r "$supp" ]; then
    cp "$supp" "$T/lsan.supp" && chmod 644 "$T/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS//$supp/$T/lsan.supp}
  fi
  SAN+=("LSAN_OPTIONS=$LSAN_OPTIONS")
fi
[ -n "${ASAN_OPTIONS:-}" ] && SAN+=("ASAN_OPTIONS=$ASAN_OPTIONS")
[ -n "${UBSAN_OPTIONS:-}" ] && SAN+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")

# as_user CMD...: runs as the user with a clean environment of the session. bg_user CMD &
# does the same in the background, the subshell replaced by the command so that $! is
# the command's own process.
as_user() {
  setpriv --reuid="$U" --regid="$U" --init-groups env -i HOME="$T/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$T/run" ${WL:+WAYLAND_DISPLAY=$WL} \
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} "${SAN[@]}" "$@"
}
bg_user() {
  exec setpriv --reuid="$U" --regid="$U" --init-groups env -i HOME="$T/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$T/run" ${WL:+WAYLAND_DISPLAY=$WL} \
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} "${SAN[@]}" "$@"
}
log_has() { grep -q -- "$1" "$T/probe.log"; }

# --- sway, headless ------------------------------------------------------------------
WL= SWAYSOCK=
bg_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$T/sway.conf" \
  >"$T/sway.log" 2>&1 &
PIDS+=($!)
sway_up() { [ -S "$T/run/wayland-1" ] && ls "$T"/run/sway-ipc.*.sock >/dev/null 2>&1; }
if ! poll 60 sway_up; then
  echo "sway did not start:"; tail -20 "$T/sway.log"
  fail "sway started headless"
  exit 1
fi
WL=wayland-1
SWAYSOCK=$(ls "$T"/run/sway-ipc.*.sock | head -1)
outputs() { as_user swaymsg -t get_outputs -r | python3 -c 'import json,sys; print(" ".join(o["name"] for o in json.load(sys.stdin)))'; }
has_outputs() { [ "$(outputs | wc -w)" -ge "$1" ]; }
as_user swaymsg create_output >/dev/null
poll 30 has_outputs 2 || fail "a second headless output"
read -r O1 O2 _ <<<"$(outputs)"
echo "outputs: $O1 $O2"

bg_user "$T/probe" >"$T/probe.log" 2>"$T/probe.err" &
PROBE_PID=$!
PIDS+=($PROBE_PID)
# shot NAME W H: grim's shot of the output, checked against the scene.
shot() {
  as_user grim -o "$1" "$T/shots/$1.png" && python3 "$HERE/wallpaper_shot_check.py" "$T/shots/$1.png" "$2" "$3"
}
# The output's size in physical pixels, as sway reports its current mode.
mode_of() {
  as_user swaymsg -t get_outputs -r |
    python3 -c 'import json,sys; o=[o for o in json.load(sys.stdin) if o["name"]==sys.argv[1]][0]; m=o["current_mode"]; print(m["width"], m["height"])' "$1"
}
for o in "$O1" "$O2"; do
  if poll 60 log_has "shown $o"; then
    read -r w h <<<"$(mode_of "$o")"
    # A shot may catch the compositor between our commit and its repaint: ask again.
    poll 20 shot "$o" "$w" "$h" >/dev/null && pass "$o shows the scene" || { shot "$o" "$w" "$h"; fail "$o shows the scene"; }
  else
    fail "the probe showed a frame on $o"; cat "$T/probe.err"
  fi
done

# --- an output created while playing ---------------------------------------------------
as_user swaymsg create_output >/dev/null
start=$(date +%s%N)
new_shown() { grep '^shown' "$T/probe.log" | grep -vx -e "shown $O1" -e "shown $O2" -q; }
if poll 60 new_shown; then
  echo "info: a new output shown $(( ($(date +%s%N) - start) / 1000000 )) ms after swaymsg create_output returned"
  O3=$(outputs | tr ' ' '\n' | grep -vx -e "$O1" -e "$O2" | head -1)
  read -r w h <<<"$(mode_of "$O3")"
  poll 20 shot "$O3" "$w" "$h" >/dev/null && pass "the new output $O3 shows the scene" || { shot "$O3" "$w" "$h"; fail "the new output shows the scene"; }
else
  fail "the probe showed a frame on a new output"
fi

# An output removed while playing is not tried: sway 1.7's headless outputs can be
# neither unplugged (no such command) nor disabled (the commit fails).

# --- an output at scale 2: a buffer at its physical size ---------------------------------
read -r w h <<<"$(mode_of "$O2")"
as_user swaymsg output "$O2" scale 2 >/dev/null
if poll 60 log_has "output $O2 ${w}x${h} scale 2 logical $((w / 2))x$((h / 2))"; then
  pass "$O2 at scale 2 gets a ${w}x${h} buffer"
  # Single-pixel columns survive only if the buffer is not scaled up.
  poll 20 shot "$O2" "$w" "$h" >/dev/null && pass "$O2 at scale 2 shows the scene pixel for pixel" || { shot "$O2" "$w" "$h"; fail "$O2 at scale 2 shows the scene"; }
else
  fail "$O2 at scale 2 got a buffer at its physical size ${w}x${h}"; grep "output $O2" "$T/probe.log"
fi

# --- fullscreen windows on every output pause it ----------------------------------------
# A second probe draws on regardless of windows: the frame callbacks that stop coming for
# hidden surfaces must pause it on their own.
bg_user "$T/probe" --ignore-cover >"$T/probe2.log" 2>"$T/probe2.err" &
PROBE2_PID=$!
PIDS+=($PROBE2_PID)
shown_all() {
  local o
  for o in $(outputs); do grep -q "^shown $o" "$1" || return 1; done
}
poll 60 shown_all "$T/probe2.log" || fail "the second probe shows frames on every output"
WINS=()
win_there() { as_user swaymsg -t get_tree | grep -q "\"pid\": $1,"; }
for o in $(outputs); do
  as_user swaymsg focus output "$o" >/dev/null
  bg_user weston-flower >"$T/window.$o.log" 2>&1 &
  PIDS+=($!)
  WINS+=($!)
  poll 30 win_there $! || fail "a window on $o"
  as_user swaymsg "[pid=$!]" fullscreen enable >/dev/null
done
# all_paused LOG [REASON]: every output paused (for that reason) as the log says last.
all_paused() {
  local o
  for o in $(outputs); do
    grep -E "^(paused|resumed) $o" "$1" | tail -1 | grep -q "^paused $o ${2:-}" || return 1
  done
}
if poll 60 all_paused "$T/probe.log" covered; then
  pass "fullscreen windows on every output pause it, as covered"
else
  fail "fullscreen windows on every output pause it, as covered"; cat "$T/probe.log"
fi
if poll 60 all_paused "$T/probe2.log" stalled; then
  pass "outputs whose frame callbacks stop coming pause"
else
  fail "outputs whose frame callbacks stop coming pause"; cat "$T/probe2.log"
fi
# Paused, a probe waits in poll with no time limit: nothing wakes it on a timer.
waits_forever() {
  local nr timeout
  read -r nr _ _ timeout _ <"/proc/$1/syscall" && [ "$nr" = 7 ] &&
    { [ "$timeout" = 0xffffffff ] || [ "$timeout" = 0xffffffffffffffff ]; }
}
for p in "$PROBE_PID" "$PROBE2_PID"; do
  poll 30 waits_forever "$p" && pass "paused, a probe waits with no timeout" ||
    fail "paused, a probe waits with no timeout: $(cat /proc/$p/syscall)"
done
for p in "${WINS[@]}"; do kill "$p"; done
all_resumed() {
  local o
  for o in $(outputs); do
    [ "$(grep -E "^(paused|resumed) $o" "$1" | tail -1 | cut -d' ' -f1)" = resumed ] || return 1
  done
}
for log in "$T/probe.log" "$T/probe2.log"; do
  poll 60 all_resumed "$log" && pass "closing the windows resumes every output ($(basename "$log"))" ||
    { fail "closing the windows resumes every output"; cat "$log"; }
done
kill "$PROBE2_PID"

kill "$PROBE_PID"
wait "$PROBE_PID"
rc=$?
[ "$rc" = 0 ] && pass "the probe ends on SIGTERM" || fail "the probe ended $rc on SIGTERM: $(cat "$T/probe.err")"
echo "info: probe: $(grep '^wakeups' "$T/probe.err") at 30 frames a second on up to 3 outputs"

# --- the player's wallpaper under sway ----------------------------------------------------
# scene_on NAME: the output shows a picture of more than one colour.
scene_on() {
  as_user grim -o "$1" "$T/shots/player-$1.png" 2>/dev/null &&
    awk -v s="$(convert "$T/shots/player-$1.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)" \
      'BEGIN { exit !(s > 0.02) }'
}
# moves_on NAME: two shots of the output differ (the water plays).
moves_on() {
  as_user grim -o "$1" "$T/shots/player-$1-a.png" 2>/dev/null && sleep 0.3 &&
    as_user grim -o "$1" "$T/shots/player-$1-b.png" 2>/dev/null &&
    [ "$(compare -metric AE "$T/shots/player-$1-a.png" "$T/shots/player-$1-b.png" null: 2>&1)" != 0 ]
}
if [ -n "$PLAYER" ]; then
  bg_user env LUMI_NO_MESSAGE_BOX=1 "$T/Lake.scr" --wallpaper >"$T/player.log" 2>"$T/player.err" &
  PLAYER_PID=$!
  PIDS+=($PLAYER_PID)
  for o in $(outputs); do
    kill -0 "$PLAYER_PID" 2>/dev/null || { fail "the player runs: $(cat "$T/player.err")"; break; }
    poll 60 scene_on "$o" && pass "lumivale --wallpaper shows the scene on $o" ||
      { fail "lumivale --wallpaper shows the scene on $o"; cat "$T/player.err"; }
    poll 30 moves_on "$o" && pass "the scene plays on $o" || fail "the scene plays on $o"
  done
  kill "$PLAYER_PID"
  poll 30 eval "! kill -0 $PLAYER_PID 2>/dev/null"
  wait "$PLAYER_PID"
  rc=$?
  [ "$rc" = 0 ] && pass "the player's wallpaper ends on SIGTERM" || fail "the player ended $rc on SIGTERM: $(cat "$T/player.err")"
fi
as_user swaymsg exit >/dev/null 2>&1

# --- weston, headless: no layer shell ---------------------------------------------------
WL= SWAYSOCK=
bg_user weston --backend=headless-backend.so --socket=lumi-weston --idle-time=0 >"$T/weston.log" 2>&1 &
PIDS+=($!)
if poll 60 test -S "$T/run/lumi-weston"; then
  WL=lumi-weston
  as_user "$T/probe" >"$T/weston-probe.log" 2>"$T/weston-probe.err"
  rc=$?
  [ "$rc" = 2 ] && pass "under weston the probe exits 2" || fail "under weston the probe exited $rc"
  grep -q "zwlr_layer_shell_v1" "$T/weston-probe.err" && grep -q "sway" "$T/weston-probe.err" &&
    pass "the message names the protocol and a way out" || fail "the message: $(cat "$T/weston-probe.err")"
  if [ -n "$PLAYER" ]; then
    as_user env LUMI_NO_MESSAGE_BOX=1 "$T/Lake.scr" --wallpaper >"$T/weston-player.log" 2>"$T/weston-player.err"
    rc=$?
    [ "$rc" = 2 ] && pass "under weston lumivale --wallpaper exits 2" || fail "under weston lumivale --wallpaper exited $rc"
    grep -q "zwlr_layer_shell_v1" "$T/weston-player.err" && pass "the player says why" ||
      fail "the player's message: $(cat "$T/weston-player.err")"
  fi
else
  fail "weston started headless"; tail -20 "$T/weston.log"
fi

echo "wayland wallpaper: $FAILS failure(s)"
[ $FAILS = 0 ]

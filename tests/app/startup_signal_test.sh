#!/usr/bin/env bash
# SIGTERM at any moment of the player's start-up, from the moment its handlers are in place
# (they are installed before any other code of the program runs): each run ends with 0 and
# leaves no temporary folder, whatever step of the start it was in.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
prepare_builds
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The run's SIGTERM handler is in place (bit 15 of the caught-signal mask) and the process
# is the player itself, not the shell that starts it.
catches_term() {
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$WORK/Lake.scr" ] || return 1
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && [ $((16#$mask & 0x4000)) -ne 0 ]
}

# The delays spread the signal over the start: display check, window, extraction, first frames.
for delay in 0 0 0 0.002 0.005 0.01 0.02 0.04 0.08 0.15 0.3 0.6; do
  "$WORK/Lake.scr" /s 2>"$WORK/stderr.txt" &
  pid=$!
  if ! poll 30 catches_term $pid; then
    fail "delay $delay: no SIGTERM handler seen"
    kill -KILL $pid 2>/dev/null
    continue
  fi
  sleep "$delay"
  kill -TERM $pid
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "SIGTERM after $delay s: exit 0" || fail "SIGTERM after $delay s: exit $rc ($(cat "$WORK/stderr.txt"))"
  [ -z "$(temp_left)" ] && pass "SIGTERM after $delay s: nothing left" || fail "SIGTERM after $delay s: left $(temp_left)"
done
[ $FAILS = 0 ] || exit 1

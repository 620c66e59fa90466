#!/usr/bin/env bash
# The wallpaper's control: a first start plays and listens; -wallpaper-pause holds the
# picture still, -wallpaper-resume plays it on, a second start hands its scene over (a
# new run folder, the old one gone, the same windows), -wallpaper-stop ends it and waits.
# Then the same in a loop (LUMI_WALLPAPER_ROUNDS, 10 by default): nothing may be left
# behind (processes, windows, run folders, the socket, shared-memory segments).
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
ROUNDS=${LUMI_WALLPAPER_ROUNDS:-10}
. "$SRC/tests/app/test_common.sh"
[ -n "${LUMI_IN_XVFB:-}" ] || rerun_in_xvfb 800x600 xvfb-run openbox xprop xdotool import compare ipcs -- "$0" "$@"
prepare_builds
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"
# A window manager, so that the wallpaper makes windows of its own (without one it draws
# into the root window: tests/app/wallpaper_root_test.sh).
start_openbox

ours() { xdotool search --classname lumivale-wallpaper 2>/dev/null | sort; }
count_ours() { [ "$(ours | wc -l)" = "$1" ]; }
socket_there() { [ -S "$XDG_RUNTIME_DIR/lumivale-wallpaper.sock" ]; }
one_run_folder() { [ "$(run_folders | wc -l)" = 1 ]; }
# Shared-memory segments that one of our players made (other programs on the machine may
# hold segments of their own: only ours count).
PIDS=""
our_segments() { ipcs -m -p | awk -v pids=" $PIDS " '$3 ~ /^[0-9]+$/ && index(pids, " " $3 " ") { n++ } END { print n + 0 }'; }
shot() { import -window root "$1" 2>/dev/null; }
# Two screenshots a few frames apart: the same picture (paused) or not (playing).
still() { shot "$S/a.png" && sleep 0.3 && shot "$S/b.png" && [ "$(compare -metric AE "$S/a.png" "$S/b.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; }
moving() { ! still; }

"$WORK/Lake.scr" --wallpaper 2>"$WORK/stderr.txt" &
pid=$!
PIDS="$PIDS $pid"
poll 60 count_ours 1 && pass "the first start plays" || fail "no window ($(cat "$WORK/stderr.txt"))"
poll 30 socket_there && pass "it listens" || fail "no control socket"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/lumivale-wallpaper.sock")" = 600 ] && pass "the socket is 0600" \
  || fail "socket mode $(stat -c %a "$XDG_RUNTIME_DIR/lumivale-wallpaper.sock")"
poll 30 moving && pass "the scene moves" || fail "the scene stands still while playing"
"$WORK/Lake.scr" --wallpaper-pause && pass "pause answered" || fail "pause: exit $?"
poll 30 still && pass "paused, the picture stands still" || fail "paused, the picture still moves"
"$WORK/Lake.scr" --wallpaper-resume && pass "resume answered" || fail "resume: exit $?"
poll 30 moving && pass "resumed, the scene moves again" || fail "resumed, the picture stands still"

before=$(run_folders)
"$WORK/Lake.exe" --wallpaper 2>>"$WORK/stderr.txt" && pass "a second start hands its scene over" \
  || fail "second start: exit $? ($(cat "$WORK/stderr.txt"))"
replaced() { one_run_folder && [ "$(run_folders)" != "$before" ]; }
poll 30 replaced && pass "the new scene plays from a run folder of its own, the old one gone" \
  || fail "run folders: $(run_folders | tr '\n' ' ') (before: $before)"
count_ours 1 && exited_not=$(kill -0 $pid && echo yes) && [ "$exited_not" = yes ] \
  && pass "in the same process and window" || fail "the first process or its window went"
poll 30 moving && pass "the new scene moves" || fail "the new scene stands still"

"$WORK/Lake.scr" --wallpaper-stop && pass "stop answered once it had gone" || fail "stop: exit $?"
# The lock goes with the player's last steps; the process itself may take a moment more.
poll 10 exited $pid && pass "the wallpaper ended" || fail "still running after stop"
wait $pid; rc=$?
[ "$rc" = 0 ] && pass "with 0" || fail "exit $rc ($(cat "$WORK/stderr.txt"))"
"$WORK/Lake.scr" --wallpaper-stop 2>"$WORK/nostop.txt" && fail "a stop with nothing playing succeeds" \
  || pass "a stop with nothing playing says so: $(cat "$WORK/nostop.txt")"

done_rounds=0
for round in $(seq "$ROUNDS"); do
  "$WORK/Lake.scr" --wallpaper 2>>"$WORK/stderr.txt" &
  pid=$!
  PIDS="$PIDS $pid"
  poll 60 socket_there || { fail "round $round: no socket"; break; }
  "$WORK/Lake.scr" --wallpaper-pause && "$WORK/Lake.scr" --wallpaper-resume &&
    "$WORK/Lake.exe" --wallpaper && "$WORK/Lake.scr" --wallpaper-stop || { fail "round $round: a command failed"; break; }
  wait_exit $pid 30
  [ "$RC" = 0 ] || { fail "round $round: exit $RC"; break; }
  done_rounds=$round
done
[ "$done_rounds" = "$ROUNDS" ] && pass "$ROUNDS rounds of start, pause, resume, replace and stop"
# A round that failed leaves its player: it goes, so that the checks below see the rest.
kill -TERM $pid 2>/dev/null && wait_exit $pid 30
count_ours 0 && pass "no window left" || fail "windows left: $(ours | wc -l)"
[ -z "$(temp_left)" ] && pass "no run folder left" || fail "left behind: $(temp_left)"
socket_there && fail "the socket is left" || pass "no socket left"
[ "$(our_segments)" = 0 ] && pass "no shared memory left" || fail "shared-memory segments left: $(our_segments)"
pgrep -f "$WORK/Lake\.(scr|exe) --wallpaper" >/dev/null && fail "a player still runs" || pass "no player left"
[ $FAILS = 0 ] || exit 1

#!/usr/bin/env bash
# The player on SDL's dummy video and audio drivers: it plays, counts frames, and ends
# cleanly on SIGTERM with its temporary folder gone.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
prepare_builds
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LUMI_STATS=1

"$WORK/Lake.scr" /s 2>"$WORK/stats.txt" &
pid=$!
sleep 2
[ -d "$XDG_RUNTIME_DIR/Lake.scr" ] && pass "bundle extracted" || fail "no run folder while playing"
kill -TERM $pid
wait_exit $pid 50; rc=$RC
[ "$rc" = 0 ] && pass "SIGTERM ends with 0" || fail "SIGTERM: exit $rc"
frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$WORK/stats.txt")
[ "${frames:-0}" -ge 20 ] && pass "$frames frames in 2 s" || { cat "$WORK/stats.txt"; fail "frames: ${frames:-none}"; }
[ -z "$(temp_left)" ] && pass "temporary folder removed" || fail "left behind: $(temp_left)"

# The unbuilt player given a built screensaver plays that file's bundle (in a folder
# named after itself).
"$PLAYER" "$WORK/Lake.scr" 2>"$WORK/dev.txt" &
pid=$!
sleep 1.5
[ -d "$XDG_RUNTIME_DIR/$(basename "$PLAYER")" ] && pass "development run extracts the given bundle" || fail "development run: no folder"
kill -TERM $pid
wait_exit $pid 50; rc=$RC
frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$WORK/dev.txt")
[ "$rc" = 0 ] && [ "${frames:-0}" -gt 0 ] && pass "development run plays ($frames frames)" || fail "development run: rc $rc, $(cat "$WORK/dev.txt")"
[ -z "$(temp_left)" ] && pass "development run: folder removed" || fail "left behind: $(temp_left)"

# A file without a bundle: the reason on stderr, a black window, SIGTERM still ends it.
cp "$PLAYER" "$WORK/Empty.scr"
"$WORK/Empty.scr" /s 2>"$WORK/empty.txt" &
pid=$!
sleep 1
kill -TERM $pid
wait_exit $pid 30; rc=$RC
[ "$rc" = 0 ] && pass "no bundle: ends with 0" || fail "no bundle: exit $rc"
grep -qi "bundle" "$WORK/empty.txt" && pass "no bundle: reason shown" || fail "no bundle: no reason: $(cat "$WORK/empty.txt")"
[ -z "$(temp_left)" ] && pass "no bundle: no folder left" || fail "no bundle: left behind: $(temp_left)"

# Modes that end at once.
"$WORK/Lake.scr" /a; [ $? = 0 ] && pass "/a ends with 0" || fail "/a"
"$WORK/Lake.scr" /x; [ $? = 0 ] && pass "/x ends with 0" || fail "/x"
"$WORK/Lake.scr" /p notanumber 2>/dev/null; [ $? = 1 ] && pass "/p with a bad id: 1" || fail "/p bad id"
"$PLAYER" --help | grep -q -- "-window-id" && pass "--help" || fail "--help"

[ $FAILS = 0 ] || exit 1

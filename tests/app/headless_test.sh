#!/usr/bin/env bash
# The player on SDL's dummy video and audio drivers: it plays, counts frames, and ends
# cleanly on SIGTERM with its temporary folder gone.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
prepare_builds
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LUMI_STATS=1

# Folders of the user's that carry the program's name (earlier versions ran in such a
# folder) are none of the player's business: they survive every run untouched.
USER_DIRS=(Lake.scr "$(basename "$PLAYER")")
for d in "${USER_DIRS[@]}"; do
  mkdir -p "$XDG_RUNTIME_DIR/$d"
  echo "# notes" >"$XDG_RUNTIME_DIR/$d/README.md"
  echo "project(x)" >"$XDG_RUNTIME_DIR/$d/CMakeLists.txt"
  chmod 755 "$XDG_RUNTIME_DIR/$d"
done
user_dirs_intact() {
  local d
  for d in "${USER_DIRS[@]}"; do
    [ "$(stat -c %a "$XDG_RUNTIME_DIR/$d")" = 755 ] && [ "$(cat "$XDG_RUNTIME_DIR/$d/README.md")" = "# notes" ] &&
      [ "$(cat "$XDG_RUNTIME_DIR/$d/CMakeLists.txt")" = "project(x)" ] &&
      [ "$(ls -A "$XDG_RUNTIME_DIR/$d" | wc -l)" = 2 ] || return 1
  done
}

# The dummy driver saves every frame put on the window as a BMP in the current folder
# (SDL_VIDEO_DUMMY_SAVE_FRAMES): a count of frames drawn that a test can watch. Each file is
# removed once counted so that the disk stays free.
FRAMES="$WORK/frames"
mkdir -p "$FRAMES"
SHOWN=0
count_shown() {
  local f
  for f in "$FRAMES"/SDL_window*.bmp; do
    [ -e "$f" ] || continue
    rm -f "$f"
    SHOWN=$((SHOWN + 1))
  done
}
shown_at_least() { count_shown; [ $SHOWN -ge "$1" ]; }
# Starts "$@" in the frames folder with its stderr in $STDERR; sets pid.
start_counted() {
  SHOWN=0
  rm -f "$FRAMES"/SDL_window*.bmp
  (cd "$FRAMES" && SDL_VIDEO_DUMMY_SAVE_FRAMES=1 exec "$@") 2>"$STDERR" &
  pid=$!
}
stopped() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = T ]; }
frames_of() { sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$1"; }

STDERR="$WORK/stats.txt"
start_counted "$WORK/Lake.scr" /s
poll 30 has_run_folder && pass "bundle extracted" || fail "no run folder while playing"
# Some frames more than the count checked below: the first one shown is a cleared window.
poll 60 shown_at_least 30 || fail "only $SHOWN frames shown"
# xscreensaver pauses its screensavers with SIGSTOP and resumes them with SIGCONT.
kill -STOP $pid
poll 30 stopped $pid && pass "SIGSTOP pauses" || fail "SIGSTOP: still running"
count_shown; paused_at=$SHOWN
kill -CONT $pid
poll 60 shown_at_least $((paused_at + 10)) && pass "SIGCONT resumes" || fail "SIGCONT: no frames after"
kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "SIGTERM ends with 0" || fail "SIGTERM: exit $rc"
frames=$(frames_of "$WORK/stats.txt")
[ "${frames:-0}" -ge 20 ] && pass "$frames frames counted" || { cat "$WORK/stats.txt"; fail "frames: ${frames:-none}"; }
[ -z "$(temp_left)" ] && pass "temporary folder removed" || fail "left behind: $(temp_left)"
user_dirs_intact && pass "the user's folder named after the program is untouched" ||
  fail "the user's folder changed: $(ls -la "$XDG_RUNTIME_DIR/Lake.scr")"

# The unbuilt player given a built screensaver plays that file's bundle.
STDERR="$WORK/dev.txt"
start_counted "$PLAYER" "$WORK/Lake.scr"
poll 30 has_run_folder && pass "development run extracts the given bundle" || fail "development run: no folder"
poll 60 shown_at_least 5 || fail "development run: only $SHOWN frames shown"
kill -TERM $pid
wait_exit $pid; rc=$RC
frames=$(frames_of "$WORK/dev.txt")
[ "$rc" = 0 ] && [ "${frames:-0}" -gt 0 ] && pass "development run plays ($frames frames)" || fail "development run: rc $rc, $(cat "$WORK/dev.txt")"
[ -z "$(temp_left)" ] && pass "development run: folder removed" || fail "left behind: $(temp_left)"
user_dirs_intact && pass "development run: the user's folders are untouched" ||
  fail "development run: the user's folder changed: $(ls -la "$XDG_RUNTIME_DIR/$(basename "$PLAYER")")"

# A run killed outright leaves its folder behind; the next run clears it away (it is
# provably a leftover of ours) and leaves nothing itself.
extracted() { [ -n "$(find "$XDG_RUNTIME_DIR" -path '*/lumivale-run.*/ZQTemp.zqp')" ]; }
"$WORK/Lake.scr" /s 2>/dev/null &
pid=$!
poll 30 extracted || fail "SIGKILL: nothing extracted while playing"
kill -KILL $pid
wait_exit $pid
stale=$(run_folders)
[ -n "$stale" ] && pass "SIGKILL leaves its folder" || fail "SIGKILL: no folder left to clear"
stale_gone_new_there() { [ ! -e "$stale" ] && has_run_folder; }
"$WORK/Lake.scr" /s 2>/dev/null &
pid=$!
poll 30 stale_gone_new_there && pass "the next run clears the leftover" || fail "the leftover stays: $(run_folders)"
kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && [ -z "$(temp_left)" ] && pass "after SIGKILL and a restart nothing is left" ||
  fail "restart: exit $rc, left behind: $(temp_left)"
user_dirs_intact && pass "SIGKILL and restart: the user's folders are untouched" || fail "the user's folders changed"

# A file without a bundle: the reason on stderr, a black window, SIGTERM still ends it.
cp "$PLAYER" "$WORK/Empty.scr"
STDERR="$WORK/empty.txt"
start_counted "$WORK/Empty.scr" /s
poll 30 grep -qi "bundle" "$WORK/empty.txt"
poll 30 shown_at_least 1 || fail "no bundle: no window shown"
kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "no bundle: ends with 0" || fail "no bundle: exit $rc"
grep -qi "bundle" "$WORK/empty.txt" && pass "no bundle: reason shown" || fail "no bundle: no reason: $(cat "$WORK/empty.txt")"
[ -z "$(temp_left)" ] && pass "no bundle: no folder left" || fail "no bundle: left behind: $(temp_left)"

rm -rf "$FRAMES"

# Modes that end at once.
"$WORK/Lake.scr" /a; [ $? = 0 ] && pass "/a ends with 0" || fail "/a"
"$WORK/Lake.scr" /x; [ $? = 0 ] && pass "/x ends with 0" || fail "/x"
"$WORK/Lake.scr" /p notanumber 2>/dev/null; [ $? = 1 ] && pass "/p with a bad id: 1" || fail "/p bad id"
"$PLAYER" --help | grep -q -- "-window-id" && pass "--help" || fail "--help"
"$WORK/Lake.scr" /s --speed 5 2>"$WORK/bad.txt"; [ $? = 1 ] && grep -q -- "-speed" "$WORK/bad.txt" && pass "a bad playback option: 1, named" || fail "bad --speed: $(cat "$WORK/bad.txt")"

[ $FAILS = 0 ] || exit 1

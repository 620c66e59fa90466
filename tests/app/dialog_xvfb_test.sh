#!/usr/bin/env bash
# The settings dialog on a real X server (its own Xvfb): "/c" shows the scene's title and
# picture, keys change the settings, Return writes them beside the program (or presses the
# focused button), Escape writes nothing, a settings file that cannot be written keeps the dialog open, the temporary
# folder goes with the dialog, and the next play uses the chosen speed.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run xdotool import convert compare; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  prepare_builds
  # Without a display the mode says so and ends with 1.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/Lake.scr" /c 2>&1); rc=$?
  [ $rc = 1 ] && echo "$out" | grep -q "display" && echo "ok: no display: exit 1 with a message" ||
    { echo "FAIL: no display: exit $rc, said: $out"; exit 1; }
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash "$0" "$@"
  rc=$?
  if [ $rc != 0 ]; then
    echo "dialog_xvfb_test: exit $rc; the X server said:"
    cat "$WORK/xvfb.err"
  fi
  exit $rc
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1
# GTK without a session bus or accessibility bus: nothing to wait for.
export NO_AT_BRIDGE=1 GTK_A11Y=none GDK_BACKEND=x11
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"
INI="$WORK/Lake.ini"

windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [ -n "$(windows_named "$1")" ]; }
two_windows() { [ "$(windows_named "$1" | wc -l)" -ge 2 ]; }
find_window() { poll 30 has_window "$1" && windows_named "$1" | head -1; }
ae() { compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# Run folders in the runtime folder, not the desktop services' ("pulse" is the sound
# server's, made by the play run; "dbus-1" is made by GTK's bus start once dbus-x11 is
# installed).
temp_dirs() { find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -type d ! -name pulse ! -name dbus-1; }
temp_count() { temp_dirs | wc -l; }
temp_left() { temp_dirs | tr '\n' ' '; }

# The scene's picture as the preview shows it: the whole picture into 243 x 180.
convert "$WORK/scene/picture.png" -resize '243x180!' "$S/expected.png" 2>/dev/null ||
  convert "$(ls "$WORK"/scene/*.png | head -1)" -resize '243x180!' "$S/expected.png"

# Where the 243 x 180 preview sits in the window: the offset (a few pixels from the
# corner, as the theme frames it) where it looks most like the picture.
find_preview() {  # shot -> "ae x y" of the best place
  local best="" x y d
  for y in $(seq 8 18); do
    for x in $(seq 8 18); do
      convert "$1" -crop "243x180+$x+$y" +repage "$S/crop.png"
      d=$(ae "$S/crop.png" "$S/expected.png" 12)
      d=${d%.*}
      if [ -z "$best" ] || [ "$d" -lt "${best%% *}" ]; then best="$d $x $y"; fi
    done
  done
  echo "$best"
}

start_dialog() {
  "$WORK/Lake.scr" /c 2>"$WORK/dialog.err" &
  pid=$!
  wid=$(find_window Settings)
  # Mapped and drawn: the preview shows something other than the theme's background.
  [ -n "$wid" ] && xdotool windowactivate --sync "$wid" 2>/dev/null
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
}
send() { xdotool key --clearmodifiers "$@"; }

# --- /c: title, picture, the defaults -----------------------------------------------
rm -f "$INI"
start_dialog
if [ -z "$wid" ]; then
  fail "no settings window"; cat "$WORK/dialog.err"
else
  pass "/c opens the settings window"
  [ "$(temp_count)" = 1 ] && pass "the bundle is extracted into a folder of its own" || fail "$(temp_count) run folders"
  picture_shown() {
    import -window "$wid" "$S/dialog.png" 2>/dev/null || return 1
    best=$(find_preview "$S/dialog.png")
    [ "${best%% *}" -lt 2000 ] 2>/dev/null
  }
  poll 30 picture_shown
  [ "${best%% *}" -lt 2000 ] 2>/dev/null && pass "the preview shows the picture scaled down (off in ${best%% *} pixels)" ||
    fail "the preview is not the picture: best place $best"
  read -r _ px py <<<"$best"
  # The title is drawn right of the preview: text pixels darker than the background.
  dark=$(convert "$S/dialog.png" -crop "200x30+$((px + 255))+$py" +repage -threshold 50% -negate \
           -format "%[fx:mean*w*h]" info:)
  [ "${dark%.*}" -gt 20 ] 2>/dev/null && pass "a title is shown" || fail "no title text ($dark dark pixels)"

  # Auto Preview: the water moves in the preview.
  send alt+a
  preview_moves() {
    import -window "$wid" "$S/p2.png" 2>/dev/null || return 1
    convert "$S/p2.png" -crop "243x180+$px+$py" +repage "$S/p2crop.png"
    convert "$S/dialog.png" -crop "243x180+$px+$py" +repage "$S/p1crop.png"
    [ "$(ae "$S/p1crop.png" "$S/p2crop.png" 2)" -gt 50 ] 2>/dev/null
  }
  poll 30 preview_moves && pass "Auto Preview animates the preview" || fail "the preview does not move"

  # Speed three steps down from 100 (75), Stretch and Sound off, then the focus back on
  # the slider (a check box ticked by its letter keeps the focus) and Return.
  send alt+d Left Left Left alt+t alt+s alt+d
  send Return
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "Return closes the dialog with 0" || fail "Return: $rc"
  # The build carries no music: its Music box is disabled and OK leaves that key out.
  printf '[Config]\r\nSpeed=75\r\nStretch=0\r\nProportional=0\r\nSound=0\r\nClockPos=1\r\nShowClock=0\r\n\r\n' \
    >"$S/expected.ini"
  cmp -s "$INI" "$S/expected.ini" && pass "OK writes the shown values beside the program" ||
    fail "settings file: $(cat -A "$INI" 2>/dev/null)"
  [ "$(temp_count)" = 0 ] && pass "the temporary folder is gone after OK" || fail "left: $(temp_left)"
fi
kill $pid 2>/dev/null

# --- Escape writes nothing ---------------------------------------------------------
before=$(md5sum <"$INI")
start_dialog
if [ -n "$wid" ]; then
  send alt+m alt+r alt+c
  send Escape
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "Escape closes the dialog with 0" || fail "Escape: $rc"
  [ "$(md5sum <"$INI")" = "$before" ] && pass "Escape writes nothing" || fail "Escape changed $(cat -A "$INI")"
  [ "$(temp_count)" = 0 ] && pass "the temporary folder is gone after Escape" || fail "left: $(temp_left)"
else
  fail "no settings window the second time"
fi
kill $pid 2>/dev/null

# --- the next play uses the chosen speed -------------------------------------------
LUMI_STATS=1 "$WORK/Lake.scr" /s 2>"$WORK/play.err" &
pid=$!
find_window Lake >/dev/null
xdotool key space
wait_exit $pid; rc=$RC
grep -q "speed=75" "$WORK/play.err" && pass "/s plays at the chosen speed 75" ||
  fail "play: exit $rc, $(cat "$WORK/play.err")"
kill $pid 2>/dev/null

# --- Return presses the focused button; OK only where no button has the focus --------
# Music changed, then the focus taken back from the speed slider (the first control) to
# the last one, Cancel: Return cancels and writes nothing.
before=$(md5sum <"$INI")
start_dialog
if [ -n "$wid" ]; then
  send alt+m alt+d shift+Tab
  send Return
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "Return on a focused Cancel closes the dialog" || fail "Return on Cancel: $rc"
  [ "$(md5sum <"$INI")" = "$before" ] && pass "Return on a focused Cancel writes nothing" ||
    fail "Return on Cancel wrote $(cat -A "$INI")"
else
  fail "no settings window for Return on Cancel"
fi
kill $pid 2>/dev/null
# Speed 80, then Reset focused (after the slider) and Return: back to 100; the next
# control, Stretch, focused and Return: ticked; both keep the dialog open. Then the slider
# focused: Return is OK.
start_dialog
if [ -n "$wid" ]; then
  send alt+d Left Left Tab
  send Return
  send Tab
  send Return
  wait_exit $pid 1; rc=$RC
  [ "$rc" = running ] && pass "Return on a focused Reset or check box keeps the dialog open" ||
    fail "the dialog ended on Return with a button focused: $rc"
  send alt+d
  send Return
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "Return with the slider focused is OK" || fail "Return on the slider: $rc"
  printf '[Config]\r\nSpeed=100\r\nStretch=1\r\nProportional=0\r\nSound=0\r\nClockPos=1\r\nShowClock=0\r\n\r\n' \
    >"$S/expected2.ini"
  cmp -s "$INI" "$S/expected2.ini" && pass "Return pressed Reset and ticked Stretch" ||
    fail "settings file: $(cat -A "$INI" 2>/dev/null)"
else
  fail "no settings window for Return on the buttons"
fi
kill $pid 2>/dev/null

# --- a settings file that cannot be written: the reason is shown, the dialog stays --
rm -f "$INI"
mkdir "$INI"
start_dialog
if [ -n "$wid" ]; then
  send alt+t alt+d Return
  poll 30 two_windows Settings && pass "OK shows why the file cannot be written" || fail "no message"
  wait_exit $pid 0; rc=$RC
  [ "$rc" = running ] && pass "the dialog stays open" || fail "the dialog ended: $rc"
  grep -q "Lake.ini" "$WORK/dialog.err" && pass "the reason names the file" || fail "said: $(cat "$WORK/dialog.err")"
  send Return  # the message's OK
  poll 30 test "$(windows_named Settings | wc -l)" = 1
  xdotool windowactivate --sync "$wid" 2>/dev/null
  send Escape
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "Cancel still closes it" || fail "after the message: $rc"
  [ -d "$INI" ] && [ -z "$(ls -A "$INI")" ] && pass "nothing was written" || fail "the folder changed"
  [ "$(temp_count)" = 0 ] && pass "the temporary folder is gone" || fail "left: $(temp_left)"
else
  fail "no settings window the third time"
fi
kill $pid 2>/dev/null
rmdir "$INI"

# --- stop signals: while GTK loads, and while the start-up message shows -------------
# Each ends the dialog with 0 and lets go of the single-instance lock: a dialog left in a
# main loop with no window would make every later /c, /s and /p end at once.
catches_term() {  # the program's own SIGTERM handler is in place (bit 15 of SigCgt)
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ] || return 1
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && [ $((16#$mask & 0x4000)) -ne 0 ]
}
for delay in 0 0.02 0.05 0.1 0.2; do
  "$WORK/Lake.scr" /c 2>"$WORK/dialog.err" &
  pid=$!
  poll 30 catches_term $pid "$WORK/Lake.scr" || fail "no SIGTERM handler in /c"
  sleep $delay
  kill -TERM $pid
  wait_exit $pid 20; rc=$RC
  [ "$rc" = 0 ] && pass "SIGTERM $delay s into /c: exit 0" || fail "SIGTERM $delay s into /c: $rc"
  kill -KILL $pid 2>/dev/null
done
cp "$PLAYER" "$WORK/Plain.scr"
chmod +x "$WORK/Plain.scr"
"$WORK/Plain.scr" /c 2>"$WORK/dialog.err" &
pid=$!
if poll 30 two_windows Settings; then
  pass "a scene that cannot be shown: the message shows"
  kill -TERM $pid
  wait_exit $pid 20; rc=$RC
  [ "$rc" = 0 ] && pass "SIGTERM while the start-up message shows: exit 0" || fail "SIGTERM during the message: $rc"
  kill -KILL $pid 2>/dev/null
  start_dialog
  [ -n "$wid" ] && pass "the next /c opens" || fail "the next /c did not open: $(cat "$WORK/dialog.err")"
  kill -TERM $pid 2>/dev/null
  wait_exit $pid 20
else
  fail "no start-up message for a program without a scene: $(cat "$WORK/dialog.err")"
fi
kill -KILL $pid 2>/dev/null

[ $FAILS = 0 ] && echo "dialog_xvfb_test: all passed"
exit $((FAILS > 0))

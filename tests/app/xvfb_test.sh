#!/usr/bin/env bash
# The player on a real X server (its own Xvfb): full screen, input and signals, the
# single-instance guard, the still preview, xscreensaver's window, a program build.
PLAYER=$1 STUDIO=$2 XWIN=$3 SRC=$4 WORK=$5
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run xdotool xwininfo import convert compare; do
    command -v $t >/dev/null || { echo "SKIP: $t is missing (scripts/install-deps)"; exit 77; }
  done
  prepare_builds
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
  rc=$?
  if [ $rc != 0 ]; then
    echo "xvfb_test: exit $rc; the X server said:"
    cat "$WORK/xvfb.err"
  fi
  exit $rc
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"

# Waits (up to 10 s) for a window whose name is $1; echoes its id.
find_window() {
  for ((i = 0; i < 100; i++)); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}
# Pixels that differ between two crops of two screenshots.
diff_pixels() {  # shot1 shot2 geometry
  convert "$1" -crop "$3" +repage "$S/a.png"
  convert "$2" -crop "$3" +repage "$S/b.png"
  compare -metric AE "$S/a.png" "$S/b.png" null: 2>&1 | cut -d' ' -f1
}

# --- full screen: covers the screen, the water moves, dry land does not -------------
"$WORK/Lake.scr" /s &
pid=$!
wid=$(find_window Lake)
if [ -z "$wid" ]; then
  fail "no full-screen window"
else
  geom=$(xwininfo -id "$wid" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  [ "$geom" = 1024x768 ] && pass "covers the screen" || fail "window is $geom"
  sleep 0.5
  import -window root "$S/s1.png"
  sleep 1
  import -window root "$S/s2.png"
  # The 800x600 picture is stretched to 1024x768: sky above y=150, lake 430..640.
  sky=$(diff_pixels "$S/s1.png" "$S/s2.png" 1024x150+0+0)
  lake=$(diff_pixels "$S/s1.png" "$S/s2.png" 1024x200+0+440)
  [ "$sky" = 0 ] && pass "dry land stays" || fail "dry land changed in $sky pixels"
  [ "${lake%.*}" -gt 500 ] 2>/dev/null && pass "water moves ($lake pixels)" || fail "water changed in $lake pixels"
  [ -d "$XDG_RUNTIME_DIR/Lake.scr" ] && pass "bundle extracted" || fail "no run folder while playing"

  # A second instance ends at once, showing nothing.
  start=$(date +%s%N)
  "$WORK/Lake.scr" /s
  rc=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [ $rc = 0 ] && [ $ms -lt 1500 ] && pass "second instance ends at once ($ms ms)" || fail "second instance: rc $rc after $ms ms"
  [ "$(xdotool search --onlyvisible --name '^Lake$' | wc -l)" = 1 ] && pass "one window" || fail "more than one window"

  xdotool key space
  wait_exit $pid 50; rc=$RC
  [ "$rc" = 0 ] && pass "a key ends it with 0" || fail "key: $rc"
  [ -z "$(temp_left)" ] && pass "temporary folder removed after a key" || fail "left behind: $(temp_left)"
fi
kill $pid 2>/dev/null

# --- mouse: the first moves are skipped, a real move ends it --------------------------
"$WORK/Lake.scr" /s &
pid=$!
wid=$(find_window Lake)
sleep 0.3
for x in 100 101 102 103 104; do xdotool mousemove $x 300; sleep 0.05; done
wait_exit $pid 3; rc=$RC
[ "$rc" = running ] && pass "small and skipped moves keep it" || fail "ended after skipped moves: $rc"
for x in 200 300 400 500; do xdotool mousemove $x 300; sleep 0.05; done
wait_exit $pid 50; rc=$RC
[ "$rc" = 0 ] && pass "a mouse move ends it with 0" || fail "mouse: $rc"
kill $pid 2>/dev/null

# --- SIGTERM ----------------------------------------------------------------------
"$WORK/Lake.scr" /s &
pid=$!
find_window Lake >/dev/null
sleep 0.5
kill -TERM $pid
wait_exit $pid 50; rc=$RC
[ "$rc" = 0 ] && pass "SIGTERM ends it with 0" || fail "SIGTERM: $rc"
[ -z "$(temp_left)" ] && pass "temporary folder removed after SIGTERM" || fail "left behind: $(temp_left)"
kill $pid 2>/dev/null

# --- still preview into a 152x112 window ---------------------------------------------
coproc XW { exec "$XWIN" 152 112; }
xwpid=$XW_PID  # bash unsets XW_PID once the helper ends
read -r box <&"${XW[0]}"
"$WORK/Lake.scr" /p "$box"
rc=$?
[ $rc = 0 ] && pass "preview ends with 0" || fail "preview: $rc"
import -window "$box" "$S/preview.png"
grey=$(convert "$S/preview.png" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:)
size=$(convert "$S/preview.png" -format "%wx%h" info:)
top=$(convert "$S/preview.png" -format "%[fx:p{76,2}.b > p{76,2}.r ? 1 : 0]" info:)
bottom=$(convert "$S/preview.png" -format "%[fx:p{2,108}.g > p{2,108}.r ? 1 : 0]" info:)
[ "$size" = 152x112 ] && [ "${grey%.*}" = 0 ] && [ "$top" = 1 ] && [ "$bottom" = 1 ] &&
  pass "preview fills all of the 152x112 window" || fail "preview: size $size, $grey untouched pixels, sky $top, meadow $bottom"
[ -z "$(find "$XDG_RUNTIME_DIR" -name '~ZQTemp.ZQP')" ] && [ -z "$(temp_left)" ] &&
  pass "preview leaves no file" || fail "preview left $(find "$XDG_RUNTIME_DIR")"
start=$(date +%s%N)
"$WORK/Lake.scr" /p 4194303999
rc=$?
ms=$((($(date +%s%N) - start) / 1000000))
[ $rc = 0 ] && [ $ms -lt 2000 ] && pass "preview of no window ends at once" || fail "no window: rc $rc after $ms ms"

# --- xscreensaver: play into a foreign window until SIGTERM ----------------------------
"$WORK/Lake.scr" -window-id "$box" &
pid=$!
sleep 1.5
import -window "$box" "$S/xss1.png"
sleep 0.5
import -window "$box" "$S/xss2.png"
moving=$(compare -metric AE "$S/xss1.png" "$S/xss2.png" null: 2>&1 | cut -d' ' -f1)
[ "${moving%.*}" -gt 0 ] 2>/dev/null && pass "plays into -window-id ($moving pixels move)" || fail "-window-id: nothing moves"
xdotool mousemove 10 10 mousemove 500 500 key space
sleep 0.3
kill -0 $pid 2>/dev/null && pass "input does not end it" || fail "input ended the -window-id run"
xdotool windowsize "$box" 300 200
sleep 1
import -window "$box" "$S/xss3.png"
grey=$(convert "$S/xss3.png" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:)
[ "${grey%.*}" = 0 ] && pass "follows the window's new size" || fail "after resize $grey pixels untouched"
kill -TERM $pid
wait_exit $pid 50; rc=$RC
[ "$rc" = 0 ] && pass "-window-id ends with 0 on SIGTERM" || fail "-window-id SIGTERM: $rc"
[ -z "$(temp_left)" ] && pass "its temporary folder is gone" || fail "left behind: $(temp_left)"

# -root draws into the window that $XSCREENSAVER_WINDOW names (hexadecimal here).
xdotool windowsize "$box" 152 112
sleep 0.3
import -window "$box" "$S/root0.png"
XSCREENSAVER_WINDOW=$(printf "0x%x" "$box") "$WORK/Lake.scr" --root &
pid=$!
sleep 1.5
import -window "$box" "$S/root1.png"
kill -TERM $pid
wait_exit $pid 50; rc=$RC
before=$(convert "$S/root0.png" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:)
grey=$(convert "$S/root1.png" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:)
[ "$rc" = 0 ] && [ "${before%.*}" -gt 0 ] && [ "${grey%.*}" = 0 ] && pass "-root plays into \$XSCREENSAVER_WINDOW" || fail "-root: rc $rc, $grey untouched pixels"
kill $xwpid 2>/dev/null
wait $xwpid 2>/dev/null

# The foreign window vanishes while the player draws into it: it ends in order.
coproc XW2 { exec "$XWIN" 320 240; }
xwpid2=$XW2_PID
read -r box2 <&"${XW2[0]}"
"$WORK/Lake.scr" -window-id "$box2" &
pid=$!
sleep 1
kill $xwpid2
wait_exit $pid 40; rc=$RC
[ "$rc" = 0 ] && pass "a vanished -window-id window ends it with 0" || fail "vanished window: $rc"
[ -z "$(temp_left)" ] && pass "its temporary folder is gone" || fail "left behind: $(temp_left)"

# --- a program build plays in a window sized to the picture; input does not end it ------
"$WORK/Lake.exe" &
pid=$!
wid=$(find_window Lake)
if [ -n "$wid" ]; then
  geom=$(xwininfo -id "$wid" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  [ "$geom" = 800x600 ] && pass "program build: window of the picture's size" || fail "program window $geom"
else
  fail "program build: no window"
fi
# Resizing the window rescales the whole picture into the new client area.
if [ -n "$wid" ]; then
  xdotool windowsize "$wid" 400 300
  sleep 0.7
  import -window "$wid" "$S/exe_small.png"
  size=$(convert "$S/exe_small.png" -format "%wx%h" info:)
  top=$(convert "$S/exe_small.png" -format "%[fx:p{200,3}.b > p{200,3}.r ? 1 : 0]" info:)
  bottom=$(convert "$S/exe_small.png" -format "%[fx:p{3,296}.g > p{3,296}.b ? 1 : 0]" info:)
  [ "$size" = 400x300 ] && [ "$top" = 1 ] && [ "$bottom" = 1 ] &&
    pass "program build: the picture follows the window's size" || fail "resized window: $size sky $top meadow $bottom"
fi
sleep 0.3
xdotool mousemove 100 100 mousemove 600 500 click 1 key space
sleep 0.5
kill -0 $pid 2>/dev/null && pass "program build ignores input" || fail "program build ended on input"
kill -TERM $pid
wait_exit $pid 50; rc=$RC
[ "$rc" = 0 ] && pass "program build ends with 0 on SIGTERM" || fail "program SIGTERM: $rc"

# --- the clock: "ShowClock" 1 and "ClockPos" 2 put the dial at the bottom left -----------
# "r,g,b" of one pixel of a picture.
rgb() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:; }
# The dial's centre cap: white, its rim grey 0x707070, 4 pixels to the left.
cap_at() { [ "$(rgb "$1" "$2" "$3")" = 255,255,255 ] && [ "$(rgb "$1" $(($2 - 4)) "$3")" = 112,112,112 ]; }
printf '[Config]\nShowClock=1\nClockPos=2\n' >"$WORK/Lake.ini"
"$WORK/Lake.scr" /s &
pid=$!
find_window Lake >/dev/null
# 1024x768: a 128-pixel clock at (10, 630), its centre at (74, 694). Poll until it shows.
shown=0
for ((i = 0; i < 100; i++)); do
  import -window root "$S/clock.png"
  cap_at "$S/clock.png" 74 694 && { shown=1; break; }
  sleep 0.2
done
alive=$(kill -0 $pid 2>/dev/null && echo running || echo ended)
[ $shown = 1 ] && pass "ShowClock 1, ClockPos 2: the dial is at the bottom left" ||
  fail "no dial at the bottom left (player $alive; centre $(rgb "$S/clock.png" 74 694), mid-screen $(rgb "$S/clock.png" 512 300))"
# The other corners stay free: top left, top right (the default corner), bottom right.
others=""
for p in "74 74" "950 74" "950 694"; do cap_at "$S/clock.png" $p && others="$others ($p)"; done
[ -z "$others" ] && pass "no dial in the other corners" || fail "a dial also at$others"
xdotool key space
wait_exit $pid 50
kill $pid 2>/dev/null
# A program build shows no clock even when the settings ask for one. Its 800x600 window
# would have the dial's centre at (60, 540).
"$WORK/Lake.exe" &
pid=$!
wid=$(find_window Lake)
if [ -n "$wid" ]; then
  sky=0
  for ((i = 0; i < 50; i++)); do
    import -window "$wid" "$S/exe_clock.png"
    [ "$(convert "$S/exe_clock.png" -format "%[fx:p{400,40}.b > p{400,40}.r ? 1 : 0]" info:)" = 1 ] && { sky=1; break; }
    sleep 0.2
  done
  [ $sky = 1 ] && ! cap_at "$S/exe_clock.png" 60 540 && pass "program build: no clock" || fail "program build: a clock, or no picture ($sky)"
else
  fail "program build with a clock setting: no window"
fi
kill -TERM $pid
wait_exit $pid 50
rm -f "$WORK/Lake.ini"

echo "xvfb_test: $FAILS failures"
[ $FAILS = 0 ] || exit 1

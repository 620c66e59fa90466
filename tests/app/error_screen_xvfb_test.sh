#!/usr/bin/env bash
# A screensaver whose bundle does not load, on a real X server (its own Xvfb), in every
# mode: full screen draws the reason and any key or click ends it; xscreensaver's window
# gets the reason drawn and no box, and SIGTERM ends the run at once; a program window's
# box fits the screen, centred, and a signal still ends the run while it shows. Then: a
# key ends full screen after another window has been open and gone; an unknown option
# is refused.
PLAYER=$1 STUDIO=$2 XWIN=$3 SRC=$4 WORK=$5
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run xdotool xwininfo import convert; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  prepare_builds
  # A damaged copy: its end (the bundle's last files and its trailer) is gone.
  for ext in scr exe; do
    cp "$WORK/Lake.scr" "$WORK/Broken.$ext"
    truncate -s -20000 "$WORK/Broken.$ext"
  done
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash "$0" "$@"
  rc=$?
  [ $rc != 0 ] && { echo "error_screen_xvfb_test: exit $rc; the X server said:"; cat "$WORK/xvfb.err"; }
  exit $rc
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config"
# Boxes are wanted here: they are what is under test.
unset LUMI_NO_MESSAGE_BOX
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"

BOX_TITLE="Lumivale Screensaver"
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
# Any window of that name, mapped or not, at any place (a box may sit partly off the screen).
any_window_named() { xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\":" 'index($0, n) {print $1; exit}'; }
box_shown() { [ -n "$(any_window_named "$BOX_TITLE")" ]; }
no_box() { ! box_shown; }
# What a run left behind (a box of its own in a child process, say), ended by process id.
kill_leftovers() {
  local p
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      "$WORK"/*.scr | "$WORK"/*.exe) kill -KILL "${p#/proc/}" 2>/dev/null ;;
    esac
  done
}
said() { grep -q "$2" "$1" 2>/dev/null; }
# x y w h of window $1.
geometry4() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
shot() { import -window "$1" "$S/poll.png" 2>/dev/null; }
grey_pixels() {
  convert "$1" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:
}
# Pixels that are neither black nor grey: text drawn.
text_pixels() {
  convert "$1" -fill black -opaque "rgb(128,128,128)" -fill white +opaque black -format "%[fx:mean*w*h]" info:
}
has_text() { shot "$1" && [ "$(text_pixels "$S/poll.png" | cut -d. -f1)" -gt 50 ]; }
# Seconds, with a fraction.
now() { date +%s.%N; }
elapsed_below() { awk -v a="$1" -v b="$2" -v lim="$3" 'BEGIN{exit !((b - a) < lim)}'; }

# --- xscreensaver (-root) with a damaged screensaver: drawn, no box, SIGTERM ends it ---
coproc XW { exec "$XWIN" 320 240; }
xwpid=$XW_PID
read -r -t 30 box <&"${XW[0]}"
XSCREENSAVER_WINDOW=$box "$WORK/Broken.scr" -root 2>"$WORK/root.err" &
pid=$!
if poll 30 said "$WORK/root.err" "bundle"; then
  poll 30 has_text "$box" && pass "-root: the reason is drawn in xscreensaver's window" || fail "-root: nothing drawn"
  # A box would have come with the message on stderr; give it a moment to map.
  sleep 1
  no_box && pass "-root: no message box" || fail "-root: a message box shows"
  t0=$(now)
  kill -TERM $pid
  poll 5 exited $pid
  t1=$(now)
  wait_exit $pid 0; rc=$RC
  elapsed_below "$t0" "$t1" 1.0 && pass "-root: SIGTERM ends it within a second" ||
    fail "-root: SIGTERM: still running after $(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}') s (rc $rc)"
  poll 5 no_box && pass "-root: no window left" || fail "-root: a window is left"
else
  fail "-root: no reason on stderr: $(cat "$WORK/root.err")"
fi
kill_leftovers
kill $xwpid 2>/dev/null
wait $xwpid 2>/dev/null
[ -z "$(temp_left)" ] || fail "-root left $(temp_left)"

# --- full screen (/s) with a damaged screensaver: drawn, no box, a key or click ends it -
for how in key click; do
  "$WORK/Broken.scr" /s 2>"$WORK/full.err" &
  pid=$!
  if poll 30 has_window Broken && poll 30 said "$WORK/full.err" "bundle"; then
    wid=$(window_named Broken)
    poll 30 has_text root && pass "/s ($how): the reason is drawn" || fail "/s ($how): nothing drawn"
    # The reason is wrapped: no text in the outermost columns of the screen.
    shot root
    edges=$(convert "$S/poll.png" \( +clone -crop 4x768+0+0 \) \( -clone 0 -crop 4x768+1020+0 \) -delete 0 +append -format "%[fx:maxima]" info:)
    [ "$edges" = 0 ] && pass "/s ($how): the reason stays inside the screen" || fail "/s ($how): text at the screen's edges"
    sleep 1
    no_box && pass "/s ($how): no message box" || fail "/s ($how): a message box shows"
    if [ $how = key ]; then xdotool key --clearmodifiers space; else xdotool mousemove 500 400 click 1; fi
    wait_exit $pid 10; rc=$RC
    [ "$rc" = 0 ] && pass "/s: a $how ends the error screen" || fail "/s: a $how does not end the error screen ($rc)"
  else
    fail "/s ($how): no window or no reason: $(cat "$WORK/full.err")"
  fi
  kill_leftovers
done

# --- a program window: its box fits the screen, centred; a signal ends it --------------
"$WORK/Broken.exe" 2>"$WORK/exe.err" &
pid=$!
if poll 30 box_shown; then
  read -r x y w h <<<"$(geometry4 "$(any_window_named "$BOX_TITLE")")"
  echo "box at $x,$y size ${w}x$h"
  [ "$x" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ "$y" -ge 0 ] && [ $((y + h)) -le 768 ] &&
    pass "the program's message box fits the screen" || fail "the box ($x,$y ${w}x$h) leaves the 1024x768 screen"
  cx=$((2 * x + w - 1024)); cy=$((2 * y + h - 768))
  [ ${cx#-} -le 4 ] && [ ${cy#-} -le 4 ] && pass "the box is centred" || fail "the box ($x,$y ${w}x$h) is not centred"
  t0=$(now)
  kill -TERM $pid
  poll 5 exited $pid
  t1=$(now)
  elapsed_below "$t0" "$t1" 1.0 && pass "SIGTERM ends the program while its box shows" || fail "SIGTERM: the program still runs"
  poll 5 no_box && pass "the box goes with it" || fail "the box is left on the screen"
else
  fail "the program window shows no box: $(cat "$WORK/exe.err")"
fi
kill_leftovers

# --- a key ends full screen after another window has been open --------------------------
export LUMI_NO_MESSAGE_BOX=1
"$WORK/Lake.scr" /s &
pid=$!
if poll 30 has_window Lake; then
  sleep 1
  timeout 3 "$WORK/Lake.scr" -window &
  other=$!
  poll 30 has_window Lake.scr || poll 5 has_window Lake
  wait $other 2>/dev/null
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "the full-screen run ended by itself"
  xdotool key --clearmodifiers a
  wait_exit $pid 10; rc=$RC
  [ "$rc" = 0 ] && pass "a key ends full screen after another window was open" ||
    fail "a key does not end full screen after another window was open ($rc)"
else
  fail "no full-screen window"
fi
kill_leftovers

# --- an unknown option is refused, naming it ---------------------------------------------
"$WORK/Lake.scr" -window -speeed 300 >/dev/null 2>"$WORK/opt.err" &
pid=$!
wait_exit $pid 10; rc=$RC
[ "$rc" = 1 ] && grep -q -- '-speeed' "$WORK/opt.err" && pass "-speeed is refused by name" ||
  fail "-speeed: exit $rc, said $(cat "$WORK/opt.err")"
kill -KILL $pid 2>/dev/null

[ $FAILS = 0 ] || exit 1

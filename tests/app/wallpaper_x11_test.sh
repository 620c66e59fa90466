#!/usr/bin/env bash
# The wallpaper on X11: Xvfb with openbox and two RandR monitors side by side (xrandr
# --setmonitor, 640 x 480 each). One desktop-type window per monitor, at the bottom of the
# stacking order, each showing the scene; a normal window shows above them; the pointer
# over the wallpaper is over no window of ours; a monitor added while playing gets a
# window; SIGTERM ends it with 0, its windows and temporary folder gone.
PLAYER=$1 STUDIO=$2 XWIN=$3 SRC=$4 WORK=$5
. "$SRC/tests/app/test_common.sh"
[ -n "${LUMI_IN_XVFB:-}" ] || rerun_in_xvfb 1280x960 xvfb-run openbox xrandr xprop xdotool import convert -- "$0" "$@"
prepare_builds
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"

start_openbox
# Two monitors in the top half of the screen; the bottom half belongs to no monitor.
xrandr --setmonitor '*LEFT' 640/170x480/127+0+0 screen >/dev/null || { echo "FAIL: setmonitor"; exit 1; }
xrandr --setmonitor RIGHT 640/170x480/127+640+0 none >/dev/null || { echo "FAIL: setmonitor"; exit 1; }

ours() { xdotool search --classname lumivale-wallpaper 2>/dev/null | sort; }
count_ours() { [ "$(ours | wc -l)" = "$1" ]; }
mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null; }
# The monitor at ($1, $2) shows a picture that is not black.
shows_scene() {
  import -window root "$S/root.png" 2>/dev/null || return 1
  convert "$S/root.png" -crop 640x480+$1+$2 +repage "$S/mon$1_$2.png" 2>/dev/null || return 1
  awk -v m="$(mean "$S/mon$1_$2.png")" 'BEGIN { exit !(m > 0.2) }'
}
# The window ids openbox stacks, bottom first, in decimal.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g' | tr ' ' '\n' | grep . |
    while read -r id; do printf '%d\n' "$id"; done
}

"$WORK/Lake.scr" --wallpaper 2>"$WORK/stderr.txt" &
pid=$!
poll 60 count_ours 2 && pass "one window per monitor" || fail "windows of ours: $(ours | wc -l) ($(cat "$WORK/stderr.txt"))"
for id in $(ours); do
  xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && pass "window $id is a desktop window" \
    || fail "window $id: $(xprop -id "$id" _NET_WM_WINDOW_TYPE)"
  state=$(xprop -id "$id" _NET_WM_STATE)
  for s in BELOW SKIP_TASKBAR SKIP_PAGER; do
    [[ $state == *_NET_WM_STATE_$s* ]] || fail "window $id is not $s: $state"
  done
  # Sticky: on every workspace (openbox says so by the desktop number, not the state).
  [[ $state == *_NET_WM_STATE_STICKY* ]] || xprop -id "$id" _NET_WM_DESKTOP | grep -q '= 4294967295$' \
    || fail "window $id is not on every workspace: $(xprop -id "$id" _NET_WM_DESKTOP)"
done
poll 60 shows_scene 0 0 && pass "the left monitor shows the scene" || fail "the left monitor stays dark"
poll 60 shows_scene 640 0 && pass "the right monitor shows the scene" || fail "the right monitor stays dark"
# Nothing of ours outside the monitors.
convert "$S/root.png" -crop 1280x440+0+500 +repage "$S/below.png"
awk -v m="$(mean "$S/below.png")" 'BEGIN { exit !(m < 0.05) }' && pass "nothing drawn outside the monitors" \
  || fail "outside the monitors: mean $(mean "$S/below.png")"

# A normal window over the left monitor: above ours in the stacking order and on screen.
"$XWIN" 300 200 >"$WORK/xwin.txt" &
xwin=$!
poll 30 test -s "$WORK/xwin.txt"
normal=$(head -1 "$WORK/xwin.txt")
managed() { stacking | grep -qx "$normal"; }
poll 30 managed || fail "openbox does not manage the normal window"
bottom=$(stacking | head -2 | sort)
[ "$bottom" = "$(ours)" ] && pass "ours are at the bottom of the stacking order" \
  || fail "stacking bottom first: $(stacking | tr '\n' ' '), ours: $(ours | tr '\n' ' ')"
# Where the window manager put it (its own placement, not the one asked for).
eval "$(xdotool getwindowgeometry --shell "$normal")"
grey_shown() {
  import -window root "$S/over.png" 2>/dev/null || return 1
  convert "$S/over.png" -crop 100x100+$((X + 100))+$((Y + 50)) +repage "$S/grey.png" 2>/dev/null || return 1
  [ "$(convert "$S/grey.png" -format '%[fx:int(255*mean+0.5)]' info:)" = 128 ]
}
poll 30 grey_shown && pass "the normal window shows above the wallpaper" || fail "the normal window is hidden"

# The pointer over the wallpaper is over no window of ours: the empty input shape lets it
# through to the root.
xdotool mousemove 900 300
under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
ours | grep -qx "$under" && fail "the pointer is over our window $under" || pass "the pointer passes through ($under)"

# A third monitor added while playing gets a window of its own.
xrandr --setmonitor LOW 640/170x480/127+0+480 none >/dev/null
poll 60 count_ours 3 && pass "a monitor added while playing gets a window" || fail "windows after adding: $(ours | wc -l)"
poll 60 shows_scene 0 480 && pass "the added monitor shows the scene" || fail "the added monitor stays dark"
xrandr --delmonitor LOW >/dev/null
poll 60 count_ours 2 && pass "a monitor removed while playing loses its window" || fail "windows after removing: $(ours | wc -l)"

# Covered monitors: a fullscreen window on the right one pauses nothing (the left one
# still plays); a maximized one on the left as well pauses the scene; closing one plays
# it on.
status() { "$WORK/Lake.scr" --wallpaper-status 2>/dev/null; }
status_has() { [[ "$(status)" == *"$1"* ]]; }
kill $xwin
"$XWIN" 200 200 --at 800 100 --fullscreen >"$WORK/full.txt" &
full=$!
poll 30 status_has "RIGHT covered" && pass "a fullscreen window covers the right monitor: $(status)" \
  || fail "right monitor: $(status)"
status_has "LEFT shown" && status_has "playing" && pass "the left one still plays" || fail "status: $(status)"
"$XWIN" 200 200 --at 100 100 --maximized >"$WORK/max.txt" &
max=$!
poll 30 status_has "paused (covered)" && pass "with both covered the scene pauses: $(status)" \
  || fail "both covered: $(status)"
kill $max
poll 30 status_has "playing" && pass "a monitor uncovered plays the scene on: $(status)" \
  || fail "after closing the maximized window: $(status)"
kill $full

kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "SIGTERM ends it with 0" || fail "SIGTERM: exit $rc ($(cat "$WORK/stderr.txt"))"
count_ours 0 && pass "its windows are gone" || fail "windows left: $(ours | wc -l)"
[ -z "$(temp_left)" ] && pass "temporary folder removed" || fail "left behind: $(temp_left)"
[ $FAILS = 0 ] || { cp "$S"/*.png "$WORK/" 2>/dev/null; exit 1; }

#!/usr/bin/env bash
# The player on a real X server (its own Xvfb): full screen, input and signals, the
# single-instance guard, the still preview, xscreensaver's window, a program build.
PLAYER=$1 STUDIO=$2 XWIN=$3 SRC=$4 WORK=$5
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run xdotool xwininfo import convert compare; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  prepare_builds
  export LUMI_IN_XVFB=1
  # -noreset: the server would otherwise reset each time its last client leaves (between
  # two steps), and a client connecting during the reset finds no display.
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash "$0" "$@"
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

# Waits (up to 30 s) for a visible window whose name is $1; echoes its id.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
find_window() { poll 30 has_window "$1" && window_named "$1"; }
geometry() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }
geometry_is() { [ "$(geometry "$1")" = "$2" ]; }
# Pixels that differ between two pictures.
ae() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# Pixels that differ between two crops of two screenshots.
diff_pixels() {  # shot1 shot2 geometry
  convert "$1" -crop "$3" +repage "$S/a.png"
  convert "$2" -crop "$3" +repage "$S/b.png"
  ae "$S/a.png" "$S/b.png"
}
# Pixels left in lumi_xwin's grey: what the player has not painted.
grey_pixels() {
  convert "$1" -fill white -opaque "rgb(128,128,128)" -fill black +opaque white -format "%[fx:mean*w*h]" info:
}
size_of() { convert "$1" -format "%wx%h" info:; }
# 1 when the pixel x,y of picture $1 is bluer than red (the sky), else 0.
sky_at() { convert "$1" -format "%[fx:p{$2,$3}.b > p{$2,$3}.r ? 1 : 0]" info:; }

# Conditions polled on a fresh shot ($S/poll.png) of window $1 ("root": the screen).
shot() { import -window "$1" "$S/poll.png" 2>/dev/null; }
# The full-screen player shows the picture: the sky at the top is drawn.
sky_shown() { shot root && [ "$(sky_at "$S/poll.png" 512 10)" = 1 ]; }
# The window has size $2 and is painted all over.
painted_at() { shot "$1" && [ "$(size_of "$S/poll.png")" = "$2" ] && [ "$(grey_pixels "$S/poll.png")" = 0 ]; }
# The window has size $2 and shows grey (untouched).
untouched_at() { shot "$1" && [ "$(size_of "$S/poll.png")" = "$2" ] && [ "$(grey_pixels "$S/poll.png")" != 0 ]; }
# The window differs from the picture $2.
differs() { shot "$1" && [ "$(ae "$2" "$S/poll.png")" != 0 ]; }
# Two new frames shown in window $1: the player has been round its loop since the call,
# so input sent before it has been read.
two_frames() {
  shot "$1" && cp "$S/poll.png" "$S/f0.png" && poll 30 differs "$1" "$S/f0.png" &&
    cp "$S/poll.png" "$S/f1.png" && poll 30 differs "$1" "$S/f1.png"
}

# --- full screen: covers the screen, the water moves, dry land does not -------------
"$WORK/Lake.scr" /s &
pid=$!
wid=$(find_window Lake)
if [ -z "$wid" ]; then
  fail "no full-screen window"
else
  poll 30 geometry_is "$wid" 1024x768
  geom=$(geometry "$wid")
  [ "$geom" = 1024x768 ] && pass "covers the screen" || fail "window is $geom"
  poll 30 sky_shown
  import -window root "$S/s1.png"
  # The 800x600 picture is stretched to 1024x768: sky above y=150, lake 430..640.
  lake_moved() {
    import -window root "$S/s2.png"
    lake=$(diff_pixels "$S/s1.png" "$S/s2.png" 1024x200+0+440)
    [ "${lake%.*}" -gt 500 ] 2>/dev/null
  }
  poll 30 lake_moved
  # The sky above the demo's drifting cloud (design rows 75..145, screen 96..186).
  sky=$(diff_pixels "$S/s1.png" "$S/s2.png" 1024x80+0+0)
  [ "$sky" = 0 ] && pass "dry land stays" || fail "dry land changed in $sky pixels"
  # The demo's objects: the cloud drifts across the sky, the caption shows bottom left.
  cloud_moved() {
    import -window root "$S/s3.png"
    band=$(diff_pixels "$S/s1.png" "$S/s3.png" 1024x100+0+90)
    [ "${band%.*}" -gt 50 ] 2>/dev/null
  }
  poll 30 cloud_moved && pass "the cloud moves" || fail "no object moves in the sky"
  caption_shown() {
    import -window root "$S/s4.png"
    [ "$(convert "$S/s4.png" -crop 300x40+10+720 +repage -fill black +opaque white -fill white -opaque white -format "%[fx:mean*w*h]" info:)" != 0 ]
  }
  poll 30 caption_shown && pass "the caption shows" || fail "no caption"
  [ "${lake%.*}" -gt 500 ] 2>/dev/null && pass "water moves ($lake pixels)" || fail "water changed in $lake pixels"
  poll 30 has_run_folder && pass "bundle extracted" || fail "no run folder while playing"

  # A second instance ends by itself, showing nothing.
  "$WORK/Lake.scr" /s &
  wait_exit $!; rc=$RC
  [ $rc = 0 ] && pass "second instance ends by itself" || fail "second instance: $rc"
  [ "$(xdotool search --onlyvisible --name '^Lake$' | wc -l)" = 1 ] && pass "one window" || fail "more than one window"

  xdotool key space
  wait_exit $pid; rc=$RC
  [ "$rc" = 0 ] && pass "a key ends it with 0" || fail "key: $rc"
  [ -z "$(temp_left)" ] && pass "temporary folder removed after a key" || fail "left behind: $(temp_left)"
fi
kill $pid 2>/dev/null

# --- mouse: the first moves are skipped, a real move ends it --------------------------
"$WORK/Lake.scr" /s &
pid=$!
find_window Lake >/dev/null
poll 30 sky_shown
for x in 100 101 102 103 104; do xdotool mousemove --sync $x 300; done
two_frames root
wait_exit $pid 0; rc=$RC
[ "$rc" = running ] && pass "small and skipped moves keep it" || fail "ended after skipped moves: $rc"
for x in 200 300 400 500; do xdotool mousemove --sync $x 300; done
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "a mouse move ends it with 0" || fail "mouse: $rc"
kill $pid 2>/dev/null

# --- SIGTERM ----------------------------------------------------------------------
"$WORK/Lake.scr" /s &
pid=$!
find_window Lake >/dev/null
poll 30 sky_shown
kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "SIGTERM ends it with 0" || fail "SIGTERM: $rc"
[ -z "$(temp_left)" ] && pass "temporary folder removed after SIGTERM" || fail "left behind: $(temp_left)"
kill $pid 2>/dev/null

# --- still preview into a 152x112 window ---------------------------------------------
coproc XW { exec "$XWIN" 152 112; }
xwpid=$XW_PID  # bash unsets XW_PID once the helper ends
read -r -t 30 box <&"${XW[0]}"
"$WORK/Lake.scr" /p "$box" &
wait_exit $!; rc=$RC
[ $rc = 0 ] && pass "preview ends with 0" || fail "preview: $rc"
import -window "$box" "$S/preview.png"
grey=$(grey_pixels "$S/preview.png")
size=$(size_of "$S/preview.png")
top=$(sky_at "$S/preview.png" 76 2)
bottom=$(convert "$S/preview.png" -format "%[fx:p{2,108}.g > p{2,108}.r ? 1 : 0]" info:)
[ "$size" = 152x112 ] && [ "${grey%.*}" = 0 ] && [ "$top" = 1 ] && [ "$bottom" = 1 ] &&
  pass "preview fills all of the 152x112 window" || fail "preview: size $size, $grey untouched pixels, sky $top, meadow $bottom"
[ -z "$(find "$XDG_RUNTIME_DIR" -name '~ZQTemp.ZQP')" ] && [ -z "$(temp_left)" ] &&
  pass "preview leaves no file" || fail "preview left $(find "$XDG_RUNTIME_DIR")"
"$WORK/Lake.scr" /p 4194303999 2>"$WORK/nowindow.txt" &
wait_exit $!; rc=$RC
[ $rc = 0 ] && pass "preview of no window ends by itself" || fail "no window: $rc"
grep -q "there is no X11 window 4194303999" "$WORK/nowindow.txt" && pass "preview of no window says so" ||
  fail "preview of no window said: $(cat "$WORK/nowindow.txt")"

# --- xscreensaver: play into a foreign window until SIGTERM ----------------------------
"$WORK/Lake.scr" -window-id "$box" &
pid=$!
poll 30 painted_at "$box" 152x112
cp "$S/poll.png" "$S/xss1.png"
poll 30 differs "$box" "$S/xss1.png"
moving=$(ae "$S/xss1.png" "$S/poll.png")
[ "${moving%.*}" -gt 0 ] 2>/dev/null && pass "plays into -window-id ($moving pixels move)" || fail "-window-id: nothing moves"
xdotool mousemove --sync 10 10 mousemove --sync 500 500 key space
two_frames "$box"
kill -0 $pid 2>/dev/null && pass "input does not end it" || fail "input ended the -window-id run"
xdotool windowsize "$box" 300 200
poll 30 painted_at "$box" 300x200
grey=$(grey_pixels "$S/poll.png")
[ "$(size_of "$S/poll.png")" = 300x200 ] && [ "${grey%.*}" = 0 ] && pass "follows the window's new size" ||
  fail "after resize $grey pixels untouched"
kill -TERM $pid
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "-window-id ends with 0 on SIGTERM" || fail "-window-id SIGTERM: $rc"
[ -z "$(temp_left)" ] && pass "its temporary folder is gone" || fail "left behind: $(temp_left)"

# -root draws into the window that $XSCREENSAVER_WINDOW names (hexadecimal here).
xdotool windowsize "$box" 152 112
poll 30 untouched_at "$box" 152x112
cp "$S/poll.png" "$S/root0.png"
XSCREENSAVER_WINDOW=$(printf "0x%x" "$box") "$WORK/Lake.scr" --root &
pid=$!
poll 30 painted_at "$box" 152x112
cp "$S/poll.png" "$S/root1.png"
kill -TERM $pid
wait_exit $pid; rc=$RC
before=$(grey_pixels "$S/root0.png")
grey=$(grey_pixels "$S/root1.png")
[ "$rc" = 0 ] && [ "${before%.*}" -gt 0 ] && [ "${grey%.*}" = 0 ] && pass "-root plays into \$XSCREENSAVER_WINDOW" || fail "-root: rc $rc, $grey untouched pixels"
kill $xwpid 2>/dev/null
wait $xwpid 2>/dev/null

# The foreign window vanishes while the player draws into it: it ends in order.
coproc XW2 { exec "$XWIN" 320 240; }
xwpid2=$XW2_PID
read -r -t 30 box2 <&"${XW2[0]}"
"$WORK/Lake.scr" -window-id "$box2" &
pid=$!
poll 30 painted_at "$box2" 320x240
kill $xwpid2
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "a vanished -window-id window ends it with 0" || fail "vanished window: $rc"
[ -z "$(temp_left)" ] && pass "its temporary folder is gone" || fail "left behind: $(temp_left)"

# --- a program build plays in a window sized to the picture; input does not end it ------
"$WORK/Lake.exe" &
pid=$!
wid=$(find_window Lake)
if [ -n "$wid" ]; then
  poll 30 geometry_is "$wid" 800x600
  geom=$(geometry "$wid")
  [ "$geom" = 800x600 ] && pass "program build: window of the picture's size" || fail "program window $geom"
  # Resizing the window rescales the whole picture into the new client area.
  xdotool windowsize "$wid" 400 300
  resized() {
    shot "$wid" && size=$(size_of "$S/poll.png") && top=$(sky_at "$S/poll.png" 200 3) &&
      bottom=$(convert "$S/poll.png" -format "%[fx:p{3,296}.g > p{3,296}.b ? 1 : 0]" info:) &&
      [ "$size" = 400x300 ] && [ "$top" = 1 ] && [ "$bottom" = 1 ]
  }
  poll 30 resized
  [ "$size" = 400x300 ] && [ "$top" = 1 ] && [ "$bottom" = 1 ] &&
    pass "program build: the picture follows the window's size" || fail "resized window: $size sky $top meadow $bottom"
  xdotool mousemove --sync 100 100 mousemove --sync 600 500 click 1 key space
  two_frames "$wid"
  kill -0 $pid 2>/dev/null && pass "program build ignores input" || fail "program build ended on input"
else
  fail "program build: no window"
fi
kill -TERM $pid
wait_exit $pid; rc=$RC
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

# --- a screensaver whose project is cut short says why, in its window ---------------------
# Lake.scr with its project file (bundle file 1) cut to half its length.
python3 - "$WORK/Lake.scr" "$WORK/Broken.scr" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
marker = bytes(b + 1 for b in b"{ZQRESROURCE}")
at = data.index(marker) + len(marker)
n = struct.unpack_from("<i", data, at)[0]
pos, files = at + 4, []
for _ in range(n):
    size = struct.unpack_from("<i", data, pos)[0]
    files.append(data[pos + 4:pos + 4 + size])
    pos += 4 + size
files[1] = files[1][:len(files[1]) // 2]
out = data[:at] + struct.pack("<i", n) + b"".join(struct.pack("<i", len(f)) + f for f in files)
open(sys.argv[2], "wb").write(out)
PY
chmod +x "$WORK/Broken.scr"
"$WORK/Broken.scr" /s 2>"$WORK/broken.txt" &
pid=$!
wid=$(find_window Broken)
# Light pixels in the middle of the screen: the reason drawn as text.
text_shown() { shot root && [ "$(convert "$S/poll.png" -crop 1024x400+0+184 -format "%[fx:maxima]" info:)" != 0 ]; }
if [ -n "$wid" ]; then
  pass "a screensaver that cannot play is titled with the program's name"
  poll 30 text_shown && pass "it shows the reason in its window" || fail "its window is all black"
  cp "$S/poll.png" "$S/broken.png"
else
  fail "Broken.scr: no window named Broken"
fi
grep -q "Broken.scr\|project" "$WORK/broken.txt" && pass "the reason is on stderr too" || fail "stderr: $(cat "$WORK/broken.txt")"
xdotool key space
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "it still ends on a key with 0" || fail "Broken.scr after a key: $rc"
kill $pid 2>/dev/null

# --- the window's title, class and icon; a picture larger than the screen ---------------
# The project lies apart from the example's pictures: the build takes them in when told to.
"$STUDIO" new "$SRC/data/examples/scene.ini" --out "$WORK/Bay.zqp" >/dev/null 2>&1 &&
  "$STUDIO" build "$WORK/Bay.zqp" --out "$WORK/Bay.scr" --allow-outside --player "$PLAYER" >/dev/null || fail "example scene: no build"
chmod +x "$WORK/Bay.scr"
"$WORK/Bay.scr" -window &
pid=$!
wid=$(find_window "Moonlit bay")
if [ -n "$wid" ]; then
  pass "the window is titled with the project's title"
  props=$(xprop -id "$wid" WM_CLASS _NET_WM_ICON 2>/dev/null | head -3)
  grep -q 'WM_CLASS(STRING) = "lumivale", "lumivale"' <<<"$props" && pass "WM_CLASS is lumivale" || fail "class: $props"
  # xprop draws an icon as text ("Icon (48 x 48):"), older ones list its numbers.
  grep -qE '_NET_WM_ICON\(CARDINAL\) = ([[:space:]]*Icon \(48 x 48\)|48, 48)' <<<"$props" && pass "the window has an icon" ||
    fail "icon: $props"
else
  fail "no window titled Moonlit bay"
fi
kill -TERM $pid
wait_exit $pid

mkdir -p "$WORK/big"
convert -size 1600x1000 gradient:skyblue-darkgreen "$WORK/big/big.png"
printf '[Project]\nPicture=big.png\n' >"$WORK/big/scene.ini"
"$STUDIO" new "$WORK/big/scene.ini" --out "$WORK/big/Big.zqp" >/dev/null &&
  "$STUDIO" build "$WORK/big/Big.zqp" --out "$WORK/Big.exe" --player "$PLAYER" >/dev/null || fail "big: no build"
chmod +x "$WORK/Big.exe"
"$WORK/Big.exe" &
pid=$!
wid=$(find_window Big)
if [ -n "$wid" ]; then
  poll 30 geometry_is "$wid" 1024x640
  geom=$(geometry "$wid")
  pos=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x "," y}')
  [ "$geom" = 1024x640 ] && [ "$pos" = 0,64 ] && pass "a 1600x1000 picture gets a fitted window (1024x640 at 0,64)" ||
    fail "big picture: window $geom at $pos"
else
  fail "Big.exe: no window"
fi
kill -TERM $pid
wait_exit $pid

echo "xvfb_test: $FAILS failures"
[ $FAILS = 0 ] || exit 1

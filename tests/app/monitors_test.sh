#!/usr/bin/env bash
# Full screen on two monitors: Xephyr with two Xinerama heads side by side (its root is
# 1280 x 480), nested in an Xvfb display. Each half of the screen shows the whole scene;
# a key press ends the player with 0 and its temporary folder gone.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run Xephyr xdotool import convert compare; do
    command -v $t >/dev/null || { echo "monitors_test: $t is missing (scripts/install-deps)"; exit 1; }
  done
  mkdir -p "$WORK"
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1400x600x24 -nolisten tcp -noreset" bash "$0" "$@"
  exit $?
fi
. "$SRC/tests/app/test_common.sh"
prepare_builds
export SDL_AUDIODRIVER=dummy
trap 'kill $(jobs -p) 2>/dev/null' EXIT

# Xephyr tells the display number it took on a pipe.
exec 3< <(Xephyr +xinerama -screen 640x480 -screen 640x480 -nolisten tcp -noreset -displayfd 1 2>"$WORK/xephyr.err")
read -r -t 60 num <&3 || { cat "$WORK/xephyr.err"; echo "FAIL: Xephyr did not start"; exit 1; }
export DISPLAY=":$num"
S="$WORK/shots"
mkdir -p "$S"

"$WORK/Lake.scr" /s 2>"$WORK/stderr.txt" &
pid=$!
# Both halves of the root hold a picture that is not black, and the same one.
half() { convert "$S/root.png" -crop 640x480+$1+0 +repage "$S/half$1.png" 2>/dev/null; }
mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null; }
both_shown() {
  import -window root "$S/root.png" 2>/dev/null || return 1
  half 0 && half 640 || return 1
  awk -v a="$(mean "$S/half0.png")" -v b="$(mean "$S/half640.png")" 'BEGIN { exit !(a > 0.2 && b > 0.2) }'
}
poll 60 both_shown && pass "both monitors show a picture" || fail "a monitor stays dark"
# The same frame on each: the halves differ only where the water moved between the two
# grabs of the one screenshot, never by a whole scene.
diff=$(compare -metric AE -fuzz 15% "$S/half0.png" "$S/half640.png" null: 2>&1)
[ "${diff%%.*}" -lt $((640 * 480 / 10)) ] 2>/dev/null && pass "each half shows the whole scene ($diff pixels differ)" \
  || fail "the halves differ in $diff pixels"
xdotool key a
wait_exit $pid; rc=$RC
[ "$rc" = 0 ] && pass "a key ends it with 0" || fail "key press: exit $rc ($(cat "$WORK/stderr.txt"))"
[ -z "$(temp_left)" ] && pass "temporary folder removed" || fail "left behind: $(temp_left)"
[ $FAILS = 0 ] || { cp "$S"/*.png "$WORK/" 2>/dev/null; exit 1; }

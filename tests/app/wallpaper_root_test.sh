#!/usr/bin/env bash
# The wallpaper where no window manager runs: it draws into the root window's background
# (no window of its own), names its pixmap in _XROOTPMAP_ID and ESETROOT_PMAP_ID, and puts
# back what was there when it stops.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
[ -n "${LUMI_IN_XVFB:-}" ] || rerun_in_xvfb 640x480 xvfb-run xprop xdotool import convert -- "$0" "$@"
prepare_builds
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"

# A root property's one number, in decimal ("= 0x1234" or "pixmap id # 0x200001"); empty
# when it is not there.
prop() {
  local v
  v=$(xprop -root "$1" 2>/dev/null | sed -n 's/.*[=#] *\([0-9a-fx]*\)$/\1/p')
  [ -n "$v" ] && printf '%d\n' "$v"
}
# What another program left there before (a picture setter that has ended).
xprop -root -f _XROOTPMAP_ID 32x -set _XROOTPMAP_ID 0x1234
before=$(prop _XROOTPMAP_ID)
[ -n "$before" ] || { echo "FAIL: cannot set the root property"; exit 1; }

"$WORK/Lake.scr" --wallpaper 2>"$WORK/stderr.txt" &
pid=$!
ours_named() { p=$(prop _XROOTPMAP_ID); [ -n "$p" ] && [ "$p" != "$before" ] && [ "$(prop ESETROOT_PMAP_ID)" = "$p" ]; }
poll 60 ours_named && pass "the root names our pixmap ($(prop _XROOTPMAP_ID))" \
  || fail "root properties: $(prop _XROOTPMAP_ID) / $(prop ESETROOT_PMAP_ID) ($(cat "$WORK/stderr.txt"))"
mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null; }
shows() { import -window root "$S/root.png" 2>/dev/null && awk -v m="$(mean "$S/root.png")" 'BEGIN { exit !(m > 0.2) }'; }
poll 60 shows && pass "the root shows the scene" || fail "the root stays dark"
moving() {
  import -window root "$S/a.png" 2>/dev/null && sleep 0.3 && import -window root "$S/b.png" 2>/dev/null &&
    [ "$(compare -metric AE "$S/a.png" "$S/b.png" null: 2>&1 | cut -d' ' -f1)" != 0 ]
}
poll 30 moving && pass "and it moves" || fail "the root's picture stands still"
[ -z "$(xdotool search --classname lumivale-wallpaper 2>/dev/null)" ] && pass "no window of its own" \
  || fail "it made windows"

"$WORK/Lake.scr" --wallpaper-stop || fail "stop: exit $?"
wait_exit $pid
[ "$RC" = 0 ] && pass "stopped with 0" || fail "exit $RC"
[ "$(prop _XROOTPMAP_ID)" = "$before" ] && pass "_XROOTPMAP_ID is as it was" || fail "_XROOTPMAP_ID: $(prop _XROOTPMAP_ID)"
[ -z "$(prop ESETROOT_PMAP_ID)" ] && pass "ESETROOT_PMAP_ID is gone as before" || fail "ESETROOT_PMAP_ID: $(prop ESETROOT_PMAP_ID)"
[ -z "$(temp_left)" ] && pass "temporary folder removed" || fail "left behind: $(temp_left)"
[ $FAILS = 0 ] || { cp "$S"/*.png "$WORK/" 2>/dev/null; exit 1; }

#!/usr/bin/env bash
# lumivale-studio preview on a real X server (its own Xvfb): it shows the example scene,
# follows a save by rename within a moment, keeps playing the last good scene with the
# error drawn over it (naming its line), shows the mask, saves the frame `render` makes at
# that moment, shows the clock without starting again, and ends on q, Escape or the close
# button.
STUDIO=$1 SRC=$2 WORK=$3 XWIN=$4
. "$SRC/tests/app/test_common.sh"

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run xdotool xwininfo import convert compare; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  rm -rf "$WORK"
  mkdir -p "$WORK"
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 2560x1600x24 -nolisten tcp -noreset" bash "$0" "$@"
  rc=$?
  [ $rc != 0 ] && { echo "preview_xvfb_test: exit $rc; the X server said:"; cat "$WORK/xvfb.err"; }
  exit $rc
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trap 'kill $(jobs -p) 2>/dev/null' EXIT
S="$WORK/shots"
mkdir -p "$S"
cp -r "$SRC/data/examples" "$WORK/scene"
SCENE="$WORK/scene/scene.ini"

window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(window "$1")" ]; }
shot() { import -window "$WID" "$1" 2>/dev/null; }
ae() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
at_least_35() { awk -v p="$1" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }'; }
lines() { wc -l <"$1" 2>/dev/null || echo 0; }
more_lines() { [ "$(lines "$1")" -gt "$2" ]; }
differs_from() { shot "$S/poll.png" && [ "$(ae "$1" "$S/poll.png")" != 0 ]; }
key() { xdotool key --window "$WID" "$1"; }

# As editors save: a new file beside the scene, renamed over it.
save_by_rename() {  # sed expression
  sed "$1" "$SCENE" >"$SCENE.tmp" && mv "$SCENE.tmp" "$SCENE"
}

# Saves the frame shown (s) and checks it against render's frame of that number, of the
# scene as it is now; $1 names the step.
check_saved_frame() {
  local before
  before=$(lines "$WORK/out")
  key s
  poll 30 more_lines "$WORK/out" "$before" || { fail "$1: s wrote nothing"; return; }
  local png n
  read -r png _ n _ < <(tail -1 "$WORK/out")
  [ -f "$png" ] || { fail "$1: no file $png"; return; }
  rm -rf "$WORK/frames"
  "$STUDIO" new "$SCENE" --out "$WORK/now.zqp" >/dev/null 2>&1 &&
    "$STUDIO" render "$WORK/now.zqp" --out "$WORK/frames" --frames "$n" --frame-ms 32 >/dev/null 2>&1 ||
    { fail "$1: render of frame $n"; return; }
  local p
  p=$(psnr "$png" "$(printf '%s/frames/frame_%05d.png' "$WORK" "$n")")
  at_least_35 "$p" && pass "$1: s saved frame $n, render's frame $n at PSNR $p dB" ||
    fail "$1: s saved frame $n, PSNR $p dB against render's frame $n"
  # The window shows what was saved (paused, nothing drawn over it).
  shot "$S/window.png"
  p=$(psnr "$png" "$S/window.png")
  at_least_35 "$p" && pass "$1: the window shows that frame" || fail "$1: the window shows another picture (PSNR $p dB)"
}

"$STUDIO" preview "$SCENE" >"$WORK/out" 2>"$WORK/err" &
pid=$!
poll 60 has_window "lumivale-studio preview$" || { fail "no preview window: $(cat "$WORK/err")"; exit 1; }
WID=$(window "lumivale-studio preview$")
title=$(xdotool getwindowname "$WID")
case "$title" in
  *"(scene.ini) - speed 100 %"*) pass "title: $title" ;;
  *) fail "title: $title" ;;
esac

# It plays: two shots a moment apart differ.
shot "$S/a.png"
poll 30 differs_from "$S/a.png" && pass "the scene plays" || fail "the window does not change"

# Paused, the frame shown is the frame render makes.
key space
poll 30 has_window "paused - lumivale-studio preview$" || fail "Space did not pause"
check_saved_frame "example scene"

# m: the water tinted by its area's colour, the land dimmed, over the same frame.
shot "$S/plain.png"
key m
m_shown() { shot "$S/mask.png" && [ "$(ae "$S/plain.png" "$S/mask.png")" != 0 ]; }
if poll 30 m_shown; then
  size=$(convert "$S/plain.png" -format "%wx%h" info:)
  for f in plain mask; do convert "$S/$f.png" -depth 8 "rgb:$S/$f.rgb"; done
  convert "$WORK/scene/mask.png" -resize "$size!" -filter point -depth 8 "rgb:$S/maskfile.rgb"
  verdict=$(python3 - "$S/plain.rgb" "$S/mask.rgb" "$S/maskfile.rgb" <<'PY'
import sys
plain, shown, mask = (open(p, "rb").read() for p in sys.argv[1:4])
palette = {(0, 0, 255), (255, 0, 255), (255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255)}
good = water = 0
n = len(plain) // 3
for i in range(n):
    m = tuple(mask[3 * i:3 * i + 3])
    p = plain[3 * i:3 * i + 3]
    s = shown[3 * i:3 * i + 3]
    if m in palette:
        water += 1
        want = [(c * 140 + v * 115) / 255 for c, v in zip(m, p)]
    else:
        want = [v * 85 / 255 for v in p]
    good += all(abs(a - b) <= 3 for a, b in zip(s, want))
print("%d %d %d" % (good, n, water))
PY
)
  read -r good n water <<<"$verdict"
  [ "$water" -gt 0 ] && [ $((good * 100)) -ge $((n * 98)) ] &&
    pass "m: $good of $n pixels as the mask view draws them ($water water)" ||
    fail "m: only $good of $n pixels as the mask view draws them ($water water)"
else
  fail "m changed nothing"
fi
key m

# The scene's Amp changed and saved by rename: the new waves, within a moment.
shot "$S/before.png"
loads=$(grep -c "playing" "$WORK/err")
start=$(date +%s%N)
save_by_rename 's/^Amp=5$/Amp=40/'
reloaded() { [ "$(grep -c "playing" "$WORK/err")" -gt "$loads" ] && differs_from "$S/before.png"; }
if poll 30 reloaded; then
  pass "Amp saved by rename: new waves shown after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  check_saved_frame "after the change"
else
  fail "Amp saved by rename: the window did not change"
fi

# A typo: the old scene plays on, the error drawn over it and named in the title.
save_by_rename 's/^Amp=40$/Amp=4o/'
poll 30 has_window "error - lumivale-studio preview$" && pass "typo: the title says error" ||
  fail "typo: no error in the title"
typo_line=$(grep -n '^Amp=4o$' "$SCENE" | cut -d: -f1)
grep -q "scene.ini:$typo_line: \[Wave0\] Amp" "$WORK/err" && pass "typo: the error names line $typo_line, [Wave0] Amp" ||
  fail "typo: $(tail -2 "$WORK/err")"
key space
shot "$S/typo.png"
poll 30 differs_from "$S/typo.png" && pass "typo: the last good scene plays on" || fail "typo: the window stands still"
# The error band: reddish text over a dark band along the bottom.
# The band lies along the bottom, or along the top while the example's caption shows at
# the bottom (it comes and goes).
red_in() { convert "$S/typo.png" -gravity "$1" -crop 100%x15%+0+0 +repage -fx "r > 0.8 && g < 0.6 && b < 0.55 ? 1 : 0" -format "%[fx:mean*w*h]" info:; }
red=$(red_in south)
[ "${red%.*}" -gt 20 ] || red=$(red_in north)
[ "${red%.*}" -gt 20 ] && pass "typo: the error is drawn ($red red pixels)" || fail "typo: no error drawn"
# A line without '=' is named as such, not as an unknown key.
save_by_rename 's/^Amp=4o$/Amp 8/'
no_equals() { grep -q "scene.ini:$typo_line: \[Wave0\] Amp 8: the line has no '='" "$WORK/err"; }
poll 30 no_equals && pass "a line without '=': says so" || fail "a line without '=': $(tail -1 "$WORK/err")"
save_by_rename 's/^Amp 8$/Amp=5/'
poll 30 has_window "speed 100 % - lumivale-studio preview$" && pass "fixed: the error is gone" || fail "fixed: still an error"

# + and -: the speed table's steps, in the title.
key plus
poll 30 has_window "speed 120 % - lumivale-studio preview$" && pass "+: speed 120 %" || fail "+: $(xdotool getwindowname "$WID")"
key minus
key minus
poll 30 has_window "speed 90 % - lumivale-studio preview$" && pass "-: speed 90 %" || fail "-: $(xdotool getwindowname "$WID")"

# c shows the clock over the scene as it plays on: no restart from frame 0.
saved_frame() {  # the number of the frame s saves now
  local before
  before=$(lines "$WORK/out")
  key s
  poll 30 more_lines "$WORK/out" "$before" || return 1
  tail -1 "$WORK/out" | awk '{ print $3 }'
}
n1=$(saved_frame)
shot "$S/noclock.png"
key c
clock_shown() { shot "$S/clock.png" && [ "$(ae "$S/noclock.png" "$S/clock.png")" != 0 ]; }
poll 30 clock_shown || fail "c: nothing changed"
n2=$(saved_frame)
[ -n "$n1" ] && [ -n "$n2" ] && [ "$n2" -ge "$n1" ] && pass "c: the scene plays on (frame $n1, then $n2)" ||
  fail "c: the scene started again (frame $n1, then $n2)"
key c

# q, Escape and the window's close button end it at once, with status 0.
close_by() {  # how
  case $1 in
    close) "$XWIN" --close "$WID" ;;
    *) key "$1" ;;
  esac
}
# Each preview's window is found by its own process, so that the last one's window, on its
# way out, is never taken for it.
own_window() { xdotool search --onlyvisible --pid "$pid" --name "lumivale-studio preview$" 2>/dev/null | head -1; }
has_own_window() { [ -n "$(own_window)" ]; }
for how in q Escape close; do
  if [ "$how" != q ]; then
    "$STUDIO" preview "$SCENE" >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    poll 120 has_own_window || { fail "$how: no preview window"; continue; }
    WID=$(own_window)
  fi
  start=$(date +%s%N)
  close_by $how
  wait_exit $pid 30
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  # The close itself takes a fraction of a second; the bound only tells it from a wait.
  [ "$RC" = 0 ] && [ $ms -lt 1000 ] && pass "$how ends it in $ms ms, status 0" || fail "$how: status $RC after $ms ms"
done

[ $FAILS = 0 ] || exit 1

#!/usr/bin/env bash
# A scene with every kind of object, end to end: a project made by `lumivale-studio new`
# holding a plain picture, a PNG with alpha, a two-frame GIF, a moving picture and a
# caption. `render` writes the same frames twice, the objects show in them where the scene
# without objects shows the picture, and the built screensaver shows them under Xvfb.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
SELF=$SRC/tests/app/objects_scene_test.sh

# The colour "r,g,b" of pixel x,y of picture $1.
px() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info:; echo; }
# Pure white pixels in the crop $2 of picture $1 (the caption is white; the meadow is not).
white_in() { convert "$1" -crop "$2" +repage -fill black +opaque white -fill white -opaque white -format "%[fx:mean*w*h]" info:; }
# The first column of row $2 of picture $1 in pure magenta (the moving picture); empty when none.
magenta_x() { convert "$1" -crop "$(size_of "$1" | cut -dx -f1)x1+0+$2" +repage txt:- | awk -F'[,:]' '/#FF00FF/ {print $1; exit}'; }
size_of() { convert "$1" -format "%wx%h" info:; }

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  for t in xvfb-run import convert; do
    command -v $t >/dev/null || { echo "FAIL: $t is missing (scripts/install-deps installs it)"; exit 1; }
  done
  rm -rf "$WORK"
  mkdir -p "$WORK/run" "$WORK/plain"
  chmod 700 "$WORK/run"
  export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1
  python3 "$SRC/scripts/make-demo-scene" "$WORK/scene" 800x600 >/dev/null || { echo "FAIL: scene"; exit 1; }
  cd "$WORK/scene" || exit 1
  convert -size 60x40 xc:'#FF0000' PNG24:red.png
  convert -size 30x30 xc:'#FF00FF' PNG24:mover.png
  convert -delay 20 -size 40x40 xc:'#00FF00' xc:'#0000FF' -loop 0 blink.gif
  # The scene without its objects, and with five of its own along the sky and the hills
  # (anchors are the pictures' centres on the 800 x 600 picture).
  sed -n '/^\[Obj0\]/q;p' scene.ini >"$WORK/plain/scene.ini"
  cp picture.png mask.png water.wav "$WORK/plain/"
  {
    sed -n '/^\[Obj0\]/q;p' scene.ini
    printf '[Obj0]\nObjType=IMG\nFilename=red.png\nTransparent=0\nPosLeft=100\nPosTop=60\n\n'
    printf '[Obj1]\nObjType=IMG\nFilename=cloud.png\nPosLeft=300\nPosTop=70\n\n'
    printf '[Obj2]\nObjType=GIF\nFilename=blink.gif\nPosLeft=470\nPosTop=60\n\n'
    printf '[Obj3]\nObjType=IMG\nFilename=mover.png\nTransparent=0\nMotion=5\nInitialDir=2\nPosLeft=150\nPosTop=230\n\n'
    printf '[Obj4]\nObjType=TXT\nLine0=Objects over the lake\nPosition=7\nFontSize=22\nTextColor=16777215\n'
  } >scene.tmp && mv scene.tmp scene.ini
  "$STUDIO" new "$WORK/scene/scene.ini" --out "$WORK/Objects.zqp" >/dev/null || { echo "FAIL: new"; exit 1; }
  "$STUDIO" new "$WORK/plain/scene.ini" --out "$WORK/Plain.zqp" >/dev/null || { echo "FAIL: new (no objects)"; exit 1; }
  cd "$WORK" || exit 1

  # --- render: the same bytes twice, the objects where they belong ------------------------
  for d in a b; do "$STUDIO" render Objects.zqp --out "$d" --frames 40 --seed 3 >/dev/null 2>"$d.err" || fail "render $d: $(cat $d.err)"; done
  "$STUDIO" render Plain.zqp --out plain --frames 40 --seed 3 >/dev/null 2>&1 || fail "render without objects"
  same=1
  for f in a/frame_*.png; do cmp -s "$f" "b/${f#a/}" || { same=0; fail "$f differs between two renders"; break; }; done
  [ "$same" = 1 ] && [ -e a/frame_00040.png ] && pass "two renders write the same 41 frames"

  F0=a/frame_00000.png F40=a/frame_00040.png P0=plain/frame_00000.png
  [ "$(px $F0 100 60)" = 255,0,0 ] && [ "$(px $P0 100 60)" != 255,0,0 ] && pass "the picture is drawn" ||
    fail "picture: $(px $F0 100 60)"
  # The cloud's own alpha: its centre covers the sky, its transparent corner does not.
  [ "$(px $F0 300 72)" != "$(px $P0 300 72)" ] && [ "$(px $F0 232 37)" = "$(px $P0 232 37)" ] &&
    pass "the PNG is blended by its alpha" || fail "PNG: centre $(px $F0 300 72), corner $(px $F0 232 37) / $(px $P0 232 37)"
  gif=$(for f in a/frame_000[0-3]?.png; do px "$f" 470 60; done | sort -u | tr '\n' ' ')
  [ "$gif" = "0,0,255 0,255,0 " ] && pass "the GIF shows both its frames" || fail "GIF colours: $gif"
  x0=$(magenta_x $F0 230) x40=$(magenta_x $F40 230)
  [ -n "$x0" ] && [ -n "$x40" ] && [ "$x40" -gt $((x0 + 10)) ] && pass "the moving picture moves ($x0 -> $x40)" ||
    fail "moving picture at '$x0' then '$x40'"
  [ "$(white_in $F40 300x30+10+560)" != 0 ] && [ "$(white_in $P0 300x30+10+560)" = 0 ] &&
    pass "the caption shows" || fail "no caption"

  # --- the screensaver under Xvfb -------------------------------------------------------
  "$STUDIO" build Objects.zqp --out Objects.scr --player "$PLAYER" >/dev/null || fail "build"
  chmod +x Objects.scr
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash "$SELF" "$@" || {
    cat "$WORK/xvfb.err"
    FAILS=$((FAILS + 1))
  }
  exit $((FAILS > 0))
fi

cd "$WORK" || exit 1
trap 'kill $(jobs -p) 2>/dev/null' EXIT
./Objects.scr /s &
pid=$!
# The 800 x 600 picture fills 1024 x 768: design pixels times 1.28.
objects_shown() {
  import -window root shot.png 2>/dev/null || return 1
  [ "$(px shot.png 128 77)" = 255,0,0 ] && [ -n "$(magenta_x shot.png 294)" ] &&
    [ "$(white_in shot.png 300x40+10+720)" != 0 ] && case "$(px shot.png 602 77)" in 0,255,0 | 0,0,255) ;; *) false ;; esac
}
poll 60 objects_shown && pass "the player shows the picture, the GIF, the moving picture and the caption" ||
  fail "player: picture $(px shot.png 128 77), GIF $(px shot.png 602 77), mover '$(magenta_x shot.png 294)'"
kill -TERM $pid
wait_exit $pid
[ "$RC" = 0 ] && pass "ends with 0 on SIGTERM" || fail "player exit: $RC"
exit $((FAILS > 0))

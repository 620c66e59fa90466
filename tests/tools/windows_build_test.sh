#!/usr/bin/env bash
# A screensaver built on Windows (a program starting with "MZ", the bundle appended by our
# own builder: a project, an object picture, a sound effect and music, header volumes
# 40/60 and Music=0) made into one that runs here by convert, build and register: the
# same files byte for byte and the same header settings; info names the carrier. Then
# register under the file's own name "Moonlit Lake.scr": one program line that a shell
# runs, the program plays under Xvfb, and unregister gives ~/.xscreensaver back byte for
# byte. The player plays a project file and the Windows build in a window.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
SELF=$SRC/tests/tools/windows_build_test.sh

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK/scene" "$WORK/run" "$WORK/home"
  chmod 700 "$WORK/run"
  export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" LUMI_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy
  cd "$WORK" || exit 1

  # --- the fixture: a Windows build made by our own builder -------------------------------
  python3 - "$WORK" <<'PY'
import struct, sys, wave
w = sys.argv[1]
# A DOS header's first bytes and some program bytes: what a Windows program starts with.
open(w + "/stub.exe", "wb").write(b"MZ\x90\x00\x03" + b"\x00" * 59 + b"This program cannot be run in DOS mode.\r\n$" +
                                  bytes(range(256)) * 16)
for name, n in (("fx.wav", 2205), ("music.wav", 4410)):
    with wave.open(w + "/scene/" + name, "wb") as f:
        f.setnchannels(1); f.setsampwidth(2); f.setframerate(22050)
        f.writeframes(b"".join(struct.pack("<h", (i * 37 + n) % 2000 - 1000) for i in range(n)))
PY
  convert -size 320x200 gradient:'#203060'-'#d08040' PNG24:scene/picture.png
  convert -size 320x200 xc:black -fill '#0000FF' -draw 'rectangle 0,130 319,199' PNG24:scene/mask.png
  convert -size 40x30 xc:'#FF00FF' PNG24:scene/boat.png
  cat >scene/scene.ini <<'INI'
[Project]
Title=Moonlit Lake
Picture=picture.png
Mask=mask.png
[Wave0]
Amp=3
Enabled=1
Mirror=1
[Sound0]
SoundFile=fx.wav
SoundOption=0
[Obj0]
ObjType=IMG
Filename=boat.png
Transparent=0
PosLeft=160
PosTop=60
INI
  "$STUDIO" new scene/scene.ini --out Lake.zqp >/dev/null || { echo "FAIL: new"; exit 1; }
  "$STUDIO" build Lake.zqp --out "Moonlit Lake.scr" --sound --music scene/music.wav --music-volume 40 \
    --sound-volume 60 --player stub.exe >/dev/null || { echo "FAIL: build on the stub"; exit 1; }
  # Music off in the header while the music file is carried (same length: no size moves).
  python3 - "$WORK/Moonlit Lake.scr" <<'PY' || { echo "FAIL: header"; exit 1; }
import sys
p = sys.argv[1]
b = open(p, "rb").read()
assert b.count(b"Music=1") == 1, b.count(b"Music=1")
open(p, "wb").write(b.replace(b"Music=1", b"Music=0"))
PY
  OLD="$WORK/Moonlit Lake.scr"
  [ "$(head -c 2 "$OLD")" = MZ ] && pass "the fixture starts with MZ" || fail "fixture: $(head -c 2 "$OLD" | od -c)"

  # --- info names the carrier ------------------------------------------------------------
  "$STUDIO" info "$OLD" >info-old.txt 2>&1 || fail "info old: $(cat info-old.txt)"
  grep -q "^bundle carried by: Windows" info-old.txt && pass "info: carried by a Windows program" ||
    fail "info old: $(grep carried info-old.txt)"
  grep -q "^bundle header: sound on, music off (file .*music.wav\"), music volume 40, sound volume 60$" info-old.txt &&
    pass "info: the fixture's header (music off, 40/60)" || fail "header: $(grep 'bundle header' info-old.txt)"
  "$STUDIO" info Lake.zqp >info-zqp.txt 2>&1
  grep -q "carried by" info-zqp.txt && fail "a project file has no carrier: $(grep carried info-zqp.txt)"

  # --- convert, build and register: the same bundle on our player ---------------------------
  # Each made program: the player's bytes, then a bundle whose files and header settings are
  # those of the original.
  "$STUDIO" extract "$OLD" --out x-old >/dev/null || fail "extract old"
  [ "$(ls x-old | wc -l)" = 5 ] && pass "the fixture carries 5 files: $(ls x-old | tr '\n' ' ')" || fail "fixture files: $(ls x-old)"
  psize=$(stat -c %s "$PLAYER")
  same_bundle() {  # $1 what made it, $2 the program
    local d="x-$1"
    [ "$(head -c 4 "$2" | tail -c 3)" = ELF ] && cmp -s -n "$psize" "$2" "$PLAYER" || { fail "$1: does not begin with the player"; return; }
    "$STUDIO" extract "$2" --out "$d" >/dev/null || { fail "$1: extract"; return; }
    diff -r x-old "$d" >/dev/null && pass "$1: extract gives the same files byte for byte" || fail "$1: files differ: $(diff -rq x-old "$d")"
    "$STUDIO" info "$2" >"info-$1.txt" 2>&1
    [ "$(grep '^bundle header' "info-$1.txt")" = "$(grep '^bundle header' info-old.txt)" ] &&
      pass "$1: info shows the same header settings" || fail "$1: $(grep '^bundle header' "info-$1.txt")"
    grep -q "^bundle carried by: Linux" "info-$1.txt" && pass "$1: info: carried by a Linux program" ||
      fail "$1: $(grep carried "info-$1.txt")"
  }
  "$STUDIO" convert "$OLD" --out New.scr --player "$PLAYER" >/dev/null 2>convert.txt || fail "convert: $(cat convert.txt)"
  same_bundle convert New.scr
  "$STUDIO" build "$OLD" --out Built.scr --player "$PLAYER" >/dev/null 2>build.txt || fail "build: $(cat build.txt)"
  same_bundle build Built.scr
  "$STUDIO" convert Lake.zqp --out No.scr --player "$PLAYER" >/dev/null 2>no.txt
  [ $? = 1 ] && grep -q "no bundle found" no.txt && [ ! -e No.scr ] && pass "convert refuses a file without a bundle" ||
    fail "convert of a project: $(cat no.txt)"

  # --- register "Moonlit Lake.scr": a safe NAME, one line a shell runs ----------------------
  export HOME="$WORK/home"
  printf '! my settings\ntimeout:\t0:10:00\nprograms:\t\\\n\t\t\t\tqix -root\t\t\t\t\\n\\\n\t\t\t\tmaze -root\t\t\t\t\\n\n' >"$HOME/.xscreensaver"
  cp "$HOME/.xscreensaver" xss.before
  (cd "$WORK/scene" && "$STUDIO" register "../Moonlit Lake.scr" --config-dir "$WORK/xssconf" --player "$PLAYER") >reg.txt 2>&1 ||
    fail "register: $(cat reg.txt)"
  name=$(sed -n 's/^registered as \([^ ]*\) .*/\1/p' reg.txt)
  [ "$name" = Moonlit-Lake ] && pass "register names it Moonlit-Lake" || fail "register: name '$name': $(cat reg.txt)"
  COPY="$HOME/.local/lib/lumivale/Moonlit-Lake.scr"
  same_bundle register "$COPY"
  added=$(diff xss.before "$HOME/.xscreensaver" | grep -c '^>')
  line=$(diff xss.before "$HOME/.xscreensaver" | sed -n 's/^> //p')
  [ "$added" = 1 ] && [ "$(diff xss.before "$HOME/.xscreensaver" | grep -c '^<')" = 0 ] &&
    pass "one program line added, nothing else changed" || fail "~/.xscreensaver changed: $(diff xss.before "$HOME/.xscreensaver")"
  case "$line" in *'"Moonlit Lake"'*) pass "the list shows the project's title" ;; *) fail "label: $line" ;; esac
  # The command of the line, as xscreensaver hands it to the shell.
  CMD=$(printf '%s\n' "$line" | sed -E 's/^[[:space:]]*"[^"]*"[[:space:]]*//; s/[[:space:]]*\\n\\?$//')
  printf '%s\n' "$CMD" >cmd.txt
  out=$(env -u DISPLAY sh -c "$CMD" 2>&1)
  rc=$?
  [ $rc = 1 ] && grep -q "cannot open display" <<<"$out" && pass "a shell runs the line ($CMD)" ||
    fail "sh -c '$CMD': $rc $out"

  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 640x480x24 -nolisten tcp -noreset" bash "$SELF" "$@" || {
    cat "$WORK/xvfb.err"
    FAILS=$((FAILS + 1))
  }

  "$STUDIO" unregister "$name" --config-dir "$WORK/xssconf" >unreg.txt 2>&1 || fail "unregister: $(cat unreg.txt)"
  cmp -s xss.before "$HOME/.xscreensaver" && pass "unregister gives ~/.xscreensaver back byte for byte" ||
    fail "after unregister: $(diff xss.before "$HOME/.xscreensaver")"
  [ ! -e "$COPY" ] && pass "unregister removes the copy" || fail "the copy stays"
  [ $FAILS = 0 ] && rm -rf "$WORK"
  exit $((FAILS > 0))
fi

# Under Xvfb: the registered program, started by its line, draws the picture on the root
# window (the mask's water band mirrors it; the top row is the gradient's dark end).
cd "$WORK" || exit 1
trap 'kill $(jobs -p) 2>/dev/null' EXIT
sh -c "$(cat cmd.txt)" &
pid=$!
shown() {
  import -window root shot.png 2>/dev/null || return 1
  [ "$(convert shot.png -crop 640x100+0+0 -format '%[fx:mean>0.05]' info:)" = 1 ]
}
poll 60 shown && pass "the registered program plays under Xvfb" ||
  fail "nothing drawn: $(convert shot.png -format '%[fx:mean]' info: 2>&1)"
# The shell may have started the program as a child of its own: that one gets the signal,
# and the shell ends with its exit code.
child=$(pgrep -P $pid | head -1)
kill -TERM ${child:-$pid}
wait_exit $pid
[ "$RC" = 0 ] && pass "it ends with 0 on SIGTERM" || fail "exit: $RC"

# The desktop's way of opening our files: the player plays a project file and the Windows
# build itself in a window of the project's title.
for f in Lake.zqp "Moonlit Lake.scr"; do
  "$PLAYER" -window "$WORK/$f" &
  pid=$!
  poll 60 xdotool search --name "^Moonlit Lake$" >/dev/null && pass "lumivale -window $f plays it in a window" ||
    fail "lumivale -window $f: no window"
  kill -TERM $pid
  wait_exit $pid
done
exit $((FAILS > 0))

#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file lands, the man pages render, and the
# installed studio builds a screensaver with the installed player copy by default.
BUILD=$1 SRC=$2 WORK=$3
set -u
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
rm -rf "$WORK"
mkdir -p "$WORK"
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.txt" 2>&1 || { cat "$WORK/install.txt"; echo "FAIL: install"; exit 1; }
for f in bin/lumivale bin/lumivale-studio lib/lumivale/VXScr.dat \
         share/xscreensaver/config/lumivale.xml share/applications/screensavers/lumivale-screensaver.desktop \
         share/man/man6/lumivale.6 share/man/man1/lumivale-studio.1; do
  [ -f "$PREFIX/$f" ] && pass "installed $f" || fail "missing $f"
done
for f in bin/lumivale bin/lumivale-studio lib/lumivale/VXScr.dat; do
  [ -x "$PREFIX/$f" ] || fail "$f is not executable"
done
for page in man6/lumivale.6 man1/lumivale-studio.1; do
  out=$(MANWIDTH=80 man -l "$PREFIX/share/man/$page" 2>"$WORK/man-err.txt")
  if echo "$out" | grep -q "^NAME" && echo "$out" | grep -q "^SYNOPSIS" && [ ! -s "$WORK/man-err.txt" ]; then
    pass "man -l $page renders"
  else
    fail "man -l $page: $(cat "$WORK/man-err.txt")"
  fi
done
MANWIDTH=80 man -l "$PREFIX/share/man/man6/lumivale.6" | grep -q -- "-no-clock" || fail "lumivale(6) lists the playback options"
MANWIDTH=80 man -l "$PREFIX/share/man/man1/lumivale-studio.1" | grep -q "unregister" || fail "lumivale-studio(1) lists unregister"

# The installed tool finds the installed player copy without --player.
python3 "$SRC/scripts/make-demo-scene" "$WORK/scene" >/dev/null || fail "scene"
"$PREFIX/bin/lumivale-studio" new "$WORK/scene/scene.ini" --out "$WORK/Lake.zqp" >/dev/null || fail "new"
if "$PREFIX/bin/lumivale-studio" build "$WORK/Lake.zqp" --out "$WORK/Lake.scr" >/dev/null 2>"$WORK/build.txt"; then
  size=$(stat -c %s "$PREFIX/lib/lumivale/VXScr.dat")
  cmp -s -n "$size" "$WORK/Lake.scr" "$PREFIX/lib/lumivale/VXScr.dat" && pass "build takes the installed player" \
    || fail "the built screensaver does not begin with the installed player"
else
  fail "installed build: $(cat "$WORK/build.txt")"
fi
[ $FAILS = 0 ] && rm -rf "$WORK"
[ $FAILS = 0 ] || exit 1

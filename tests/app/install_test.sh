#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file lands, the man pages render, the
# installed studio builds a screensaver with the installed player copy by default, and the
# desktop knows our files: their types, their thumbnails, the entry that plays them and
# the icon.
BUILD=$1 SRC=$2 WORK=$3
set -u
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
rm -rf "$WORK"
mkdir -p "$WORK"
PREFIX="$WORK/prefix"

# The README's order: scripts/demo, then cmake --install from its build folder. Built from
# nothing, the targets the demo builds must make every file the install copies from the
# build folder (ninja lists the commands a target needs whether they ran already or not).
demo_targets=$(sed -n 's/^cmake --build build .*--target //p' "$SRC/scripts/demo")
if [ -f "$BUILD/build.ninja" ] && [ -n "$demo_targets" ]; then
  # shellcheck disable=SC2086
  ninja -C "$BUILD" -t commands $demo_targets >"$WORK/demo-commands.txt" 2>&1 || fail "ninja -t commands $demo_targets"
  for f in $(grep -o "\"$BUILD/[^\"\$]*\"" "$BUILD/cmake_install.cmake" | tr -d '"' | grep -v 'cmake_install.cmake$' | sort -u); do
    rel=${f#"$BUILD/"}
    rel=${rel%/}
    if grep -qE -- "(^| )($BUILD/)?$rel( |\$)" "$WORK/demo-commands.txt"; then
      pass "the demo's build ($demo_targets) makes $rel"
    else
      fail "the demo's build ($demo_targets) does not make $rel, which the install copies"
    fi
  done
else
  fail "no ninja build or no --target line in scripts/demo"
fi
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.txt" 2>&1 || { cat "$WORK/install.txt"; echo "FAIL: install"; exit 1; }
for f in bin/lumivale bin/lumivale-studio lib/lumivale/VXScr.dat \
         share/xscreensaver/config/lumivale.xml share/doc/lumivale/examples/lumivale-screensaver.desktop \
         share/metainfo/org.lumivale.Player.metainfo.xml \
         share/man/man6/lumivale.6 share/man/man1/lumivale-studio.1 \
         share/mime/packages/lumivale.xml share/thumbnailers/lumivale.thumbnailer share/applications/lumivale.desktop; do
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
python3 "$SRC/scripts/make-demo-scene" "$WORK/scene" 800x600 >/dev/null || fail "scene"
"$PREFIX/bin/lumivale-studio" new "$WORK/scene/scene.ini" --out "$WORK/Lake.zqp" >/dev/null || fail "new"
if "$PREFIX/bin/lumivale-studio" build "$WORK/Lake.zqp" --out "$WORK/Lake.scr" >/dev/null 2>"$WORK/build.txt"; then
  size=$(stat -c %s "$PREFIX/lib/lumivale/VXScr.dat")
  cmp -s -n "$size" "$WORK/Lake.scr" "$PREFIX/lib/lumivale/VXScr.dat" && pass "build takes the installed player" \
    || fail "the built screensaver does not begin with the installed player"
else
  fail "installed build: $(cat "$WORK/build.txt")"
fi
# --- the desktop ------------------------------------------------------------------------
for size in 16 24 32 48 64 128 256; do
  f=$PREFIX/share/icons/hicolor/${size}x${size}/apps/lumivale.png
  got=$(identify -format "%wx%h %[channels]" "$f" 2>/dev/null)
  case "$got" in "${size}x${size} srgba"* | "${size}x${size} rgba"*) pass "icon ${size}x${size}" ;; *) fail "icon $f: '$got'" ;; esac
done
for f in $(find "$PREFIX" -name '*.desktop'); do
  desktop-file-validate "$f" >"$WORK/validate.txt" 2>&1 && pass "desktop-file-validate ${f#$PREFIX/}" ||
    fail "desktop-file-validate ${f#$PREFIX/}: $(cat "$WORK/validate.txt")"
done
grep -q '^Exec=lumivale -window %f$' "$PREFIX/share/applications/lumivale.desktop" && pass "the entry plays a file in a window" ||
  fail "desktop entry: $(grep ^Exec "$PREFIX/share/applications/lumivale.desktop")"

# The types, through the same database a desktop reads (GIO, as xdg-mime asks it under GNOME).
mkdir -p "$WORK/xdg-home" "$WORK/files"
XDG_DATA_DIRS="$PREFIX/share:/usr/share" update-mime-database "$PREFIX/share/mime" >"$WORK/mime.txt" 2>&1 &&
  ! grep -q "Failed\|error" "$WORK/mime.txt" || fail "update-mime-database: $(cat "$WORK/mime.txt")"
cp "$WORK/Lake.zqp" "$WORK/files/Lake.zqp"
cp "$WORK/Lake.zqp" "$WORK/files/lake-project"        # no extension: the magic bytes tell
cp "$WORK/Lake.scr" "$WORK/files/Lake.scr"
filetype() {
  XDG_DATA_HOME="$WORK/xdg-home" XDG_DATA_DIRS="$PREFIX/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query filetype "$1" 2>/dev/null
}
for c in "Lake.zqp|application/x-lumivale-project" "lake-project|application/x-lumivale-project" \
         "Lake.scr|application/x-lumivale-screensaver"; do
  f=${c%%|*} want=${c#*|}
  got=$(filetype "$WORK/files/$f")
  [ "$got" = "$want" ] && pass "xdg-mime: $f is $want" || fail "xdg-mime: $f is '$got', not $want"
done

# The thumbnailer's own line, run as a file manager runs it: a PNG of the asked size that
# shows the picture.
exec_line=$(sed -n 's/^Exec=//p' "$PREFIX/share/thumbnailers/lumivale.thumbnailer")
convert "$WORK/scene/picture.png" -resize 128x128 "$WORK/expected.png"
for f in Lake.zqp Lake.scr; do
  out=$WORK/thumb-$f.png
  cmd=$(printf '%s' "$exec_line" | sed -e "s|%i|'$WORK/files/$f'|" -e "s|%o|'$out'|" -e "s|%s|128|")
  if PATH="$PREFIX/bin:$PATH" sh -c "$cmd" 2>"$WORK/thumb.txt"; then
    size=$(identify -format "%wx%h" "$out")
    # The picture shrunk by ImageMagick and our thumbnail differ only by the filter.
    rmse=$(compare -metric RMSE "$out" "$WORK/expected.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    [ "$size" = 128x96 ] && awk -v e="$rmse" 'BEGIN { exit !(e < 0.05) }' && pass "thumbnail of $f: $size, shows the picture (RMSE $rmse)" ||
      fail "thumbnail of $f: $size, RMSE $rmse"
  else
    fail "thumbnailer on $f: $(cat "$WORK/thumb.txt")"
  fi
done

[ $FAILS = 0 ] && rm -rf "$WORK"
[ $FAILS = 0 ] || exit 1

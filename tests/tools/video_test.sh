#!/usr/bin/env bash
# render --out VIDEO: the stream FFmpeg's probe reads back (codec, size, frame count), its
# frames against render's own PNG frames of the same moments (PSNR), --loop, the refusals,
# the progress line on a terminal only, and no half-written file after a failure or Ctrl-C.
STUDIO=$1 SRC=$2 WORK=$3
. "$SRC/tests/app/test_common.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
"$STUDIO" new "$SRC/data/examples/scene.ini" --out "$WORK/bay.zqp" >/dev/null 2>&1 || { echo "FAIL: new"; exit 1; }

# 4 s at 25 frames/s: video frame k is PNG frame k + 1 at 40 ms apart (PNG frame 0 is the
# picture before the first wave).
"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/png" --frames 100 --frame-ms 40 --size 640x360 2>"$WORK/png.err" ||
  fail "PNG frames"
[ -s "$WORK/png.err" ] && fail "stderr not a terminal, yet render wrote: $(cat "$WORK/png.err")"

probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$1"
}
# The smallest per-frame PSNR (dB, RGB) of the video against the PNG frames.
min_psnr() {
  ffmpeg -hide_banner -nostats -i "$1" -framerate 25 -start_number 1 -i "$WORK/png/frame_%05d.png" -lavfi \
    "[0:v]settb=1/25,setpts=N,format=gbrp[a];[1:v]settb=1/25,setpts=N,format=gbrp[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* min:\([0-9.inf]*\).*/\1/p'
}

for row in "mp4 h264" "webm vp9" "gif gif"; do
  set -- $row
  ext=$1 codec=$2
  out="$WORK/bay.$ext"
  if ! "$STUDIO" render "$WORK/bay.zqp" --out "$out" --seconds 4 --fps 25 --size 640x360 >/dev/null 2>"$WORK/$ext.err"; then
    fail "$ext: render failed: $(cat "$WORK/$ext.err")"
    continue
  fi
  got=$(probe "$out")
  [ "$got" = "$codec,640,360,100" ] && pass "$ext: $got" || fail "$ext: stream $got, expected $codec,640,360,100"
  psnr=$(min_psnr "$out")
  if [ -n "$psnr" ] && awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }'; then
    pass "$ext: frames match the PNG frames, min PSNR $psnr dB"
  else
    fail "$ext: min PSNR '$psnr' dB against the PNG frames (need 35)"
  fi
done

# --loop: a scene of waves alone comes round; the frame after the last is the first.
python3 - "$WORK/loop" <<'PY'
import os, struct, sys, zlib
d = sys.argv[1]; os.makedirs(d, exist_ok=True)
W, H = 64, 48
def png(path, px):
    raw = b"".join(b"\0" + bytes(c for x in range(W) for c in px(x, y)) for y in range(H))
    def chunk(t, b): return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
png(d + "/p.png", lambda x, y: ((x * 4) % 256, (y * 5) % 256, (x * y) % 256))
png(d + "/m.png", lambda x, y: (0, 0, 255) if y >= 20 else (0, 0, 0))
open(d + "/scene.ini", "w").write("[Project]\nPicture=p.png\nMask=m.png\n[Wave0]\nAmp=6\nFreq=30\nSpeed=7\nVertical=1\n")
PY
"$STUDIO" new "$WORK/loop/scene.ini" --out "$WORK/loop.zqp" >/dev/null 2>&1 || fail "loop scene"
if "$STUDIO" render "$WORK/loop.zqp" --out "$WORK/loop.mp4" --seconds 3 --fps 25 --loop >/dev/null 2>"$WORK/loop.err"; then
  n=$(probe "$WORK/loop.mp4" | cut -d, -f4)
  # Video frame k is PNG frame k + 1 (PNG frame 0 is the picture before the first wave).
  "$STUDIO" render "$WORK/loop.zqp" --out "$WORK/loopframes" --frames $((n + 1)) --frame-ms 40 >/dev/null 2>&1
  after=$(printf '%s/loopframes/frame_%05d.png' "$WORK" $((n + 1)))
  cmp -s "$WORK/loopframes/frame_00001.png" "$after" && pass "--loop: $n frames, the next one is the first" ||
    fail "--loop: $n frames, but the frame after the last differs from the first"
else
  fail "--loop refused a scene of waves alone: $(cat "$WORK/loop.err")"
fi
grep -q -- "--loop: $n frames" "$WORK/loop.err" && pass "--loop prints the length it chose" ||
  fail "--loop does not say its length: $(cat "$WORK/loop.err")"
# A caption that stands still does not keep the clip from coming round; one that fades does.
cp -r "$WORK/loop" "$WORK/caption"
printf '[Obj0]\nObjType=TXT\nLine0=Still\nFontSize=12\n' >>"$WORK/caption/scene.ini"
"$STUDIO" new "$WORK/caption/scene.ini" --out "$WORK/caption.zqp" >/dev/null 2>&1 || fail "caption scene"
"$STUDIO" render "$WORK/caption.zqp" --out "$WORK/caption.mp4" --seconds 2 --fps 25 --loop >/dev/null 2>"$WORK/caption.err" &&
  grep -q -- "--loop: [0-9]* frames" "$WORK/caption.err" && pass "--loop with a still caption" ||
  fail "--loop refused a still caption: $(cat "$WORK/caption.err")"
printf 'AppearEffect=1\n' >>"$WORK/caption/scene.ini"
"$STUDIO" new "$WORK/caption/scene.ini" --out "$WORK/caption.zqp" >/dev/null 2>&1 || fail "fading caption scene"
"$STUDIO" render "$WORK/caption.zqp" --out "$WORK/fade.mp4" --seconds 2 --fps 25 --loop >/dev/null 2>"$WORK/fade.err"
[ $? = 1 ] && grep -q "object 0" "$WORK/fade.err" && pass "--loop with a fading caption: refused" ||
  fail "--loop with a fading caption: $(cat "$WORK/fade.err")"

# --size keeps the picture's shape (the example is 1920x1080) unless told otherwise, and a
# size of another shape is noted once, in the PNG frames and a GIF alike.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
for row in "480 480x270" "480x 480x270" "x270 480x270" "480x320 480x320 note" "480x320 480x320 --stretch"; do
  set -- $row
  rm -rf "$WORK/sized"
  extra=; [ "${3:-}" = --stretch ] && extra=--stretch
  "$STUDIO" render "$WORK/bay.zqp" --out "$WORK/sized" --frames 1 --size "$1" $extra >/dev/null 2>"$WORK/sized.err" ||
    { fail "--size $1: $(cat "$WORK/sized.err")"; continue; }
  got=$(png_size "$WORK/sized/frame_00001.png")
  notes=$(grep -c "changes the picture's shape" "$WORK/sized.err")
  want_notes=0; [ "${3:-}" = note ] && want_notes=1
  [ "$got" = "$2" ] && [ "$notes" = "$want_notes" ] && pass "--size $1 $extra: $got, $notes note" ||
    fail "--size $1 $extra: $got (want $2), $notes notes (want $want_notes): $(cat "$WORK/sized.err")"
done
"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/squashed.gif" --seconds 1 --fps 5 --size 480x320 >/dev/null 2>"$WORK/gif.err"
[ "$(grep -c "changes the picture's shape" "$WORK/gif.err")" = 1 ] && grep -q -- "--size 480 keeps" "$WORK/gif.err" &&
  pass "a GIF of another shape: noted once" || fail "a GIF of another shape: $(cat "$WORK/gif.err")"

"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/snow.mp4" --seconds 2 --loop >/dev/null 2>"$WORK/snow.err"
rc=$?
[ $rc = 1 ] && grep -q "cannot loop" "$WORK/snow.err" && [ ! -e "$WORK/snow.mp4" ] && pass "--loop with snow: refused" ||
  fail "--loop with snow: status $rc, $(cat "$WORK/snow.err")"

# Refusals: a folder that cannot be written, and options that belong to the other output.
"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/none/x.mp4" --seconds 1 >/dev/null 2>"$WORK/nofolder.err"
rc=$?
[ $rc = 1 ] && grep -q "x.mp4" "$WORK/nofolder.err" && pass "missing folder: status 1, $(cat "$WORK/nofolder.err")" ||
  fail "missing folder: status $rc, $(cat "$WORK/nofolder.err")"
"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/x.mp4" --frames 3 >/dev/null 2>&1
[ $? = 2 ] && pass "--frames with a video: usage error" || fail "--frames with a video accepted"
"$STUDIO" render "$WORK/bay.zqp" --out "$WORK/dir" --fps 3 >/dev/null 2>&1
[ $? = 2 ] && pass "--fps with a folder: usage error" || fail "--fps with a folder accepted"

# On a terminal a progress line, ending cleared.
script -qec "'$STUDIO' render '$WORK/bay.zqp' --out '$WORK/tty.mp4' --seconds 4 --fps 25" /dev/null >"$WORK/tty.out" 2>&1
grep -q "rendering: [0-9]* of 100 frames, [0-9.]* frames/s" "$WORK/tty.out" && pass "progress line on a terminal" ||
  fail "no progress line on a terminal: $(tr '\r' '\n' <"$WORK/tty.out" | tail -3)"

# Ctrl-C in the middle: the tool ends by the signal, an earlier file stays as it was and
# no temporary file remains.
echo "earlier" >"$WORK/keep.mp4"
# A shell starts background jobs with SIGINT ignored; env puts it back.
env --default-signal=INT "$STUDIO" render "$WORK/bay.zqp" --out "$WORK/keep.mp4" --seconds 600 --fps 30 >/dev/null 2>&1 &
pid=$!
growing() { [ -n "$(find "$WORK" -maxdepth 1 -name '.keep.mp4.tmp-*' -size +1k)" ]; }
poll 120 growing || fail "Ctrl-C: the video never grew"
kill -INT $pid
wait_exit $pid 60
[ "$RC" = 130 ] && pass "Ctrl-C: status 130" || fail "Ctrl-C: status $RC"
[ "$(cat "$WORK/keep.mp4")" = earlier ] && pass "Ctrl-C: the earlier file stays" || fail "Ctrl-C: the earlier file changed"
left=$(find "$WORK" -maxdepth 1 -name '.*.tmp-*')
[ -z "$left" ] && pass "Ctrl-C: no temporary file left" || fail "Ctrl-C: left $left"

[ $FAILS = 0 ] || exit 1

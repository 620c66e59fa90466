#!/usr/bin/env bash
# Whether two builds of the studio render the same frames, byte for byte: for a change that
# must not change what is drawn (a move, a renaming of seams, a faster kernel). Renders
# the example scene (data/examples), the demo scene and the full scene of
# bench/player_cpu.sh (the demo with ten moving clouds, two captions and snow), each under
# a few option sets (stretched, proportional, the clock, another speed, seed and frame
# period), with both studios, and compares the frames.
#
#   bench/same_frames.sh REFERENCE_STUDIO STUDIO [WORK_DIR]
#
# The scenes are made once in WORK_DIR (default a fresh temporary folder) with the
# reference studio. FRAMES (default 30) sets the frames after the first. Exit status 1
# when some frames differ.
set -euo pipefail
cd "$(dirname "$0")/.."
REF=$(realpath "$1")
NEW=$(realpath "$2")
W=${3:-$(mktemp -d)}
FRAMES=${FRAMES:-30}
mkdir -p "$W"

if [ ! -f "$W/Example.zqp" ]; then
  "$REF" new data/examples/scene.ini --out "$W/Example.zqp" >/dev/null
fi
if [ ! -f "$W/Demo.zqp" ]; then
  python3 scripts/make-demo-scene "$W/demo" 640x480 >/dev/null
  "$REF" new "$W/demo/scene.ini" --out "$W/Demo.zqp" >/dev/null
fi
if [ ! -f "$W/Full.zqp" ]; then
  rm -rf "$W/full"
  cp -r "$W/demo" "$W/full"
  {
    sed -n '/^\[Obj0\]/q;p' "$W/demo/scene.ini"
    printf '[Weather]\nWeatherType=1\nParam1=500\nParam2=10\nParam3=4\nParam4=0\nParam5=8\n\n'
    for i in $(seq 0 9); do
      size=$((i % 2 ? 150 : 100))
      printf '[Obj%d]\nObjType=IMG\nFilename=cloud.png\nMotion=1\nWidthSize=%d\nHeightSize=%d\nPosLeft=%d\nPosTop=%d\n\n' \
        "$i" "$size" "$size" $((40 + 50 * i)) $((40 + 35 * i))
    done
    printf '[Obj10]\nObjType=TXT\nLine0=A caption over the lake\nLine1=and its second line\nPosition=0\nFontSize=24\nTextColor=15790320\n\n'
    printf '[Obj11]\nObjType=TXT\nLine0=Evening on the lake\nPosition=8\nFontSize=24\nTextColor=15790320\n'
  } >"$W/full/scene.ini"
  "$REF" new "$W/full/scene.ini" --out "$W/Full.zqp" >/dev/null
fi

OPTIONS=(
  ""
  "--size 700x500"
  "--size 700x500 --proportional"
  "--clock 1 --clock-time 12:34:56"
  "--speed 170 --seed 7 --frame-ms 50"
)
status=0
for scene in Example Demo Full; do
  for i in "${!OPTIONS[@]}"; do
    o=${OPTIONS[$i]}
    for side in ref new; do
      studio=$REF
      [ $side = new ] && studio=$NEW
      rm -rf "$W/out/$scene-$i-$side"
      # shellcheck disable=SC2086
      "$studio" render "$W/$scene.zqp" --out "$W/out/$scene-$i-$side" --frames "$FRAMES" $o >/dev/null
    done
    if diff -rq "$W/out/$scene-$i-ref" "$W/out/$scene-$i-new" >/dev/null; then
      echo "same    $scene [$o]"
    else
      echo "DIFFER  $scene [$o]"
      status=1
    fi
  done
done
exit $status

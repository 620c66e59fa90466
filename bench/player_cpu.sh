#!/usr/bin/env bash
# CPU cost of the player at 1920x1080 full screen, on the demo scene, on the demo scene
# with twelve objects (ten wandering pictures of 140 x 70 with alpha, half of them at
# 150 %, and two captions), and on the full scene (those objects, snow and the clock),
# beside xscreensaver's "ripples" hack at the same size in the same run; then the full
# scene at 3840x2160. Each plays 20 s on its own Xvfb; reported are the process's CPU
# seconds per wall second, its frames per second and CPU milliseconds per frame, the X
# server's CPU milliseconds per frame, and each player run's CPU per frame as a ratio to
# ripples'.
#
#   bench/player_cpu.sh [BUILD_DIR]      (default build; makes build/demo when missing)
#
# The player counts its frames (LUMI_STATS=1). ripples cannot: its frame count is taken
# from its frame period, -delay plus its own work per frame: frames = (T - cpu) / delay.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECS=${LUMI_BENCH_SECONDS:-20}
W=1920 H=1080

# ripples comes with xscreensaver's extra hacks; installed here only, not by install-deps.
RIPPLES=/usr/libexec/xscreensaver/ripples
if [ ! -x "$RIPPLES" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends xscreensaver-data-extra >/dev/null
fi

if [ ! -x "$BUILD/demo/Lake.scr" ]; then
  mkdir -p "$BUILD/demo"
  python3 scripts/make-demo-scene "$BUILD/demo/scene" 800x600
  "$BUILD/lumivale-studio" new "$BUILD/demo/scene/scene.ini" --out "$BUILD/demo/Lake.zqp"
  "$BUILD/lumivale-studio" build "$BUILD/demo/Lake.zqp" --out "$BUILD/demo/Lake.scr" --player "$BUILD/lumivale"
  chmod +x "$BUILD/demo/Lake.scr"
fi
make_objects_scene() {  # FOLDER EXTRA_SECTIONS
  rm -rf "$1"
  cp -r "$BUILD/demo/scene" "$1"
  {
    sed -n '/^\[Obj0\]/q;p' "$BUILD/demo/scene/scene.ini"
    printf '%s' "$2"
    for i in $(seq 0 9); do
      size=$((i % 2 ? 150 : 100))
      printf '[Obj%d]\nObjType=IMG\nFilename=cloud.png\nMotion=1\nWidthSize=%d\nHeightSize=%d\nPosLeft=%d\nPosTop=%d\n\n' \
        "$i" "$size" "$size" $((80 + 70 * i)) $((80 + 45 * i))
    done
    printf '[Obj10]\nObjType=TXT\nLine0=A caption over the lake\nLine1=and its second line\nPosition=0\nFontSize=24\nTextColor=15790320\n\n'
    printf '[Obj11]\nObjType=TXT\nLine0=Evening on the lake\nPosition=8\nFontSize=24\nTextColor=15790320\n'
  } >"$1/scene.ini"
}
if [ ! -x "$BUILD/demo/Full.scr" ]; then
  # The objects, snow (500 flakes of size 4) and, at play, the clock.
  make_objects_scene "$BUILD/demo/full" $'[Weather]\nWeatherType=1\nParam1=500\nParam2=10\nParam3=4\nParam4=0\nParam5=8\n\n'
  "$BUILD/lumivale-studio" new "$BUILD/demo/full/scene.ini" --out "$BUILD/demo/Full.zqp"
  "$BUILD/lumivale-studio" build "$BUILD/demo/Full.zqp" --out "$BUILD/demo/Full.scr" --player "$BUILD/lumivale"
  chmod +x "$BUILD/demo/Full.scr"
fi
if [ ! -x "$BUILD/demo/Objects.scr" ]; then
  make_objects_scene "$BUILD/demo/objects" ""
  "$BUILD/lumivale-studio" new "$BUILD/demo/objects/scene.ini" --out "$BUILD/demo/Objects.zqp"
  "$BUILD/lumivale-studio" build "$BUILD/demo/Objects.zqp" --out "$BUILD/demo/Objects.scr" --player "$BUILD/lumivale"
  chmod +x "$BUILD/demo/Objects.scr"
fi

TCK=$(getconf CLK_TCK)
calc() { awk "BEGIN { print $* }"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts Xvfb on a free display; sets XPID and DISPLAY.
start_x() {
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${W}x${H}x24" -nolisten tcp >/dev/null 2>&1 &
    XPID=$!
    export DISPLAY=":$n"
    for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
    kill $XPID
  done
  echo "no display could be started" >&2
  exit 1
}

RUN=$(mktemp -d)
trap 'rm -rf "$RUN"' EXIT
export XDG_RUNTIME_DIR=$RUN LUMI_NO_MESSAGE_BOX=1

# measure NAME FRAMES_FROM COMMAND...: plays for SECS, prints one line.
measure() {
  local name=$1; shift
  start_x
  "$@" 2>"$RUN/err" &
  local pid=$!
  sleep 2  # start-up (bundle, engine tables) is not what is measured
  if ! kill -0 $pid 2>/dev/null; then
    echo "$name ended before it was measured:" >&2
    cat "$RUN/err" >&2
    kill $XPID; wait $XPID 2>/dev/null || true
    return 1
  fi
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ticks $pid); x0=$(cpu_ticks $XPID); t0=$(date +%s%N)
  sleep "$SECS"
  p1=$(cpu_ticks $pid); x1=$(cpu_ticks $XPID); t1=$(date +%s%N)
  kill -TERM $pid; wait $pid || true
  kill $XPID; wait $XPID 2>/dev/null || true
  local wall cpu xcpu frames
  wall=$(calc "($t1 - $t0) / 1000000000")
  cpu=$(calc "($p1 - $p0) / $TCK")
  xcpu=$(calc "($x1 - $x0) / $TCK")
  if [ "${name#lumivale}" != "$name" ]; then
    # The player's rate from its first frame to its last applies to the window.
    local fps
    fps=$(sed -n 's/.*fps=\([0-9.]*\).*/\1/p' "$RUN/err")
    frames=$(calc "$fps * $wall")
  else
    frames=$(calc "($wall - $cpu) / ($DELAY_US / 1000000)")
  fi
  LAST_MS=$(calc "$cpu * 1000 / $frames")
  printf "%-16s cpu %.3f s/s  %5.1f fps  %5.2f ms/frame  X server %5.2f ms/frame\n" "$name" \
    "$(calc "$cpu / $wall")" "$(calc "$frames / $wall")" \
    "$LAST_MS" "$(calc "$xcpu * 1000 / $frames")"
}

echo "${W}x${H}, ${SECS} s each"
LUMI_STATS=1 measure lumivale "$BUILD/demo/Lake.scr" /s; DEMO=$LAST_MS
LUMI_STATS=1 measure lumivale+objects "$BUILD/demo/Objects.scr" /s; OBJECTS=$LAST_MS
LUMI_STATS=1 measure lumivale+full "$BUILD/demo/Full.scr" /s --clock bottom-right; FULL=$LAST_MS
DELAY_US=${RIPPLES_DELAY:-50000}
measure ripples "$RIPPLES" -root -delay "$DELAY_US"; RIPPLES_MS=$LAST_MS
printf "per frame / ripples': demo %.2f (target 0.4), objects %.2f, full scene %.2f (target 0.5)\n" \
  "$(calc "$DEMO / $RIPPLES_MS")" "$(calc "$OBJECTS / $RIPPLES_MS")" "$(calc "$FULL / $RIPPLES_MS")"

W=3840 H=2160
echo "${W}x${H}, ${SECS} s (target: 30 fps at most 0.5 s/s)"
LUMI_STATS=1 measure lumivale+full "$BUILD/demo/Full.scr" /s --clock bottom-right

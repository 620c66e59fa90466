#!/usr/bin/env bash
# What the wallpaper costs, beside its targets: the demo scene behind the desktop of one
# 1920x1080 monitor (Xvfb, no window manager), measured over LUMI_BENCH_SECONDS (10) while
# it plays, then while it is paused. Over every thread of the process: CPU seconds per
# second, voluntary context switches (wake-ups) per second, and the resident size.
#
#   bench/wallpaper_cost.sh [BUILD_DIR]      (default build; makes build/demo when missing)
#
# Targets: playing at most 0.03 CPU-s/s and 40 wake-ups/s, at most 100 MB resident;
# paused at most 0.001 CPU-s/s and 1 wake-up/s.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECS=${LUMI_BENCH_SECONDS:-10}

if [ -z "${LUMI_IN_XVFB:-}" ]; then
  # Built again whenever the player changed: a screensaver carries its own copy of it.
  if [ ! -x "$BUILD/demo/Lake.scr" ] || [ "$BUILD/lumivale" -nt "$BUILD/demo/Lake.scr" ]; then
    mkdir -p "$BUILD/demo"
    python3 scripts/make-demo-scene "$BUILD/demo/scene" 800x600
    "$BUILD/lumivale-studio" new "$BUILD/demo/scene/scene.ini" --out "$BUILD/demo/Lake.zqp"
    "$BUILD/lumivale-studio" build "$BUILD/demo/Lake.zqp" --out "$BUILD/demo/Lake.scr" --player "$BUILD/lumivale"
    chmod +x "$BUILD/demo/Lake.scr"
  fi
  export LUMI_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" bash "$0" "$@"
fi

RUN=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$RUN"' EXIT
export XDG_RUNTIME_DIR=$RUN XDG_CONFIG_HOME=$RUN/config
SCR=$BUILD/demo/Lake.scr
"$SCR" --wallpaper 2>"$RUN/stderr.txt" &
pid=$!
for _ in $(seq 200); do "$SCR" --wallpaper-status >/dev/null 2>&1 && break; sleep 0.1; done

# CPU ticks (user + system, all threads) and voluntary switches of every thread.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
HZ=$(getconf CLK_TCK)
measure() {  # LABEL CPU_TARGET WAKE_TARGET
  sleep 2  # settle: the first frames, or the pause taking hold
  local t0 s0 t1 s1
  t0=$(ticks) s0=$(switches)
  sleep "$SECS"
  t1=$(ticks) s1=$(switches)
  awk -v l="$1" -v dt=$((t1 - t0)) -v ds=$((s1 - s0)) -v n="$SECS" -v hz="$HZ" -v ct="$2" -v wt="$3" \
    -v threads="$(ls /proc/$pid/task | wc -l)" -v rss="$(rss_mb)" 'BEGIN {
      cpu = dt / hz / n; wake = ds / n
      printf "%-8s cpu %.4f s/s (target <= %s)  wake-ups %.1f /s (target <= %s)  threads %d  rss %s MB (target <= 100)\n",
        l, cpu, ct, wake, wt, threads, rss }'
}
measure playing 0.03 40
"$SCR" --wallpaper-pause
measure paused 0.001 1
"$SCR" --wallpaper-stop

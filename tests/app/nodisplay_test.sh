#!/usr/bin/env bash
# The player as a person starts it where no window can be shown: with DISPLAY unset and
# with a DISPLAY whose server never answers. Every case ends by itself within 3 s with its
# exit code and one line on stderr that says why; so do the arguments that select no mode
# and --version, and the unbuilt player started with nothing to play (a usage, exit 2).
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
prepare_builds
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
cp "$WORK/Lake.scr" "$WORK/Lake.exe"

# A server that takes the connection and never answers it.
PORT=$((6000 + 60 + RANDOM % 300))
python3 -c "
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $PORT)); s.listen(8); print('ready', flush=True)
held = []
while True:
    c, _ = s.accept(); held.append(c)
" >"$WORK/silent.txt" &
silent=$!
trap 'kill $silent 2>/dev/null' EXIT
poll 30 grep -q ready "$WORK/silent.txt" || fail "the silent server did not start"

# name | display ("-" unset) | command | exit code | text on stderr (or stdout for --version)
cases=(
  "/s|-|$WORK/Lake.scr /s|1|cannot open display: DISPLAY is not set"
  "-window|-|$WORK/Lake.scr -window|1|cannot open display: DISPLAY is not set"
  "program build|-|$WORK/Lake.exe|1|cannot open display: DISPLAY is not set"
  "/c|-|$WORK/Lake.scr /c|1|cannot open display: DISPLAY is not set"
  "/p|-|$WORK/Lake.scr /p 123|1|cannot open display: DISPLAY is not set"
  "-root|-|$WORK/Lake.scr -root|1|cannot open display: DISPLAY is not set"
  "/s, silent server|127.0.0.1:$((PORT - 6000))|$WORK/Lake.scr /s|1|cannot open display \"127.0.0.1:$((PORT - 6000))\": the X server does not answer"
  "-window, silent server|127.0.0.1:$((PORT - 6000))|$WORK/Lake.scr -window|1|the X server does not answer"
  "program build, silent server|127.0.0.1:$((PORT - 6000))|$WORK/Lake.exe|1|the X server does not answer"
  "/c, silent server|127.0.0.1:$((PORT - 6000))|$WORK/Lake.scr /c|1|the X server does not answer"
  "no server|:4077|$WORK/Lake.scr /s|1|cannot open display \":4077\""
  "unknown option|-|$WORK/Lake.scr --frobnicate|1|unknown option \"--frobnicate\""
  "unknown option, silent server|127.0.0.1:$((PORT - 6000))|$WORK/Lake.scr --frobnicate|1|--help lists the options"
  "no mode|-|$WORK/Lake.scr /x|0|\"/x\" selects no mode"
  "missing file|-|$PLAYER $WORK/missing.scr|0|\"$WORK/missing.scr\" is neither a file to play nor a mode"
  "player --version|-|$PLAYER --version|0|lumivale [0-9]"
  "unbuilt player, no argument|-|$PLAYER|2|usage: lumivale FILE.scr"
  "unbuilt player, no argument, silent server|127.0.0.1:$((PORT - 6000))|$PLAYER|2|lumivale --help"
  "built --version|127.0.0.1:$((PORT - 6000))|$WORK/Lake.scr --version|0|lumivale [0-9]"
  "studio --version|-|$STUDIO --version|0|lumivale-studio [0-9]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name display cmd want text <<<"$c"
  if [ "$display" = - ]; then unset DISPLAY; else export DISPLAY=$display; fi
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  $cmd >"$WORK/out.txt" 2>"$WORK/err.txt" &
  pid=$!
  wait_exit $pid 30
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$RC" = running ] && kill -9 $pid 2>/dev/null
  said=$(cat "$WORK/out.txt" "$WORK/err.txt")
  if [ "$RC" = "$want" ] && grep -q -- "$text" <<<"$said" && [ $ms -lt 3000 ]; then
    pass "$name: exit $RC in $ms ms"
  else
    fail "$name: exit $RC (want $want) after $ms ms; said: $said"
  fi
done
unset DISPLAY
[ -z "$(temp_left)" ] && pass "no folder left" || fail "left behind: $(temp_left)"

echo "nodisplay_test: $FAILS failures"
[ $FAILS = 0 ] || exit 1

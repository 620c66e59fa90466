#!/usr/bin/env bash
# lumivale-studio interrupted: SIGTERM or SIGINT at any moment of a command that extracts
# a bundle into a private run folder ends the tool by that signal, with the folder gone.
STUDIO=$1 SRC=$2 WORK=$3
. "$SRC/tests/app/test_common.sh"

rm -rf "$WORK"
mkdir -p "$WORK/run"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"
python3 "$SRC/scripts/make-demo-scene" "$WORK/scene" 800x600 >/dev/null || { echo "FAIL: scene"; exit 1; }
"$STUDIO" new "$WORK/scene/scene.ini" --out "$WORK/Lake.zqp" >/dev/null || { echo "FAIL: new"; exit 1; }
# Any file serves as the player here: only the bundle after it is read.
"$STUDIO" build "$WORK/Lake.zqp" --out "$WORK/Lake.exe" --player "$STUDIO" --sound >/dev/null ||
  { echo "FAIL: build"; exit 1; }

# Run folders, and the temporary files of writes not finished (".NAME.tmp-XXXXXX").
run_folders() {
  find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'lumivale-run.*'
  find "$WORK" -maxdepth 1 -name '.*.tmp-*'
}
has_run_folder() { [ -n "$(run_folders)" ]; }
rendering() { [ -e "$WORK/frames/frame_00002.png" ]; }

# Ends with the signal's own status (128 + its number) and leaves no run folder.
check_end() {
  local what=$1 pid=$2 sig=$3 rc
  if ! poll 60 exited "$pid"; then
    fail "$what: still running 60 s after SIG$sig"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  rc=$?
  local want=$((128 + $(kill -l "$sig")))
  [ "$rc" = "$want" ] && pass "$what: status $rc" || fail "$what: status $rc, expected $want"
  [ -z "$(run_folders)" ] && pass "$what: no run folder left" || fail "$what: left $(run_folders)"
  rm -rf "$XDG_RUNTIME_DIR"/lumivale-run.* "$WORK/frames"
}

# A shell starts background jobs with SIGINT ignored, which the tool keeps ignoring: env
# puts it back (and then becomes the tool, so $! is the tool's own process).
STUDIO_INT=(env --default-signal=INT "$STUDIO")
render() { "${STUDIO_INT[@]}" render "$WORK/Lake.exe" --out "$WORK/frames" --frames 99999 --size 320x240 2>/dev/null & }

# In the middle of a long render: the run folder holds the extracted bundle.
for sig in TERM INT TERM INT; do
  render
  pid=$!
  poll 60 rendering || fail "SIG$sig: the render never started"
  has_run_folder || fail "SIG$sig: no run folder while rendering"
  kill -"$sig" $pid
  check_end "render, SIG$sig while rendering" $pid $sig
done

# Spread over the start: extraction, loading, the first frames. A command may be over
# before the signal comes; then it has ended by itself with status 0.
for delay in 0 0.001 0.003 0.01 0.02 0.05 0.1; do
  for cmd in render info build; do
    case $cmd in
      render) render ;;
      info) "${STUDIO_INT[@]}" info "$WORK/Lake.exe" >/dev/null 2>&1 & ;;
      build) "${STUDIO_INT[@]}" build "$WORK/Lake.exe" --out "$WORK/Copy.exe" --player "$STUDIO" >/dev/null 2>&1 & ;;
    esac
    pid=$!
    sleep "$delay"
    kill -TERM $pid 2>/dev/null
    poll 60 exited $pid || kill -KILL $pid
    wait $pid
    rc=$?
    [ "$rc" = 0 ] || [ "$rc" = 143 ] && pass "$cmd, SIGTERM after $delay s: status $rc" ||
      fail "$cmd, SIGTERM after $delay s: status $rc"
    [ -z "$(run_folders)" ] && pass "$cmd, SIGTERM after $delay s: nothing left" ||
      fail "$cmd, SIGTERM after $delay s: left $(run_folders)"
    rm -rf "$XDG_RUNTIME_DIR"/lumivale-run.* "$WORK/frames"
  done
done
[ $FAILS = 0 ] || exit 1

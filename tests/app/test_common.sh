# Shared by the player's script tests: make the demo scene and build it into a
# screensaver and a program. Sourced; expects PLAYER, STUDIO, SRC and WORK.
set -u
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }

# Runs the calling script again inside an Xvfb of its own, screen $1 (WxH), once the
# commands named before "--" are there; what follows "--" is the script and its arguments.
# The calling script tests LUMI_IN_XVFB to know it runs inside.
rerun_in_xvfb() {
  local size=$1
  shift
  while [ "$1" != "--" ]; do
    command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps installs it)"; exit 1; }
    shift
  done
  shift
  mkdir -p "$WORK"
  export LUMI_IN_XVFB=1
  xvfb-run -a -e "$WORK/xvfb.err" -s "-screen 0 ${size}x24 -nolisten tcp -noreset" bash "$@"
  exit $?
}

# A window manager for the tests that need one, up once it names itself on the root.
start_openbox() {
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  poll 60 wm_runs || { echo "FAIL: openbox did not start"; exit 1; }
}

prepare_builds() {
  rm -rf "$WORK"
  mkdir -p "$WORK/run"
  chmod 700 "$WORK/run"
  # Lock file and temporary folders of the runs under test stay inside the work folder.
  export XDG_RUNTIME_DIR="$WORK/run"
  export XDG_CONFIG_HOME="$WORK/config"
  export LUMI_NO_MESSAGE_BOX=1
  python3 "$SRC/scripts/make-demo-scene" "$WORK/scene" 800x600 || { echo "FAIL: scene"; exit 1; }
  "$STUDIO" new "$WORK/scene/scene.ini" --out "$WORK/Lake.zqp" || { echo "FAIL: new"; exit 1; }
  "$STUDIO" build "$WORK/Lake.zqp" --out "$WORK/Lake.scr" --player "$PLAYER" || { echo "FAIL: build .scr"; exit 1; }
  "$STUDIO" build "$WORK/Lake.zqp" --out "$WORK/Lake.exe" --player "$PLAYER" || { echo "FAIL: build .exe"; exit 1; }
  chmod +x "$WORK/Lake.scr" "$WORK/Lake.exe"
}

# Runs "${@:2}" every tenth of a second until it succeeds; answers 1 when $1 seconds have
# passed without success. Limits are generous: a loaded machine slows a test, never fails it.
poll() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

exited() { ! kill -0 "$1" 2>/dev/null; }

# Waits up to $2 seconds (default 30; 0 looks once) for process $1, a child of this shell,
# to end; sets RC to its exit code, or to "running".
wait_exit() {
  local pid=$1
  RC=running
  poll "${2:-30}" exited "$pid" || return 0
  wait "$pid"
  RC=$?
}

# The private folders of player runs (each run makes one of its own) in the runtime folder.
run_folders() {
  find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'lumivale-run.*' | head -5
}
has_run_folder() { [ -n "$(run_folders)" ]; }
# What runs left behind.
temp_left() {
  run_folders
}

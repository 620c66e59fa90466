#!/usr/bin/env bash
# The wallpaper hears the session: a private bus stands in for the system bus, with
# python3-dbusmock's logind and UPower on it. A locked session pauses the scene, so does
# running on battery; each plays on when it ends, and both must end for it to play.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
PY=/usr/bin/python3  # Debian's, which has dbusmock
. "$SRC/tests/app/test_common.sh"
if [ -z "${LUMI_IN_XVFB:-}" ]; then
  $PY -c 'import dbusmock' 2>/dev/null || { echo "FAIL: python3-dbusmock is missing (scripts/install-deps)"; exit 1; }
  rerun_in_xvfb 640x480 xvfb-run dbus-daemon gdbus -- "$0" "$@"
fi
prepare_builds
trap 'kill $(jobs -p) 2>/dev/null; [ -n "${BUS_PID:-}" ] && kill $BUS_PID' EXIT

# The private bus, as the system bus of everything started below.
addr=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$WORK/bus.pid" | head -1)
BUS_PID=$(cat "$WORK/bus.pid")
[ -n "$addr" ] || { echo "FAIL: no bus"; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=$addr
$PY -m dbusmock --template logind >"$WORK/logind.log" 2>&1 &
$PY -m dbusmock --template upower >"$WORK/upower.log" 2>&1 &
call() { gdbus call --system --dest "$1" --object-path "$2" --method "$3" "${@:4}" >/dev/null 2>&1; }
add_session() { call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession c1 seat0 "$(id -u)" "$(id -un)" true; }
upower_up() { call org.freedesktop.UPower /org/freedesktop/UPower org.freedesktop.DBus.Properties.GetAll org.freedesktop.UPower; }
poll 60 add_session || { echo "FAIL: the logind mock did not start: $(cat "$WORK/logind.log")"; exit 1; }
poll 60 upower_up || { echo "FAIL: the UPower mock did not start: $(cat "$WORK/upower.log")"; exit 1; }
export XDG_SESSION_ID=c1
locked() { call org.freedesktop.login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.SetLockedHint "$1"; }
battery() {
  call org.freedesktop.UPower /org/freedesktop/UPower org.freedesktop.DBus.Mock.UpdateProperties \
    org.freedesktop.UPower "{'OnBattery': <$1>}"
}
status() { "$WORK/Lake.scr" --wallpaper-status 2>/dev/null; }
status_is() { [[ "$(status)" == "$1"* ]]; }

"$WORK/Lake.scr" --wallpaper 2>"$WORK/stderr.txt" &
pid=$!
poll 60 status_is "playing" && pass "it plays" || fail "status: $(status) ($(cat "$WORK/stderr.txt"))"
locked true
poll 30 status_is "paused (locked)" && pass "a locked session pauses it" || fail "locked: $(status)"
battery true
poll 30 status_is "paused (locked, on battery)" && pass "on battery too" || fail "locked, on battery: $(status)"
locked false
poll 30 status_is "paused (on battery)" && pass "unlocked on battery it stays paused" || fail "on battery: $(status)"
battery false
poll 30 status_is "playing" && pass "unlocked on mains it plays on" || fail "after both: $(status)"

# Started while the session is locked, it does not play until unlocked.
"$WORK/Lake.scr" --wallpaper-stop || fail "stop: exit $?"
wait_exit $pid
locked true
"$WORK/Lake.scr" --wallpaper 2>>"$WORK/stderr.txt" &
pid=$!
poll 60 status_is "paused (locked)" && pass "started locked, it waits" || fail "started locked: $(status)"
locked false
poll 30 status_is "playing" && pass "and plays once unlocked" || fail "after unlocking: $(status)"
"$WORK/Lake.scr" --wallpaper-stop || fail "stop: exit $?"
wait_exit $pid
[ "$RC" = 0 ] && pass "stopped with 0" || fail "exit $RC"
[ $FAILS = 0 ] || exit 1

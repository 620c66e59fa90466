#!/usr/bin/env bash
# The README's own-scene steps as a new user takes them, then the scene's folder moved
# and built again: stored paths that no longer lead anywhere are looked up beside the
# project file and below its folder; a file found nowhere is named with every place looked
# at (build refuses, render warns). A build without music never looks for music.
PLAYER=$1 STUDIO=$2 SRC=$3 WORK=$4
. "$SRC/tests/app/test_common.sh"
rm -rf "$WORK"
mkdir -p "$WORK/run" "$WORK/home"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
export LUMI_NO_MESSAGE_BOX=1
cd "$WORK" || exit 1

# --- the README's steps, with relative paths as a person types them ------------------
cp -r "$SRC/data/examples" s1
"$STUDIO" new s1/scene.ini --out s1/Bay.zqp >/dev/null 2>new.err && pass "new" || fail "new: $(cat new.err)"
"$STUDIO" render s1/Bay.zqp --frames 3 --out frames >/dev/null 2>render.err && pass "render" || fail "render: $(cat render.err)"
"$STUDIO" build s1/Bay.zqp --out s1/Bay.scr --sound --player "$PLAYER" >/dev/null 2>build.err &&
  pass "build" || fail "build: $(cat build.err)"

# --- the folder moves; build finds the files beside the project ------------------------
rm -f s1/Bay.scr
mv s1 s2
"$STUDIO" build s2/Bay.zqp --out s2/Bay.scr --sound --player "$PLAYER" >/dev/null 2>build2.err &&
  pass "build after the scene's folder moved" || fail "build after the move: $(cat build2.err)"
[ -s s2/Bay.scr ] && "$STUDIO" info s2/Bay.scr 2>&1 | grep -q "surf" && pass "the moved build carries the sound" ||
  fail "the moved build: $("$STUDIO" info s2/Bay.scr 2>&1 | head -20)"
"$STUDIO" render s2/Bay.zqp --frames 2 --out frames2 >/dev/null 2>render2.err
grep -q "boat" render2.err && fail "render after the move warns: $(cat render2.err)" || pass "render after the move finds the boat"

# A layout below the scene's folder: the project in the scene's folder, the pictures in
# a folder of their own.
mkdir -p s3/pics
cp s2/boat.png s2/picture.png s2/mask.png s2/surf.wav s3/pics/
sed -e 's|^Filename=boat.png|Filename=pics/boat.png|' -e 's|^SoundFile=surf.wav|SoundFile=pics/surf.wav|' \
  -e 's|=picture.png|=pics/picture.png|' -e 's|=mask.png|=pics/mask.png|' s2/scene.ini >s3/scene.ini
"$STUDIO" new s3/scene.ini --out s3/Bay.zqp >/dev/null 2>new3.err || fail "new in s3: $(cat new3.err)"
mv s3 s4
"$STUDIO" build s4/Bay.zqp --out s4/Bay.scr --sound --player "$PLAYER" >/dev/null 2>build4.err &&
  pass "build finds files in the moved scene's own folders" || fail "build in s4: $(cat build4.err)"

# --- a file found nowhere: build refuses naming every place, render warns ---------------
rm s2/boat.png
"$STUDIO" build s2/Bay.zqp --out s2/Bay2.scr --sound --player "$PLAYER" >/dev/null 2>build5.err
rc=$?
[ $rc = 1 ] && pass "build without the boat is refused" || fail "build without the boat: exit $rc"
for place in "$WORK/s1/boat.png" "s2/boat.png" "$WORK/data/Quorvane/Common/images/boat.png"; do
  grep -qF "'$place'" build5.err && pass "the refusal names $place" || fail "the refusal does not name $place: $(cat build5.err)"
done
"$STUDIO" render s2/Bay.zqp --frames 2 --out frames3 >/dev/null 2>render3.err
rc=$?
[ $rc = 0 ] && grep -q "warning.*boat.png" render3.err && pass "render warns of the missing boat" ||
  fail "render without the boat: exit $rc, said: $(cat render3.err)"

# --- a build without music never looks for it, whatever the settings say ---------------
printf '[Config]\r\nMusic=1\r\n' >s2/Bay.ini
mkdir -p shots
( cd shots && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1 \
    DISPLAY= WAYLAND_DISPLAY= exec "$WORK/s2/Bay.scr" /s ) 2>play.err &
pid=$!
drawn() { compgen -G "shots/SDL_window*.bmp" >/dev/null; }
poll 60 drawn || fail "the build without music drew no frame: $(cat play.err)"
kill -TERM $pid
wait_exit $pid
grep -qi "music" play.err && fail "a build without music looked for music: $(cat play.err)" ||
  pass "a build without music never looks for it"
rm -rf shots

[ $FAILS = 0 ] || exit 1

#!/usr/bin/env python3
"""The help lists what the parsers take: every option `lumivale --help` and
`lumivale-studio render --help` list is accepted by that program, and every option either
program (or another studio command) knows, tried on each, is accepted only where its help
lists it. The two programs take the same spellings for what they share: --clock a corner
name or 0..3, --speed a percent in the same range, a value outside it a usage error that
names the range. (--help and -h are the studio tool's own, answered before any command.)

usage: options_test.py STUDIO PLAYER"""
import os
import re
import subprocess
import sys

# A value each value name takes.
SAMPLES = {"PERCENT": "100", "CORNER": "top-left", "ID": "12345", "N": "1", "MS": "32", "S": "1",
           "WxH": "8x8", "HH:MM:SS": "10:00:00", "DIR": "out", "TARGET": "t", "FILE": "f", "PATH": "p",
           "NAME": "n", "PROJECT.zqp": "p.zqp"}
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
# No display: a mode that plays ends at once instead of opening a window.
ENV.update(SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME="/nonexistent-lumi")
ENV.pop("SDL_VIDEODRIVER", None)


def run(*args):
    p = subprocess.run(list(args), capture_output=True, text=True, timeout=60, env=ENV,
                       stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout + p.stderr


def listed(help_text, dash):
    """Option lines of a help text: name (without dashes) -> value name or None."""
    found = {}
    for line in help_text.split("\n"):
        m = re.match(r"^  (%s[a-z][a-z-]*(?:, %s[a-z][a-z-]*)*)(?: ([A-Za-z.:|]+))?(?:\s|$)" % (dash, dash), line)
        if m:
            for name in m.group(1).split(", "):
                found[name.lstrip("-")] = m.group(2)
    return found


def player_takes(player, name, value):
    # Before the mode: a word after /a would be read as its window id.
    args = [player, "-" + name] + ([value] if value else []) + ["/a"]
    code, out = run(*args)
    return "unknown option" not in out, code, out


def render_takes(studio, name, value):
    code, out = run(studio, "render", "--" + name, *([value] if value else []))
    return "unknown option" not in out, code, out


def main():
    studio, player = sys.argv[1:3]
    failures = []
    player_help = run(player, "--help")[1]
    render_help = run(studio, "render", "--help")[1]
    in_player = listed(player_help, "-")
    in_render = listed(render_help, "--")
    if not in_player or not in_render:
        failures.append(f"no options found: player {in_player}, render {in_render}")

    # Every option anything lists: the two programs', the other commands', single-dash
    # forms of the studio's and double-dash forms of the player's alike.
    candidates = dict(in_player)
    candidates.update(in_render)
    commands = re.findall(r"^  ([a-z]+)\s", run(studio, "--help")[1].split("commands:", 1)[1], re.M)
    for command in commands:
        for name, value in listed(run(studio, command, "--help")[1], "--").items():
            candidates.setdefault(name, value)

    for name, value in sorted(candidates.items()):
        sample = SAMPLES.get(value, "x") if value else None
        if name not in ("help", "h"):
            ok, code, out = render_takes(studio, name, SAMPLES.get(in_render.get(name) or value or "", sample))
            if ok != (name in in_render):
                failures.append(f"render: --{name} {'accepted but not listed' if ok else 'listed but refused'}: {out.strip()}")
        ok, code, out = player_takes(player, name, SAMPLES.get(in_player.get(name) or value or "", sample))
        if ok != (name in in_player):
            failures.append(f"lumivale: -{name} {'accepted but not listed' if ok else 'listed but refused'}: {out.strip()}")

    # The same values in both.
    for value, good in [("top-left", True), ("TOP-RIGHT", True), ("bottom-left", True), ("bottom-right", True),
                        ("0", True), ("3", True), ("4", False), ("middle", False)]:
        for who, code, out in [("lumivale", *run(player, "--clock", value, "/a")),
                               ("render", *run(studio, "render", "in", "--out", "/nonexistent-lumi/o", "--clock", value))]:
            refused = "clock" in out and "0..3" in out and code != 0
            if refused == good:
                failures.append(f"{who} --clock {value}: {'refused' if good else 'accepted'}: {out.strip()}")
    for value, good in [("10", True), ("100", True), ("500", True), ("9", False), ("501", False), ("0", False)]:
        for who, code, out in [("lumivale", *run(player, "--speed", value, "/a")),
                               ("render", *run(studio, "render", "in", "--out", "/nonexistent-lumi/o", "--speed", value))]:
            refused = "speed" in out and "10..500" in out
            if refused == good:
                failures.append(f"{who} --speed {value}: {'refused' if good else 'accepted'}: {out.strip()}")
            if not good and code == 0:
                failures.append(f"{who} --speed {value}: exit 0")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(candidates)} option names tried; player lists {len(in_player)}, render {len(in_render)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The man pages say what the programs do: each lumivale-studio command's synopsis in
lumivale-studio(1) is its usage line from `lumivale-studio COMMAND --help`, word for word
(markup aside), and the man page lists exactly the commands the tool has; lumivale(6)
lists exactly the modes and options `lumivale --help` lists.

usage: man_pages_test.py STUDIO PLAYER SOURCE_DIR"""
import re
import subprocess
import sys


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=60).stdout


def plain(text):
    """Markdown markup away, words split."""
    return text.replace("**", "").replace("*", "").replace("\\", "").split()


def studio_commands(studio):
    out = run(studio, "--help")
    block = out.split("commands:", 1)[1]
    return [m.group(1) for m in re.finditer(r"^  ([a-z]+)\s", block, re.M)]


def usage_words(studio, command):
    out = run(studio, command, "--help")
    lines = out.split("\n\n", 1)[0].split("\n")
    words = " ".join(lines).split()
    assert words[:2] == ["usage:", "lumivale-studio"], out
    return words[2:]


def man_synopses(page):
    """The COMMANDS section's entries: the line that starts with **command**."""
    section = page.split("# COMMANDS", 1)[1].split("\n# ", 1)[0]
    entries = {}
    for line in section.split("\n"):
        m = re.match(r"^\*\*([a-z]+)\*\*", line)
        if m:
            entries[m.group(1)] = plain(line)
    return entries


OPTION = r"(?<![\w-])([-/][a-z][a-z-]*)"


def help_options(player):
    out = run(player, "--help")
    found = set()
    for line in out.split("\n"):
        m = re.match(r"^\s+((?:[-/][a-z][a-z-]*(?: [A-Z]+)?(?:, )?)+)", line)
        if m:
            found.update(re.findall(OPTION, m.group(1)))
    return found


def man_options(page):
    found = set()
    for line in page.split("\n"):
        # Definition-list terms: lines made of bold option names (and their arguments).
        if re.match(r"^\*\*[-/]", line):
            found.update(re.findall(r"\*\*([-/][a-z][a-z-]*)\*\*", line))
    return found


def main():
    studio, player, src = sys.argv[1:4]
    failures = []

    page = open(f"{src}/docs/man/lumivale-studio.1.md", encoding="utf-8").read()
    entries = man_synopses(page)
    commands = studio_commands(studio)
    if sorted(entries) != sorted(commands):
        failures.append(f"lumivale-studio(1) lists {sorted(entries)}, the tool has {sorted(commands)}")
    for command in commands:
        want = usage_words(studio, command)
        have = entries.get(command)
        if have != want:
            failures.append(f"lumivale-studio(1) {command}: {' '.join(have or [])!r}, --help says {' '.join(want)!r}")

    page = open(f"{src}/docs/man/lumivale.6.md", encoding="utf-8").read()
    in_help, in_man = help_options(player), man_options(page)
    if not in_help:
        failures.append("lumivale --help lists no options")
    for o in sorted(in_help - in_man):
        failures.append(f"lumivale(6) does not describe {o}, which --help lists")
    for o in sorted(in_man - in_help):
        failures.append(f"lumivale(6) describes {o}, which --help does not list")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(commands)} commands, {len(in_help)} player options checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

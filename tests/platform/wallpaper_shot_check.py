#!/usr/bin/env python3
"""Checks a screenshot of one output against the scene wl_wallpaper_probe paints.

Usage: wallpaper_shot_check.py SHOT.png WIDTH HEIGHT
The shot must be WIDTH x HEIGHT; its top-left 64 x 64 pixels single-pixel columns, white
on even x and black on odd x; one 32 x 32 square of 0xE02020 in the rows from HEIGHT/2,
and nowhere else (a trail means a buffer missed a change); 0x2060A0 everywhere else.
Prints what differs and exits 1, or exits 0.
"""
import subprocess
import sys

BASE, SQUARE, WHITE, BLACK = (0x20, 0x60, 0xA0), (0xE0, 0x20, 0x20), (255, 255, 255), (0, 0, 0)


def main() -> int:
    shot, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", shot]).split())
    if (w, h) != (want_w, want_h):
        print(f"{shot}: {w}x{h}, expected {want_w}x{want_h}")
        return 1
    raw = subprocess.check_output(["convert", shot, "-depth", "8", "rgb:-"])
    px = lambda x, y: tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3])
    faults = []
    for y in range(0, 64):
        for x in range(0, 64):
            want = WHITE if x % 2 == 0 else BLACK
            if px(x, y) != want:
                faults.append(f"stripe pixel ({x},{y}) is {px(x, y)}, expected {want}")
                break
        if faults:
            break
    red_rows = {}
    for y in range(h):
        xs = [x for x in range(64 if y < 64 else 0, w) if px(x, y) == SQUARE]
        if xs:
            red_rows[y] = xs
    if sorted(red_rows) != list(range(h // 2, min(h, h // 2 + 32))):
        faults.append(f"square rows {min(red_rows, default=None)}..{max(red_rows, default=None)} "
                      f"({len(red_rows)} rows), expected {h // 2}..{h // 2 + 31}")
    for y, xs in red_rows.items():
        if len(xs) != 32 or xs[-1] - xs[0] != 31:
            faults.append(f"row {y}: {len(xs)} square pixels from x={xs[0]} to x={xs[-1]}, expected one run of 32")
            break
    others = 0
    for y in range(0, h, 3):
        for x in range(64 if y < 64 else 0, w, 3):
            p = px(x, y)
            if p != BASE and p != SQUARE:
                others += 1
                if others == 1:
                    faults.append(f"pixel ({x},{y}) is {p}, expected the background {BASE}")
    for f in faults:
        print(f"{shot}: {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A reverse include stops the compile, not only scripts/check-includes: for every layer
and every folder above or beside it (cmake/layers.txt), an include of that folder's
header compiled with the layer's guard (cmake/LumiLayers.cmake) fails with the guard's
message, while a header from below (core/uTypes.h) still compiles.

usage: layer_guards_test.py CXX SOURCE_DIR GUARD_DIR"""
import pathlib
import subprocess
import sys
import tempfile


def compile_line(cxx, guard, src, include):
    # Run from an empty folder: a quoted include looks beside the including file first,
    # which for a real source is its own folder, never the checkout's top.
    with tempfile.TemporaryDirectory() as here:
        return subprocess.run([cxx, "-std=c++20", "-fsyntax-only", f"-I{guard.resolve()}", f"-I{src.resolve()}", "-x", "c++", "-"],
                              input=f'#include "{include}"\n', capture_output=True, text=True, timeout=120,
                              cwd=here)


def main() -> int:
    cxx, src, guards = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    levels = {}
    lines = (src / "cmake" / "layers.txt").read_text().splitlines()
    for level, line in enumerate(l for l in lines if l.strip() and not l.startswith("#")):
        for folder in line.split():
            levels[folder] = level
    faults, tried = [], 0
    for layer, level in levels.items():
        guard = guards / layer
        if not guard.is_dir():
            continue  # a layer this build leaves out (the player's)
        if compile_line(cxx, guard, src, "core/uTypes.h").returncode != 0:
            faults.append(f"{layer}: a header from below does not compile with the guard")
        for other, other_level in levels.items():
            if other == layer or other_level < level:
                continue
            for header in sorted((src / other).glob("*.h"))[:1]:
                name = f"{other}/{header.name}"
                r = compile_line(cxx, guard, src, name)
                tried += 1
                if r.returncode == 0 or f"{layer}/ may not include {name}" not in r.stderr:
                    faults.append(f"{layer}: including {name} is not refused by the guard\n{r.stderr}")
    for f in faults:
        print(f)
    print(f"layer guards: {tried} reverse includes tried, {len(faults)} fault(s)")
    return 1 if faults or tried == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

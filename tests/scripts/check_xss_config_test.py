#!/usr/bin/env python3
"""scripts/check-xss-config: every description that xscreensaver's data packages ship and
the project's own pass; descriptions with one fault each fail, naming it."""
import glob
import os
import subprocess
import sys
import tempfile

SRC = sys.argv[1]
CHECKER = os.path.join(SRC, "scripts", "check-xss-config")
FAILS = 0


def run(paths):
    r = subprocess.run([sys.executable, CHECKER, *paths], capture_output=True, text=True)
    return r.returncode, r.stdout


def expect(cond, what):
    global FAILS
    print(("ok: " if cond else "FAIL: ") + what)
    FAILS += 0 if cond else 1


shipped = sorted(glob.glob("/usr/share/xscreensaver/config/*.xml"))
expect(len(shipped) >= 100, f"{len(shipped)} descriptions shipped by xscreensaver's data packages")
rc, out = run(shipped + [os.path.join(SRC, "data", "xscreensaver", "lumivale.xml")])
expect(rc == 0, "all of them and data/xscreensaver/lumivale.xml pass" + ("" if rc == 0 else ":\n" + out))

GOOD = """<?xml version="1.0" encoding="ISO-8859-1"?>
<screensaver name="x" _label="X">
  <command arg="--root"/>
  {body}
  <_description>Text.</_description>
</screensaver>
"""
# (name, body or whole text, what the message names)
BAD = [
    ("unknown element", '<slider id="a" arg="-a %"/>', "unknown element"),
    ("boolean without a switch", '<boolean id="a" _label="A"/>', "arg-set or arg-unset"),
    ("boolean without label", '<boolean id="a" arg-set="-a"/>', '"_label" is required'),
    ("number without %", '<number id="s" type="slider" arg="-s" low="1" high="5" default="2"/>', "no %"),
    ("default out of range", '<number id="s" type="slider" arg="-s %" low="1" high="5" default="9"/>', "not in"),
    ("unknown number type", '<number id="s" type="dial" arg="-s %" low="1" high="5" default="2"/>', "type"),
    ("switch without hyphen", '<boolean id="a" _label="A" arg-set="a"/>', "hyphen"),
    ("menu without default", '<select id="m"><option _label="A" arg-set="-m a"/>'
                             '<option _label="B" arg-set="-m b"/></select>', "without arg-set"),
    ("menu with two defaults", '<select id="m"><option _label="A"/><option _label="B"/></select>', "without arg-set"),
    ("duplicate switch", '<boolean id="a" _label="A" arg-set="-a"/><boolean id="b" _label="B" arg-unset="-a"/>',
     "switch -a"),
    ("stray text", '<hgroup>words</hgroup>', "stray text"),
    ("vgroup at the top", '<vgroup><boolean id="a" _label="A" arg-set="-a"/></vgroup>', "may not stand here"),
    ("unknown attribute", '<boolean id="a" _label="A" arg-set="-a" colour="red"/>', "not allowed"),
]
WHOLE = [
    ("not XML", "<screensaver name='x'", "not well-formed"),
    ("wrong root", '<?xml version="1.0"?><hack name="x"/>', "root element"),
    ("no description", '<?xml version="1.0"?><screensaver name="x" _label="X"><command arg="-root"/></screensaver>',
     "_description"),
]
with tempfile.TemporaryDirectory() as tmp:
    for name, body, named in BAD + WHOLE:
        text = body if (name, body, named) in WHOLE else GOOD.format(body=body)
        path = os.path.join(tmp, "case.xml")
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        rc, out = run([path])
        expect(rc == 1 and named in out, f"{name}: refused ({out.strip()})")
    path = os.path.join(tmp, "good.xml")
    with open(path, "w") as f:
        f.write(GOOD.format(body='<boolean id="a" _label="A" arg-set="-a"/>'))
    expect(run([path])[0] == 0, "a small good description passes")
sys.exit(1 if FAILS else 0)

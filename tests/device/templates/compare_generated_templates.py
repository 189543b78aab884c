#!/usr/bin/env python3
"""Runs each layout script of device/screens/layout with --out into a temporary
folder and compares every template it writes, byte for byte, with the one
checked in under device/screens. Prints the differing lines of each template
that has drifted and exits 1; exits 0 when all match.

    python3 tests/device/templates/compare_generated_templates.py SOURCE_DIR
"""

import difflib
import os
import subprocess
import sys
import tempfile

GENERATORS = ("block_screens.py", "trend_screens.py")
SHOWN_DIFF_LINES = 40


def drift(name, kept, fresh, generator):
    """The unified diff of a checked-in template against what its script writes now."""
    diff = difflib.unified_diff(kept.decode("utf-8", "replace").splitlines(),
                                fresh.decode("utf-8", "replace").splitlines(),
                                f"device/screens/{name} (checked in)", f"{generator} (written now)",
                                n=1, lineterm="")
    lines = list(diff)
    shown = "\n".join(lines[:SHOWN_DIFF_LINES])
    if len(lines) > SHOWN_DIFF_LINES:
        shown += f"\n... ({len(lines) - SHOWN_DIFF_LINES} more diff lines)"
    if not lines:  # same text, other bytes (line ends, a final newline)
        shown = f"same lines, other bytes ({len(kept)} checked in, {len(fresh)} written)"
    return f"device/screens/{name} differs from what {generator} writes; run the script again:\n{shown}"


def compare(root, generator, out):
    """The faults of one script: its failure, no output, or templates that differ from the checked-in ones."""
    script = os.path.join(root, "device", "screens", "layout", generator)
    run = subprocess.run([sys.executable, "-B", script, "--out", out], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"{generator} failed with exit code {run.returncode}:\n{run.stderr}"]
    names = sorted(n for n in os.listdir(out) if n.endswith(".dlg"))
    if not names:
        return [f"{generator} wrote no template into {out}"]
    faults = []
    for name in names:
        with open(os.path.join(out, name), "rb") as f:
            fresh = f.read()
        kept_path = os.path.join(root, "device", "screens", name)
        if not os.path.exists(kept_path):
            faults.append(f"{generator} writes {name}, which is not checked in under device/screens")
            continue
        with open(kept_path, "rb") as f:
            kept = f.read()
        if kept != fresh:
            faults.append(drift(name, kept, fresh, generator))
        else:
            print(f"{name}: identical to what {generator} writes ({len(kept)} bytes)")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    faults = []
    for generator in GENERATORS:
        with tempfile.TemporaryDirectory() as out:
            faults += compare(root, generator, out)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

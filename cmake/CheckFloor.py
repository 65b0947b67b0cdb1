#!/usr/bin/env python3
"""Fails when a source of a floor includes a project header it may not use.

A quoted include whose path starts with one of the project's top folders must
name a header in a folder the floor may use (its own, or one of the floors it
links); folders given as separate may not include each other.
"""
import argparse
import os
import re
import sys

TOP_FOLDERS = ("platform/", "plugin/", "package/", "launcher/", "player/", "tests/", "bench/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--allowed", required=True)
    ap.add_argument("--separate", default="")
    ap.add_argument("--stamp", required=True)
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    allowed = set(x for x in a.allowed.split(";") if x)
    separate = set(x for x in a.separate.split(";") if x)
    errors = []
    for f in a.files:
        rel = os.path.relpath(f, a.root)
        own = os.path.dirname(rel)
        with open(f, encoding="utf-8", errors="replace") as src:
            for n, line in enumerate(src, 1):
                m = INCLUDE.match(line)
                if not m or not m.group(1).startswith(TOP_FOLDERS):
                    continue
                header = m.group(1)
                target = os.path.dirname(header)
                if target not in allowed:
                    errors.append(f"{rel}:{n}: error: {a.floor} may not include \"{header}\": "
                                  f"{target} is not a floor below it")
                elif own in separate and target in separate and target != own:
                    errors.append(f"{rel}:{n}: error: {own} may not include \"{header}\": "
                                  f"{target} is a separate part of {a.floor}")
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    with open(a.stamp, "w") as out:
        out.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

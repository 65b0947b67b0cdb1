#!/usr/bin/env python3
"""Writes the item list (manifest) of PenwickDemo's package for kxpack, and the
host record that follows the plug-in item.

Usage: make_package_manifest.py --project-dir FOLDER --statement-dir DIR
           --plugin FILE --output ITEMS --host-record FILE
       make_package_manifest.py --project-dir FOLDER --print-names FILE...

Items in package order: three pictures, the plug-in, nine more pictures, the
three report files and RUNTIME.PUB. Pictures and reports are named by their
path in the authoring folder, exactly as the publication script names them
(the same Project class makes both names); the plug-in by the host's
installation path; the script by its bare name.
"""
import argparse
import os
import sys

# Runs from the source tree; leave no compiled files there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pubscript import ScriptError  # noqa: E402
from statement_pages import Project  # noqa: E402

PLUGIN_NAME = "C:\\Program Files\\Kestrom 5\\PlugIns\\KestromVarnel\\KestromVarnel.kxr"
IMAGES_BEFORE_PLUGIN = ["Splash-Final.png", "alert2.png", "questionmark.png"]
IMAGES_AFTER_PLUGIN = ["background.png", "LOGO.png", "startbutton.png", "1.png", "2.png",
                       "3.png", "4.png", "printer2.png", "orangecheckmark.png"]
REPORTS = ["PenwickDEMO.dbr", "StatementDetailsDEMO.dbr", "StatementDetailsCntndDEMO.dbr"]

# The host's 51 bytes: a 16-bit length (49) and 49 bytes this system never
# reads. They are shipped as zeros.
HOST_RECORD = (49).to_bytes(2, "little") + bytes(49)


def items(project, statement_dir, plugin):
    images = os.path.join(statement_dir, "images")
    listed = [(project.image(n), "image", os.path.join(images, n)) for n in IMAGES_BEFORE_PLUGIN]
    listed.append((PLUGIN_NAME, "plugin", plugin))
    listed += [(project.image(n), "image", os.path.join(images, n)) for n in IMAGES_AFTER_PLUGIN]
    listed += [(project.item(n), "report", os.path.join(statement_dir, n)) for n in REPORTS]
    listed.append(("RUNTIME.PUB", "script", os.path.join(statement_dir, "RUNTIME.PUB")))
    return listed


def write_if_changed(path, data):
    """Leaves an unchanged file alone so that the package is not rebuilt."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    staged = path + ".new"
    with open(staged, "wb") as f:
        f.write(data)
    os.replace(staged, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--project-dir", required=True)
    parser.add_argument("--print-names", nargs="+", metavar="FILE",
                        help="print the item name of each file given relative to the "
                             "authoring folder, one a line, and stop")
    parser.add_argument("--statement-dir")
    parser.add_argument("--plugin")
    parser.add_argument("--output")
    parser.add_argument("--host-record")
    args = parser.parse_args()
    try:
        project = Project(args.project_dir)
    except ScriptError as e:
        print(f"make_package_manifest.py: {e}", file=sys.stderr)
        return 1
    if args.print_names:
        sys.stdout.write("".join(project.item(f) + "\n" for f in args.print_names))
        return 0
    if not (args.statement_dir and args.plugin and args.output and args.host_record):
        parser.error("--statement-dir, --plugin, --output and --host-record are needed")
    lines = ["# PenwickDemo's package items in order: name, kind, file (tab separated)"]
    for name, kind, file in items(project, args.statement_dir, args.plugin):
        if "\t" in name or "\n" in name or "\t" in file or "\n" in file:
            print(f"make_package_manifest.py: a tab or line break in {name!r} or {file!r}",
                  file=sys.stderr)
            return 1
        lines.append(f"{name}\t{kind}\t{file}")
    write_if_changed(args.output, ("\n".join(lines) + "\n").encode("utf-8"))
    write_if_changed(args.host_record, HOST_RECORD)
    return 0


if __name__ == "__main__":
    sys.exit(main())

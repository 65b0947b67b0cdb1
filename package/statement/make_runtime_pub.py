#!/usr/bin/env python3
"""Writes the statement application's publication script RUNTIME.PUB.

Usage: make_runtime_pub.py --project-dir FOLDER --db-password-file FILE --output FILE

FOLDER is the authoring folder whose paths name the package's images and
report files; the packer must name the items with the same folder. The
database password is read from FILE ("-" for standard input), never from the
command line, where every user of the machine could read it; one line break
at its end is dropped. The output is replaced only when the whole script was
built.
"""

import argparse
import os
import sys

# The generator runs from the source tree; leave no compiled files there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pubscript import ScriptError  # noqa: E402
from statement_pages import build_script  # noqa: E402


def read_password(name):
    """The password held by file name ("-": standard input), without its line end."""
    if name == "-":
        raw = sys.stdin.buffer.read()
    else:
        with open(name, "rb") as f:
            raw = f.read()
    text = raw.decode("utf-8")
    if text.endswith("\r\n"):
        return text[:-2]
    if text.endswith("\n"):
        return text[:-1]
    return text


def main(argv):
    parser = argparse.ArgumentParser(description="Write the publication script RUNTIME.PUB.")
    parser.add_argument("--project-dir", required=True,
                        help="absolute authoring folder that names the package items")
    parser.add_argument("--db-password-file", required=True,
                        help="file holding the database password the startup action passes "
                             "(- for standard input)")
    parser.add_argument("--output", required=True, help="file to write")
    args = parser.parse_args(argv)
    try:
        password = read_password(args.db_password_file)
    except OSError as e:
        print(f"make_runtime_pub: cannot read the password file {args.db_password_file}: "
              f"{e.strerror}", file=sys.stderr)
        return 1
    except UnicodeDecodeError:
        print("make_runtime_pub: the database password may hold only printable ASCII characters",
              file=sys.stderr)
        return 1
    try:
        data = build_script(args.project_dir, password)
    except ScriptError as e:
        print(f"make_runtime_pub: {e}", file=sys.stderr)
        return 1
    temp = args.output + ".tmp"
    try:
        with open(temp, "wb") as f:
            f.write(data)
        os.replace(temp, args.output)
    except OSError as e:
        print(f"make_runtime_pub: cannot write {args.output}: {e.strerror}", file=sys.stderr)
        try:
            os.remove(temp)
        except OSError:
            pass
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

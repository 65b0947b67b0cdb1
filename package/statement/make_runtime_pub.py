#!/usr/bin/env python3
"""Writes the statement application's publication script RUNTIME.PUB.

Usage: make_runtime_pub.py --project-dir FOLDER --db-password-file FILE --output FILE
       make_runtime_pub.py --project-dir FOLDER --connection-file FILE --output FILE

FOLDER is the authoring folder whose paths name the package's images and
report files; the packer must name the items with the same folder. The
database password is read from FILE ("-" for standard input), never from the
command line, where every user of the machine could read it; one line break
at its end is dropped. With --connection-file instead, the startup opens the
connection text that FILE holds (a database server the tables were moved to,
say), read the same way since it may hold a password. The output is replaced only when the whole script was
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
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--db-password-file",
                        help="file holding the database password the startup action passes "
                             "(- for standard input)")
    source.add_argument("--connection-file",
                        help="file holding a connection text the startup opens instead of "
                             "the database file (- for standard input)")
    parser.add_argument("--output", required=True, help="file to write")
    args = parser.parse_args(argv)
    secret_file = args.connection_file or args.db_password_file
    what = "connection text" if args.connection_file else "database password"
    try:
        secret = read_password(secret_file)
    except OSError as e:
        print(f"make_runtime_pub: cannot read the {what} file {secret_file}: "
              f"{e.strerror}", file=sys.stderr)
        return 1
    except UnicodeDecodeError:
        print(f"make_runtime_pub: the {what} may hold only printable ASCII characters",
              file=sys.stderr)
        return 1
    try:
        if args.connection_file:
            data = build_script(args.project_dir, "", connection=secret)
        else:
            data = build_script(args.project_dir, secret)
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

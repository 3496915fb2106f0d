#!/usr/bin/env python3
"""Fails when a library includes a header of one above it in the building
order, or when anything but the executable's wiring and the script API library
includes the script API headers.

usage: check_includes.py <src folder>
"""
import os
import re
import sys

# Building order, lowest first; the first matching prefix names the library.
# "program" is the executable's own files at the top of src/.
LIBRARIES = ["app", "resources", "script", "graphics", "ui", "net", "script/api", "program"]
API = "script/api/"
# The executable's wiring, which it shares with the benchmarks.
ENTRIES = ("programservices.cpp",)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def library_of(path, src):
    """The library a path below src/ belongs to, None for a header not in src/."""
    if path.startswith(API):
        return "script/api"
    if "/" not in path:
        return "program" if os.path.isfile(os.path.join(src, path)) else None
    head = path.split("/", 1)[0]
    return head if head in LIBRARIES else None


def check(src):
    faults = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp")):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            own = library_of(path, src)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                line = text.count("\n", 0, match.start()) + 1
                target = library_of(header, src)
                if target is None:
                    continue
                if header.startswith(API) and own != "script/api" and path not in ENTRIES:
                    faults.append(f"{path}:{line}: includes {header}: only {' and '.join(ENTRIES)} and the script API may")
                elif own is not None and LIBRARIES.index(target) > LIBRARIES.index(own):
                    faults.append(f"{path}:{line}: {own} includes {header} of {target}, a library above it")
    return faults


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a library includes a header of one above it in the building
order, when anything but the executable's wiring and the script API library
includes the script API headers, or when two sub-folders of a library include
each other (directly or around a longer loop) and the loop is not one of the
known ones below.

usage: check_includes.py <src folder>
"""
import os
import re
import sys

# Building order, lowest first; the first matching prefix names the library.
# "program" is the executable's own files at the top of src/.
LIBRARIES = ["app", "updater", "resources", "script", "graphics", "ui", "net", "game/things", "game", "game/map",
             "game/protocol", "sound", "script/api", "program"]
# Libraries whose folder lies inside another library's folder.
NESTED = ("script/api", "game/things", "game/map", "game/protocol")
API = "script/api/"
# The executable's wiring, which it shares with the benchmarks.
ENTRIES = ("programservices.cpp",)
# Libraries whose sub-folders must not include each other in a loop.
FOLDERED = ("ui", "graphics", "game/things", "game", "game/map", "game/protocol", "sound", "script/api")
# Sub-folder loops that are part of the design, each with why it stays.
KNOWN_LOOPS = {
    # Each UI loop runs through the widget core, which the other folders both serve and use.
    frozenset({"ui/widget", "ui/layout"}): "a widget makes its layout from its style; a layout places widgets",
    frozenset({"ui/widget", "ui/manager"}): "the manager keeps the hovered, focused and pressed widgets that widgets report to",
    frozenset({"ui/widget", "ui/html"}): "a widget is bound to its page node; the HTML manager builds widgets",
    frozenset({"ui/widget", "ui/htmllayout"}): "widget geometry queues HTML work; the HTML passes are widget members",
    # The GL record creates the painter and the texture manager; they in turn work on its thread.
    frozenset({"graphics/painter", "graphics/textures"}):
        "the painter binds textures and the GL record starts the texture manager; textures upload on the GL thread and unbind from the painter",
    frozenset({"graphics/painter", "graphics/shaders"}):
        "the painter draws through its shader program and its sources; programs compile on the GL thread the GL record keeps",
    # Each game loop runs through the session, which the other folders both serve and use.
    frozenset({"game/session", "game/creatures"}):
        "the session owns the local player and the known creatures; creatures ask it for features and reach the map and sound through its seams",
    frozenset({"game/session", "game/objects"}):
        "the session handles items and containers; things ask it for features and reach the map through its seams",
    frozenset({"game/session", "game/luavalues"}):
        "the session raises its events with script tables; the tables follow the session's features and version",
    # A thing type is filled by the readers of its two asset formats, and its animator reads both.
    frozenset({"game/things/types", "game/things/dat"}):
        "the registry reads .dat files into types and an animator reads its phases from .dat bytes; the record readers fill types",
    frozenset({"game/things/types", "game/things/appearances"}):
        "an animator is built from an appearance message; the appearance readers fill types",
    # Sources live in the manager's audio context.
    frozenset({"sound/manager", "sound/sources"}):
        "sources follow the manager's context generation and resolve their files through it; the manager keeps and plays the sources",
    # The map keeps its views, and its tile services read the client's opacities.
    frozenset({"game/map/core", "game/map/view"}): "the map keeps the views it redraws; a view draws the map's tiles",
    frozenset({"game/map/core", "game/map/widgets"}):
        "tile services read the effect and missile opacities the client keeps; the widgets show the map",
}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def library_of(path, src):
    """The library a path below src/ belongs to, None for a header not in src/."""
    for nested in NESTED:
        if path.startswith(nested + "/"):
            return nested
    if "/" not in path:
        return "program" if os.path.isfile(os.path.join(src, path)) else None
    head = path.split("/", 1)[0]
    return head if head in LIBRARIES else None


def folder_of(path, src):
    """The sub-folder of a checked library a path lies in ("ui/layout", "game/map/view"), None elsewhere."""
    library = library_of(path, src)
    if library not in FOLDERED:
        return None
    rest = path[len(library) + 1:].split("/")
    if len(rest) < 2:
        return None
    return f"{library}/{rest[0]}"


def loops(edges):
    """The strongly connected groups of more than one folder, with an include for each step."""
    graph = {}
    for (a, b) in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.add(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def loop_faults(edges):
    """Loops left once the known pairs' includes are set aside."""
    rest = {step: where for step, where in edges.items() if frozenset(step) not in KNOWN_LOOPS}
    faults = []
    for group in loops(rest):
        names = ", ".join(sorted(group))
        detail = "; ".join(rest[step] for step in sorted(rest) if step[0] in group and step[1] in group)
        faults.append(f"folders {names} include each other in a loop: {detail}")
    return faults


def check(src):
    faults = []
    edges = {}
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
                from_folder, to_folder = folder_of(path, src), folder_of(header, src)
                if from_folder and to_folder and from_folder != to_folder and own == target:
                    edges.setdefault((from_folder, to_folder), f"{path}:{line} includes {header}")
                if header.startswith(API) and own != "script/api" and path not in ENTRIES:
                    faults.append(f"{path}:{line}: includes {header}: only {' and '.join(ENTRIES)} and the script API may")
                elif own is not None and LIBRARIES.index(target) > LIBRARIES.index(own):
                    faults.append(f"{path}:{line}: {own} includes {header} of {target}, a library above it")
    return faults + loop_faults(edges)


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

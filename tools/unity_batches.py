#!/usr/bin/env python3
"""Plans a target's unity batches and writes their files.

usage: unity_batches.py <batch-size> <out-dir> <source>...

Prints the target's new source list, one path a line: the generated batch
files, then the sources that compile alone. Sources keep their order and
join the first batch that has room and that they fit:
- a file-scope "using namespace" reaches every source after it, so a
  source joins a batch only when it has every such line that the batch's
  sources have (and the batch then has the source's);
- two sources that both declare a file-level name (a helper, constant or
  fixture type of their own, found at the start of a line) go to different
  batches, as their definitions would clash;
- a source including Xlib stays alone: its macros (None, Bool, Status, ...)
  would reach the rest;
- a macro that a source undefines again reaches no other source;
- a source that includes another source (a wrapper that renames its entry
  points) counts that source's names as its own.
A batch file includes its sources by a path relative to itself, so the
compiler cache hits from another checkout; it is rewritten only when it
changes.
"""
import os
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "namespace", "operator", "main", "sizeof", "decltype",
            "alignas", "static_assert", "extern", "template", "TEST", "TEST_F", "TEST_P", "TYPED_TEST",
            "INSTANTIATE_TEST_SUITE_P", "BENCHMARK", "BENCHMARK_MAIN", "BENCHMARK_CAPTURE", "MOCK_METHOD"}
TYPE = re.compile(r"^(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\b")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
DEFINE = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"^#\s*undef\s+([A-Za-z_]\w*)")
INCLUDED_SOURCE = re.compile(r'^#\s*include\s*"([^"]+\.cpp)"')
# The last plain name before "(", "=", "{" or "[": a function or a variable.
DECLARED = re.compile(r"([A-Za-z_~][\w:]*)\s*(?:\(|=|\{|\[)")
XLIB = re.compile(r"^#include\s*<(?:X11/|GL/glx)")
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+[\w:]+\s*;")


def lines_at_file_level(text):
    """Yields (line, in_anonymous_namespace) for each line that starts outside
    any brace but those of namespaces; strings, comments and raw strings are
    skipped when counting braces."""
    stack = []  # "anon", "ns" or "block" per open brace
    i, n = 0, len(text)
    line_start = 0
    pending_ns = None
    while i <= n:
        if i == n or text[i] == "\n":
            i += 1
            line_start = i
            if line_start < n and all(kind != "block" for kind in stack):
                end = text.find("\n", line_start)
                yield text[line_start:end if end >= 0 else n], "anon" in stack
            continue
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            if open_paren >= 0:
                delim = ")" + text[i + 2:open_paren] + '"'
                j = text.find(delim, open_paren)
                i = n if j < 0 else j + len(delim)
                continue
        if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
            # A digit separator (1'000), not a character.
            i += 1
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            # An unclosed quote ends at its line, which still ends there.
            i = j + 1 if j < n and text[j] == c else j
            continue
        if c == "{":
            before = text[line_start:i]
            if re.search(r"\bnamespace\s*$", before):
                stack.append("anon")
            elif re.search(r"\bnamespace\s+[\w:]+\s*$", before) or re.search(r'extern\s+"C"\s*$', before):
                stack.append("ns")
            else:
                stack.append("block")
        elif c == "}" and stack:
            stack.pop()
        i += 1


def scan(path):
    names = set()
    uses = []
    xlib = False
    macros = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    first = text.split("\n", 1)[0]
    for line, anonymous in [(first, False)] + list(lines_at_file_level(text)):
        if XLIB.match(line):
            xlib = True
        if USING_NAMESPACE.match(line):
            uses.append(line.strip())
            continue
        m = INCLUDED_SOURCE.match(line)
        if m:
            inner_names, inner_uses, inner_xlib = scan(os.path.join(os.path.dirname(path), m.group(1)))
            names |= inner_names
            uses += inner_uses
            xlib = xlib or inner_xlib
            continue
        m = UNDEF.match(line)
        if m:
            macros.discard(m.group(1))
            continue
        m = DEFINE.match(line)
        if m:
            macros.add(m.group(1))
            continue
        if not line or line[0] in " \t}/#*)\"" or line.startswith("namespace"):
            continue
        m = ALIAS.match(line)
        if m:
            # The same alias twice is allowed; only another meaning clashes.
            names.add(m.group(1) + "=" + " ".join(line.split("=", 1)[1].split()))
            continue
        m = TYPE.match(line)
        if m:
            if not line.rstrip().endswith(";"):
                names.add(m.group(1))
            continue
        # Outside an anonymous namespace only names of internal linkage clash;
        # other ones are overloads or would not link either way.
        if not anonymous and not re.match(r"(?:static|constexpr|const)\b", line):
            continue
        m = DECLARED.search(line)
        if m:
            name = m.group(1)
            # A member or a namespace's own name ("Foo::bar(") is not file-local.
            if "::" in name or name in KEYWORDS or name.startswith("~"):
                continue
            names.add(name)
    return names | macros, tuple(sorted(uses)), xlib


def clash(taken, names):
    """Whether a source declaring names clashes with a batch that has taken
    those ones; an alias ("Name=meaning") clashes with another meaning of its
    name and with any other declaration of it."""
    def plain(items):
        return {item.split("=", 1)[0] for item in items}
    return bool((taken & names) - {i for i in names if "=" in i}) or \
        bool(plain(taken) & plain(names) - plain(taken & names))


def main():
    size = int(sys.argv[1])
    out_dir = sys.argv[2]
    sources = sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    alone = []
    batches = []  # [uses, names, members]
    for src in sources:
        if not src.endswith(".cpp"):
            alone.append(src)
            continue
        names, uses, xlib = scan(src)
        if xlib:
            alone.append(src)
            continue
        for batch in batches:
            if set(batch[0]) <= set(uses) and len(batch[2]) < size and not clash(batch[1], names):
                batch[0] = uses
                batch[1] |= names
                batch[2].append(src)
                break
        else:
            batches.append([uses, set(names), [src]])
    result = []
    index = 0
    for _, _, members in batches:
        if len(members) == 1:
            result.append(members[0])
            continue
        path = os.path.join(out_dir, f"unity_{index}.cpp")
        index += 1
        text = f"// Generated: one compile for {len(members)} sources.\n"
        text += "".join(f'#include "{os.path.relpath(m, out_dir)}"\n' for m in members)
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old != text:
            with open(path, "w") as f:
                f.write(text)
        result.append(path)
    # Files of batches that no longer exist would only mislead.
    for name in os.listdir(out_dir):
        m = re.fullmatch(r"unity_(\d+)\.cpp", name)
        if m and int(m.group(1)) >= index:
            os.remove(os.path.join(out_dir, name))
    print("\n".join(result + alone))


if __name__ == "__main__":
    main()

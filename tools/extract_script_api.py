#!/usr/bin/env python3
"""Turns the written script API reference into the lists the conformance test reads.

Usage: extract_script_api.py --names NAMES.md [--names ...] --rows ROWS.md [--rows ...]
                             [--adapters ADAPTERS.md ...] OUTDIR

NAMES files describe each table or class as a paragraph that starts with its
backticked name and ends in its backticked script names; global functions
stand in a "Global functions" line, listed after its colon or in the
markdown table that follows it; a paragraph on "the existing table" of an
earlier section adds its name to that table; ROWS files give, per
table, a header line with "N script functions of M function types" and a
markdown table of "Function type | Script functions" rows; a note that a
row's members are declared in a base class ("- `a` is declared in `Base`",
"- The rows of `a`, of `b` ... bind members declared in `Base`") makes that
base the row's declaring class. Sections are the
"# <number>: <title>" headings; only the sections given with --sections are read.

ADAPTERS files list call adapters by type, as "| R (A1, A2) | `table.name`, ... |"
rows (the object of a class method is the first parameter, written as its
class name) or, for adapters without a result, as "| `A1`, `A2` | ... |" rows
("none" for no parameters).

Writes OUTDIR/tables.tsv (section, kind, table, base, names),
OUTDIR/rows.tsv (section, table, declaring class, function type, names) and,
with --adapters, OUTDIR/adapters.tsv (section, adapter type, table.name list).
Each rows block's header counts are checked against its rows; a mismatch is
reported and makes the run fail.
With --catalogues, the functor and adapter catalogues are read as well:
per class "- `X` (N): sig; sig; ..." functor lists (a "One each: `X`: sig;
`Y`: sig" line holds one per class), per singleton table "- `g_x`: `X` (N):
sig → `a`, `b`; ... — `Y` (N): ..." lists, and adapter signatures, one per
"- sig: `X::member`, ..." line or several per "- label (N): sig; sig" line,
under "label (N):" headings. Every stated count (of a class, a heading, a
labelled line, or "The N adapters" of a whole section) is checked. Wrapper
tables under bold headings ("**`X`**" for a class, "**`g_x`**: `X`" for a
singleton table) give "| Result | Parameters of the method | Script functions |"
rows, checked against their section's stated instance, class, function and
per-result totals. These go
to OUTDIR/functors.tsv (section, class, member signature),
OUTDIR/singletons.tsv (section, table, class, member signature, names) and
OUTDIR/catalogue.tsv (section, group, adapter signature, engine members).
Adapter tables ("| Arguments | Script functions |" rows, with the class of
the object from a "Class" column or a "`X`:" or "**`X`**" heading, the
result from a "`R` results:" heading, else none) go to catalogue.tsv as well,
with the script functions as "table.name" in place of the engine members
and a fifth column counting the functions a long row leaves unnamed;
their section's stated total ("holds the 17 instances", "the thirty-eight
bound-function adapters") and counts per result are checked.
All types are written in the notation of the binding texts (see normalise).
"""

import argparse
import re
import sys
from pathlib import Path

HEADING = re.compile(r"^# \w+ ([0-9.]+):")
TICKED = re.compile(r"`([^`]+)`")
COUNT = re.compile(r"(\d+) script functions? of (\d+) function types?")
# "`Name` (...) ...: `a`, `b`." or "`Name`, 35 functions: `a`, ..." or "`Name`: `a`, ..."
NAMES_HEAD = re.compile(r"^`(\w+)`(?: \(([^)]*)\)| \([^)]*\([^)]*\)[^)]*\))?([^:]*):\s*(.*)$")


def sections(path, wanted):
    current = None
    lines = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        match = HEADING.match(line)
        if line.startswith("# "):
            if current:
                yield current, lines
            current = match.group(1) if match and match.group(1) in wanted else None
            lines = []
        elif current:
            lines.append(line)
    if current:
        yield current, lines


def list_names(text):
    """The leading run of backticked names, up to the first sentence end."""
    names = []
    for part in re.split(r",\s*|\s+and\s+", text.split(". ")[0].rstrip(".")):
        part = part.strip()
        match = re.fullmatch(r"`(\w+)`(?: \([^)]*\))?", part)
        if not match:
            break
        names.append(match.group(1))
    return names


def base_of(text):
    match = re.search(r"base(?: table| class)? `(\w+)`|inherits(?: through)? the `(\w+)` table|through the table of `(\w+)`|"
                      r"whose base is `(\w+)`", text)
    return next((g for g in match.groups() if g), "") if match else ""


BASE_ROW = re.compile(r"^\| `(\w+)` \| `(\w+)`")


def table_names(lines):
    """The first-cell names of the markdown table that follows, past its header."""
    names = []
    for line in lines:
        if not line.strip():
            if names:
                break
            continue
        if not line.startswith("|"):
            break
        match = re.match(r"^\| `(\w+)` \|", line)
        if match:
            names.append(match.group(1))
    return names


# "`g_sounds` (the existing table ...): the client registration adds `name` ..."
ADDITION = re.compile(r"^`(\w+)` \(the existing table[^:]*\): [^`]*\badds (`\w+`)")


def read_names(path, wanted):
    out = []
    additions = []
    for section, lines in sections(path, wanted):
        # A "| class | base |" table gives the bases of classes listed without one.
        listed_bases = {m.group(1): m.group(2) for m in map(BASE_ROW.match, lines) if m}
        first = len(out)
        for index, line in enumerate(lines):
            if line.startswith("Global functions"):
                listed = line.split(": ", 1)[1] if ": " in line else ""
                out.append((section, "global", "", "", list_names(listed) if listed else table_names(lines[index + 1 :])))
                continue
            addition = ADDITION.match(line)
            if addition:
                additions.append((addition.group(1), TICKED.findall(addition.group(2))[:1]))
                continue
            several = re.match(r"^`\w+`(?:(?:, | and )`\w+`)+", line)
            if several and "no functions" in line:
                for table in TICKED.findall(several.group(0)):
                    out.append((section, "class", table, "", []))
                continue
            match = NAMES_HEAD.match(line)
            if not match or ". " in match.group(3):
                continue
            table = match.group(1)
            head = line[: line.find(":")]
            kind = "singleton" if "singleton table" in head or table.startswith("g_") else "class"
            groups = re.split(r"Second group, functions of `\w+`[^:]*:", match.group(4))
            names = [n for g in groups for n in list_names(g)]
            if not names and "no functions" not in line:
                continue
            counted = re.search(r"(\d+) functions", head)
            if counted and int(counted.group(1)) != len(names):
                raise SystemExit(f"{path}: {section} {table}: header says {counted.group(1)} names, the list has {len(names)}")
            out.append((section, kind, table, base_of(head) if kind == "class" else "", names))
        for i in range(first, len(out)):
            section_, kind, table, base, names = out[i]
            if kind == "class" and not base:
                out[i] = (section_, kind, table, listed_bases.get(table, ""), names)
    # A later registration's names join the table it adds them to.
    for table, names in additions:
        for i, (section_, kind, listed, base, present) in enumerate(out):
            if listed == table:
                out[i] = (section_, kind, listed, base, present + [n for n in names if n not in present])
    return out


# "- `a` is declared in `Base`, ..." or "- The rows of `a`, of `b` ... bind members declared in `Base` ..."
DECLARED_IN_BASE = re.compile(r"^- (?:The rows of )?((?:`\w+`(?:, | and |, and |, of | and of )?)+) (?:is declared in|bind members declared in) `(\w+)`")


def row_owner(block, names):
    """The declaring class of a row: the block's class unless a note names a base for all its names."""
    owners = {block["declared"].get(name) for name in names}
    return owners.pop() if len(owners) == 1 and None not in owners else block["owner"]


def read_rows(path, wanted):
    out = []
    errors = []
    for section, lines in sections(path, wanted):
        block = None

        def close():
            if block and block["counts"]:
                total = sum(len(r[3]) for r in block["rows"])
                types = len(block["rows"])
                if (total, types) != block["counts"]:
                    errors.append(f"{section} {block['table']}: header says {block['counts']}, rows give {(total, types)}")

        for line in lines:
            counts = COUNT.findall(line)
            ticked = TICKED.findall(line)
            if line.startswith("**"):
                close()
                block = None
                continue
            if counts and (ticked and line.startswith("`") or line.startswith("The global environment")):
                close()
                table = ticked[0] if line.startswith("`") else ""
                base = base_of(line)
                declared = re.search(r"the `(\w+)` singleton|declared by `(\w+)`|of class `(\w+)`", line)
                owner = next((g for g in declared.groups() if g), table) if declared else table
                if line.startswith("`g_app`"):
                    owner = ""
                block = {"table": table, "owner": owner, "rows": [], "base": base, "counts": None if len(counts) > 1 else tuple(map(int, counts[0])),
                         "groups": [tuple(map(int, c)) for c in counts], "declared": {}}
                out.append((section, block))
                continue
            if block is not None and line.startswith("Members of `"):
                # A table filled from two classes: each group is its own block with its own counts.
                close()
                owner = TICKED.findall(line)[0]
                index = sum(1 for s, b in out if b["table"] == block["table"] and b.get("group"))
                block = {"table": block["table"], "owner": owner, "rows": [], "counts": block["groups"][index],
                         "groups": block["groups"], "group": True, "base": "", "declared": {}}
                out.append((section, block))
                continue
            declared = DECLARED_IN_BASE.match(line)
            if block is not None and declared:
                # Rows whose members a base class declares take the object as that base.
                names = set(TICKED.findall(declared.group(1)))
                block["declared"].update({name: declared.group(2) for name in names})
                continue
            if block is not None and line.startswith("|") and not line.startswith("|---"):
                cells = [c.strip() for c in line.strip("|").split("|")]
                if len(cells) < 2 or cells[0] == "Function type":
                    continue
                names = TICKED.findall(cells[-1])
                if names:
                    block["rows"].append((section, block["table"], cells[0], names))
        close()
    rows = [(s, b["table"], row_owner(b, r[3]), r[2], r[3]) for s, b in out for r in b["rows"]]
    bases = {b["table"]: b["base"] for s, b in out if b["base"]}
    return rows, bases, errors


ADAPTER_ROW = re.compile(r"^\| ([^|]+?) \| ((?:`\w+\.\w+`(?:, | and )?)+)")


def adapter_type(cell):
    """The adapter type of a catalogue row's first cell, or None for other tables."""
    if cell == "none":
        return "void ()"
    if cell.startswith("`"):
        params = TICKED.findall(cell)
        if ", ".join(f"`{p}`" for p in params) != cell:
            return None
        return f"void ({', '.join(params)})"
    if "`" in cell or not re.fullmatch(r"[\w:<>,&* ]+ \(.*\)( const)?", cell):
        return None
    return cell


def read_adapters(path, wanted):
    out = []
    for section, lines in sections(path, wanted):
        for line in lines:
            match = ADAPTER_ROW.match(line)
            if not match:
                continue
            type_ = adapter_type(match.group(1).strip())
            if type_:
                out.append((section, type_, TICKED.findall(match.group(2))))
    return out


# The window class the reference texts name for another platform; our
# bindings reach the window through its platform-neutral base.
FOREIGN_WINDOW = "WIN32Window"
OUR_WINDOW = "PlatformWindow"
# Bare names in a signature that stand for an object pointer besides the script
# classes: a markup node crosses as a table but is held by a shared pointer.
OBJECT_NAMES_BESIDES_CLASSES = {"KVMLNode", "LuaObject"}


def split_top(text, separators):
    """Splits at any of the separators outside <> and ()."""
    parts, depth, current, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        if depth == 0:
            hit = next((s for s in separators if text.startswith(s, i)), None)
            if hit:
                parts.append(current)
                current = ""
                i += len(hit)
                continue
        current += c
        i += 1
    parts.append(current)
    return [p.strip() for p in parts if p.strip()]


def normalise(type_, objects):
    """One type in the binding texts' notation.

    "T const&" becomes "const T&"; the parallel hash map is Boost's flat map,
    written with its key and value only; a bare object class X stands for
    "const std::shared_ptr<X>&" (objects says which names are classes);
    the other platform's window class is ours.
    """
    type_ = type_.strip().replace(FOREIGN_WINDOW, OUR_WINDOW)
    reference = False
    if type_.endswith("&"):
        reference = True
        type_ = type_[:-1].strip()
    const = False
    if type_.endswith(" const"):
        const, type_ = True, type_[: -len(" const")].strip()
    if type_.startswith("const "):
        const, type_ = True, type_[len("const "):].strip()
    if type_ in objects:
        return f"const std::shared_ptr<{type_}>&"
    open_ = type_.find("<")
    if open_ > 0 and type_.endswith(">"):
        name = type_[:open_]
        arguments = split_top(type_[open_ + 1 : -1], [","])
        if name == "std::function":
            inner = split_signature(arguments[0] if len(arguments) == 1 else type_[open_ + 1 : -1])
            type_ = f"std::function<{signature_text(inner, objects, decay=False)}>"
        else:
            if name == "phmap::flat_hash_map":
                name, arguments = "boost::unordered_flat_map", arguments[:2]
            type_ = f"{name}<{', '.join(normalise(a, set()) for a in arguments)}>"
    return ("const " if const else "") + type_ + ("&" if reference else "")


def split_signature(text):
    """"R (A1, A2) const" as (R, [A1, A2], const)."""
    text = text.strip()
    const = text.endswith(" const")
    if const:
        text = text[: -len(" const")]
    depth = 0
    for i, c in enumerate(text):
        depth += c in "<"
        depth -= c in ">"
        if c == "(" and depth == 0:
            return text[:i].strip(), split_top(text[i + 1 : text.rindex(")")], [","]), const
    raise SystemExit(f"not a signature: {text!r}")


def decayed(type_):
    type_ = type_.strip()
    if type_.endswith("&"):
        type_ = type_[:-1].strip()
    if type_.startswith("const "):
        type_ = type_[len("const "):]
    return type_


def signature_text(parts, objects, decay):
    """A member signature as the binding texts write it, or with decay an
    adapter signature: parameters decayed, an object parameter by its class."""
    result, params, const = parts
    written = []
    for param in params:
        param = normalise(param, objects)
        if decay:
            param = decayed(param)
            if param.startswith("std::shared_ptr<") and param[16:-1] in objects:
                param = param[16:-1]
        written.append(param)
    return f"{normalise(result, objects)} ({', '.join(written)})" + (" const" if const and not decay else "")


TYPE_NAME = re.compile(r"^(?:[A-Za-z_]\w*(?:::\w+)*|unsigned (?:char|short|int|long long)|signed char|long long)$")


def is_type(text):
    text = decayed(text).removesuffix(" const")
    return "`" not in text and bool(TYPE_NAME.match(text.split("<")[0].strip()))


def take_signature(text):
    """The signature at the start of text and what follows it, or None."""
    depth = 0
    for i, c in enumerate(text):
        depth += c in "<("
        depth -= c in ">)"
        if c == ")" and depth == 0 and "(" in text[:i]:
            end = i + 1
            if text.startswith(" const", end):
                end += len(" const")
            result, params, _ = split_signature(text[:end])
            if not is_type(result) or not all(is_type(p) for p in params):
                return None
            return text[:end], text[end:]
    return None


LABEL = re.compile(r"^((?:`[^`]+`|[\w ,-])+?)(?: \((\d+)\))?(?:, by class)?:(?: (.*))?$")
HEADING_COUNT = re.compile(r"^(.+) \((\d+)\)(?:, by class)?:$")
SECTION_TOTAL = re.compile(r"The (\d+) (?:adapters|signatures)\b")
# An engine member "Class::name" or a plain function "name"; a capitalised
# name alone is a remark ("through `PlatformWindow`").
MEMBER = re.compile(r"`(\w+::\w+|[a-z]\w*)`")


def signatures_of(rest):
    """(class or None, signature, members) of a line's list, or None when
    the line is prose rather than a list of signatures."""
    out = []
    owner = None
    rest = rest.strip().rstrip(".;")
    while rest:
        named = re.match(r"^`(\w+)`: ", rest)
        if named:
            owner, rest = named.group(1), rest[named.end():]
        taken = take_signature(rest)
        if not taken:
            return None
        signature, rest = taken
        if rest.startswith(": "):
            members = [m.replace(FOREIGN_WINDOW, OUR_WINDOW) for m in MEMBER.findall(rest)]
            if not members:
                return None
            out.append((owner, signature, members))
            break
        out.append((owner, signature, []))
        if rest and not re.match(r"^[;,] ", rest):
            return None
        rest = rest[2:]
    return out


def read_catalogue(section, lines, objects, errors):
    """Signature entries (group, signature, members) of one catalogue section."""
    entries = []
    groups = []  # [label, stated count, entries so far, indent of its items]
    total = None

    def close(upto_indent=-2):
        while groups and groups[-1][3] > upto_indent:
            label, stated, found, _ = groups.pop()
            if stated is not None and stated != found:
                errors.append(f"{section} {label}: says {stated}, lists {found}")

    def add(group, signature, members):
        entries.append((group, signature, members))
        for g in groups:
            g[2] += 1

    for line in lines:
        found_total = SECTION_TOTAL.search(line)
        if found_total and total is None:
            total = int(found_total.group(1))
        item = re.match(r"^( *)- (.*)$", line)
        if not item:
            if line.startswith("**") or line.startswith("|"):
                close()
                continue
            heading = HEADING_COUNT.match(line)
            if heading or re.match(r"^[A-Z][\w ]*:$", line):
                close()
                label = heading.group(1) if heading else line[:-1]
                groups.append([label, int(heading.group(2)) if heading else None, 0, -1])
            elif line.strip() and groups and groups[-1][3] >= 0:
                close()
            continue
        indent, body = len(item.group(1)), item.group(2)
        close(indent - 1) if groups and groups[-1][3] >= indent else None
        label = LABEL.match(body)
        if label and "(" not in label.group(1):
            name = label.group(1).strip("`")
            stated = int(label.group(2)) if label.group(2) else None
            rest = label.group(3) or ""
            listed = signatures_of(rest) if rest else []
            if listed is None:
                continue
            groups.append([name, stated, 0, indent])
            for owner, signature, members in listed:
                add(owner or name, signature, members)
            if rest:
                close(indent - 1)
            continue
        for owner, signature, members in signatures_of(body) or []:
            add(owner or (groups[-1][0] if groups else ""), signature, members)
    close()
    if total is not None and total != len(entries):
        errors.append(f"{section}: says {total} in all, lists {len(entries)}")
    return entries


SINGLETON_LINE = re.compile(r"^- `(g_\w+)`: (.*)\.$")
SINGLETON_CLASS = re.compile(r"^`(\w+)` \((\d+)\): (.*)$")


def read_singletons(section, lines, objects, errors):
    out = []
    for line in lines:
        match = SINGLETON_LINE.match(line)
        if not match:
            continue
        table = match.group(1)
        for part in match.group(2).split(" — "):
            head = SINGLETON_CLASS.match(part.strip())
            if not head:
                errors.append(f"{section} {table}: unreadable class part {part[:40]!r}")
                continue
            cls, stated = head.group(1).replace(FOREIGN_WINDOW, OUR_WINDOW), int(head.group(2))
            entries = split_top(head.group(3), ["; "])
            for entry in entries:
                signature, names = entry.split(" → ")
                text = signature_text(split_signature(signature), objects, decay=False)
                out.append((section, table, cls, text, TICKED.findall(names)))
            if len(entries) != stated:
                errors.append(f"{section} {table} {cls}: says {stated}, lists {len(entries)}")
    return out


WRAPPER_HEAD = re.compile(r"^\*\*`(\w+)`\*\*(?::\s*(.*))?")
CONST_METHOD = re.compile(r",? ?\(?const method\)?$")
WRAPPER_TOTALS = re.compile(r"holds its (\d+) instances whose result is (.*?)\. They belong to (\d+) classes and serve (\d+) script functions")


def wrapper_rows(lines):
    """(heading name, heading rest, cells) of each row of the "| Result |" or
    "| Class | Result |" tables under bold headings."""
    head = None
    for line in lines:
        match = WRAPPER_HEAD.match(line)
        if match:
            head = match.group(1), match.group(2) or ""
            continue
        if head and line.startswith("| ") and not line.startswith("|---"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if cells[0] in ("Result", "Class"):
                continue
            yield head[0], head[1], cells


def method_signature(result, parameters, objects):
    """A method's signature from a table row's result and parameter cells."""
    const = bool(CONST_METHOD.search(parameters))
    parameters = CONST_METHOD.sub("", parameters).strip()
    params = [] if parameters in ("none", "") else split_top(parameters, [","])
    text = f"{result.strip('`')} ({', '.join(params)})" + (" const" if const else "")
    return signature_text(split_signature(text), objects, decay=False)


def read_wrappers(section, lines, objects, errors):
    """Member wrappers per class (tables headed by a class) and singleton
    wrappers per table (headed by a g_ table with its classes)."""
    functors, singletons = [], []
    classes, functions, by_result = set(), 0, {}
    for name, rest, cells in wrapper_rows(lines):
        if name.startswith("g_"):
            owners = TICKED.findall(rest.split("(")[0])
            cls = cells[0].strip("`") if len(cells) == 4 else (owners[0] if owners else "")
            result, parameters, names = cells[-3], cells[-2], cells[-1]
            # "*" stands for the functions a long row leaves unnamed ("and 29 others").
            listed = TICKED.findall(names) + (["*"] if re.search(r"and \d+ others", names) else [])
            singletons.append((section, name, cls, method_signature(result, parameters, objects), listed))
            continue
        result, parameters, names = cells[0], cells[1], TICKED.findall(cells[2])
        functors.append((section, name, method_signature(result, parameters, objects), names))
        classes.add(name)
        # A long row names its first functions and counts the rest ("and 19 others").
        others = re.search(r"and (\d+) others", cells[2])
        functions += len(names) + (int(others.group(1)) if others else 0)
        by_result[result.strip("`")] = by_result.get(result.strip("`"), 0) + 1
    for line in lines:
        totals = WRAPPER_TOTALS.search(line)
        if not totals:
            continue
        stated = {m.group(1): int(m.group(2)) for m in re.finditer(r"`([^`]+)` \((\d+)\)", totals.group(2))}
        found = (len(functors), len(classes), functions)
        if (int(totals.group(1)), int(totals.group(3)), int(totals.group(4))) != found:
            errors.append(f"{section}: says {totals.group(1)} instances of {totals.group(3)} classes serving {totals.group(4)} functions, lists {found}")
        if stated != by_result:
            errors.append(f"{section}: says {stated} by result, lists {by_result}")
    return functors, singletons


# "| Class | Arguments after the object | Script functions |", "| first argument |
# further arguments | Script functions |" or "| Arguments | Script functions |".
ADAPTER_TABLE_HEAD = re.compile(r"^\| (?:Class \| )?(?:first argument \| )?(?:further arguments|Arguments[^|]*) \| [Ss]cript functions \|")
# "`UIMap`:" or "**`Item`**": the class of the object the rows below take first.
CLASS_HEADING = re.compile(r"^(?:`(\w+)`:|\*\*`(\w+)`\*\*)$")
RESULT_HEADING = re.compile(r"^`([^`]+)` results:$")
PLAIN_HEADING = re.compile(r"^([A-Z][\w ,-]*):$")
NUMBER_WORDS = {w: i for i, w in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
    "sixteen seventeen eighteen nineteen".split())}
NUMBER_WORDS.update({w: 10 * (i + 2) for i, w in enumerate("twenty thirty forty fifty sixty seventy eighty ninety".split())})
ADAPTER_TOTAL = re.compile(r"(?:holds the|There are) ([\w-]+) (?:instances|bound-function adapters)\b")
RESULT_TOTAL = re.compile(r"(\d+) with an? `([^`]+)` result")
OTHERS = re.compile(r",? and (\d+) others$")


def count_of(text):
    """A count written in digits or in words ("thirty-eight"), or None."""
    if text.isdigit():
        return int(text)
    parts = text.lower().split("-")
    if not all(p in NUMBER_WORDS for p in parts):
        return None
    return sum(NUMBER_WORDS[p] for p in parts)


def argument_types(cell):
    """The types of an arguments cell, or None when the cell is prose."""
    if cell in ("none", "no arguments"):
        return []
    types = [t.strip().strip("`") for t in split_top(cell, [","])]
    return types if all(is_type(t) and "`" not in t for t in types) else None


def script_functions(cell, table):
    """The script functions of a names cell as "table.name" and the count of
    those it leaves unnamed ("and 19 others"), or None when the cell is prose.
    A segment may name its table before ("`g_game`: `use`") or after ("`use`
    of `g_game`"); a bare name belongs to the class table."""
    out, others = [], 0
    for segment in cell.split("; "):
        segment = segment.strip()
        unnamed = OTHERS.search(segment)
        if unnamed:
            others += int(unnamed.group(1))
            segment = segment[: unnamed.start()]
        owner = table
        before = re.match(r"^`(\w+)`: ", segment)
        if before:
            owner, segment = before.group(1), segment[before.end():]
        after = re.search(r" of `(\w+)`$", segment)
        if after:
            owner, segment = after.group(1), segment[: after.start()]
        names = re.split(r", (?:and )?| and ", segment)
        if not all(re.fullmatch(r"`\w+(?:\.\w+)?`", n) for n in names):
            return None
        for name in (n.strip("`") for n in names):
            if "." not in name and not owner:
                return None
            out.append(name if "." in name else f"{owner}.{name}")
    return out, others


def read_adapter_tables(section, lines, objects, errors):
    """Adapter signatures (group, signature, script functions, unnamed count) of a section
    that lists its instances as tables of arguments and script functions,
    grouped under class or result headings. The section's stated totals
    (in all and per result) are checked."""
    entries = []
    result, cls, label, columns = "void", None, "", None
    for line in lines:
        heading = RESULT_HEADING.match(line) or CLASS_HEADING.match(line) or PLAIN_HEADING.match(line)
        if heading and not line.startswith("|"):
            columns = None
            if heading.re is RESULT_HEADING:
                result, cls, label = heading.group(1), None, line[:-1].replace("`", "")
            elif heading.re is CLASS_HEADING:
                cls = label = heading.group(1) or heading.group(2)
            else:
                cls, label = None, heading.group(1)
            continue
        if ADAPTER_TABLE_HEAD.match(line):
            columns = [c.strip() for c in line.strip().strip("|").split("|")]
            continue
        if not line.startswith("|"):
            if line.strip():
                columns = None
            continue
        if columns is None or line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != len(columns):
            continue
        row = dict(zip(columns, cells))
        owner = row["Class"].strip("`") if "Class" in row else cls
        first = argument_types(row["first argument"]) if "first argument" in row else []
        further = argument_types(cells[-2])
        functions = script_functions(cells[-1], owner)
        if first is None or further is None or functions is None or ("Class" in row and not re.fullmatch(r"`\w+`", row["Class"])):
            continue  # a row that reads as prose is no adapter
        params = ([owner] if owner else []) + first + further
        # A pointer the table spells out is an object, held by its class like a bare one.
        pointed = [p[len("std::shared_ptr<"):-1] for p in params if p.startswith("std::shared_ptr<") and p.endswith(">")]
        text = signature_text((result, params, False), objects | set(pointed), decay=True)
        group = owner or (pointed[0] if first and pointed else label)
        entries.append((group, text) + functions)
    text = "\n".join(lines)
    total = ADAPTER_TOTAL.search(text)
    if total and count_of(total.group(1)) != len(entries):
        errors.append(f"{section}: says {total.group(1)} in all, lists {len(entries)}")
    by_result = {}
    for _, signature, _, _ in entries:
        found = split_signature(signature)[0]
        by_result[found] = by_result.get(found, 0) + 1
    for count, result_ in RESULT_TOTAL.findall(text):
        if by_result.get(result_, 0) != int(count):
            errors.append(f"{section}: says {count} with a {result_} result, lists {by_result.get(result_, 0)}")
    return entries


def read_catalogues(path, wanted, objects):
    """Functors per class, singleton members per table and adapter signatures."""
    functors, singletons, adapters, errors = [], [], [], []
    for section, lines in sections(path, wanted):
        if any(ADAPTER_TABLE_HEAD.match(line) for line in lines):
            adapters += [(section,) + entry for entry in read_adapter_tables(section, lines, objects, errors)]
            continue
        if any(SINGLETON_LINE.match(line) for line in lines):
            singletons += read_singletons(section, lines, objects, errors)
            continue
        if any(WRAPPER_HEAD.match(line) for line in lines):
            found = read_wrappers(section, lines, objects, errors)
            functors += found[0]
            singletons += found[1]
            continue
        # A functor list writes each member's own signature, not the adapter's.
        of_members = any("Each entry is a member signature" in line for line in lines)
        for group, signature, members in read_catalogue(section, lines, objects, errors):
            parts = split_signature(signature)
            if of_members:
                functors.append((section, group, signature_text(parts, objects, decay=False), []))
            else:
                adapters.append((section, group, signature_text(parts, objects, decay=True), members, None))
    return functors, singletons, adapters, [f"{path}: {e}" for e in errors]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--names", action="append", default=[])
    parser.add_argument("--rows", action="append", default=[])
    parser.add_argument("--adapters", action="append", default=[])
    parser.add_argument("--catalogues", action="append", default=[])
    parser.add_argument("--sections", required=True, help="comma-separated section numbers to read")
    parser.add_argument("outdir")
    args = parser.parse_args()
    wanted = set(args.sections.split(","))

    tables = [t for path in args.names for t in read_names(path, wanted)]
    rows = []
    errors = []
    bases = {}
    for path in args.rows:
        found, found_bases, failed = read_rows(path, wanted)
        rows += found
        bases.update(found_bases)
        errors += [f"{path}: {e}" for e in failed]

    out = Path(args.outdir)
    out.mkdir(parents=True, exist_ok=True)
    with open(out / "tables.tsv", "w", encoding="utf-8") as f:
        f.write("# section\tkind\ttable\tbase\tnames\n")
        for section, kind, table, base, names in tables:
            base = base or (bases.get(table, "") if kind == "class" else "")
            f.write(f"{section}\t{kind}\t{table}\t{base}\t{','.join(names)}\n")
    with open(out / "rows.tsv", "w", encoding="utf-8") as f:
        f.write("# section\ttable\tdeclaring class\tfunction type\tnames\n")
        for section, table, owner, type_, names in rows:
            f.write(f"{section}\t{table}\t{owner}\t{type_}\t{','.join(names)}\n")
    if args.adapters:
        with open(out / "adapters.tsv", "w", encoding="utf-8") as f:
            f.write("# section\tadapter type\tnames\n")
            for path in args.adapters:
                for section, type_, names in read_adapters(path, wanted):
                    f.write(f"{section}\t{type_}\t{','.join(names)}\n")
    if args.catalogues:
        objects = {t[2] for t in tables if t[1] == "class"} | OBJECT_NAMES_BESIDES_CLASSES
        functors, singletons, adapters = [], [], []
        for path in args.catalogues:
            found = read_catalogues(path, wanted, objects)
            functors += found[0]
            singletons += found[1]
            adapters += found[2]
            errors += found[3]
        with open(out / "functors.tsv", "w", encoding="utf-8") as f:
            f.write("# section\tclass\tmember signature\tscript names\n")
            for section, cls, type_, names in functors:
                f.write(f"{section}\t{cls}\t{type_}\t{','.join(names)}\n")
        with open(out / "singletons.tsv", "w", encoding="utf-8") as f:
            f.write("# section\ttable\tclass\tmember signature\tnames\n")
            for section, table, cls, type_, names in singletons:
                f.write(f"{section}\t{table}\t{cls}\t{type_}\t{','.join(names)}\n")
        with open(out / "catalogue.tsv", "w", encoding="utf-8") as f:
            f.write("# section\tgroup\tadapter signature\tengine functions or script functions\t[unnamed script functions]\n")
            for section, group, type_, members, others in adapters:
                unnamed = "" if others is None else f"\t{others}"
                f.write(f"{section}\t{group}\t{type_}\t{','.join(members)}{unnamed}\n")
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--names", action="append", default=[])
    parser.add_argument("--rows", action="append", default=[])
    parser.add_argument("--adapters", action="append", default=[])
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
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

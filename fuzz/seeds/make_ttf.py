#!/usr/bin/env python3
"""Writes a tiny TrueType font (notdef, space, A, B, C) for the TrueType
fuzzer's seed corpus: the smallest file FreeType loads as a scalable font."""
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def glyph(contours):
    """One simple glyph from closed contours of on-curve points."""
    points = [p for c in contours for p in c]
    if not points:
        return b""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes([1] * len(points))  # on-curve, 16-bit deltas
    x = y = 0
    dx = b""
    dy = b""
    for px, py in points:
        dx += struct.pack(">h", px - x)
        dy += struct.pack(">h", py - y)
        x, y = px, py
    out += dx + dy
    return out + b"\0" * (len(out) % 2)


def main(path):
    glyphs = [
        glyph([[(50, 0), (50, 700), (450, 700), (450, 0)]]),
        glyph([]),
        glyph([[(0, 0), (250, 700), (500, 0)], [(150, 100), (350, 100), (250, 400)]]),
        glyph([[(50, 0), (50, 700), (400, 700), (450, 350), (400, 0)]]),
        glyph([[(450, 0), (50, 100), (50, 600), (450, 700), (450, 600), (150, 500), (150, 200), (450, 100)]]),
    ]
    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = struct.pack(">%dI" % len(offsets), *offsets)
    hmtx = b"".join(struct.pack(">Hh", 500, 0) for _ in glyphs)
    # cmap format 4: space, A-C, then the closing segment.
    seg_ends, seg_starts, deltas = [0x20, 0x43, 0xFFFF], [0x20, 0x41, 0xFFFF], [1 - 0x20, 2 - 0x41, 1]
    n = len(seg_ends)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 2, 0, 2 * n - 2)
    sub += struct.pack(">%dH" % n, *seg_ends) + b"\0\0" + struct.pack(">%dH" % n, *seg_starts)
    sub += struct.pack(">%dh" % n, *deltas) + struct.pack(">%dH" % n, *([0] * n))
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                       0, 0, 500, 700, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 500, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0,
                       len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, len(glyphs), 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    family = "Fuzz".encode("utf-16-be")
    name = struct.pack(">HHH", 0, 2, 6 + 24) + struct.pack(">HHHHHH", 3, 1, 0x409, 1, len(family), 0)
    name += struct.pack(">HHHHHH", 3, 1, 0x409, 2, len(b"\0R"), len(family)) + family + b"\0R"
    post = struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"loca": loca,
              b"maxp": maxp, b"name": name, b"post": post}
    count = len(tables)
    out = struct.pack(">IHHHH", 0x10000, count, 128, 3, count * 16 - 128)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(out + body)
    head_at = offset + body.index(head)
    adjust = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
    font[head_at + 8:head_at + 12] = struct.pack(">I", adjust)
    with open(path, "wb") as f:
        f.write(bytes(font))


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Writes the PNG decoding corpus and the pixels each file must decode to.

Every colour type and bit depth, Adam7 or not, with and without tRNS, and with
no colour chunk or one of gAMA, sRGB, iCCP, cHRM+gAMA, at 1x1, 3x7 and 33x5.
Only the Python standard library is used: samples, filters, zlib and chunks are
written here, so the expected pixels do not come from any PNG decoder.

The expected pixels are the file's own samples: grey and palette expanded to
RGB, samples below 8 bits scaled to 0..255 (v * 255 / (2^depth - 1)), 16-bit
samples reduced by rounding to nearest, (v * 255 + 32895) >> 16, and alpha 0
where tRNS matches (compared at the full bit depth). Colour chunks change
nothing: an interlaced file or one with gAMA decodes like the plain one.
Images with alpha or tRNS give blue, green, red, alpha bytes, others blue,
green, red.

Usage: make_corpus.py OUTPUT_DIR   (writes *.png and expected.txt there)
"""
import struct
import sys
import zlib
from pathlib import Path

GRAY, RGB, PALETTE, GRAY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GRAY: 1, RGB: 3, PALETTE: 1, GRAY_ALPHA: 2, RGBA: 4}
NAMES = {GRAY: "gray", RGB: "rgb", PALETTE: "pal", GRAY_ALPHA: "grayalpha", RGBA: "rgba"}
DEPTHS = {GRAY: (1, 2, 4, 8, 16), RGB: (8, 16), PALETTE: (1, 2, 4, 8),
          GRAY_ALPHA: (8, 16), RGBA: (8, 16)}
SIZES = ((1, 1), (3, 7), (33, 5))
# Adam7 passes: x start, y start, x step, y step.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def fake_icc_profile(gray):
    """A well-formed ICC header with no tags: enough for decoders to accept the chunk."""
    header = bytearray(144)
    struct.pack_into(">I", header, 0, len(header))
    struct.pack_into(">I", header, 8, 0x02100000)
    header[12:16] = b"mntr"
    header[16:20] = b"GRAY" if gray else b"RGB "
    header[20:24] = b"XYZ "
    header[36:40] = b"acsp"
    struct.pack_into(">iii", header, 68, 63190, 65536, 54061)  # D50 in s15Fixed16
    return bytes(header)


def colour_chunks(variant, gray):
    if variant == "plain":
        return b""
    if variant == "gama":  # gamma 1.0: far from sRGB, so a converting decoder changes values
        return chunk(b"gAMA", struct.pack(">I", 100000))
    if variant == "srgb":
        return chunk(b"sRGB", b"\x00")
    if variant == "iccp":
        return chunk(b"iCCP", b"kivo test\x00\x00" + zlib.compress(fake_icc_profile(gray)))
    if variant == "chrm":
        primaries = (31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)
        return chunk(b"cHRM", struct.pack(">8I", *primaries)) + chunk(b"gAMA",
                                                                      struct.pack(">I", 55555))
    raise ValueError(variant)


def samples(colour, depth, width, height):
    """Rows of per-pixel sample tuples: a pattern over the whole range of the depth."""
    top = (1 << depth) - 1
    n = CHANNELS[colour]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            i = y * width + x
            pixel = []
            for c in range(n):
                if depth == 16:
                    # Low bytes matter: rounding differs from taking the high byte.
                    v = (i * 40503 + c * 12345 + y * 977) & 0xFFFF
                elif colour == PALETTE:
                    v = (i * 7 + y) % min(top + 1, 13)
                else:
                    v = (i * 5 + c * 3 + y) % (top + 1)
                pixel.append(v)
            row.append(tuple(pixel))
        rows.append(row)
    if depth == 16 and colour in (GRAY, RGB) and width * height >= 3:
        # One pixel equal to the tRNS colour, one that matches it only in the high bytes.
        rows[0][1] = trns_colour(colour, depth)
        rows[-1][-1] = tuple(v ^ 0x01 for v in trns_colour(colour, depth))
    return rows


def palette(depth):
    count = min(1 << depth, 13)
    return [((k * 37) & 0xFF, (k * 91 + 5) & 0xFF, (255 - k * 19) & 0xFF) for k in range(count)]


def trns_colour(colour, depth):
    n = 1 if colour == GRAY else 3
    if depth == 16:
        return tuple(0x1234 + c * 0x1111 for c in range(n))
    return tuple(1 % (1 << depth) for _ in range(n)) if colour == GRAY else (3, 6, 9)


def trns_chunk(colour, depth):
    if colour == PALETTE:
        return chunk(b"tRNS", bytes((0, 100, 200)[: min(3, 1 << depth)]))  # the rest opaque
    return chunk(b"tRNS", struct.pack(">%dH" % (1 if colour == GRAY else 3),
                                      *trns_colour(colour, depth)))


def pack_row(pixels, depth):
    """Bytes of one scanline (without the filter byte)."""
    if depth == 16:
        return b"".join(struct.pack(">%dH" % len(p), *p) for p in pixels)
    if depth == 8:
        return bytes(v for p in pixels for v in p)
    out, acc, bits = bytearray(), 0, 0
    for p in pixels:
        for v in p:
            acc = (acc << depth) | v
            bits += depth
            if bits == 8:
                out.append(acc)
                acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp):
    """Each row with its filter byte; the filter type cycles so every one is used."""
    out = bytearray()
    prior = bytes(len(rows[0])) if rows else b""
    for index, raw in enumerate(rows):
        kind = index % 5
        line = bytearray()
        for i, v in enumerate(raw):
            a = raw[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            line.append((v - predictor) & 0xFF)
        out.append(kind)
        out += line
        prior = raw
    return bytes(out)


def image_data(rows, depth, channels, interlaced):
    bpp = max(1, depth * channels // 8)
    height, width = len(rows), len(rows[0])
    if not interlaced:
        return filter_rows([pack_row(r, depth) for r in rows], bpp)
    data = b""
    for x0, y0, dx, dy in ADAM7:
        sub = [[rows[y][x] for x in range(x0, width, dx)] for y in range(y0, height, dy)]
        if sub and sub[0]:
            data += filter_rows([pack_row(r, depth) for r in sub], bpp)
    return data


def png_file(colour, depth, rows, interlaced, trns, variant):
    height, width = len(rows), len(rows[0])
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                      1 if interlaced else 0))
    out += colour_chunks(variant, colour in (GRAY, GRAY_ALPHA))
    if colour == PALETTE:
        out += chunk(b"PLTE", bytes(v for entry in palette(depth) for v in entry))
    if trns:
        out += trns_chunk(colour, depth)
    compressed = zlib.compress(image_data(rows, depth, CHANNELS[colour], interlaced), 9)
    # Interlaced files split their data over several IDAT chunks.
    step = 40 if interlaced else len(compressed)
    for start in range(0, len(compressed), step):
        out += chunk(b"IDAT", compressed[start:start + step])
    return out + chunk(b"IEND", b"")


def to8(v, depth):
    if depth == 16:
        return (v * 255 + 32895) >> 16
    return v * 255 // ((1 << depth) - 1)


def expected_pixels(colour, depth, rows, trns):
    """The decoded bytes: B, G, R (and A when the image has alpha or tRNS), row after row."""
    alpha = trns or colour in (GRAY_ALPHA, RGBA)
    out = bytearray()
    table = palette(depth) if colour == PALETTE else None
    trns_alpha = (0, 100, 200)[: min(3, 1 << depth)]
    key = trns_colour(colour, depth) if trns and colour != PALETTE else None
    for row in rows:
        for p in row:
            if colour == PALETTE:
                r, g, b = table[p[0]]
                a = trns_alpha[p[0]] if trns and p[0] < len(trns_alpha) else 255
            else:
                if colour in (GRAY, GRAY_ALPHA):
                    r = g = b = to8(p[0], depth)
                else:
                    r, g, b = (to8(v, depth) for v in p[:3])
                a = to8(p[-1], depth) if colour in (GRAY_ALPHA, RGBA) else 255
                if key is not None and tuple(p) == key:
                    a = 0
            out += bytes((b, g, r, a) if alpha else (b, g, r))
    return bytes(out), "bgra" if alpha else "bgr"


def main():
    outdir = Path(sys.argv[1])
    outdir.mkdir(parents=True, exist_ok=True)
    for old in outdir.glob("*.png"):
        old.unlink()
    lines = []
    for colour, depths in DEPTHS.items():
        for depth in depths:
            for trns in (False, True) if colour in (GRAY, RGB, PALETTE) else (False,):
                for width, height in SIZES:
                    rows = samples(colour, depth, width, height)
                    key = "%s%d%s-%dx%d" % (NAMES[colour], depth, "-trns" if trns else "",
                                            width, height)
                    pixels, layout = expected_pixels(colour, depth, rows, trns)
                    lines.append("pixels %s %d %d %s %s" % (key, width, height, layout,
                                                            pixels.hex()))
                    for interlaced in (False, True):
                        for variant in ("plain", "gama", "srgb", "iccp", "chrm"):
                            name = "%s%s-%s.png" % (key, "-adam7" if interlaced else "",
                                                    variant)
                            (outdir / name).write_bytes(
                                png_file(colour, depth, rows, interlaced, trns, variant))
                            lines.append("file %s %s" % (name, key))
    (outdir / "expected.txt").write_text(
        "# Written by make_corpus.py: 'pixels KEY WIDTH HEIGHT LAYOUT HEX', 'file NAME KEY'\n" +
        "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

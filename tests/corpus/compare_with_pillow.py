#!/usr/bin/python3
"""Decodes every PNG under the given folders with kivo and with Pillow (an
independent decoder) and compares the pixels exactly.

Pillow is asked for the file's own samples as kivo gives them: blue, green,
red (and alpha for images with an alpha channel or tRNS). Where Pillow itself
loses information the comparison says so instead of guessing:
  - 16-bit colour and grey+alpha images: Pillow keeps only the high byte of
    each sample, so kivo's rounded value must be one that a sample with that
    high byte rounds to (at most two values);
  - grey images below 8 bits with tRNS: Pillow compares the unscaled tRNS
    value with scaled samples, so alpha is taken from Pillow's samples and the
    tRNS value scaled the same way.

Usage: compare_with_pillow.py DECODER FOLDER...
Prints the counts tried / identical / different / refused, then each
difference and refusal.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

Image.MAX_IMAGE_PIXELS = None


def header(path):
    """Bit depth, colour type and the tRNS chunk (or None) read from the file."""
    with open(path, "rb") as f:
        data = f.read()
    depth, colour = data[24], data[25]
    pos, trns = 8, None
    while pos + 8 <= len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind = data[pos + 4:pos + 8]
        if kind == b"tRNS":
            trns = data[pos + 8:pos + 8 + length]
        if kind in (b"IDAT", b"IEND"):
            break
        pos += 12 + length
    return depth, colour, trns


def round16(high):
    """The 8-bit values kivo can give for a 16-bit sample whose high byte is `high`."""
    low = (high * 256 * 255 + 32895) >> 16
    top = ((high * 256 + 255) * 255 + 32895) >> 16
    return low, top


def pillow_pixels(path):
    """(width, height, bytes per pixel, pixels, sixteen) as kivo should decode the file,
    where `sixteen` marks 16-bit colour samples that Pillow truncated."""
    depth, colour, trns = header(path)
    im = Image.open(path)
    im.load()
    alpha = colour in (4, 6) or trns is not None
    w, h = im.size
    if colour == 0 and trns is not None and len(trns) == 2:
        # Grey with tRNS: alpha from the samples themselves (see above).
        key = struct.unpack(">H", trns)[0]
        if depth == 16:
            samples = list(im.getdata())
            out = bytearray()
            for v in samples:
                g = (v * 255 + 32895) >> 16
                out += bytes((g, g, g, 0 if v == key else 255))
            return w, h, 4, bytes(out), False
        grey = im.convert("L").tobytes()
        scaled = key * 255 // ((1 << depth) - 1) if key < (1 << depth) else -1
        out = bytearray()
        for g in grey:
            out += bytes((g, g, g, 0 if g == scaled else 255))
        return w, h, 4, bytes(out), False
    if colour == 0 and depth == 16:
        out = bytearray()
        for v in im.getdata():
            g = (v * 255 + 32895) >> 16
            out += bytes((g, g, g))
        return w, h, 3, bytes(out), False
    sixteen = depth == 16
    if alpha:
        return w, h, 4, im.convert("RGBA").tobytes("raw", "BGRA"), sixteen
    return w, h, 3, im.convert("RGB").tobytes("raw", "BGR"), sixteen


def matches(kivo, pillow, bpp, sixteen, trns):
    if not sixteen:
        return kivo == pillow
    # Truncated 16-bit samples: each kivo value within the rounding of its high byte.
    for i, (k, p) in enumerate(zip(kivo, pillow)):
        if bpp == 4 and i % 4 == 3 and trns is not None:
            # RGB with tRNS: Pillow cannot tell; alpha must be 0 or 255.
            if k not in (0, 255):
                return False
            continue
        low, top = round16(p)
        if not low <= k <= top:
            return False
    return len(kivo) == len(pillow)


def first_difference(kivo, pillow, w, bpp):
    for i, (k, p) in enumerate(zip(kivo, pillow)):
        if k != p:
            pixel = i // bpp
            return "first at (%d, %d): kivo %s, Pillow %s" % (
                pixel % w, pixel // w, kivo[pixel * bpp:pixel * bpp + bpp].hex(),
                pillow[pixel * bpp:pixel * bpp + bpp].hex())
    return "sizes differ"


def main():
    decoder, folders = sys.argv[1], sys.argv[2:]
    paths, seen = [], set()
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                path = os.path.join(root, name)
                if not name.lower().endswith(".png") or not os.path.isfile(path):
                    continue
                real = os.path.realpath(path)
                if real not in seen:
                    seen.add(real)
                    paths.append(real)
    paths.sort()
    proc = subprocess.Popen([decoder], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    identical, truncated16, different, refused = 0, 0, [], []
    for path in paths:
        proc.stdin.write(path.encode() + b"\n")
        proc.stdin.flush()
        line = proc.stdout.readline().decode(errors="replace").rstrip("\n")
        try:
            expected = pillow_pixels(path)
            pillow_error = None
        except Exception as e:  # Pillow refuses the file
            expected, pillow_error = None, "%s: %s" % (type(e).__name__, e)
        if line.startswith("ERR"):
            refused.append((path, "kivo: " + line[4:] +
                            ("; Pillow: " + pillow_error if pillow_error else "; Pillow decodes it")))
            continue
        w, h, bpp = (int(v) for v in line.split()[1:4])
        kivo = proc.stdout.read(w * h * bpp)
        if expected is None:
            refused.append((path, "Pillow: " + pillow_error + "; kivo decodes it"))
            continue
        pw, ph, pbpp, pillow, sixteen = expected
        trns = header(path)[2]
        if (w, h, bpp) != (pw, ph, pbpp):
            different.append((path, "kivo %dx%d, %d bytes per pixel; Pillow %dx%d, %d" %
                              (w, h, bpp, pw, ph, pbpp)))
        elif matches(kivo, pillow, bpp, sixteen, trns):
            identical += 1
            truncated16 += sixteen
        else:
            different.append((path, first_difference(kivo, pillow, w, bpp)))
    proc.stdin.close()
    proc.wait()
    print("PNG files tried: %d" % len(paths))
    print("identical:       %d (%d of them 16-bit, compared through Pillow's high bytes)" %
          (identical, truncated16))
    print("different:       %d" % len(different))
    print("refused:         %d" % len(refused))
    for path, why in different:
        print("different: %s: %s" % (path, why))
    for path, why in refused:
        print("refused:   %s: %s" % (path, why))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())

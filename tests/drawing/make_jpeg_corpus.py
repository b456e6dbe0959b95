#!/usr/bin/env python3
"""Writes the JPEG decoding corpus and the pixels Pillow decodes each file to.

Two pictures (a photograph-like one, smooth colour with fine noise, and a
chart-like one, flat areas and thin lines) at odd sizes, each as baseline
4:4:4, 4:2:2 and 4:2:0, progressive, greyscale and Adobe CMYK; jpegtran (from
libjpeg-turbo's tools) adds restart markers and arithmetic coding without
re-encoding; the photograph also carries each of the eight EXIF orientations.

The expected pixels are Pillow's: the file opened, turned as its EXIF
orientation says (ImageOps.exif_transpose) and converted to RGB.

Usage: make_jpeg_corpus.py OUTPUT_DIR JPEGTRAN   (writes *.jpg, *.rgb and expected.txt)
"""
import io
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageOps


def photo(width, height):
    pixels = []
    seed = 12345
    for y in range(height):
        for x in range(width):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (seed >> 16) % 17 - 8
            pixels.append((max(0, min(255, x * 255 // width + noise)),
                           max(0, min(255, (x + y) * 255 // (width + height) - noise)),
                           max(0, min(255, 255 - y * 255 // height + noise // 2))))
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    return image


def chart(width, height):
    pixels = []
    for y in range(height):
        for x in range(width):
            if x % 10 == 3 or y == height - 4:
                pixels.append((20, 20, 20))
            elif y > height - (x * 7 % height):
                pixels.append((200, 60, 40) if x < width // 2 else (40, 90, 210))
            else:
                pixels.append((250, 250, 245))
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    return image


def encoded(image, **options):
    out = io.BytesIO()
    image.save(out, "JPEG", **options)
    return out.getvalue()


def jpegtran(tool, data, *arguments):
    return subprocess.run([tool, *arguments], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def variants(name, image, tool):
    yield name + "-baseline-444", encoded(image, quality=90, subsampling=0)
    yield name + "-baseline-422", encoded(image, quality=85, subsampling=1)
    yield name + "-baseline-420", encoded(image, quality=75, subsampling=2)
    yield name + "-progressive-420", encoded(image, quality=80, progressive=True)
    yield name + "-progressive-444", encoded(image, quality=92, progressive=True, subsampling=0)
    yield name + "-optimized", encoded(image, quality=70, optimize=True)
    yield name + "-grey", encoded(image.convert("L"), quality=88)
    yield name + "-grey-progressive", encoded(image.convert("L"), quality=60, progressive=True)
    yield name + "-cmyk", encoded(image.convert("CMYK"), quality=90)
    base = encoded(image, quality=75, subsampling=2)
    yield name + "-restart-1", jpegtran(tool, base, "-restart", "1")
    yield name + "-restart-every-mcu", jpegtran(tool, base, "-restart", "1B")
    yield name + "-restart-progressive", jpegtran(tool, base, "-restart", "1", "-progressive")
    yield name + "-arithmetic", jpegtran(tool, base, "-arithmetic")
    yield name + "-arithmetic-progressive", jpegtran(tool, base, "-arithmetic", "-progressive")


def oriented(image):
    for orientation in range(1, 9):
        exif = Image.Exif()
        exif[0x0112] = orientation
        yield "photo-orientation-%d" % orientation, encoded(image, quality=90,
                                                           exif=exif.tobytes())


def main():
    outdir, tool = Path(sys.argv[1]), sys.argv[2]
    outdir.mkdir(parents=True, exist_ok=True)
    for old in list(outdir.glob("*.jpg")) + list(outdir.glob("*.rgb")):
        old.unlink()
    files = []
    pictures = (("photo", photo(61, 43)), ("chart", chart(40, 29)))
    for name, image in pictures:
        files += list(variants(name, image, tool))
    files += list(oriented(pictures[0][1]))
    lines = []
    for name, data in files:
        (outdir / (name + ".jpg")).write_bytes(data)
        decoded = ImageOps.exif_transpose(Image.open(io.BytesIO(data))).convert("RGB")
        (outdir / (name + ".rgb")).write_bytes(decoded.tobytes())
        lines.append("file %s.jpg %d %d" % (name, decoded.width, decoded.height))
    (outdir / "expected.txt").write_text(
        "# Written by make_jpeg_corpus.py: 'file NAME WIDTH HEIGHT', pixels in NAME.rgb\n" +
        "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

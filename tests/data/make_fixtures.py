#!/usr/bin/env python3
"""Writes the BMP fixtures of tests/data/ with Pillow and ImageMagick, checks
each one, and writes tests/data/README.md describing them.

Every pixel comes from one of the formulas below; tests/interop/fixture_pixels.h
holds the same formulas, so the tests recompute what each file must hold.
Run from anywhere: python3 tests/data/make_fixtures.py  (needs python3-pil and
imagemagick). The files are committed; rerun only to change the set.
"""

import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, __version__ as pillow_version

DATA_DIR = os.path.dirname(os.path.abspath(__file__))


# ---- Pixel formulas (keep in step with tests/interop/fixture_pixels.h) ----

def rgb_colour(x, y):
    """24-bit images: (red, green, blue)."""
    return ((x * 40 + y * 7) % 256, (y * 50 + x * 3) % 256, ((x + y) * 29 + 17) % 256)


def palette_colour(k):
    """Colour number k of the palette images, distinct for k < 256: (red, green, blue)."""
    return ((k * 53) % 256, (k * 97 + 31) % 256, (k * 151 + 11) % 256)


def index4(x, y):
    """Colour number of a 16-colour image."""
    return (x * 3 + y * 5) % 16


def index8(x, y):
    """Colour number of a 64-colour image."""
    return (x * 7 + y * 11) % 64


def grey_level(x, y):
    return (x * 37 + y * 91) % 256


def is_black(x, y):
    return (x * x + 3 * y) % 5 < 2


def colour_of(kind, x, y):
    if kind == "mono":
        return (0, 0, 0) if is_black(x, y) else (255, 255, 255)
    if kind == "grey":
        g = grey_level(x, y)
        return (g, g, g)
    if kind == "palette16":
        return palette_colour(index4(x, y))
    if kind == "palette64":
        return palette_colour(index8(x, y))
    return rgb_colour(x, y)


FORMULA_TEXT = {
    "mono": "black where (x*x + 3*y) % 5 < 2, white elsewhere",
    "grey": "grey level (x*37 + y*91) % 256",
    "palette16": "colour number (x*3 + y*5) % 16",
    "palette64": "colour number (x*7 + y*11) % 64",
    "rgb": "red (x*40 + y*7) % 256, green (y*50 + x*3) % 256, blue ((x+y)*29 + 17) % 256",
}

# ---- The fixtures: (file, tool, kind, width, height, depth, header bytes) ----

PILLOW_MODES = {"mono": "1", "grey": "L", "palette64": "P", "rgb": "RGB"}
FIXTURES = [
    ("pil_1_w13.bmp", "pillow", "mono", 13, 5, 1, 40),
    ("pil_8grey_w7.bmp", "pillow", "grey", 7, 4, 8, 40),
    ("pil_8pal_w33.bmp", "pillow", "palette64", 33, 3, 8, 40),
    ("pil_24_w1.bmp", "pillow", "rgb", 1, 6, 24, 40),
    ("pil_24_w13.bmp", "pillow", "rgb", 13, 4, 24, 40),
    ("im_1_v3_w33.bmp", "imagemagick", "mono", 33, 3, 1, 40),
    ("im_4_v3_w7.bmp", "imagemagick", "palette16", 7, 5, 4, 40),
    ("im_8_v3_w13.bmp", "imagemagick", "palette64", 13, 4, 8, 40),
    ("im_24_v3_w7.bmp", "imagemagick", "rgb", 7, 3, 24, 40),
    ("im_1_v4_w7.bmp", "imagemagick", "mono", 7, 4, 1, 108),
    ("im_4_v4_w13.bmp", "imagemagick", "palette16", 13, 3, 4, 108),
    ("im_8_v4_w33.bmp", "imagemagick", "palette64", 33, 2, 8, 108),
    ("im_24_v4_w13.bmp", "imagemagick", "rgb", 13, 3, 24, 108),
    ("im_1_v5_w1.bmp", "imagemagick", "mono", 1, 5, 1, 124),
    ("im_4_v5_w33.bmp", "imagemagick", "palette16", 33, 3, 4, 124),
    ("im_8_v5_w7.bmp", "imagemagick", "palette64", 7, 4, 8, 124),
    ("im_24_v5_w33.bmp", "imagemagick", "rgb", 33, 2, 24, 124),
]

# ImageMagick writes a 40-byte header for BMP3:. For BMP: it writes 108 bytes
# when the image has colour information (the gamma read from a PNM file) and
# 124 when it also has a rendering intent. -type picks the depth: Bilevel
# gives 1 bit, Palette the fewest bits that hold the colours (4 up to 16),
# TrueColor 24. -compress None keeps it from run-length encoding 8-bit files.
IM_TYPE = {"mono": "Bilevel", "palette16": "Palette", "palette64": "Palette", "rgb": "TrueColor"}
IM_HEADER = {40: ["BMP3:"], 108: ["-intent", "Undefined", "BMP:"],
             124: ["-intent", "Perceptual", "BMP:"]}


def pnm_source(kind, width, height):
    """A plain-text PBM (mono) or PPM holding the formula's pixels."""
    if kind == "mono":
        rows = [" ".join("1" if is_black(x, y) else "0" for x in range(width))
                for y in range(height)]
        return "pbm", "P1\n%d %d\n%s\n" % (width, height, "\n".join(rows))
    rows = [" ".join("%d %d %d" % colour_of(kind, x, y) for x in range(width))
            for y in range(height)]
    return "ppm", "P3\n%d %d\n255\n%s\n" % (width, height, "\n".join(rows))


def imagemagick_command(name, kind, header_bytes, source):
    target = IM_HEADER[header_bytes]
    return (["convert", source, "-type", IM_TYPE[kind], "-compress", "None"] + target[:-1] +
            [target[-1] + name])


def make_with_pillow(name, kind, width, height):
    picture = Image.new(PILLOW_MODES[kind], (width, height))
    if kind == "mono":
        picture.putdata([0 if is_black(x, y) else 1 for y in range(height) for x in range(width)])
    elif kind == "grey":
        picture.putdata([grey_level(x, y) for y in range(height) for x in range(width)])
    elif kind == "palette64":
        picture.putpalette([c for k in range(64) for c in palette_colour(k)])
        picture.putdata([index8(x, y) for y in range(height) for x in range(width)])
    else:
        picture.putdata([rgb_colour(x, y) for y in range(height) for x in range(width)])
    picture.save(os.path.join(DATA_DIR, name))
    filled = {"mono": "`putdata(0 for black, 1 for white)`", "grey": "`putdata(grey levels)`",
              "palette64": "`putpalette(colours 0 to 63)`, `putdata(colour numbers)`",
              "rgb": "`putdata((r, g, b))`"}
    return ('Pillow %s: `Image.new("%s", (%d, %d))`, %s, `save("%s")`' %
            (pillow_version, PILLOW_MODES[kind], width, height, filled[kind], name))


def make_with_imagemagick(name, kind, width, height, header_bytes, scratch, version):
    extension, text = pnm_source(kind, width, height)
    source = os.path.join(scratch, "%s.%s" % (name[:-4], extension))
    with open(source, "w") as out:
        out.write(text)
    command = imagemagick_command(name, kind, header_bytes, os.path.basename(source))
    subprocess.run(command, cwd=scratch, check=True)
    os.replace(os.path.join(scratch, name), os.path.join(DATA_DIR, name))
    return "%s: `%s` (source: plain %s of the pixels)" % (
        version, " ".join(command), extension.upper())


def check(name, kind, width, height, depth, header_bytes):
    """The file has the header, depth and pixels it is listed with."""
    with open(os.path.join(DATA_DIR, name), "rb") as f:
        data = f.read()
    size, w, h, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    found = (size, w, h, bits, compression)
    wanted = (header_bytes, width, height, depth, 0)
    if found != wanted:
        sys.exit("%s: header %s, wanted %s" % (name, found, wanted))
    decoded = Image.open(os.path.join(DATA_DIR, name)).convert("RGB")
    for y in range(height):
        for x in range(width):
            if decoded.getpixel((x, y)) != colour_of(kind, x, y):
                sys.exit("%s: pixel (%d, %d) is %s" % (name, x, y, decoded.getpixel((x, y))))


README_HEAD = """# Test fixtures

BMP files written by other tools, loaded by `tests/interop/peer_files_test.cpp`
with `read_BMP_file` and compared pixel by pixel with what they hold. Every
file's pixels come from a formula of (x, y), x counted from the left and y
from the top, so the test recomputes them (`tests/interop/fixture_pixels.h`);
palette images use colour number k = (red 53k, green 97k + 31, blue
151k + 11), each modulo 256. The files, this README included, are made by
`python3 tests/data/make_fixtures.py`, which also checks each file's header and
decodes it with Pillow before keeping it.

| file | depth | header | size | pixels | made by |
|---|---|---|---|---|---|
"""


def main():
    version_line = subprocess.run(["convert", "-version"], capture_output=True, text=True,
                                  check=True).stdout.splitlines()[0]
    im_version = "ImageMagick " + version_line.split()[2]
    lines = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, tool, kind, width, height, depth, header_bytes in FIXTURES:
            if tool == "pillow":
                how = make_with_pillow(name, kind, width, height)
            else:
                how = make_with_imagemagick(name, kind, width, height, header_bytes, scratch,
                                            im_version)
            check(name, kind, width, height, depth, header_bytes)
            lines.append("| `%s` | %d | %d bytes | %d x %d | %s | %s |" % (
                name, depth, header_bytes, width, height, FORMULA_TEXT[kind], how))
    with open(os.path.join(DATA_DIR, "README.md"), "w") as out:
        out.write(README_HEAD + "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

"""Decodes image files with Pillow into raw RGBA, for tests that compare
tavbmp's pixels with a second decoder: one process for a whole corpus.

Usage: pillow_rgba.py LIST OUT_DIR
LIST names one file per line. For line k (from 0), OUT_DIR/k.rgba receives
the width and height (4 bytes each, little-endian) and then the pixels as
Image.convert("RGBA") gives them, top row first; or OUT_DIR/k.error the
reason Pillow refused the file.
"""
import struct
import sys
import warnings

from PIL import Image


def decode(name):
    with Image.open(name) as image:
        rgba = image.convert("RGBA")
    return "rgba", struct.pack("<II", *rgba.size) + rgba.tobytes()


def main():
    list_file, out_dir = sys.argv[1:3]
    # Pillow warns of large images; those it still decodes are compared too.
    warnings.simplefilter("ignore")
    with open(list_file, encoding="utf-8") as names:
        files = names.read().splitlines()
    for index, name in enumerate(files):
        try:
            suffix, data = decode(name)
        except Exception as error:  # any refusal: the file is not compared
            suffix, data = "error", f"{type(error).__name__}: {error}".encode()
        with open(f"{out_dir}/{index}.{suffix}", "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()

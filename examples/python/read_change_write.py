"""Reads a BMP file of any kind, makes it lighter and mirrors it, and saves it
as a 24-bit file at the resolution it had.
Usage: python3 read_change_write.py IN.bmp OUT.bmp"""
import sys

import numpy as np

import tavbmp


def main(arguments):
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, target = arguments[1], arguments[2]
    try:
        dpi = tavbmp.header(source).dpi  # also width, height, bits_per_pixel
        pixels = tavbmp.read(source)  # uint8 (height, width, 3): RGB, top row first
    except (OSError, tavbmp.BMPError) as error:  # BMPError: not a BMP tavbmp decodes
        print(f"cannot read {source}: {error}", file=sys.stderr)
        return 1
    lighter = np.minimum(pixels.astype(np.uint16) * 5 // 4, 255).astype(np.uint8)
    mirrored = lighter[:, ::-1]  # a view whose rows run right to left: write() copies it once
    tavbmp.write(target, mirrored, dpi=dpi)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

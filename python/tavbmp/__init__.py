"""BMP files as NumPy arrays, through the tavbmp C library.

    import tavbmp
    pixels = tavbmp.read("scan.bmp")             # uint8 (height, width, 3), RGB
    tavbmp.write("copy.bmp", pixels, dpi=300)    # 24-bit
    data = tavbmp.encode(pixels)                 # the file's bytes
    grey = tavbmp.decode(data, layout="GRAY")    # uint8 (height, width)
    tavbmp.header("scan.bmp")                    # Header(width, height, bits_per_pixel, dpi)
    indices = tavbmp.read("mask.bmp", "INDEX")   # uint8 (height, width): a palette file's indices
    palette = tavbmp.describe("mask.bmp").palette  # uint8 (n, 3) RGB, with every header field
    tavbmp.write("copy.bmp", indices, palette=palette, bits=4, rle=True)  # RLE4
    frames = tavbmp.read_stack(["a.bmp", "b.bmp"])  # uint8 (2, height, width, 3)

read() opens every BMP other image libraries open (1- to 32-bit, RLE, bit
fields, OS/2 and top-down files) in the layouts RGB, BGR, RGBA, BGRA, GRAY,
MONO (1-bit files as bool arrays, True = black) and INDEX (the palette
indices), into a new array or into one given as out=. write() saves bool
arrays at 1 bit, uint8 arrays of one, three and four channels at 8, 24 and
32 bits or at 16 (bits=16 or 15), and indices with their palette at 1, 2, 4
and 8 bits, plain or run-length coded. Calls release the GIL: threads decode
and save on every core, as read_stack() does. read() refuses images of more
than MAX_PIXELS pixels unless told otherwise (max_pixels=None), as a file of
a few bytes may claim gigabytes.
Errors: OSError for files that cannot be opened or saved, tavbmp.BMPError
(a ValueError) for data that is not a BMP tavbmp decodes.
"""

from ._describing import Description, describe
from ._errors import BMPError
from ._layouts import NAMES as LAYOUTS
from ._library import library_path
from ._reading import MAX_PIXELS, Header, decode, header, read
from ._stack import read_stack
from ._version import __version__
from ._writing import encode, write

__all__ = ["BMPError", "Description", "Header", "LAYOUTS", "MAX_PIXELS", "decode", "describe", "encode", "header",
           "library_path", "read", "read_stack", "write", "__version__"]

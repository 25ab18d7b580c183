"""What the tests share: where the library and the corpora are, a C oracle, small fixtures.

The tests load the library TAVBMP_LIBRARY names; without it, the default
build's (build/libtavbmp.so.1 in the checkout). The corpora are read from
../shared/bmpsuite and ../shared/realworld-bmp beside the checkout; the tests
that need them say so and skip when they are missing.
"""

import ctypes
import os
import pathlib
import struct

import numpy as np
import pytest

CHECKOUT = pathlib.Path(__file__).resolve().parents[2]
SHARED = CHECKOUT.parent / "shared"
CORPORA = {"bmpsuite": SHARED / "bmpsuite", "realworld": SHARED / "realworld-bmp"}

if "TAVBMP_LIBRARY" not in os.environ and (CHECKOUT / "build" / "libtavbmp.so.1").is_file():
    os.environ["TAVBMP_LIBRARY"] = str(CHECKOUT / "build" / "libtavbmp.so.1")

import tavbmp  # noqa: E402  (after the library is chosen)

# The corpora's images past 16 million pixels are hostile headers in files of
# a few hundred bytes, their pixels undefined: the corpus tests read with this
# max_pixels, so that those show the refusal (as the default does past 2^28)
# instead of filling gigabytes with zeros.
CORPUS_MAX_PIXELS = 2**24

# BMP_LAYOUT_ codes of tavbmp.h and bytes a pixel, written out again here so
# that the tests do not take them from the package they check.
LAYOUT_CODES = {"GRAY": (1, 1), "BGR": (2, 3), "RGB": (3, 3), "BGRA": (4, 4), "RGBA": (5, 4), "INDEX": (6, 1)}
# struct bmp_description of tavbmp.h: its size, and where its fields lie.
DESCRIPTION_SIZE = 1096


def corpus_files(corpus: str) -> list[pathlib.Path]:
    """Every BMP file of a corpus, or a skip that names the missing folder."""
    folder = CORPORA[corpus]
    if not folder.is_dir():
        pytest.skip(f"{folder} is missing: the {corpus} corpus is not checked")
    return sorted(path for path in folder.rglob("*") if path.suffix.lower() in (".bmp", ".dib"))


class COracle:
    """The library's functions declared here, apart from the package: what
    the C calls give for a file or its bytes."""

    def __init__(self, path: str):
        self.library = ctypes.CDLL(path)
        cell = ctypes.POINTER(ctypes.c_int32)
        pointer, size = ctypes.c_void_p, ctypes.c_size_t
        self.library.read_BMP_image.argtypes = [ctypes.c_char_p, pointer, size, cell, cell, ctypes.c_int32,
                                                ctypes.c_int32]
        self.library.read_BMP_image_mem.argtypes = [pointer, size, pointer, size, cell, cell, ctypes.c_int32,
                                                    ctypes.c_int32]
        self.library.read_BMP_file_mem.argtypes = [pointer, size, pointer, size, cell, cell]
        self.library.bmp_image_size.argtypes = [ctypes.c_int32] * 4
        self.library.bmp_image_size.restype = size
        self.library.read_BMP_image_header.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        self.library.read_BMP_image_header_mem.argtypes = [pointer, size, ctypes.c_void_p]
        self.library.read_BMP_description.argtypes = [ctypes.c_char_p, ctypes.c_void_p]

    def read_image(self, path: pathlib.Path, layout: str):
        """(status, pixels as a (height, width * bytes a pixel) uint8 array or None);
        -3 for an image past CORPUS_MAX_PIXELS, which the package refuses so."""
        code, pixel_bytes = LAYOUT_CODES[layout]
        width, height = ctypes.c_int32(), ctypes.c_int32()
        status = self.library.read_BMP_image(bytes(path), None, 0, ctypes.byref(width), ctypes.byref(height),
                                             code, 0)
        if status == -4 and width.value * height.value > CORPUS_MAX_PIXELS:
            return -3, None
        if status != -4:
            return status, None
        buffer = np.zeros(self.library.bmp_image_size(width, height, code, 0), np.uint8)
        status = self.library.read_BMP_image(bytes(path), buffer.ctypes.data, buffer.size,
                                             ctypes.byref(width), ctypes.byref(height), code, 0)
        return status, buffer.reshape(height.value, width.value * pixel_bytes)

    def read_mono(self, data: memoryview):
        """(status, rows of (width + 7) / 8 bytes, 1 = black) of the classic reader."""
        data = bytes(data)
        width, height = ctypes.c_int32(), ctypes.c_int32()
        status = self.library.read_BMP_file_mem(data, len(data), None, 0, ctypes.byref(width),
                                                ctypes.byref(height))
        if status != -4:
            return status, None
        rows = np.zeros((height.value, (width.value + 7) // 8), np.uint8)
        status = self.library.read_BMP_file_mem(data, len(data), rows.ctypes.data, rows.size,
                                                ctypes.byref(width), ctypes.byref(height))
        return status, rows

    def describe(self, path: pathlib.Path):
        """(status, the fields of bmp_description by name, the palette as (entries, 4) bytes of
        blue, green, red, 0 as the C struct holds them), or (status, None) on failure."""
        record = (ctypes.c_uint8 * DESCRIPTION_SIZE)()
        struct.pack_into("<i", record, 0, DESCRIPTION_SIZE)
        status = self.library.read_BMP_description(bytes(path), record)
        if status != 0:
            return status, None
        names = ("width", "height", "top_down", "bits_per_pixel", "compression", "info_header_size",
                 "x_pixels_per_metre", "y_pixels_per_metre", "palette_entries")
        fields = dict(zip(names, struct.unpack_from("<9i", record, 4)))
        fields["palette"] = np.frombuffer(bytes(record), np.uint8, 1024, 40).reshape(256, 4)
        fields["masks"] = struct.unpack_from("<4I", record, 1064)
        fields.update(zip(("has_alpha", "color_space", "profile_offset", "profile_size"),
                          struct.unpack_from("<i3I", record, 1080)))
        return status, fields

    def header(self, path: pathlib.Path):
        """(status, (width, height, bits per pixel, resolution))."""
        record = (ctypes.c_int32 * 5)()
        status = self.library.read_BMP_image_header(bytes(path), record)
        return status, tuple(record[:4])


@pytest.fixture(scope="session")
def oracle() -> COracle:
    return COracle(tavbmp.library_path)


def pattern(height: int, width: int, channels: int = 0, seed: int = 1) -> np.ndarray:
    """Random uint8 pixels: (height, width), or (height, width, channels)."""
    shape = (height, width, channels) if channels else (height, width)
    return np.random.default_rng(seed).integers(0, 256, shape, dtype=np.uint8)


def luma(rgb: np.ndarray) -> np.ndarray:
    """GRAY of RGB pixels, as the library and Pillow's "L" compute it."""
    r, g, b = (rgb[..., channel].astype(np.uint32) for channel in range(3))
    return ((19595 * r + 38470 * g + 7471 * b + 32768) >> 16).astype(np.uint8)

"""The pixel layouts of read() and write(), and the array shapes they take."""

from __future__ import annotations

import numpy as np

# The layouts the converting reader and saver place and take: the
# BMP_LAYOUT_ code of tavbmp.h and the bytes of one pixel.
CONVERTED = {"GRAY": (1, 1), "BGR": (2, 3), "RGB": (3, 3), "BGRA": (4, 4), "RGBA": (5, 4)}
# A palette file's indices, one byte a pixel as the file stores them; the
# reader refuses it of a file without a palette, and the savers take it only
# with a palette.
BMP_LAYOUT_INDEX = 6
# MONO is 1-bit files as bool arrays, True = black, read as their indices.
READ = {**CONVERTED, "MONO": (BMP_LAYOUT_INDEX, 1), "INDEX": (BMP_LAYOUT_INDEX, 1)}
# Every layout of read().
NAMES = ("RGB", "BGR", "RGBA", "BGRA", "GRAY", "MONO", "INDEX")


def layout_name(layout: str) -> str:
    """The layout's name in capitals, or ValueError naming the layouts there are."""
    name = layout.upper() if isinstance(layout, str) else None
    if name not in NAMES:
        raise ValueError(f"layout must be one of {', '.join(NAMES)}, not {layout!r}")
    return name


def image_shape(height: int, width: int, channels: int) -> tuple[int, ...]:
    """(height, width) for one byte a pixel, (height, width, channels) otherwise."""
    return (height, width) if channels == 1 else (height, width, channels)


def array_dtype(name: str) -> type:
    """The dtype of the arrays read() gives in a layout."""
    return np.bool_ if name == "MONO" else np.uint8

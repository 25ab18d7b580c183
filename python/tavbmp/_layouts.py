"""The pixel layouts of read() and write(), and the array shapes they take."""

from __future__ import annotations

# The layouts the converting reader and saver place and take: the
# BMP_LAYOUT_ code of tavbmp.h and the bytes of one pixel.
CONVERTED = {"GRAY": (1, 1), "BGR": (2, 3), "RGB": (3, 3), "BGRA": (4, 4), "RGBA": (5, 4)}
# Every layout of read(); MONO is 1-bit files as bool arrays, True = black.
NAMES = ("RGB", "BGR", "RGBA", "BGRA", "GRAY", "MONO")


def layout_name(layout: str) -> str:
    """The layout's name in capitals, or ValueError naming the layouts there are."""
    name = layout.upper() if isinstance(layout, str) else None
    if name not in NAMES:
        raise ValueError(f"layout must be one of {', '.join(NAMES)}, not {layout!r}")
    return name


def image_shape(height: int, width: int, channels: int) -> tuple[int, ...]:
    """(height, width) for one byte a pixel, (height, width, channels) otherwise."""
    return (height, width) if channels == 1 else (height, width, channels)

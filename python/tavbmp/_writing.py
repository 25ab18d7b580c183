"""write() and encode(): NumPy arrays into BMP files and bytes."""

from __future__ import annotations

import ctypes
import operator
import os
from typing import NamedTuple

import numpy as np

from . import _errors, _layouts, _library
from ._library import BMP_ERR_CAPACITY, BMP_OK
from ._reading import FileName

_ACCEPTED = (
    "bool (height, width) for a 1-bit file, uint8 (height, width) for 8-bit grey, "
    "uint8 (height, width, 3) for 24-bit colour (RGB, or BGR with layout='BGR'), "
    "uint8 (height, width, 4) for 32-bit colour with alpha (RGBA, or BGRA with layout='BGRA')"
)
_INT32_MAX = 2**31 - 1
# The file states pixels per metre (dpi * 10000 / 254, truncated) in 32 bits.
_MAX_DPI = _INT32_MAX * 254 // 10000


class _Pixels(NamedTuple):
    """An array as the savers take it: the first row's address and the step
    between rows, with the layout (None: 1-bit rows for save_bmp)."""

    array: np.ndarray  # kept alive for the call
    width: int
    height: int
    layout_code: int | None
    stride: int


def _layout_of(array: np.ndarray, layout: str | None) -> tuple[int | None, int]:
    """(BMP_LAYOUT_ code, or None for 1-bit; bytes a pixel) the array's dtype, shape and layout ask for."""
    if array.dtype not in (np.bool_, np.uint8):
        raise TypeError(f"cannot save an array of {array.dtype}: tavbmp saves {_ACCEPTED}")
    if array.ndim == 2:
        allowed = ("MONO",) if array.dtype == np.bool_ else ("GRAY",)
    elif array.ndim == 3 and array.dtype == np.uint8 and array.shape[2] in (3, 4):
        allowed = ("RGB", "BGR") if array.shape[2] == 3 else ("RGBA", "BGRA")
    else:
        raise ValueError(f"cannot save an array of {array.dtype} {array.shape}: tavbmp saves {_ACCEPTED}")
    name = allowed[0] if layout is None else _layouts.layout_name(layout)
    if name not in allowed:
        raise ValueError(
            f"layout {layout!r} does not fit an array of {array.dtype} {array.shape}: "
            f"it takes {' or '.join(allowed)}"
        )
    return _layouts.CONVERTED[name] if name != "MONO" else (None, 1)


def _rows_in_place(array: np.ndarray, row_bytes: int) -> bool:
    """Whether each row's pixels lie in one piece and rows do not overlap, so
    that the savers can walk the array by its row step (negative too)."""
    height, width = array.shape[:2]
    if array.ndim == 3 and array.strides[2] != 1:
        return False
    if width > 1 and array.strides[1] != (array.shape[2] if array.ndim == 3 else 1):
        return False
    return height <= 1 or (abs(array.strides[0]) >= row_bytes and abs(array.strides[0]) <= _INT32_MAX)


def _pixels(array, layout: str | None) -> _Pixels:
    array = np.asarray(array)
    layout_code, pixel_bytes = _layout_of(array, layout)
    height, width = array.shape[:2]
    if height > _INT32_MAX or width > _INT32_MAX:
        raise ValueError(f"cannot save an image of {width} x {height} pixels: "
                         "a BMP file holds 2^31 - 1 a side at most")
    if layout_code is None:
        # 1-bit rows: a pixel a bit, leftmost in the most significant bit, 1 =
        # black. packbits keeps the memory order of what it packs (a
        # column-major array gives column-major rows), so the packed rows are
        # walked by their own step, as any array's are.
        array = np.packbits(array, axis=1)
        row_bytes = array.shape[1]
    else:
        row_bytes = width * pixel_bytes
    if not _rows_in_place(array, row_bytes):
        array = np.ascontiguousarray(array)
    stride = array.strides[0] if height > 1 else row_bytes
    return _Pixels(array, width, height, layout_code, stride)


def _dots_per_inch(dpi: int) -> int:
    dpi = operator.index(dpi)
    if not 0 <= dpi <= _MAX_DPI:
        raise ValueError(f"dpi must be from 0 to {_MAX_DPI} (2^31 - 1 pixels per metre), not {dpi}")
    return dpi


def write(target: FileName, array: np.ndarray, dpi: int = 96, layout: str | None = None) -> None:
    """Save an array as a BMP file; an existing file is replaced.

    target  a file name: str, bytes or os.PathLike
    array   its dtype and shape choose the file:
              bool (height, width)          1-bit, True = black
              uint8 (height, width)         8-bit grey (a grey palette)
              uint8 (height, width, 3)      24-bit, from RGB (layout="BGR": from BGR)
              uint8 (height, width, 4)      32-bit with alpha, from RGBA (or "BGRA")
            Any array whose rows each lie in one piece (a crop, rows in
            reverse order) is saved where it is; others are copied once.
    dpi     the resolution the file states, in dots per inch (stored as
            pixels per metre, so header() reads 300 back as 299)
    layout  None, or the layout that names the array's channels

    Raises TypeError or ValueError for an array of another dtype or shape,
    and OSError (with errno and the file name) when the file cannot be
    created or written.
    """
    pixels = _pixels(array, layout)
    dots_per_inch = _dots_per_inch(dpi)
    name = _library.file_name(os.fspath(target))
    address = pixels.array.ctypes.data
    if pixels.layout_code is None:
        status = _library.calls.save_bmp(name, address, pixels.width, pixels.height, dots_per_inch, 1,
                                         pixels.stride)
    else:
        status = _library.calls.save_BMP_image(name, address, pixels.width, pixels.height, dots_per_inch,
                                               pixels.layout_code, pixels.stride)
    if status != BMP_OK:
        raise _errors.save_error(os.fspath(target))


# A bytes object of a given size for the saver to fill: no copy of the file
# afterwards, as with a C extension that fills a new bytes object.
_new_bytes = ctypes.pythonapi.PyBytes_FromStringAndSize
_new_bytes.restype = ctypes.py_object
_new_bytes.argtypes = (ctypes.c_void_p, ctypes.c_ssize_t)


def encode(array: np.ndarray, dpi: int = 96, layout: str | None = None) -> bytes:
    """The bytes of the BMP file write() would save for the same arguments.

    Raises TypeError or ValueError as write() does, and ValueError for an
    image too large for a BMP file (more than 4 GiB).
    """
    pixels = _pixels(array, layout)
    dots_per_inch = _dots_per_inch(dpi)
    address = pixels.array.ctypes.data

    def save(out, capacity: int, size: ctypes.c_size_t) -> int:
        if pixels.layout_code is None:
            return _library.calls.save_bmp_mem(out, capacity, ctypes.byref(size), address, pixels.width,
                                               pixels.height, dots_per_inch, 1, pixels.stride)
        return _library.calls.save_BMP_image_mem(out, capacity, ctypes.byref(size), address, pixels.width,
                                                 pixels.height, dots_per_inch, pixels.layout_code,
                                                 pixels.stride)

    size = ctypes.c_size_t()
    status = save(None, 0, size)  # a capacity of 0 asks for the size
    if status == BMP_ERR_CAPACITY:
        data = _new_bytes(None, size.value)
        status = save(data, size.value, size)
        if status == BMP_OK:
            return data
    raise ValueError(
        f"tavbmp refuses to encode an image of {pixels.width} x {pixels.height} pixels: "
        f"a BMP file holds at most 4 GiB (status {status})"
    )

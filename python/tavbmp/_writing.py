"""write() and encode(): NumPy arrays into BMP files and bytes."""

from __future__ import annotations

import ctypes
import operator
import os
from typing import NamedTuple

import numpy as np

from . import _errors, _layouts, _library
from ._library import BMP_ERR_CAPACITY, BMP_OK
from ._sources import FileName

_ACCEPTED = (
    "bool (height, width) for a 1-bit file, uint8 (height, width) for 8-bit grey, "
    "uint8 (height, width, 3) for 24-bit colour (RGB, or BGR with layout='BGR'), "
    "uint8 (height, width, 4) for 32-bit colour with alpha (RGBA, or BGRA with layout='BGRA'), "
    "uint8 (height, width) indices with palette=; any uint8 image at bits=16 or 15"
)
_INT32_MAX = 2**31 - 1
# The file states pixels per metre (dpi * 10000 / 254, truncated) in 32 bits.
_MAX_DPI = _INT32_MAX * 254 // 10000
# The depths of a palette file, and the most entries each holds.
_PALETTE_BITS = (1, 2, 4, 8)
# bits= of 16-bit files: 5-6-5 (BMP_SAVE_565) or 5-5-5, 15 bits of colour (BMP_SAVE_555).
_SIXTEEN_BIT_FORMATS = {16: 1, 15: 2}
_BMP_COMPRESSION_NONE, _BMP_COMPRESSION_RLE = 0, 1


class _Pixels(NamedTuple):
    """An array as the savers take it: the first row's address and the step
    between rows, with the layout (None: 1-bit rows for save_bmp)."""

    array: np.ndarray  # kept alive for the call
    width: int
    height: int
    layout_code: int | None
    stride: int


class _Palette(NamedTuple):
    """A palette image's palette as save_BMP_indexed takes it, and its depth."""

    entries: np.ndarray  # (n, 4): blue, green, red, 0
    bits: int
    compression: int


class _Plan(NamedTuple):
    """Which saver writes the array, with what."""

    pixels: _Pixels
    palette: _Palette | None  # save_BMP_indexed
    sixteen_bit_format: int | None  # save_BMP_image16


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
    if name == "INDEX" and array.dtype == np.uint8 and array.ndim == 2:
        raise ValueError("layout 'INDEX' saves indices with their palette: pass palette=")
    if name not in allowed:
        raise ValueError(
            f"layout {layout!r} does not fit an array of {array.dtype} {array.shape}: "
            f"it takes {' or '.join(allowed)}"
        )
    return _layouts.CONVERTED[name] if name != "MONO" else (None, 1)


def _index_layout(array: np.ndarray, layout: str | None) -> tuple[int | None, int]:
    """The indices of a palette image: uint8 (height, width), layout None or INDEX."""
    if array.dtype != np.uint8:
        raise TypeError(f"cannot save indices of {array.dtype} with a palette: "
                        "they must be uint8 (height, width)")
    if array.ndim != 2:
        raise ValueError(f"cannot save indices of shape {array.shape} with a palette: "
                         "they must be (height, width)")
    if layout is not None and _layouts.layout_name(layout) != "INDEX":
        raise ValueError(f"layout {layout!r} does not fit indices saved with a palette: it takes INDEX or None")
    return _layouts.BMP_LAYOUT_INDEX, 1


def _rows_in_place(array: np.ndarray, row_bytes: int) -> bool:
    """Whether each row's pixels lie in one piece and rows do not overlap, so
    that the savers can walk the array by its row step (negative too)."""
    height, width = array.shape[:2]
    if array.ndim == 3 and array.strides[2] != 1:
        return False
    if width > 1 and array.strides[1] != (array.shape[2] if array.ndim == 3 else 1):
        return False
    return height <= 1 or (abs(array.strides[0]) >= row_bytes and abs(array.strides[0]) <= _INT32_MAX)


def _pixels(array: np.ndarray, layout_code: int | None, pixel_bytes: int) -> _Pixels:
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


def _palette_entries(palette, bits: int) -> np.ndarray:
    """The palette, RGB rows of anything np.asarray takes, as entries of blue, green, red, 0."""
    colours = np.asarray(palette)
    if colours.dtype.kind not in "ui":
        raise TypeError(f"the palette must hold integers from 0 to 255 (uint8), not {colours.dtype}")
    if colours.ndim != 2 or colours.shape[1] != 3:
        raise ValueError(f"the palette must be (n, 3): red, green, blue of each entry; it is {colours.shape}")
    if not 1 <= len(colours) <= 2**bits:
        raise ValueError(f"a {bits}-bit file holds a palette of 1 to {2**bits} entries, not {len(colours)}")
    if colours.dtype != np.uint8 and colours.size and (colours.min() < 0 or colours.max() > 255):
        raise ValueError("the palette's values must be from 0 to 255")
    entries = np.zeros((len(colours), 4), np.uint8)
    entries[:, :3] = colours[:, ::-1]
    return entries


def _depth(bits, palette, rle) -> int | None:
    """The depth bits= asks for: None for the array's own, 8 for a palette image unless told."""
    if bits is None:
        return 8 if palette is not None else None
    bits = operator.index(bits)
    if palette is not None and bits not in _PALETTE_BITS:
        raise ValueError(f"bits must be 1, 2, 4 or 8 for a palette image, not {bits}")
    if rle and bits not in (4, 8):
        raise ValueError(f"rle=True saves files of 4 and 8 bits, not {bits}")
    return bits


def _plan(array, layout: str | None, palette, bits, rle: bool) -> _Plan:
    array = np.asarray(array)
    if rle and palette is None:
        raise ValueError("rle=True saves palette images: pass palette= (and bits 4 or 8)")
    depth = _depth(bits, palette, rle)
    if palette is not None:
        entries = _palette_entries(palette, depth)
        pixels = _pixels(array, *_index_layout(array, layout))
        compression = _BMP_COMPRESSION_RLE if rle else _BMP_COMPRESSION_NONE
        return _Plan(pixels, _Palette(entries, depth, compression), None)
    layout_code, pixel_bytes = _layout_of(array, layout)
    natural = 1 if layout_code is None else {1: 8, 3: 24, 4: 32}[pixel_bytes]
    if depth is None or depth == natural:
        return _Plan(_pixels(array, layout_code, pixel_bytes), None, None)
    if depth in _SIXTEEN_BIT_FORMATS and layout_code is not None:
        return _Plan(_pixels(array, layout_code, pixel_bytes), None, _SIXTEEN_BIT_FORMATS[depth])
    raise ValueError(
        f"bits={depth} does not fit an array of {array.dtype} {array.shape}, saved at a depth of {natural}"
        + (" (or 16 for 5-6-5, 15 for 5-5-5)" if layout_code is not None else "")
        + "; bits 1, 2, 4 and 8 save indices with palette="
    )


def _saver(plan: _Plan, dots_per_inch: int) -> tuple[str, tuple]:
    """The name of the saver of tavbmp.h that writes the plan (its memory
    form adds _mem), and its arguments after the file name or the output."""
    pixels = plan.pixels
    image = (pixels.array.ctypes.data, pixels.width, pixels.height, dots_per_inch)
    if plan.palette is not None:
        palette = plan.palette
        return "save_BMP_indexed", image + (pixels.stride, palette.entries.ctypes.data, len(palette.entries),
                                            palette.bits, palette.compression)
    if plan.sixteen_bit_format is not None:
        return "save_BMP_image16", image + (pixels.layout_code, pixels.stride, plan.sixteen_bit_format)
    if pixels.layout_code is None:
        return "save_bmp", image + (1, pixels.stride)
    return "save_BMP_image", image + (pixels.layout_code, pixels.stride)


def _index_past_the_palette(plan: _Plan) -> ValueError | None:
    """Why the library refused a palette image, when an index lies past the palette."""
    if plan.palette is None or plan.pixels.array.size == 0:
        return None
    indices, entries = plan.pixels.array, len(plan.palette.entries)
    past = indices >= entries
    if not past.any():
        return None
    row, column = (int(place) for place in np.argwhere(past)[0])
    return ValueError(
        f"index {indices[row, column]} at row {row}, column {column} is past the palette of {entries} "
        f"entries: every index must be below {entries}"
    )


def _dots_per_inch(dpi: int) -> int:
    dpi = operator.index(dpi)
    if not 0 <= dpi <= _MAX_DPI:
        raise ValueError(f"dpi must be from 0 to {_MAX_DPI} (2^31 - 1 pixels per metre), not {dpi}")
    return dpi


def write(target: FileName, array: np.ndarray, dpi: int = 96, layout: str | None = None, *,
          palette=None, bits: int | None = None, rle: bool = False) -> None:
    """Save an array as a BMP file; an existing file is replaced.

    target  a file name: str, bytes or os.PathLike
    array   its dtype and shape choose the file:
              bool (height, width)          1-bit, True = black
              uint8 (height, width)         8-bit grey (a grey palette)
              uint8 (height, width, 3)      24-bit, from RGB (layout="BGR": from BGR)
              uint8 (height, width, 4)      32-bit with alpha, from RGBA (or "BGRA")
            with palette=, uint8 (height, width) palette indices.
            Any array whose rows each lie in one piece (a crop, rows in
            reverse order) is saved where it is; others are copied once.
    dpi     the resolution the file states, in dots per inch (stored as
            pixels per metre, so header() reads 300 back as 299)
    layout  None, or the layout that names the array's channels ("INDEX"
            for indices)
    palette None, or the palette of an image of indices: (n, 3) red, green,
            blue, uint8 (or anything np.asarray turns into integers from 0
            to 255), at most 2^bits entries; the file holds exactly them
    bits    None for the array's own depth (1, 8, 24, 32; 8 with a
            palette); with a palette 1, 2, 4 or 8; for a uint8 image of any
            layout 16 (5-6-5: red and blue 5 bits, green 6) or 15 (5-5-5),
            a 16-bit file whose channels are v * (2^n - 1) / 255, rounded
    rle     True to run-length code a palette file of 4 or 8 bits (RLE4, RLE8)

    Raises TypeError or ValueError for an array, palette, bits or rle it
    does not take (naming what it takes), ValueError for an index past the
    palette (naming the first), and OSError (with errno and the file name)
    when the file cannot be created or written. A refused image creates no file.
    """
    plan = _plan(array, layout, palette, bits, rle)
    dots_per_inch = _dots_per_inch(dpi)
    name = _library.file_name(os.fspath(target))
    function, arguments = _saver(plan, dots_per_inch)
    status = getattr(_library.calls, function)(name, *arguments)
    if status != BMP_OK:
        # The library checks the indices before it creates the file: one past
        # the palette is the reason whatever else might have failed.
        past = _index_past_the_palette(plan)
        if past is not None:
            raise past
        raise _errors.save_error(os.fspath(target))


# A bytes object of a given size for the saver to fill: no copy of the file
# afterwards, as with a C extension that fills a new bytes object.
_new_bytes = ctypes.pythonapi.PyBytes_FromStringAndSize
_new_bytes.restype = ctypes.py_object
_new_bytes.argtypes = (ctypes.c_void_p, ctypes.c_ssize_t)


def encode(array: np.ndarray, dpi: int = 96, layout: str | None = None, *, palette=None,
           bits: int | None = None, rle: bool = False) -> bytes:
    """The bytes of the BMP file write() would save for the same arguments.

    Raises TypeError or ValueError as write() does, and ValueError for an
    image too large for a BMP file (more than 4 GiB).
    """
    plan = _plan(array, layout, palette, bits, rle)
    function, arguments = _saver(plan, _dots_per_inch(dpi))
    save = getattr(_library.calls, function + "_mem")
    size = ctypes.c_size_t()
    status = save(None, 0, ctypes.byref(size), *arguments)  # a capacity of 0 asks for the size
    if status == BMP_ERR_CAPACITY:
        data = _new_bytes(None, size.value)
        status = save(data, size.value, ctypes.byref(size), *arguments)
        if status == BMP_OK:
            return data
    past = _index_past_the_palette(plan)
    if past is not None:
        raise past
    raise ValueError(
        f"tavbmp refuses to encode an image of {plan.pixels.width} x {plan.pixels.height} pixels: "
        f"a BMP file holds at most 4 GiB (status {status})"
    )

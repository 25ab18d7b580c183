"""read(), decode() and header(): BMP files and bytes into NumPy arrays."""

from __future__ import annotations

import ctypes
import os
from typing import NamedTuple, Union

import numpy as np

from . import _errors, _layouts, _library
from ._library import BMP_ERR_CAPACITY, BMP_ERR_FILE, BMP_ERR_READ, BMP_OK

FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
BytesLike = Union[bytes, bytearray, memoryview, np.ndarray]
Source = Union[FileName, BytesLike]

# A file replaced by a larger image between the size query and the load
# returns -4 with nothing placed: it is read again, this many times in all.
_LOAD_ATTEMPTS = 3
# A BMP header may claim any size, and RLE codes may leave the whole image
# undefined, so a file of a few bytes can ask for gigabytes. Beyond this many
# pixels (16384 x 16384, 768 MiB in RGB) read() refuses unless told otherwise,
# as Pillow refuses images past about 179 million pixels.
MAX_PIXELS = 2**28


class Header(NamedTuple):
    """What a BMP file's headers say, as tavbmp.header() reports it.

    width           pixels per row
    height          rows; negative for a file that stores its top row first
    bits_per_pixel  1, 2, 4, 8, 16, 24 or 32
    dpi             horizontal resolution in dots per inch, converted from the
                    file's pixels per metre with truncation (300 dpi reads as 299)
    """

    width: int
    height: int
    bits_per_pixel: int
    dpi: int


def _data_bytes(data: BytesLike) -> np.ndarray:
    """The bytes of a bytes-like object as a flat uint8 array: no copy when
    they lie in one piece, one copy in order otherwise."""
    try:
        return np.frombuffer(data, dtype=np.uint8)
    except (ValueError, BufferError):  # not contiguous
        return np.frombuffer(memoryview(data).tobytes(), dtype=np.uint8)
    except TypeError:
        raise TypeError(
            "the BMP data must be a bytes-like object (bytes, bytearray, memoryview, "
            f"a NumPy array), not {type(data).__name__}"
        ) from None


def _split_source(source: Source) -> tuple[FileName | None, np.ndarray | None]:
    """(file name, None) or (None, the bytes of a BMP file held in memory).

    bytes are a file name unless they are empty or hold a NUL byte: a name
    cannot, and every BMP header does.
    """
    if isinstance(source, (str, os.PathLike)):
        return source, None
    if isinstance(source, bytes) and source and b"\0" not in source:
        return source, None
    try:
        return None, _data_bytes(source)
    except TypeError:
        raise TypeError(
            "source must be a file name (str, bytes, os.PathLike) or a bytes-like object "
            f"holding a BMP file, not {type(source).__name__}"
        ) from None


def _check_size(width: int, height: int, max_pixels: int | None, filename) -> None:
    if max_pixels is not None and width * height > max_pixels:
        raise _errors.BMPError(
            _library.BMP_ERR_FORMAT,
            f"{_errors.describe(filename)}: an image of {width} x {height} pixels, more than "
            f"max_pixels ({max_pixels}); pass a larger max_pixels, or None, to read it (status -3)",
            filename,
        )


def _converting_reader(filename: FileName | None, data: np.ndarray | None):
    """read_BMP_image or read_BMP_image_mem, bound to the file or the bytes."""
    if filename is not None:
        name = _library.file_name(filename)
        return lambda *image: _library.calls.read_BMP_image(name, *image)
    return lambda *image: _library.calls.read_BMP_image_mem(data.ctypes.data, data.size, *image)


def _read_converted(filename, data, layout_code: int, channels: int, max_pixels: int | None) -> np.ndarray:
    read_image = _converting_reader(filename, data)
    width, height = ctypes.c_int32(), ctypes.c_int32()
    for _ in range(_LOAD_ATTEMPTS):
        # No buffer: the call reads the headers and returns -4 with the cells set.
        status = read_image(None, 0, ctypes.byref(width), ctypes.byref(height), layout_code, 0)
        if status == BMP_OK:  # an image with no pixels
            return np.empty(_layouts.image_shape(height.value, width.value, channels), np.uint8)
        if status != BMP_ERR_CAPACITY:
            break
        _check_size(width.value, height.value, max_pixels, filename)
        image = np.empty(_layouts.image_shape(height.value, width.value, channels), np.uint8)
        asked = image.shape
        status = read_image(image.ctypes.data, image.nbytes, ctypes.byref(width), ctypes.byref(height),
                            layout_code, 0)
        if status == BMP_ERR_CAPACITY:
            continue  # the file grew after the query; nothing was placed
        if status not in (BMP_OK, BMP_ERR_READ):
            break
        shape = _layouts.image_shape(height.value, width.value, channels)
        if shape != asked:  # a smaller image replaced the file: it lies in tight rows at the start
            image = image.reshape(-1)[: int(np.prod(shape))].reshape(shape)
        if status == BMP_ERR_READ:
            raise _errors.status_error(status, filename, data, image)
        return image
    if status == BMP_ERR_FILE:
        raise _errors.open_error(filename)
    raise _errors.status_error(status, filename, data)


def _file_bytes(filename: FileName) -> np.ndarray:
    with open(filename, "rb") as file:
        return np.frombuffer(file.read(), dtype=np.uint8)


def _header_record(filename, data) -> _library.BmpInfo:
    info = _library.BmpInfo()
    if filename is not None:
        status = _library.calls.read_BMP_image_header(_library.file_name(filename), ctypes.byref(info))
    else:
        status = _library.calls.read_BMP_image_header_mem(data.ctypes.data, data.size, ctypes.byref(info))
    if status == BMP_ERR_FILE:
        raise _errors.open_error(filename)
    if status == BMP_ERR_READ:  # from a file only: closing it failed
        raise _errors.close_error(filename)
    if status != BMP_OK:
        raise _errors.status_error(status, filename, data)
    return info


# Where the information headers of 16 bytes and more (all that the 1-bit
# reader takes) hold their size and the height, a signed 32-bit number.
_HEADER_SIZE_AT, _HEIGHT_AT = 14, 22


def _as_bottom_up(data: np.ndarray) -> np.ndarray:
    """A copy of a top-down file that says its rows are stored bottom-up, so
    that the 1-bit reader, which takes only those, places them (upside down).
    A 12-byte OS/2 header, which the 1-bit reader refuses, is left as it is."""
    if data.size < _HEIGHT_AT + 4 or int.from_bytes(data[_HEADER_SIZE_AT:_HEADER_SIZE_AT + 4], "little") < 16:
        return data
    copy = data.copy()
    height = int.from_bytes(copy[_HEIGHT_AT:_HEIGHT_AT + 4], "little", signed=True)
    copy[_HEIGHT_AT:_HEIGHT_AT + 4] = np.frombuffer((-height).to_bytes(4, "little", signed=True), np.uint8)
    return copy


def _read_mono(filename, data, max_pixels: int | None) -> np.ndarray:
    # The 1-bit reader of read_BMP_file prints a line on some failures when it
    # reads a file; its memory form is silent, and 1-bit files are small.
    if filename is not None:
        data = _file_bytes(filename)
    info = _header_record(None, data)
    if info.bits_per_pixel != 1:
        raise _errors.BMPError(
            _library.BMP_ERR_FORMAT,
            f"{_errors.describe(filename)}: a {info.bits_per_pixel}-bit file; MONO reads 1-bit files "
            "(read this one as GRAY or RGB)",
            filename,
        )
    top_down = info.height < 0
    if top_down:
        data = _as_bottom_up(data)
    rows = abs(info.height)
    _check_size(info.width, rows, max_pixels, filename)
    packed = np.zeros((rows, (info.width + 7) // 8), np.uint8)
    width, height = ctypes.c_int32(), ctypes.c_int32()
    status = _library.calls.read_BMP_file_mem(data.ctypes.data, data.size, packed.ctypes.data, packed.nbytes,
                                              ctypes.byref(width), ctypes.byref(height))
    if top_down:  # the 1-bit reader took the top row, stored first, for the bottom one
        packed = packed[::-1]
    # Each bit a pixel, leftmost in the most significant bit, 1 = black.
    image = np.unpackbits(packed, axis=1, count=info.width).view(np.bool_)
    if status == BMP_OK:
        return image
    if status == BMP_ERR_READ:  # the rows the file held are placed; the others are white
        raise _errors.status_error(status, filename, data, image)
    if status == _library.BMP_ERR_FORMAT:  # the headers suit the converting reader, not this one
        raise _errors.BMPError(
            status,
            f"{_errors.describe(filename)}: MONO reads 1-bit files with a Windows information "
            "header (40 bytes or more); read this one as GRAY or RGB (status -3)",
            filename,
        )
    raise _errors.status_error(status, filename, data)


def _read(filename, data, layout: str, max_pixels: int | None) -> np.ndarray:
    name = _layouts.layout_name(layout)
    if name == "MONO":
        return _read_mono(filename, data, max_pixels)
    return _read_converted(filename, data, *_layouts.CONVERTED[name], max_pixels)


def read(source: Source, layout: str = "RGB", max_pixels: int | None = MAX_PIXELS) -> np.ndarray:
    """Read a BMP image from a file, or from the bytes of one, into a NumPy array.

    source  a file name (str, bytes or os.PathLike), or a bytes-like object
            holding a BMP file (bytes, bytearray, memoryview, a uint8 array);
            bytes are taken as a file name unless they are empty or hold a
            NUL byte, as every BMP file does and no name can (decode()
            always takes data)
    layout  "RGB", "BGR", "RGBA", "BGRA", "GRAY" or "MONO"
    max_pixels  the most pixels (width x height) an image may have, None for
            any: a header can claim any size, and a file of a few bytes ask
            for gigabytes (default tavbmp.MAX_PIXELS, 2^28)

    Returns a new C-contiguous array, top row first, whatever order the file
    stores its rows in: uint8 (height, width, 3) for RGB and BGR,
    (height, width, 4) for RGBA and BGRA (alpha 255 where the file has none),
    uint8 (height, width) for GRAY (luma, 0 black to 255 white), and bool
    (height, width) for MONO, True = black, from 1-bit files only. Every BMP
    other libraries open decodes: 1- to 32-bit, RLE, bit fields, OS/2 and
    top-down files. The library places the pixels straight into the array.

    Raises FileNotFoundError or another OSError (with errno and the file
    name) when the file cannot be opened; tavbmp.BMPError (a ValueError) when
    it is not a BMP tavbmp decodes or ends too soon (its .status is the
    library's code, its .image for a file cut short holds what was decoded);
    BMPError also for MONO asked of a file that is not 1-bit or has an OS/2
    header shorter than 40 bytes, and for an image of more than max_pixels;
    ValueError for an unknown layout.
    """
    filename, data = _split_source(source)
    return _read(filename, data, layout, max_pixels)


def decode(data: BytesLike, layout: str = "RGB", max_pixels: int | None = MAX_PIXELS) -> np.ndarray:
    """Decode the bytes of a BMP file held in memory: read() of a bytes-like object.

    data    bytes, bytearray, memoryview or a NumPy array holding a BMP file
    layout  "RGB", "BGR", "RGBA", "BGRA", "GRAY" or "MONO"
    max_pixels  the most pixels an image may have, None for any

    Returns and raises what read() does (no OSError: there is no file).
    """
    if isinstance(data, (str, os.PathLike)):
        raise TypeError("decode() takes the bytes of a BMP file; read() takes a file name")
    return _read(None, _data_bytes(data), layout, max_pixels)


def header(source: Source) -> Header:
    """What the headers of a BMP file, or of its bytes, say: Header(width, height, bits_per_pixel, dpi).

    Works for every file read() decodes, without decoding the pixels. height
    is negative for a file that stores its top row first; dpi is the file's
    pixels per metre in dots per inch, truncated (a file saved at 300 dpi
    says 299). Raises what read() raises for a file it cannot open or decode.
    """
    filename, data = _split_source(source)
    info = _header_record(filename, data)
    return Header(info.width, info.height, info.bits_per_pixel, info.resolution)

"""read(), decode() and header(): BMP files and bytes into NumPy arrays."""

from __future__ import annotations

import ctypes
import os
from typing import Callable, NamedTuple

import numpy as np

from . import _errors, _layouts, _library
from ._describing import description_record
from ._library import BMP_ERR_CAPACITY, BMP_ERR_FILE, BMP_ERR_FORMAT, BMP_ERR_READ, BMP_OK
from ._sources import BytesLike, Source, data_bytes, file_bytes, split_source

# A file replaced by a larger image between the size query and the load
# returns -4 with nothing placed: it is read again, this many times in all.
_LOAD_ATTEMPTS = 3
# A BMP header may claim any size, and RLE codes may leave the whole image
# undefined, so a file of a few bytes can ask for gigabytes. Beyond this many
# pixels (16384 x 16384, 768 MiB in RGB) read() refuses unless told otherwise,
# as Pillow refuses images past about 179 million pixels.
MAX_PIXELS = 2**28
_INT32_MAX = 2**31 - 1
_BMP_LAYOUT_RGBA = _layouts.CONVERTED["RGBA"][0]

# Builds the exception for an out= array that does not fit the image: from
# out and the shape the image needs.
WrongOut = Callable[[np.ndarray, tuple], Exception]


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


def _check_size(width: int, height: int, max_pixels: int | None, filename) -> None:
    if max_pixels is not None and width * height > max_pixels:
        raise _errors.BMPError(
            _library.BMP_ERR_FORMAT,
            f"{_errors.describe(filename)}: an image of {width} x {height} pixels, more than "
            f"max_pixels ({max_pixels}); pass a larger max_pixels, or None, to read it (status -3)",
            filename,
        )


def _converting_reader(filename, data: np.ndarray | None):
    """read_BMP_image of the file, or read_BMP_image_mem of the bytes when there are bytes."""
    if data is None:
        name = _library.file_name(filename)
        return lambda *image: _library.calls.read_BMP_image(name, *image)
    return lambda *image: _library.calls.read_BMP_image_mem(data.ctypes.data, data.size, *image)


def _rows_placeable(array: np.ndarray) -> bool:
    """Whether the reader can place an image's rows into the array where it
    stands: each row's pixels in one piece, rows at a positive step no
    smaller than a row (C-contiguous arrays, crops of them)."""
    height, width = array.shape[:2]
    pixel_bytes = array.itemsize * (array.shape[2] if array.ndim == 3 else 1)
    if array.size == 0:  # nothing to place (NumPy states any step for it)
        return True
    if array.ndim == 3 and array.shape[2] > 1 and array.strides[2] != array.itemsize:
        return False
    if width > 1 and array.strides[1] != pixel_bytes:
        return False
    return height <= 1 or width * pixel_bytes <= array.strides[0] <= _INT32_MAX


def _wrong_out(out: np.ndarray, shape: tuple, dtype, filename=None) -> ValueError:
    """The ValueError of an out= array the image cannot be placed in, naming what it needs."""
    needs = f"{np.dtype(dtype).name} {shape}"
    if out.dtype != dtype or out.shape != shape:
        found = f"it is {out.dtype} {out.shape}"
    elif not out.flags.writeable:
        found = "it is read-only"
    else:
        found = "its rows do not each lie in one piece at a positive step"
    return ValueError(
        f"{_errors.describe(filename)}: out must be a writable, C-contiguous array of {needs} "
        f"for this image (or a crop of one); {found}"
    )


def _unfit_out(out: np.ndarray, shape: tuple, dtype, filename, wrong: WrongOut | None) -> Exception:
    return wrong(out, shape) if wrong else _wrong_out(out, shape, dtype, filename)


def _placeable_out(out, shape: tuple, dtype, filename, wrong: WrongOut | None) -> np.ndarray:
    if not isinstance(out, np.ndarray):
        raise TypeError(f"out must be a NumPy array, not {type(out).__name__}")
    if out.dtype != dtype or out.shape != shape or not out.flags.writeable or not _rows_placeable(out):
        raise _unfit_out(out, shape, dtype, filename, wrong)
    return out


def _decode(read_image, filename, data, layout_code: int, channels: int, dtype, max_pixels: int | None,
            out: np.ndarray | None = None, wrong: WrongOut | None = None) -> np.ndarray:
    """The image placed by read_image (a _converting_reader) in a new array of
    dtype, or in out, which must fit it; an exception naming the file otherwise."""
    width, height = ctypes.c_int32(), ctypes.c_int32()
    for _ in range(_LOAD_ATTEMPTS):
        # No buffer: the call reads the headers and returns -4 with the cells set
        # (0 for an image with no pixels).
        status = read_image(None, 0, ctypes.byref(width), ctypes.byref(height), layout_code, 0)
        if status not in (BMP_OK, BMP_ERR_CAPACITY):
            break
        shape = _layouts.image_shape(height.value, width.value, channels)
        if out is not None:
            image = _placeable_out(out, shape, dtype, filename, wrong)
        elif status == BMP_OK:
            return np.empty(shape, dtype)
        else:
            _check_size(width.value, height.value, max_pixels, filename)
            image = np.empty(shape, dtype)
        if status == BMP_OK:
            return image
        # Tight rows (0) unless out is a crop of a wider array: a file replaced
        # by a wider image after the query is then too large (-4), not a
        # stride too small for its rows (-3).
        row_bytes = width.value * channels
        stride = image.strides[0] if height.value > 1 and image.strides[0] != row_bytes else 0
        capacity = (height.value - 1) * (stride or row_bytes) + row_bytes
        status = read_image(image.ctypes.data, capacity, ctypes.byref(width), ctypes.byref(height),
                            layout_code, stride)
        if status == BMP_ERR_CAPACITY or (status == BMP_ERR_FORMAT and stride):
            continue  # the file changed after the query; nothing was placed
        if status not in (BMP_OK, BMP_ERR_READ):
            break
        placed = _layouts.image_shape(height.value, width.value, channels)
        if placed != shape:  # a smaller image replaced the file after the query
            if out is not None:
                raise _unfit_out(out, placed, dtype, filename, wrong)
            # It lies in tight rows at the start.
            image = image.reshape(-1)[: int(np.prod(placed))].reshape(placed)
        if status == BMP_ERR_READ:
            raise _errors.status_error(status, filename, data, image)
        return image
    if status == BMP_ERR_FILE:
        raise _errors.open_error(filename)
    raise _errors.status_error(status, filename, data)


def _black_is_index_zero(filename, data: np.ndarray) -> bool:
    """read_BMP_file's rule for a 1-bit file, which MONO keeps: a pixel is
    black where its bit is 0 when palette entry 0 has no blue (as black has;
    an entry the file does not supply is black), where it is 1 otherwise."""
    record = description_record(filename, data)
    if record.bits_per_pixel != 1:
        raise _errors.BMPError(
            BMP_ERR_FORMAT,
            f"{_errors.describe(filename)}: a {record.bits_per_pixel}-bit file; MONO reads 1-bit files "
            "(read this one as GRAY or RGB)",
            filename,
        )
    return record.palette[0][0] == 0


def _reached(data: np.ndarray, shape: tuple) -> np.ndarray:
    """1 where a file cut short placed a pixel, 0 where it did not: in RGBA
    the pixels it does not reach have alpha 0, those of a palette file 255."""
    rgba = np.zeros(shape + (4,), np.uint8)
    width, height = ctypes.c_int32(), ctypes.c_int32()
    _library.calls.read_BMP_image_mem(data.ctypes.data, data.size, rgba.ctypes.data, rgba.nbytes,
                                      ctypes.byref(width), ctypes.byref(height), _BMP_LAYOUT_RGBA, 0)
    return (rgba[..., 3] != 0).view(np.uint8)


def _indices_to_mono(image: np.ndarray, black_is_zero: bool, reached: np.ndarray | None = None) -> None:
    """Turns a 1-bit file's indices (0 and 1, placed in a bool array) into
    True = black, in place; pixels not reached stay white."""
    indices = image.view(np.uint8)
    if black_is_zero:
        np.bitwise_xor(indices, 1, out=indices)
    if reached is not None:
        np.bitwise_and(indices, reached, out=indices)


def _read_mono(filename, data, max_pixels: int | None, out: np.ndarray | None,
               wrong: WrongOut | None) -> np.ndarray:
    # The description and the indices are taken from one copy of the file,
    # so that both are of the same file whatever happens to it meanwhile.
    if data is None:
        data = file_bytes(filename)
    black_is_zero = _black_is_index_zero(filename, data)
    layout_code, channels = _layouts.READ["MONO"]
    try:
        # A 1-bit file's indices are 0 and 1: the bytes of False and True.
        image = _decode(_converting_reader(None, data), filename, data, layout_code, channels, np.bool_,
                        max_pixels, out, wrong)
    except _errors.BMPError as error:
        if error.image is not None:
            _indices_to_mono(error.image, black_is_zero, _reached(data, error.image.shape))
        raise
    _indices_to_mono(image, black_is_zero)
    return image


def _refused_index(error: _errors.BMPError, filename, data) -> _errors.BMPError:
    """INDEX of a file without a palette is refused (-3) as data it cannot
    decode is: the description tells which, for the message."""
    try:
        record = description_record(filename, data)
    except (OSError, _errors.BMPError):
        return error
    if record.bits_per_pixel <= 8:
        return error
    return _errors.BMPError(
        BMP_ERR_FORMAT,
        f"{_errors.describe(filename)}: a {record.bits_per_pixel}-bit file has no palette; INDEX reads "
        "files of 1, 2, 4 and 8 bits (read this one as RGB or GRAY) (status -3)",
        filename,
    )


def read_layout(filename, data, layout: str, max_pixels: int | None, out: np.ndarray | None = None,
                wrong: WrongOut | None = None) -> np.ndarray:
    """read() of a file name or of bytes (the other None), into out when there is one."""
    name = _layouts.layout_name(layout)
    if name == "MONO":
        return _read_mono(filename, data, max_pixels, out, wrong)
    layout_code, channels = _layouts.READ[name]
    try:
        return _decode(_converting_reader(filename, data), filename, data, layout_code, channels, np.uint8,
                       max_pixels, out, wrong)
    except _errors.BMPError as error:
        if name == "INDEX" and error.status == BMP_ERR_FORMAT:
            raise _refused_index(error, filename, data) from None
        raise


def read(source: Source, layout: str = "RGB", max_pixels: int | None = MAX_PIXELS,
         out: np.ndarray | None = None) -> np.ndarray:
    """Read a BMP image from a file, or from the bytes of one, into a NumPy array.

    source  a file name (str, bytes or os.PathLike), or a bytes-like object
            holding a BMP file (bytes, bytearray, memoryview, a uint8 array);
            bytes are taken as a file name unless they are empty or hold a
            NUL byte, as every BMP file does and no name can (decode()
            always takes data)
    layout  "RGB", "BGR", "RGBA", "BGRA", "GRAY", "MONO" or "INDEX"
    max_pixels  the most pixels (width x height) an image may have, None for
            any: a header can claim any size, and a file of a few bytes ask
            for gigabytes (default tavbmp.MAX_PIXELS, 2^28); not checked
            with out, where nothing is allocated
    out     None, or an existing array to decode into instead of a new one:
            writable, C-contiguous (or a crop of such an array, rows at a
            positive step), of the shape and dtype read() would return for
            the file; the pixels are placed straight into it and it is
            returned

    Returns a new C-contiguous array (or out), top row first, whatever order
    the file stores its rows in: uint8 (height, width, 3) for RGB and BGR,
    (height, width, 4) for RGBA and BGRA (alpha 255 where the file has none),
    uint8 (height, width) for GRAY (luma, 0 black to 255 white), bool
    (height, width) for MONO, True = black, from 1-bit files only, and uint8
    (height, width) for INDEX, the palette index of each pixel as the file
    stores it, from files with a palette (1, 2, 4 and 8 bits, RLE4, RLE8;
    describe() gives the palette). Every BMP other libraries open decodes:
    1- to 32-bit, RLE, bit fields, OS/2 and top-down files. The library
    places the pixels straight into the array.

    Raises FileNotFoundError or another OSError (with errno and the file
    name) when the file cannot be opened; tavbmp.BMPError (a ValueError) when
    it is not a BMP tavbmp decodes or ends too soon (its .status is the
    library's code, its .image for a file cut short holds what was decoded);
    BMPError also for MONO asked of a file that is not 1-bit, INDEX of a
    file without a palette, and an image of more than max_pixels;
    ValueError for an unknown layout and an out that does not fit the
    image (naming the shape and dtype it needs), TypeError for an out that
    is not a NumPy array.
    """
    filename, data = split_source(source)
    return read_layout(filename, data, layout, max_pixels, out)


def decode(data: BytesLike, layout: str = "RGB", max_pixels: int | None = MAX_PIXELS,
           out: np.ndarray | None = None) -> np.ndarray:
    """Decode the bytes of a BMP file held in memory: read() of a bytes-like object.

    data    bytes, bytearray, memoryview or a NumPy array holding a BMP file
    layout  "RGB", "BGR", "RGBA", "BGRA", "GRAY", "MONO" or "INDEX"
    max_pixels  the most pixels an image may have, None for any
    out     None, or an array to decode into, as read() takes it

    Returns and raises what read() does (no OSError: there is no file).
    """
    if isinstance(data, (str, os.PathLike)):
        raise TypeError("decode() takes the bytes of a BMP file; read() takes a file name")
    return read_layout(None, data_bytes(data), layout, max_pixels, out)


def header(source: Source) -> Header:
    """What the headers of a BMP file, or of its bytes, say: Header(width, height, bits_per_pixel, dpi).

    Works for every file read() decodes, without decoding the pixels. height
    is negative for a file that stores its top row first; dpi is the file's
    pixels per metre in dots per inch, truncated (a file saved at 300 dpi
    says 299). Raises what read() raises for a file it cannot open or decode.
    describe() gives every field of the headers and the palette.
    """
    filename, data = split_source(source)
    info = _library.BmpInfo()
    if data is None:
        status = _library.calls.read_BMP_image_header(_library.file_name(filename), ctypes.byref(info))
    else:
        status = _library.calls.read_BMP_image_header_mem(data.ctypes.data, data.size, ctypes.byref(info))
    if status != BMP_OK:
        raise _errors.query_error(status, filename, data)
    return Header(info.width, info.height, info.bits_per_pixel, info.resolution)

"""The exceptions the package raises, built from the library's status codes."""

from __future__ import annotations

import ctypes
import errno
import os

import numpy as np

from . import _library


class BMPError(ValueError):
    """A file or bytes that are not a BMP image tavbmp decodes, or that end too soon.

    status    the library's code: -2 the data ends (or a read fails) inside
              the palette or the pixels; -3 not a BMP, a kind of BMP tavbmp
              does not decode, invalid fields, data cut inside its headers,
              an image past max_pixels, MONO of a file that is not 1-bit, or
              INDEX of a file without a palette;
              -4 a file that changed size at every attempt to read it
    filename  the file's name as given, or None for bytes in memory
    image     for -2, the image with the pixels decoded before the data
              ended (the rest are zero bytes; False, white, in MONO); the
              array passed as out= when there was one; otherwise None
    """

    def __init__(self, status: int, message: str, filename=None, image: np.ndarray | None = None):
        super().__init__(message)
        self.status = status
        self.filename = filename
        self.image = image


def describe(filename) -> str:
    """How messages name the source: the file's name, or "BMP data" for bytes."""
    return repr(os.fsdecode(filename)) if filename is not None else "BMP data"


_LARGEST_HEADERS = 14 + 124  # the file header and the largest information header


def _refusal(head: bytes, total: int | None) -> str:
    """Why the library refused data (-3), told from its first bytes and its
    length (None: the file could not be looked at again)."""
    if total is None:
        return "not a BMP file tavbmp decodes"
    if total == 0:
        return "it is empty, not a BMP file"
    if head[:2] != b"BM":
        return "not a BMP file (it does not start with 'BM')"
    header_size = int.from_bytes(head[14:18], "little")
    if total < 18 or (header_size <= 124 and total < 14 + header_size):
        return "the data ends inside the BMP headers"
    return (
        "a BMP file tavbmp does not decode: embedded JPEG or PNG data, Huffman compression, "
        "64-bit pixels, or header fields that are invalid or out of range"
    )


def _file_start(filename) -> tuple[bytes, int | None]:
    try:
        with open(filename, "rb") as file:
            return file.read(_LARGEST_HEADERS), os.fstat(file.fileno()).st_size
    except OSError:
        return b"", None


def status_error(status: int, filename=None, data=None, image: np.ndarray | None = None) -> BMPError:
    """The BMPError of a -2 or -3 (or a -4 that would not go away) from a reader."""
    where = describe(filename)
    if status == _library.BMP_ERR_READ:
        text = (
            "the data ends, or a read fails, inside the palette or the pixels "
            "(the error's image attribute holds what was decoded)"
        )
    elif status == _library.BMP_ERR_FORMAT:
        if data is not None:
            head, total = bytes(data[:_LARGEST_HEADERS]), len(data)
        else:
            head, total = _file_start(filename)
        text = _refusal(head, total)
    elif status == _library.BMP_ERR_CAPACITY:
        text = "the file changed size every time it was read"
    else:
        text = f"the library returned an unknown status {status}"
    return BMPError(status, f"{where}: {text} (status {status})", filename, image)


def open_error(filename) -> OSError:
    """Why a file cannot be opened (-1 from a reader, which leaves errno alone):
    Python opens it to find out, for an OSError with errno and the name."""
    try:
        with open(filename, "rb"):
            pass
    except OSError as error:
        return error
    return OSError(errno.EIO, "the file cannot be opened", os.fsdecode(filename))


def close_error(filename) -> OSError:
    return OSError(errno.EIO, "closing the file failed", os.fsdecode(filename))


def query_error(status: int, filename=None, data=None) -> Exception:
    """The exception of a header or description query that failed: -1 the
    file cannot be opened, -2 closing it failed (a file only), else a BMPError."""
    if status == _library.BMP_ERR_FILE:
        return open_error(filename)
    if status == _library.BMP_ERR_READ and data is None:
        return close_error(filename)
    return status_error(status, filename, data)


def save_error(filename) -> OSError:
    """The OSError of a failed save, with the code the library left in errno
    (GetLastError on Windows)."""
    code = _library.last_error()
    name = os.fsdecode(filename)
    if _library.WINDOWS:
        return OSError(None, ctypes.FormatError(code).strip(), name, code)
    if code == errno.EINVAL:  # every argument was checked: what is left is the size
        return OSError(
            code,
            "tavbmp refuses to save this image: a BMP file holds at most 4 GiB",
            name,
        )
    return OSError(code, os.strerror(code) if code else "the file cannot be saved", name)

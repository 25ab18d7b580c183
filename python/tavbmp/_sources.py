"""What the readers take: a file name, or the bytes of a BMP file held in memory."""

from __future__ import annotations

import os
from typing import Union

import numpy as np

FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
BytesLike = Union[bytes, bytearray, memoryview, np.ndarray]
Source = Union[FileName, BytesLike]


def data_bytes(data: BytesLike) -> np.ndarray:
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


def split_source(source: Source) -> tuple[FileName | None, np.ndarray | None]:
    """(file name, None) or (None, the bytes of a BMP file held in memory).

    bytes are a file name unless they are empty or hold a NUL byte: a name
    cannot, and every BMP header does.
    """
    if isinstance(source, (str, os.PathLike)):
        return source, None
    if isinstance(source, bytes) and source and b"\0" not in source:
        return source, None
    try:
        return None, data_bytes(source)
    except TypeError:
        raise TypeError(
            "source must be a file name (str, bytes, os.PathLike) or a bytes-like object "
            f"holding a BMP file, not {type(source).__name__}"
        ) from None


def file_bytes(filename: FileName) -> np.ndarray:
    """A file's bytes, read once: what is decoded from them is of one version of the file."""
    with open(filename, "rb") as file:
        return np.frombuffer(file.read(), dtype=np.uint8)

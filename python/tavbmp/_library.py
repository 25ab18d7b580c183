"""Finds the tavbmp C library, loads it and declares the functions the package calls.

The library is looked for in this order: the file the TAVBMP_LIBRARY
environment variable names, a copy installed beside this package, then the
system's (libtavbmp.so.1 from the libtavbmp1 package; tavbmp.dll on Windows,
where the DLL search path and PATH are looked through).

ctypes releases the GIL for the length of every call into the library, so
threads that read or save images run on every core.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import pathlib
import types

WINDOWS = os.name == "nt"
LIBRARY_FILE = "tavbmp.dll" if WINDOWS else "libtavbmp.so.1"

# Status codes of include/tavbmp.h.
BMP_OK = 0
BMP_ERR_FILE = -1
BMP_ERR_READ = -2
BMP_ERR_FORMAT = -3
BMP_ERR_CAPACITY = -4


class BmpInfo(ctypes.Structure):
    """struct bmp_info of tavbmp.h."""

    _fields_ = [
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("bits_per_pixel", ctypes.c_int32),
        ("resolution", ctypes.c_int32),
        ("height_again", ctypes.c_int32),
    ]


class BmpDescription(ctypes.Structure):
    """struct bmp_description of tavbmp.h (1.3): every field of a file's headers and its palette."""

    _fields_ = [
        ("size", ctypes.c_int32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("top_down", ctypes.c_int32),
        ("bits_per_pixel", ctypes.c_int32),
        ("compression", ctypes.c_int32),
        ("info_header_size", ctypes.c_int32),
        ("x_pixels_per_metre", ctypes.c_int32),
        ("y_pixels_per_metre", ctypes.c_int32),
        ("palette_entries", ctypes.c_int32),
        ("palette", ctypes.c_uint8 * 4 * 256),
        ("masks", ctypes.c_uint32 * 4),
        ("has_alpha", ctypes.c_int32),
        ("color_space", ctypes.c_uint32),
        ("profile_offset", ctypes.c_uint32),
        ("profile_size", ctypes.c_uint32),
    ]


_status = ctypes.c_int32
_int32 = ctypes.c_int32
_cell = ctypes.POINTER(ctypes.c_int32)
_pointer = ctypes.c_void_p  # pixels and file bytes: an address, or bytes whose buffer is passed
_size = ctypes.c_size_t
_info = ctypes.POINTER(BmpInfo)
_description = ctypes.POINTER(BmpDescription)
_size_cell = ctypes.POINTER(_size)
# Windows takes names in UTF-16 through the W functions, whatever the code
# page; elsewhere names are the bytes the file system holds.
_name = ctypes.c_wchar_p if WINDOWS else ctypes.c_char_p

# (result, argument types) of each function, by its name in tavbmp.h.
_FILE_FUNCTIONS = {
    "read_BMP_image": (_status, [_name, _pointer, _size, _cell, _cell, _int32, _int32]),
    "read_BMP_image_header": (_status, [_name, _info]),
    "read_BMP_description": (_status, [_name, _description]),
    "save_BMP_image": (_status, [_name, _pointer, _int32, _int32, _int32, _int32, _int32]),
    "save_BMP_image16": (_status, [_name, _pointer, _int32, _int32, _int32, _int32, _int32, _int32]),
    "save_BMP_indexed": (
        _status,
        [_name, _pointer, _int32, _int32, _int32, _int32, _pointer, _int32, _int32, _int32],
    ),
    "save_bmp": (_status, [_name, _pointer, _int32, _int32, _int32, _int32, _int32]),
}
_MEMORY_FUNCTIONS = {
    "read_BMP_image_mem": (_status, [_pointer, _size, _pointer, _size, _cell, _cell, _int32, _int32]),
    "read_BMP_image_header_mem": (_status, [_pointer, _size, _info]),
    "read_BMP_description_mem": (_status, [_pointer, _size, _description]),
    "save_BMP_image_mem": (
        _status,
        [_pointer, _size, _size_cell, _pointer, _int32, _int32, _int32, _int32, _int32],
    ),
    "save_BMP_image16_mem": (
        _status,
        [_pointer, _size, _size_cell, _pointer, _int32, _int32, _int32, _int32, _int32, _int32],
    ),
    "save_BMP_indexed_mem": (
        _status,
        [_pointer, _size, _size_cell, _pointer, _int32, _int32, _int32, _int32, _pointer, _int32, _int32,
         _int32],
    ),
    "save_bmp_mem": (
        _status,
        [_pointer, _size, _size_cell, _pointer, _int32, _int32, _int32, _int32, _int32],
    ),
}

_HOW_TO_INSTALL = (
    "install it (the Debian package libtavbmp1, which python3-tavbmp depends on, or a release "
    f"archive), copy it beside the tavbmp package as {LIBRARY_FILE}, or name it in the "
    "environment variable TAVBMP_LIBRARY"
)


def _load(path: str) -> ctypes.CDLL:
    # The 32-bit DLL's functions are stdcall (WinDLL); on 64-bit Windows
    # there is one convention and WinDLL is CDLL. The saver reports failures
    # through errno (GetLastError on Windows), which ctypes keeps per thread.
    if WINDOWS:
        return ctypes.WinDLL(path, use_last_error=True)
    return ctypes.CDLL(path, use_errno=True)


def _open_library() -> tuple[ctypes.CDLL, str]:
    chosen = os.environ.get("TAVBMP_LIBRARY")
    if chosen:
        # A path is taken from the working directory of the import, once: a
        # process started later elsewhere with library_path loads the same file.
        if os.path.dirname(chosen):
            chosen = os.path.abspath(chosen)
        try:
            return _load(chosen), chosen
        except OSError as error:
            raise ImportError(f"TAVBMP_LIBRARY names {chosen!r}, which cannot be loaded: {error}") from error
    beside = pathlib.Path(__file__).with_name(LIBRARY_FILE)
    if beside.is_file():
        return _load(str(beside)), str(beside)
    system = (ctypes.util.find_library("tavbmp") if WINDOWS else None) or LIBRARY_FILE
    try:
        return _load(system), system
    except OSError as error:
        raise ImportError(f"the tavbmp library ({LIBRARY_FILE}) was not found: {_HOW_TO_INSTALL}") from error


def _declare(library: ctypes.CDLL, path: str) -> types.SimpleNamespace:
    functions = types.SimpleNamespace()
    for table, suffix in ((_FILE_FUNCTIONS, "W" if WINDOWS else ""), (_MEMORY_FUNCTIONS, "")):
        for name, (result, arguments) in table.items():
            try:
                function = getattr(library, name + suffix)
            except AttributeError as error:
                raise ImportError(
                    f"{path} does not export {name + suffix}: it is older than tavbmp 1.3, "
                    f"which this package needs; {_HOW_TO_INSTALL}"
                ) from error
            function.restype = result
            function.argtypes = arguments
            # The W function stands under its narrow twin's name.
            setattr(functions, name, function)
    return functions


def last_error() -> int:
    """The errno (GetLastError on Windows) the library left in this thread's last call."""
    return ctypes.get_last_error() if WINDOWS else ctypes.get_errno()


def file_name(name: str | bytes | os.PathLike) -> str | bytes:
    """A name as the file functions take it: UTF-16 on Windows, bytes elsewhere."""
    converted = os.fsdecode(name) if WINDOWS else os.fsencode(name)
    # C would end the name at the first NUL and open another file.
    if ("\0" if WINDOWS else b"\0") in converted:
        raise ValueError(f"embedded null character in the file name {name!r}")
    return converted


_library, library_path = _open_library()
calls = _declare(_library, library_path)

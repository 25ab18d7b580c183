"""describe(): every field of a BMP file's headers, and its palette."""

from __future__ import annotations

import ctypes
import dataclasses

import numpy as np

from . import _errors, _library
from ._library import BMP_OK
from ._sources import Source, split_source

# bV4CSType values that are four characters, as the headers of 108 and 124
# bytes store them: the number reads as its name, most significant byte first.
_COLOR_SPACE_NAMES = ("sRGB", "Win ", "LINK", "MBED")


@dataclasses.dataclass(frozen=True, eq=False)
class Description:
    """What a BMP file's headers say, as tavbmp.describe() reports it.

    width, height        pixels; height is positive whatever the row order
    top_down             True when the file stores its top row first
    bits_per_pixel       1, 2, 4, 8, 16, 24 or 32
    compression          biCompression as stored: 0 none (BI_RGB), 1 RLE8,
                         2 RLE4, 3 bit fields, 6 bit fields with alpha; 4
                         with an info_header_size of 64 or less is OS/2's
                         24-bit RLE
    info_header_size     12 (OS/2 1.x), 16 to 64 (OS/2 2.x), 40, 52, 56, 108, 124
    x_pixels_per_metre, y_pixels_per_metre   the resolution, as stored
    palette              uint8 (n, 3), read-only: red, green, blue of each
                         entry the file supplies, in order (n is 0 for a
                         file without a palette; palette_entries is n)
    masks                (red, green, blue, alpha): the bit fields the reader
                         uses (a plain 16-bit file's 0x7C00, 0x03E0, 0x001F,
                         0; 24- and 32-bit 0xFF0000, 0xFF00, 0xFF, 0; all 0
                         for palette files)
    has_alpha            True when the reader takes alpha from an alpha mask
    color_space          'sRGB', 'Win ', 'LINK' or 'MBED' where the header
                         states one of them, else None (calibrated RGB, a
                         header shorter than 108 bytes, another value)
    color_space_code     the number the header stores (0 where it has none)
    profile_offset, profile_size   an embedded profile ('MBED') or a linked
                         profile's file name ('LINK'): its offset from the
                         start of the file and its bytes; both 0 when none

    Two descriptions are equal when every field is, the palettes included.
    """

    width: int
    height: int
    top_down: bool
    bits_per_pixel: int
    compression: int
    info_header_size: int
    x_pixels_per_metre: int
    y_pixels_per_metre: int
    palette: np.ndarray
    masks: tuple[int, int, int, int]
    has_alpha: bool
    color_space: str | None
    color_space_code: int
    profile_offset: int
    profile_size: int

    @property
    def palette_entries(self) -> int:
        """The entries the file supplies: len(palette)."""
        return len(self.palette)

    def __eq__(self, other):
        if not isinstance(other, Description):
            return NotImplemented
        for field in dataclasses.fields(self):
            mine, theirs = getattr(self, field.name), getattr(other, field.name)
            if not (np.array_equal(mine, theirs) if field.name == "palette" else mine == theirs):
                return False
        return True

    __hash__ = None


def description_record(filename, data) -> _library.BmpDescription:
    """read_BMP_description of the file, or read_BMP_description_mem of the
    bytes (named as the file in messages when both are given)."""
    record = _library.BmpDescription()
    record.size = ctypes.sizeof(record)
    if data is None:
        status = _library.calls.read_BMP_description(_library.file_name(filename), ctypes.byref(record))
    else:
        status = _library.calls.read_BMP_description_mem(data.ctypes.data, data.size, ctypes.byref(record))
    if status != BMP_OK:
        raise _errors.query_error(status, filename, data)
    return record


def _color_space_name(code: int) -> str | None:
    name = code.to_bytes(4, "big").decode("latin-1")
    return name if name in _COLOR_SPACE_NAMES else None


def _palette(record: _library.BmpDescription) -> np.ndarray:
    """The entries the file supplies, from blue, green, red, 0 to red, green, blue."""
    entries = np.ctypeslib.as_array(record.palette)[: record.palette_entries]
    palette = np.ascontiguousarray(entries[:, 2::-1])
    palette.flags.writeable = False
    return palette


def describe(source: Source) -> Description:
    """Every field of a BMP file's headers and its palette, without decoding its pixels.

    source  a file name (str, bytes or os.PathLike), or a bytes-like object
            holding a BMP file, as read() takes them

    Works for every file read() decodes, after the same checks of its
    headers. Returns a tavbmp.Description (see its help): width, height,
    top_down, bits_per_pixel, compression, info_header_size, the resolution
    in pixels per metre, the palette as a read-only uint8 (n, 3) RGB array,
    the masks, has_alpha, the colour space (its name and its number) and
    where an ICC profile stands. Raises what header() raises.
    """
    filename, data = split_source(source)
    record = description_record(filename, data)
    return Description(
        width=record.width,
        height=record.height,
        top_down=bool(record.top_down),
        bits_per_pixel=record.bits_per_pixel,
        compression=record.compression,
        info_header_size=record.info_header_size,
        x_pixels_per_metre=record.x_pixels_per_metre,
        y_pixels_per_metre=record.y_pixels_per_metre,
        palette=_palette(record),
        masks=tuple(record.masks),
        has_alpha=bool(record.has_alpha),
        color_space=_color_space_name(record.color_space),
        color_space_code=record.color_space,
        profile_offset=record.profile_offset,
        profile_size=record.profile_size,
    )

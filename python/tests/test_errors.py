"""Each failure reaches the caller as the exception a user would catch, naming the file."""

import errno
import os
import tracemalloc

import numpy as np
import pytest

import tavbmp
from tavbmp import _library
from conftest import pattern

_COLOUR = tavbmp.encode(pattern(8, 8, 3))
_MONO = tavbmp.encode(pattern(4, 9) < 128)
_GREYS = [(0, 0, 0), (128, 128, 128), (255, 255, 255)]


def _patched(data: bytes, offset: int, value: int) -> bytes:
    """data with a 32-bit little-endian field replaced."""
    return data[:offset] + value.to_bytes(4, "little", signed=True) + data[offset + 4:]


# (bytes of the file, layout, status, words of the message)
_BAD_DATA = {
    "empty": (b"", "RGB", -3, "empty"),
    "not a BMP": (b"GIF89a\0\0 not a bitmap at all", "RGB", -3, "does not start with 'BM'"),
    "cut in its headers": (_COLOUR[:30], "RGB", -3, "ends inside the BMP headers"),
    "embedded PNG": (_patched(_COLOUR, 30, 5), "RGB", -3, "does not decode"),
    "cut in its pixels": (_COLOUR[:-50], "RGB", -2, "inside the palette or the pixels"),
    "MONO of a 24-bit file": (_COLOUR, "MONO", -3, "24-bit file"),
    "MONO cut in its pixels": (_MONO[:-8], "MONO", -2, "inside the palette or the pixels"),
    "INDEX of a 24-bit file": (_COLOUR, "INDEX", -3, "a 24-bit file has no palette"),
    "INDEX cut in its pixels": (_MONO[:-8], "INDEX", -2, "inside the palette or the pixels"),
}


@pytest.mark.parametrize("case", _BAD_DATA)
def test_data_it_cannot_decode_is_a_bmp_error(case, tmp_path):
    data, layout, status, words = _BAD_DATA[case]
    path = tmp_path / "bad.bmp"
    path.write_bytes(data)
    for source, name in ((path, repr(str(path))), (data, "BMP data"), (bytearray(data), "BMP data")):
        with pytest.raises(tavbmp.BMPError, match=words) as caught:
            tavbmp.read(source, layout)
        assert isinstance(caught.value, ValueError)
        assert caught.value.status == status
        assert name in str(caught.value)
        assert caught.value.filename == (path if source is path else None)
        assert (caught.value.image is not None) == (status == -2)


def test_a_file_cut_short_keeps_what_it_held():
    with pytest.raises(tavbmp.BMPError) as caught:
        tavbmp.decode(_COLOUR[:-50])
    image, whole = caught.value.image, tavbmp.decode(_COLOUR)
    # The file stores the bottom row first: the bottom rows arrived, the top ones are black.
    assert image.shape == whole.shape
    np.testing.assert_array_equal(image[-5:], whole[-5:])
    assert not image[:2].any()


def test_a_top_down_1_bit_file_reads_top_row_first():
    picture = pattern(4, 9) < 128
    bottom_up = tavbmp.encode(picture)
    start = int.from_bytes(bottom_up[10:14], "little")  # rows of 9 bits take 4 bytes
    rows = [bottom_up[start + 4 * k:start + 4 * (k + 1)] for k in range(4)]
    top_down = _patched(bottom_up[:start], 22, -4) + b"".join(reversed(rows))
    assert tavbmp.header(top_down).height == -4
    np.testing.assert_array_equal(tavbmp.decode(top_down, "MONO"), picture)
    np.testing.assert_array_equal(tavbmp.decode(top_down, "GRAY"), np.where(picture, 0, 255))
    # Without its last row: the top rows arrived, the bottom one is white.
    with pytest.raises(tavbmp.BMPError) as caught:
        tavbmp.decode(top_down[:-4], "MONO")
    assert caught.value.status == -2
    np.testing.assert_array_equal(caught.value.image[:3], picture[:3])
    assert not caught.value.image[3].any()


@pytest.mark.parametrize("black", [0, 1])
def test_mono_of_a_file_cut_short_is_white_where_the_file_ends(black):
    """Pixels the file does not reach are white in MONO, whichever index is black."""
    palette = [(0, 0, 0), (255, 255, 255)] if black == 0 else [(255, 255, 255), (0, 0, 0)]
    data = tavbmp.encode(np.full((4, 16), black, np.uint8), palette=palette, bits=1)
    with pytest.raises(tavbmp.BMPError) as caught:
        tavbmp.decode(data[:-3], "MONO")  # the top row, stored last, holds 1 of its 2 bytes of pixels
    expected = np.ones((4, 16), bool)
    expected[0, 8:] = False
    np.testing.assert_array_equal(caught.value.image, expected)
    # Only the padding of the last row stored is missing: the image is whole.
    np.testing.assert_array_equal(tavbmp.decode(data[:-2], "MONO"), np.ones((4, 16), bool))


def _directory(tmp_path):
    return tmp_path


def _missing(tmp_path):
    return tmp_path / "no-such-file.bmp"


# (what is named, call, exception, errno)
_OS_ERRORS = {
    "read a missing file": (_missing, lambda name: tavbmp.read(name), FileNotFoundError, errno.ENOENT),
    "read MONO of a missing file": (_missing, lambda name: tavbmp.read(name, "MONO"), FileNotFoundError,
                                    errno.ENOENT),
    "read a folder": (_directory, lambda name: tavbmp.read(name), IsADirectoryError, errno.EISDIR),
    "header of a missing file": (_missing, lambda name: tavbmp.header(name), FileNotFoundError, errno.ENOENT),
    "write into a missing folder": (lambda tmp: tmp / "no-folder" / "x.bmp",
                                    lambda name: tavbmp.write(name, pattern(2, 2)), FileNotFoundError,
                                    errno.ENOENT),
    "write over a folder": (_directory, lambda name: tavbmp.write(name, pattern(2, 2)), IsADirectoryError,
                            errno.EISDIR),
    "write to a full disk": (lambda tmp: "/dev/full", lambda name: tavbmp.write(name, pattern(64, 64, 3)),
                             OSError, errno.ENOSPC),
    "write MONO to a full disk": (lambda tmp: "/dev/full",
                                  lambda name: tavbmp.write(name, pattern(64, 64) > 9),
                                  OSError, errno.ENOSPC),
    "describe a missing file": (_missing, lambda name: tavbmp.describe(name), FileNotFoundError, errno.ENOENT),
    "describe a folder": (_directory, lambda name: tavbmp.describe(name), IsADirectoryError, errno.EISDIR),
    "read INDEX of a missing file": (_missing, lambda name: tavbmp.read(name, "INDEX"), FileNotFoundError,
                                     errno.ENOENT),
    "write indices into a missing folder": (lambda tmp: tmp / "no-folder" / "x.bmp",
                                            lambda name: tavbmp.write(name, pattern(2, 2) % 2, palette=_GREYS),
                                            FileNotFoundError, errno.ENOENT),
    "write RLE to a full disk": (lambda tmp: "/dev/full",
                                 lambda name: tavbmp.write(name, pattern(64, 64) % 3, palette=_GREYS, rle=True),
                                 OSError, errno.ENOSPC),
    "write 16 bits to a full disk": (lambda tmp: "/dev/full",
                                     lambda name: tavbmp.write(name, pattern(64, 64, 3), bits=16), OSError,
                                     errno.ENOSPC),
}


@pytest.mark.parametrize("case", _OS_ERRORS)
def test_files_that_cannot_be_opened_or_written_are_os_errors(case, tmp_path):
    name_of, call, exception, code = _OS_ERRORS[case]
    name = name_of(tmp_path)
    if name == "/dev/full" and not os.path.exists(name):
        pytest.skip("/dev/full, a disk that is always full, does not exist here")
    with pytest.raises(exception) as caught:
        call(name)
    assert caught.value.errno == code
    assert caught.value.filename == str(name)


@pytest.mark.parametrize("call, words", [
    (lambda: tavbmp.read(12), "file name"),
    (lambda: tavbmp.read([1, 2]), "file name"),
    (lambda: tavbmp.decode("picture.bmp"), "read\\(\\) takes a file name"),
    (lambda: tavbmp.decode(12), "bytes-like"),
    (lambda: tavbmp.header(3.5), "file name"),
    (lambda: tavbmp.describe(3.5), "file name"),
    (lambda: tavbmp.read_stack([_COLOUR, 3.5]), "file name"),
    (lambda: tavbmp.write(12, pattern(2, 2)), "os.PathLike"),
])
def test_sources_of_another_type_are_type_errors(call, words):
    with pytest.raises(TypeError, match=words):
        call()


@pytest.mark.parametrize("call", [
    lambda: tavbmp.read("a\0b.bmp"),
    lambda: tavbmp.header("a\0b.bmp"),
    lambda: tavbmp.describe("a\0b.bmp"),
    lambda: tavbmp.read("a\0b.bmp", "MONO"),
    lambda: tavbmp.write("a\0b.bmp", pattern(2, 2)),
    lambda: tavbmp.read(_COLOUR, "CMYK"),
])
def test_a_name_with_a_nul_or_an_unknown_layout_is_a_value_error(call):
    with pytest.raises(ValueError):
        call()


def _replace_after_each_query(monkeypatch, path, images):
    """Makes the package's file reader replace the file with the next image
    after each size query, as another program might."""
    real = _library.calls.read_BMP_image
    queue = list(images)

    def reader(name, pixels, capacity, *rest):
        status = real(name, pixels, capacity, *rest)
        if capacity == 0 and queue:
            tavbmp.write(path, queue.pop(0))
        return status

    monkeypatch.setattr(_library.calls, "read_BMP_image", reader)


@pytest.mark.parametrize("later", [(9, 8), (2, 1)], ids=["larger", "smaller"])
def test_a_file_replaced_after_the_size_query_reads_as_the_new_image(tmp_path, monkeypatch, later):
    path = tmp_path / "changing.bmp"
    tavbmp.write(path, pattern(3, 4, 3))
    new = pattern(*later, 3, seed=2)
    _replace_after_each_query(monkeypatch, path, [new])
    image = tavbmp.read(path)
    np.testing.assert_array_equal(image, new)
    assert image.flags.c_contiguous


def test_a_file_that_grows_at_every_query_is_a_bmp_error(tmp_path, monkeypatch):
    path = tmp_path / "growing.bmp"
    tavbmp.write(path, pattern(1, 1, 3))
    _replace_after_each_query(monkeypatch, path, [pattern(size, size, 3) for size in range(2, 12)])
    with pytest.raises(tavbmp.BMPError, match="changed size") as caught:
        tavbmp.read(path)
    assert caught.value.status == -4


def test_an_image_past_max_pixels_is_refused_before_anything_is_allocated():
    colour, mono = tavbmp.encode(pattern(4, 4, 3)), tavbmp.encode(pattern(4, 4) > 99)
    for data, layout in ((colour, "RGB"), (mono, "MONO"), (mono, "INDEX")):
        assert tavbmp.decode(data, layout, max_pixels=16).shape[:2] == (4, 4)
        with pytest.raises(tavbmp.BMPError, match=r"4 x 4 pixels, more than max_pixels \(15\)") as caught:
            tavbmp.decode(data, layout, max_pixels=15)
        assert caught.value.status == -3
    # A header of 64 bytes may claim 2^30 pixels, 3 GiB in RGB.
    claims_a_gigapixel = _patched(_patched(colour, 18, 2**15), 22, 2**15)
    tracemalloc.start()
    try:
        with pytest.raises(tavbmp.BMPError, match="more than max_pixels"):
            tavbmp.decode(claims_a_gigapixel)
        assert tracemalloc.get_traced_memory()[1] < 2**20
    finally:
        tracemalloc.stop()

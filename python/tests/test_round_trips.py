"""Arrays saved and read back, through files and through memory, in every layout."""

import numpy as np
import pytest

import tavbmp
from conftest import luma, pattern

SIZES = [(1, 1), (2, 3), (7, 5), (4, 13), (3, 32)]  # (height, width): padded and unpadded rows

# (layout to save with, array of (height, width), file depth, layout to read back)
KINDS = {
    "MONO": (None, lambda h, w: pattern(h, w) < 100, 1, "MONO"),
    "GRAY": (None, lambda h, w: pattern(h, w), 8, "GRAY"),
    "RGB": (None, lambda h, w: pattern(h, w, 3), 24, "RGB"),
    "BGR": ("BGR", lambda h, w: pattern(h, w, 3), 24, "BGR"),
    "RGBA": (None, lambda h, w: pattern(h, w, 4), 32, "RGBA"),
    "BGRA": ("BGRA", lambda h, w: pattern(h, w, 4), 32, "BGRA"),
}


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("size", SIZES, ids=lambda size: f"{size[0]}x{size[1]}")
def test_write_read_and_encode_decode_give_the_array_back(tmp_path, kind, size):
    layout, make, depth, read_layout = KINDS[kind]
    array = make(*size)
    path = tmp_path / "image.bmp"
    tavbmp.write(path, array, dpi=300, layout=layout)
    data = tavbmp.encode(array, dpi=300, layout=layout)
    assert isinstance(data, bytes) and data == path.read_bytes()
    for back in (tavbmp.read(path, read_layout), tavbmp.decode(data, read_layout)):
        assert back.dtype == array.dtype and back.flags.c_contiguous
        np.testing.assert_array_equal(back, array)
    assert tavbmp.header(path) == tavbmp.Header(size[1], size[0], depth, 299)


def test_every_layout_reads_one_colour_file():
    rgba = pattern(5, 9, 4)
    data = tavbmp.encode(rgba)
    expected = {
        "RGBA": rgba,
        "BGRA": rgba[..., [2, 1, 0, 3]],
        "RGB": rgba[..., :3],
        "BGR": rgba[..., 2::-1],
        "GRAY": luma(rgba),
    }
    for layout, pixels in expected.items():
        np.testing.assert_array_equal(tavbmp.decode(data, layout), pixels, err_msg=layout)
        np.testing.assert_array_equal(tavbmp.decode(data, layout.lower()), pixels, err_msg=layout)


def test_grey_and_mono_files_read_as_colour():
    grey = pattern(3, 6)
    np.testing.assert_array_equal(tavbmp.decode(tavbmp.encode(grey), "RGB"), np.repeat(grey[..., None], 3, 2))
    mono = pattern(3, 11) < 128
    np.testing.assert_array_equal(tavbmp.decode(tavbmp.encode(mono), "GRAY"), np.where(mono, 0, 255))


@pytest.mark.parametrize("dpi, stated", [(0, 0), (72, 71), (96, 95), (600, 599), (54546084, 54546083)])
def test_dpi_is_stated_in_the_file(dpi, stated):
    assert tavbmp.header(tavbmp.encode(pattern(2, 2), dpi=dpi)).dpi == stated


@pytest.mark.parametrize("shape", [(0, 4, 3), (4, 0, 3), (0, 0), (0, 5)])
def test_an_empty_image_makes_a_header_only_file(shape):
    array = np.zeros(shape, np.uint8)
    data = tavbmp.encode(array)
    back = tavbmp.decode(data, "RGB" if len(shape) == 3 else "GRAY")
    assert back.size == 0 and back.ndim == len(shape)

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


# (bits, rle, biCompression of the file)
_PALETTE_FILES = [(1, False, 0), (2, False, 0), (4, False, 0), (8, False, 0), (4, True, 2), (8, True, 1)]


@pytest.mark.parametrize("bits, rle, compression", _PALETTE_FILES)
@pytest.mark.parametrize("size", SIZES, ids=lambda size: f"{size[0]}x{size[1]}")
def test_indices_saved_with_a_palette_read_back_with_it(tmp_path, bits, rle, compression, size):
    entries = min(2**bits, 5)
    palette = pattern(entries, 3, seed=bits)
    # Runs and stretches of other indices, the last index used at least once.
    indices = np.repeat(pattern(*size) % entries, 2, axis=1)[:, :size[1]]
    indices[-1, -1] = entries - 1
    path = tmp_path / "indices.bmp"
    tavbmp.write(path, indices, dpi=300, palette=palette, bits=bits, rle=rle)
    data = tavbmp.encode(indices, dpi=300, palette=palette, bits=bits, rle=rle)
    assert data == path.read_bytes()
    for source in (path, data):
        np.testing.assert_array_equal(tavbmp.read(source, "INDEX"), indices)
        np.testing.assert_array_equal(tavbmp.read(source, "RGB"), palette[indices])
        description = tavbmp.describe(source)
        np.testing.assert_array_equal(description.palette, palette)
        assert (description.bits_per_pixel, description.compression) == (bits, compression)
        assert (description.width, description.height, description.x_pixels_per_metre) == (size[1], size[0], 11811)


def test_a_palette_may_be_any_rows_of_three_integers():
    indices = np.array([[0, 1, 1, 0]], np.uint8)
    data = tavbmp.encode(indices, palette=[(255, 0, 0), [0, 0, 255]], bits=1)
    np.testing.assert_array_equal(tavbmp.describe(data).palette, [[255, 0, 0], [0, 0, 255]])
    np.testing.assert_array_equal(tavbmp.decode(data, "RGB")[0, :2], [[255, 0, 0], [0, 0, 255]])
    assert tavbmp.encode(indices, palette=np.array([[255, 0, 0], [0, 0, 255]], np.int64), bits=1) == data


def test_run_length_coding_keeps_a_page_of_one_colour_small():
    page = np.zeros((100, 1000), np.uint8)
    page[40:60, 100:900] = 1
    plain = tavbmp.encode(page, palette=[(255, 255, 255), (0, 0, 0)])
    coded = tavbmp.encode(page, palette=[(255, 255, 255), (0, 0, 0)], rle=True)
    assert len(coded) < len(plain) // 50
    np.testing.assert_array_equal(tavbmp.decode(coded, "INDEX"), page)


@pytest.mark.parametrize("bits, masks, compression", [
    (16, (0xF800, 0x07E0, 0x001F, 0), 3),
    (15, (0x7C00, 0x03E0, 0x001F, 0), 0),
])
def test_16_bit_files_hold_each_channel_rounded(bits, masks, compression):
    every_level = np.tile(np.arange(256, dtype=np.uint8), (3, 1))
    rgb = np.stack([every_level, every_level[:, ::-1], every_level], 2)  # (3, 256, 3)
    data = tavbmp.encode(rgb, bits=bits)
    description = tavbmp.describe(data)
    assert (description.bits_per_pixel, description.masks, description.compression) == (16, masks, compression)
    green_bits = 6 if bits == 16 else 5
    levels = np.array([31, 2**green_bits - 1, 31])
    expected = np.rint(np.rint(rgb * levels / 255) * 255 / levels).astype(np.uint8)
    np.testing.assert_array_equal(tavbmp.decode(data), expected)
    assert tavbmp.decode(data, "GRAY").shape == (3, 256)


@pytest.mark.parametrize("bits, rle", [(1, False), (4, False), (4, True), (8, False), (8, True)])
def test_pillow_reads_the_palette_files_saved(tmp_path, bits, rle):
    Image = pytest.importorskip("PIL.Image")
    entries = 2**bits if bits < 8 else 200
    palette = pattern(entries, 3, seed=3)
    indices = np.repeat(pattern(9, 15, seed=4) % entries, 3, axis=1)[:, :43]  # odd stretches and runs
    path = tmp_path / "palette.bmp"
    tavbmp.write(path, indices, palette=palette, bits=bits, rle=rle)
    with Image.open(path) as image:
        np.testing.assert_array_equal(np.asarray(image.convert("RGB")), palette[indices])


@pytest.mark.parametrize("bits", [16, 15])
def test_pillow_reads_the_16_bit_files_saved(tmp_path, bits):
    Image = pytest.importorskip("PIL.Image")
    rgb = pattern(7, 13, 3)
    tavbmp.write(tmp_path / "16.bmp", rgb, bits=bits)
    with Image.open(tmp_path / "16.bmp") as image:
        pillow = np.asarray(image.convert("RGB"))
    # The fields hold round(v * (2^n - 1) / 255); Pillow widens them by truncation.
    levels = np.array([31, 63 if bits == 16 else 31, 31])
    fields = np.rint(rgb * levels / 255)
    np.testing.assert_array_equal(pillow, np.floor(fields * 255 / levels))

"""What arrays and bytes the package takes, and that it copies none it need not."""

import re
import tracemalloc

import numpy as np
import pytest

import tavbmp
from conftest import pattern

_PICTURE = pattern(40, 30, 4)
_VIEWS = {  # views of a larger array, and arrays with unusual strides
    "crop": lambda: _PICTURE[5:25, 3:17, :3],
    "rows upward": lambda: _PICTURE[::-1, :, :3],
    "cropped rows upward": lambda: _PICTURE[30:4:-2, 1:29],
    "every other column": lambda: _PICTURE[:, ::2, :3],
    "channels reversed": lambda: _PICTURE[..., 2::-1],
    "Fortran order": lambda: np.asfortranarray(_PICTURE[..., :3]),
    "one row repeated": lambda: np.broadcast_to(_PICTURE[:1, :, :3], (6, 30, 3)),
    "overlapping rows": lambda: np.lib.stride_tricks.as_strided(_PICTURE[..., 0], (10, 30), (5, 1)),
    "read-only": lambda: _read_only(_PICTURE[..., :3]),
    "grey column": lambda: _PICTURE[:, 7, 0:1].reshape(40, 1),
    "mono crop": lambda: (_PICTURE[3:20, 1:26, 0] > 99),
    "mono columns reversed": lambda: (_PICTURE[..., 1] > 99)[:, ::-1],
}


def _read_only(array):
    array = array.copy()
    array.flags.writeable = False
    return array


@pytest.mark.parametrize("view", _VIEWS)
def test_any_view_saves_as_its_copy(view, tmp_path):
    array = _VIEWS[view]()
    expected = tavbmp.encode(np.ascontiguousarray(array))
    assert tavbmp.encode(array) == expected
    tavbmp.write(tmp_path / "view.bmp", array)
    assert (tmp_path / "view.bmp").read_bytes() == expected


def _in_larger(array, step: int, margin: int = 2):
    """The same pixels as a view of a larger array: every step-th row and
    column (a negative step runs both backwards), margins around them."""
    height, width = array.shape[:2]
    larger = np.zeros((abs(step) * height + 2 * margin, abs(step) * width + 2 * margin) + array.shape[2:],
                      array.dtype)
    rows = slice(margin, margin + abs(step) * height, abs(step))
    columns = slice(margin, margin + abs(step) * width, abs(step))
    larger[rows, columns] = array if step > 0 else array[::-1, ::-1]
    view = larger[rows, columns]
    return view if step > 0 else view[::-1, ::-1]


# The same image in other memory: each form gives an array equal to its argument.
_MEMORY_FORMS = {
    "C order": lambda a: a,
    "Fortran order": np.asfortranarray,
    "transposed": lambda a: np.ascontiguousarray(a.swapaxes(0, 1)).swapaxes(0, 1),
    "rows upward": lambda a: np.ascontiguousarray(a[::-1])[::-1],
    "columns leftward": lambda a: np.ascontiguousarray(a[:, ::-1])[:, ::-1],
    "channels reversed": lambda a: np.ascontiguousarray(a[..., ::-1])[..., ::-1] if a.ndim == 3 else a,
    "every other pixel of a larger array": lambda a: _in_larger(a, 2),
    "every third pixel backwards": lambda a: _in_larger(a, -3),
    "crop of a larger array": lambda a: _in_larger(a, 1),
    "read-only": _read_only,
}
_RNG = np.random.default_rng(1)
_PALETTE = pattern(7, 3, seed=5)  # 7 entries: red, green, blue


def _quantized(rgb, red_bits: int, green_bits: int, blue_bits: int):
    """What a 16-bit file gives back of channels saved in fields of these
    widths: round(round(v * (2^n - 1) / 255) * 255 / (2^n - 1)), never a
    half to round."""
    levels = np.array([2**red_bits - 1, 2**green_bits - 1, 2**blue_bits - 1])
    fields = (rgb.astype(int) * levels + 127) // 255
    return ((fields * 255 + levels // 2) // levels).astype(np.uint8)


def _runs(height, width, entries, seed=1):
    """Indices with runs of one index and stretches of others, as a run-length coder meets them."""
    return np.repeat(pattern(height, width, seed=seed) % entries, 3, axis=1)[:, :width]


# (array, save options, layout to read back in, what reading gives back):
# odd widths, so that rows do not end on a byte or word.
_KINDS = {
    "bool": (_RNG.random((5, 13)) < 0.5, {}, "MONO", None),
    "bool, one byte a row": (_RNG.random((4, 7)) < 0.5, {}, "MONO", None),
    "grey": (pattern(5, 13), {}, "GRAY", None),
    "RGB": (pattern(5, 13, 3), {}, "RGB", None),
    "BGR": (pattern(5, 13, 3), {"layout": "BGR"}, "BGR", None),
    "RGBA": (pattern(5, 13, 4), {}, "RGBA", None),
    "BGRA": (pattern(5, 13, 4), {"layout": "BGRA"}, "BGRA", None),
    "indices, 1 bit": (pattern(5, 13) % 2, {"palette": _PALETTE[:2], "bits": 1}, "INDEX", None),
    "indices, 2 bits": (pattern(5, 13) % 3, {"palette": _PALETTE[:3], "bits": 2}, "INDEX", None),
    "indices, 4 bits": (pattern(5, 13) % 7, {"palette": _PALETTE, "bits": 4}, "INDEX", None),
    "indices, 8 bits": (pattern(5, 13) % 7, {"palette": _PALETTE}, "INDEX", None),
    "indices, RLE4": (_runs(5, 13, 7), {"palette": _PALETTE, "bits": 4, "rle": True}, "INDEX", None),
    "indices, RLE8": (_runs(5, 13, 7), {"palette": _PALETTE, "rle": True}, "INDEX", None),
    "RGB at 5-6-5": (pattern(5, 13, 3), {"bits": 16}, "RGB", lambda a: _quantized(a, 5, 6, 5)),
    "BGRA at 5-5-5": (pattern(5, 13, 4), {"bits": 15, "layout": "BGRA"}, "BGR",
                      lambda a: _quantized(a[..., :3], 5, 5, 5)),
    "grey at 5-6-5": (pattern(5, 13), {"bits": 16}, "RGB", lambda a: _quantized(np.stack([a] * 3, 2), 5, 6, 5)),
}


@pytest.mark.parametrize("form", _MEMORY_FORMS)
@pytest.mark.parametrize("kind", _KINDS)
def test_an_array_saves_as_it_looks_whatever_its_memory(kind, form, tmp_path):
    """The array, and a palette, in any memory form: the bytes of its C-order copy."""
    image, options, layout, back = _KINDS[kind]
    array = _MEMORY_FORMS[form](image)
    np.testing.assert_array_equal(array, image)
    in_form = dict(options)
    if "palette" in options:
        in_form["palette"] = _MEMORY_FORMS[form](options["palette"])
    expected = tavbmp.encode(np.ascontiguousarray(image), **options)
    assert tavbmp.encode(array, **in_form) == expected
    tavbmp.write(tmp_path / "form.bmp", array, **in_form)
    assert (tmp_path / "form.bmp").read_bytes() == expected
    np.testing.assert_array_equal(tavbmp.decode(expected, layout), back(image) if back else image)


def _peak_allocation(call) -> int:
    tracemalloc.start()
    try:
        call()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


@pytest.mark.parametrize("rows", [slice(None), slice(None, None, -1), slice(100, 900)])
def test_rows_in_one_piece_are_saved_where_they_are(tmp_path, rows):
    picture = np.zeros((1000, 1000, 3), np.uint8)[rows, 100:900]
    assert _peak_allocation(lambda: tavbmp.write(tmp_path / "big.bmp", picture)) < picture.nbytes // 10


def test_other_arrays_are_copied_once(tmp_path):
    picture = np.zeros((1000, 1000, 3), np.uint8)[:, ::-1]
    assert _peak_allocation(lambda: tavbmp.write(tmp_path / "big.bmp", picture)) < picture.nbytes * 1.1


def test_read_places_the_pixels_straight_into_the_array(tmp_path):
    path = tmp_path / "big.bmp"
    tavbmp.write(path, np.zeros((1000, 1000, 3), np.uint8))
    for layout, nbytes in (("RGB", 3_000_000), ("BGRA", 4_000_000)):
        assert _peak_allocation(lambda: tavbmp.read(path, layout)) < nbytes * 1.1


@pytest.mark.parametrize("source", [
    lambda data: data,
    bytearray,
    memoryview,
    lambda data: np.frombuffer(data, np.uint8),
    lambda data: np.frombuffer(data, np.uint8).copy()[:, None],  # two dimensions
    lambda data: memoryview(np.frombuffer(data, np.uint8).repeat(2)[::2]),  # not contiguous
], ids=["bytes", "bytearray", "memoryview", "uint8 array", "uint8 column", "strided memoryview"])
def test_bytes_like_objects_decode(source):
    picture = pattern(6, 5, 3)
    data = tavbmp.encode(picture)
    np.testing.assert_array_equal(tavbmp.decode(source(data)), picture)
    np.testing.assert_array_equal(tavbmp.read(source(data)), picture)
    assert tavbmp.header(source(data)) == tavbmp.Header(5, 6, 24, 95)


_INDICES = np.array([[0, 1], [2, 4]], np.uint8)
# (array, save options, exception, words the message must hold)
_REFUSED = {
    "float": (np.zeros((2, 2, 3)), {}, TypeError, "float64"),
    "uint16": (np.zeros((2, 2), np.uint16), {}, TypeError, "uint8 (height, width)"),
    "two channels": (np.zeros((2, 2, 2), np.uint8), {}, ValueError, "(2, 2, 2)"),
    "one dimension": (np.zeros(5, np.uint8), {}, ValueError, "(5,)"),
    "bool with channels": (np.zeros((2, 2, 3), bool), {}, ValueError, "bool (2, 2, 3)"),
    "RGBA of three channels": (np.zeros((2, 2, 3), np.uint8), {"layout": "RGBA"}, ValueError, "RGB or BGR"),
    "BGR of grey": (np.zeros((2, 2), np.uint8), {"layout": "BGR"}, ValueError, "GRAY"),
    "unknown layout": (np.zeros((2, 2, 3), np.uint8), {"layout": "YUV"}, ValueError, "RGB, BGR"),
    "indices of int64": (np.zeros((2, 2), np.int64), {"palette": [(0, 0, 0)]}, TypeError, "must be uint8"),
    "indices with channels": (np.zeros((2, 2, 3), np.uint8), {"palette": [(0, 0, 0)]}, ValueError,
                              "(height, width)"),
    "palette of four channels": (_INDICES, {"palette": np.zeros((8, 4), np.uint8)}, ValueError, "(n, 3)"),
    "palette of floats": (_INDICES, {"palette": np.zeros((8, 3))}, TypeError, "not float64"),
    "palette past 255": (_INDICES, {"palette": [(0, 0, 256)] * 8}, ValueError, "from 0 to 255"),
    "palette below 0": (_INDICES, {"palette": [(0, -1, 0)] * 8}, ValueError, "from 0 to 255"),
    "empty palette": (_INDICES, {"palette": np.zeros((0, 3), np.uint8)}, ValueError, "1 to 256 entries, not 0"),
    "3 entries at 1 bit": (_INDICES, {"palette": [(0, 0, 0)] * 3, "bits": 1}, ValueError,
                           "1 to 2 entries, not 3"),
    "3 bits": (_INDICES, {"palette": [(0, 0, 0)] * 8, "bits": 3}, ValueError, "1, 2, 4 or 8"),
    "RLE at 2 bits": (_INDICES, {"palette": [(0, 0, 0)] * 4, "bits": 2, "rle": True}, ValueError,
                      "4 and 8 bits, not 2"),
    "RLE without a palette": (_INDICES, {"rle": True}, ValueError, "pass palette="),
    "INDEX without a palette": (_INDICES, {"layout": "INDEX"}, ValueError, "pass palette="),
    "GRAY with a palette": (_INDICES, {"palette": [(0, 0, 0)] * 8, "layout": "GRAY"}, ValueError, "INDEX or None"),
    "4 bits without a palette": (_INDICES, {"bits": 4}, ValueError, "palette="),
    "24 bits of grey": (_INDICES, {"bits": 24}, ValueError, "depth of 8"),
    "16 bits of bool": (np.zeros((2, 2), bool), {"bits": 16}, ValueError, "bool (2, 2), saved at a depth of 1"),
    "bits as a float": (_INDICES, {"bits": 16.0}, TypeError, "integer"),
    "an index past the palette": (_INDICES, {"palette": [(0, 0, 0)] * 4}, ValueError,
                                  "index 4 at row 1, column 1 is past the palette of 4 entries"),
    "an index past the palette, RLE": (_INDICES, {"palette": [(0, 0, 0)] * 4, "rle": True}, ValueError,
                                       "past the palette of 4 entries"),
}


@pytest.mark.parametrize("case", _REFUSED)
def test_arrays_it_cannot_save_are_refused_by_type(case, tmp_path):
    array, options, exception, words = _REFUSED[case]
    for save in (lambda: tavbmp.encode(array, **options),
                 lambda: tavbmp.write(tmp_path / "x.bmp", array, **options)):
        with pytest.raises(exception, match=re.escape(words)):
            save()
    assert not (tmp_path / "x.bmp").exists()


@pytest.mark.parametrize("dpi, exception", [(-1, ValueError), (54546085, ValueError), (96.0, TypeError)])
def test_a_resolution_a_file_cannot_state_is_refused(dpi, exception):
    with pytest.raises(exception):
        tavbmp.encode(pattern(2, 2), dpi=dpi)


def _file_of(layout: str, height: int = 6, width: int = 11) -> bytes:
    """A file read() takes in the layout: 1-bit for MONO, 4-bit RLE for INDEX, else 32-bit."""
    if layout == "MONO":
        return tavbmp.encode(pattern(height, width) < 100)
    if layout == "INDEX":
        return tavbmp.encode(_runs(height, width, 7), palette=_PALETTE, bits=4, rle=True)
    return tavbmp.encode(pattern(height, width, 4))


@pytest.mark.parametrize("layout", tavbmp.LAYOUTS)
def test_read_into_out_places_the_pixels_in_it(layout, tmp_path):
    data = _file_of(layout)
    (tmp_path / "in.bmp").write_bytes(data)
    expected = tavbmp.decode(data, layout)
    for read in (lambda out: tavbmp.read(tmp_path / "in.bmp", layout, out=out),
                 lambda out: tavbmp.decode(data, layout, out=out)):
        out = np.ones_like(expected)
        assert read(out) is out
        np.testing.assert_array_equal(out, expected)
        # A crop of a larger array: its rows are filled, the margins are left alone.
        larger = np.ones((expected.shape[0] + 4, expected.shape[1] + 6) + expected.shape[2:], expected.dtype)
        read(larger[2:-2, 3:-3])
        np.testing.assert_array_equal(larger[2:-2, 3:-3], expected)
        larger[2:-2, 3:-3] = 1
        assert (larger == 1).all()


def _outs(shape, dtype):
    """(out, words the message must hold) that do not fit an image of this shape and dtype."""
    other = np.uint8 if dtype == np.bool_ else np.bool_
    return {
        "a row more": (np.zeros((shape[0] + 1,) + shape[1:], dtype), f"{(shape[0] + 1,) + shape[1:]}"),
        "transposed": (np.zeros((shape[1], shape[0]) + shape[2:], dtype), f"{(shape[1], shape[0]) + shape[2:]}"),
        "another dtype": (np.zeros(shape, other), np.dtype(other).name),
        "uint16": (np.zeros(shape, np.uint16), "uint16"),
        "Fortran order": (np.asfortranarray(np.zeros(shape, dtype)), "rows do not each lie in one piece"),
        "rows upward": (np.zeros(shape, dtype)[::-1], "rows do not each lie in one piece"),
        "every other column": (np.zeros((shape[0], 2 * shape[1]) + shape[2:], dtype)[:, ::2], "one piece"),
        "read-only": (_read_only(np.zeros(shape, dtype)), "read-only"),
    }


@pytest.mark.parametrize("layout", ["RGB", "GRAY", "MONO", "INDEX"])
def test_an_out_that_does_not_fit_is_a_value_error_naming_what_fits(layout):
    data = _file_of(layout)
    expected = tavbmp.decode(data, layout)
    wanted = f"{expected.dtype} {expected.shape}"
    for name, (out, words) in _outs(expected.shape, expected.dtype).items():
        before = out.copy()
        with pytest.raises(ValueError, match=re.escape(wanted)) as caught:
            tavbmp.decode(data, layout, out=out)
        assert words in str(caught.value) and "BMP data" in str(caught.value), name
        np.testing.assert_array_equal(out, before, err_msg=name)
    with pytest.raises(TypeError, match="out must be a NumPy array"):
        tavbmp.decode(data, layout, out=bytearray(expected.nbytes))


def test_out_of_a_file_cut_short_is_the_error_image():
    data = _file_of("RGB")
    out = np.zeros((6, 11, 3), np.uint8)
    with pytest.raises(tavbmp.BMPError) as caught:
        tavbmp.decode(data[:-20], out=out)
    assert caught.value.image is out and caught.value.status == -2
    empty = np.zeros((0, 4, 3), np.uint8)
    assert tavbmp.decode(tavbmp.encode(empty), out=empty) is empty


@pytest.mark.parametrize("layout", ["RGB", "INDEX", "MONO"])
def test_read_into_out_allocates_nothing_of_the_image(tmp_path, layout):
    path = tmp_path / "big.bmp"
    path.write_bytes(_file_of(layout, 1000, 1000))
    out = tavbmp.read(path, layout)
    peak = _peak_allocation(lambda: tavbmp.read(path, layout, out=out))
    # MONO decodes one copy of the file's bytes (125 kB here), no image.
    assert peak < (200_000 if layout == "MONO" else 20_000)

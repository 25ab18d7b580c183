"""What arrays and bytes the package takes, and that it copies none it need not."""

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
# (array, layout to save and read it in): odd widths, so that rows do not end on a byte or word.
_KINDS = {
    "bool": (_RNG.random((5, 13)) < 0.5, "MONO"),
    "bool, one byte a row": (_RNG.random((4, 7)) < 0.5, "MONO"),
    "grey": (pattern(5, 13), "GRAY"),
    "RGB": (pattern(5, 13, 3), "RGB"),
    "BGR": (pattern(5, 13, 3), "BGR"),
    "RGBA": (pattern(5, 13, 4), "RGBA"),
    "BGRA": (pattern(5, 13, 4), "BGRA"),
}


@pytest.mark.parametrize("form", _MEMORY_FORMS)
@pytest.mark.parametrize("kind", _KINDS)
def test_an_array_saves_as_it_looks_whatever_its_memory(kind, form, tmp_path):
    image, layout = _KINDS[kind]
    array = _MEMORY_FORMS[form](image)
    np.testing.assert_array_equal(array, image)
    save_layout = layout if layout in ("BGR", "BGRA") else None
    expected = tavbmp.encode(np.ascontiguousarray(array), layout=save_layout)
    assert tavbmp.encode(array, layout=save_layout) == expected
    tavbmp.write(tmp_path / "form.bmp", array, layout=save_layout)
    assert (tmp_path / "form.bmp").read_bytes() == expected
    np.testing.assert_array_equal(tavbmp.decode(expected, layout), image)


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


# (array, layout, exception, words the message must hold)
_REFUSED = {
    "float": (np.zeros((2, 2, 3)), None, TypeError, "float64"),
    "uint16": (np.zeros((2, 2), np.uint16), None, TypeError, "uint8 (height, width)"),
    "two channels": (np.zeros((2, 2, 2), np.uint8), None, ValueError, "(2, 2, 2)"),
    "one dimension": (np.zeros(5, np.uint8), None, ValueError, "(5,)"),
    "bool with channels": (np.zeros((2, 2, 3), bool), None, ValueError, "bool (2, 2, 3)"),
    "RGBA of three channels": (np.zeros((2, 2, 3), np.uint8), "RGBA", ValueError, "RGB or BGR"),
    "BGR of grey": (np.zeros((2, 2), np.uint8), "BGR", ValueError, "GRAY"),
    "unknown layout": (np.zeros((2, 2, 3), np.uint8), "YUV", ValueError, "RGB, BGR"),
}


@pytest.mark.parametrize("case", _REFUSED)
def test_arrays_it_cannot_save_are_refused_by_type(case, tmp_path):
    array, layout, exception, words = _REFUSED[case]
    for save in (lambda: tavbmp.encode(array, layout=layout),
                 lambda: tavbmp.write(tmp_path / "x.bmp", array, layout=layout)):
        with pytest.raises(exception, match=words.replace("(", r"\(").replace(")", r"\)")):
            save()
    assert not (tmp_path / "x.bmp").exists()


@pytest.mark.parametrize("dpi, exception", [(-1, ValueError), (54546085, ValueError), (96.0, TypeError)])
def test_a_resolution_a_file_cannot_state_is_refused(dpi, exception):
    with pytest.raises(exception):
        tavbmp.encode(pattern(2, 2), dpi=dpi)

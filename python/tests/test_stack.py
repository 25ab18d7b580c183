"""read_stack(): files of one size into one array, each read into its slice by a pool of threads."""

import tracemalloc

import numpy as np
import pytest

import tavbmp
from conftest import pattern

_FRAMES = 24


@pytest.fixture(scope="module")
def frames(tmp_path_factory):
    """(paths, pictures): 24 RGBA pictures of 9 x 14 saved as 32-bit files."""
    folder = tmp_path_factory.mktemp("frames")
    pictures = [pattern(9, 14, 4, seed=index) for index in range(_FRAMES)]
    paths = [folder / f"{index:02}.bmp" for index in range(_FRAMES)]
    for path, picture in zip(paths, pictures):
        tavbmp.write(path, picture)
    return paths, pictures


@pytest.mark.parametrize("layout", tavbmp.LAYOUTS)
def test_the_stack_is_each_file_read_in_order(frames, layout):
    paths, _ = frames
    if layout in ("MONO", "INDEX"):  # files of 1 bit: a pixel is black where the picture's red is low
        paths = [path.with_name(f"mono-{path.name}") for path in paths]
        for path, picture in zip(paths, frames[1]):
            tavbmp.write(path, picture[..., 0] < 100)
    stack = tavbmp.read_stack(paths, layout, workers=4)
    expected = np.stack([tavbmp.read(path, layout) for path in paths])
    assert stack.dtype == expected.dtype and stack.shape == expected.shape and stack.flags.c_contiguous
    np.testing.assert_array_equal(stack, expected)


def test_sources_may_be_bytes_and_a_generator(frames):
    paths, pictures = frames
    stack = tavbmp.read_stack(path.read_bytes() for path in paths[:5])
    np.testing.assert_array_equal(stack, np.stack(pictures[:5])[..., :3])


def test_the_images_are_decoded_into_the_stack_alone(tmp_path):
    paths = [tmp_path / f"{index}.bmp" for index in range(8)]
    for index, path in enumerate(paths):
        tavbmp.write(path, pattern(200, 300, 4, seed=index))
    tracemalloc.start()
    try:
        stack = tavbmp.read_stack(paths, "RGBA")
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    # The stack (1.9 MB), and the pool's bookkeeping: less than one image more (240 kB).
    assert peak < stack.nbytes + 100_000


def test_a_file_of_another_size_is_named(frames, tmp_path):
    paths, _ = frames
    other = tmp_path / "other.bmp"
    tavbmp.write(other, pattern(14, 9, 3))  # the same pixels, transposed
    with pytest.raises(ValueError, match=r"other\.bmp' is 9 x 14 pixels, the first source \(.*00\.bmp'\) 14 x 9"):
        tavbmp.read_stack(paths[:3] + [other] + paths[3:])


@pytest.mark.parametrize("failure, exception, words", [
    (lambda folder: folder / "missing.bmp", FileNotFoundError, "missing.bmp"),
    (lambda folder: b"BM not a bitmap\0", tavbmp.BMPError, "BMP data: the data ends inside the BMP headers"),
])
def test_the_first_failure_in_order_is_raised(frames, tmp_path, failure, exception, words):
    paths, _ = frames
    with pytest.raises(exception, match=words):
        tavbmp.read_stack(paths[:10] + [failure(tmp_path)] + paths[10:] + [tmp_path / "also-missing.bmp"])


def test_no_source_or_an_unknown_layout_is_a_value_error(frames):
    with pytest.raises(ValueError, match="at least one source"):
        tavbmp.read_stack([])
    with pytest.raises(ValueError, match="layout must be one of"):
        tavbmp.read_stack(frames[0], "CMYK")
    with pytest.raises(tavbmp.BMPError, match="more than max_pixels"):
        tavbmp.read_stack(frames[0], max_pixels=100)

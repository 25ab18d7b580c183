"""Both corpora, file by file: the package gives what the C calls give, and
what Pillow gives where Pillow decodes the file right."""

import numpy as np
import pytest

import tavbmp
from conftest import CORPORA, CORPUS_MAX_PIXELS, LAYOUT_CODES, corpus_files


def _read(source, layout):
    """(status, image): 0 and the image, or the BMPError's status and image."""
    try:
        return 0, tavbmp.read(source, layout, max_pixels=CORPUS_MAX_PIXELS)
    except tavbmp.BMPError as error:
        return error.status, error.image


def _as_data(path):
    """The file's bytes, as decode() and read() take them (a memoryview: never a name)."""
    return memoryview(path.read_bytes())


def _same_pixels(image, expected, pixel_bytes) -> bool:
    """Whether image is a C-contiguous uint8 array of the layout's shape
    holding the rows the C call placed (None: an image with no pixels)."""
    dimensions = 2 if pixel_bytes == 1 else 3
    if image.dtype != np.uint8 or not image.flags.c_contiguous or image.ndim != dimensions:
        return False
    if expected is None:
        return image.size == 0
    return image.shape[0] == expected.shape[0] and image.tobytes() == expected.tobytes()


@pytest.mark.parametrize("corpus", CORPORA)
@pytest.mark.parametrize("layout", LAYOUT_CODES)
def test_every_file_gives_what_the_c_call_gives(oracle, corpus, layout):
    """read() of the file and of its bytes: the C call's status, and its pixels
    in a C-contiguous array of the layout's shape (for -2, on the error)."""
    wrong, decoded = [], 0
    for path in corpus_files(corpus):
        status, expected = oracle.read_image(path, layout)
        decoded += status in (0, -2)
        for source in (path, _as_data(path)):
            got_status, image = _read(source, layout)
            if got_status != status:
                wrong.append(f"{path}: status {got_status}, the C call gives {status}")
            elif status in (0, -2) and not _same_pixels(image, expected, LAYOUT_CODES[layout][1]):
                wrong.append(f"{path} ({type(source).__name__}): pixels differ from the C call's")
    assert not wrong, "\n".join(wrong)
    assert decoded > 0


@pytest.mark.parametrize("corpus", CORPORA)
def test_header_is_the_c_record(oracle, corpus):
    wrong = []
    for path in corpus_files(corpus):
        status, record = oracle.header(path)
        for source in (path, _as_data(path)):
            try:
                got = tavbmp.header(source)
                if status != 0 or tuple(got) != record:
                    wrong.append(f"{path}: {got}, the C call gives {status} {record}")
            except tavbmp.BMPError as error:
                if error.status != status:
                    wrong.append(f"{path}: status {error.status}, the C call gives {status}")
    assert not wrong, "\n".join(wrong)


def _rows_reversed(data, fields) -> bytes:
    """A top-down file stored bottom-up: the height made positive, the rows reversed."""
    data = bytes(data)
    start, rows = int.from_bytes(data[10:14], "little"), -fields.height
    row_bytes = (fields.width * fields.bits_per_pixel + 31) // 32 * 4
    end = start + rows * row_bytes
    stored = [data[start + k * row_bytes:start + (k + 1) * row_bytes] for k in range(rows)]
    return (data[:22] + rows.to_bytes(4, "little") + data[26:start] + b"".join(reversed(stored))
            + data[end:])


@pytest.mark.parametrize("corpus", CORPORA)
def test_mono_is_what_the_1_bit_reader_places(oracle, corpus):
    """MONO of every 1-bit file is the classic reader's bits (1 = black), of
    a top-down one those of the same rows stored bottom-up; any other file is
    a BMPError, never an empty image."""
    wrong, mono_files = [], 0
    for path in corpus_files(corpus):
        try:
            fields = tavbmp.header(path)
        except tavbmp.BMPError:
            continue
        data = _as_data(path)
        top_down = fields.bits_per_pixel == 1 and fields.height < 0
        status, rows = oracle.read_mono(_rows_reversed(data, fields) if top_down else data)
        too_large = fields.width * abs(fields.height) > CORPUS_MAX_PIXELS
        if fields.bits_per_pixel != 1 or too_large:
            status = -3
        for source in (path, data):
            got_status, image = _read(source, "MONO")
            if got_status != status:
                wrong.append(f"{path}: status {got_status}, expected {status}")
            elif status == 0:
                mono_files += source is data
                expected = (np.unpackbits(rows, axis=1, count=fields.width).astype(bool) if rows is not None
                            else np.zeros((abs(fields.height), fields.width), bool))
                if image.dtype != np.bool_ or not np.array_equal(image, expected):
                    wrong.append(f"{path}: MONO differs from the 1-bit reader's bits")
    assert not wrong, "\n".join(wrong)
    assert mono_files > 0


def _compression(data) -> int:
    """biCompression, or 0 for a header too short to hold it."""
    header_size = int.from_bytes(data[14:18], "little")
    return int.from_bytes(data[30:34], "little") if header_size >= 20 else 0


def _pillow(path):
    """Pillow's mode and its RGB, RGBA and L conversions, or None where it does not decode the file."""
    from PIL import Image

    try:
        with Image.open(path) as image:
            converted = {layout: np.asarray(image.convert(mode))
                         for layout, mode in (("RGB", "RGB"), ("RGBA", "RGBA"), ("GRAY", "L"))}
            return image.mode, converted
    except Exception:
        return None, None


@pytest.mark.parametrize("corpus", CORPORA)
def test_pillow_agrees_where_it_is_right(corpus):
    """RGB, RGBA and GRAY against Pillow's convert("RGB"/"RGBA"/"L"), except
    where Pillow is wrong: RLE files (it misplaces runs after deltas, misreads
    odd-length absolute runs in RLE4 and paints undefined pixels with palette
    entry 0; the library matches the reference renderings there), 8-bit files
    with a black and white palette (it reads them as 1-bit), palette indices
    past the palette (black here), alpha in 16-bit files (it ignores alpha
    masks), and 16-bit channels, which it widens by repeating bits, 1 off the
    rounding v * 255 / (2^n - 1) at most."""
    pytest.importorskip("PIL.Image")
    wrong, compared = [], 0
    for path in corpus_files(corpus):
        data = _as_data(path)
        try:
            ours = {layout: tavbmp.read(data, layout, max_pixels=CORPUS_MAX_PIXELS)
                    for layout in ("RGB", "RGBA", "GRAY")}
        except tavbmp.BMPError:
            continue
        mode, pillow = _pillow(path)
        bits = tavbmp.header(data).bits_per_pixel
        if pillow is None or _compression(data) in (1, 2) or (bits == 24 and _compression(data) == 4) or (
                mode == "1" and bits != 1):
            continue
        tolerance = 1 if bits == 16 else 0
        if bits == 16:
            del ours["RGBA"]
        for layout, image in ours.items():
            if image.shape != pillow[layout].shape:
                wrong.append(f"{path} {layout}: shape {image.shape}, Pillow's {pillow[layout].shape}")
                continue
            differ = np.abs(image.astype(int) - pillow[layout]) > tolerance
            differ = differ.reshape(*image.shape[:2], -1).any(axis=2)
            past_palette = bits <= 8 and not ours["RGB"][differ].any()  # black where they differ
            if differ.any() and not past_palette:
                wrong.append(f"{path} {layout}: {int(differ.sum())} pixels differ from Pillow's")
        compared += 1
    assert not wrong, "\n".join(wrong)
    assert compared > 0

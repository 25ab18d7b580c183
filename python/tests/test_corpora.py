"""Both corpora, file by file: the package gives what the C calls give, and
what Pillow gives where Pillow decodes the file right."""

import numpy as np
import pytest

import tavbmp
from conftest import CORPORA, LAYOUT_CODES, corpus_files


def _read(source, layout):
    """(status, image): 0 and the image, or the BMPError's status and image."""
    try:
        return 0, tavbmp.read(source, layout)
    except tavbmp.BMPError as error:
        return error.status, error.image


@pytest.mark.parametrize("corpus", CORPORA)
@pytest.mark.parametrize("layout", LAYOUT_CODES)
def test_every_file_gives_what_the_c_call_gives(oracle, corpus, layout):
    """read() of the file and of its bytes: the C call's status, and its pixels
    in a C-contiguous array of the layout's shape (for -2, on the error)."""
    wrong, decoded = [], 0
    for path in corpus_files(corpus):
        status, expected = oracle.read_image(path, layout)
        decoded += status in (0, -2)
        for source in (path, path.read_bytes()):
            got_status, image = _read(source, layout)
            if got_status != status:
                wrong.append(f"{path}: status {got_status}, the C call gives {status}")
            elif status in (0, -2):
                pixel_bytes = LAYOUT_CODES[layout][1]
                rows = image.reshape(image.shape[0], -1) if image.ndim else image
                if (image.dtype != np.uint8 or not image.flags.c_contiguous
                        or image.ndim != (2 if pixel_bytes == 1 else 3)
                        or (expected is None and image.size) or (expected is not None
                                                                 and not np.array_equal(rows, expected))):
                    wrong.append(f"{path} ({type(source).__name__}): pixels differ from the C call's")
    assert not wrong, "\n".join(wrong)
    assert decoded > 0


@pytest.mark.parametrize("corpus", CORPORA)
def test_header_is_the_c_record(oracle, corpus):
    wrong = []
    for path in corpus_files(corpus):
        status, record = oracle.header(path)
        for source in (path, path.read_bytes()):
            try:
                got = tavbmp.header(source)
                if status != 0 or tuple(got) != record:
                    wrong.append(f"{path}: {got}, the C call gives {status} {record}")
            except tavbmp.BMPError as error:
                if error.status != status:
                    wrong.append(f"{path}: status {error.status}, the C call gives {status}")
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("corpus", CORPORA)
def test_mono_is_what_the_1_bit_reader_places(oracle, corpus):
    """MONO of every 1-bit file stored bottom-up is the classic reader's bits
    (1 = black); any other file is a BMPError, never an empty image."""
    wrong, mono_files = [], 0
    for path in corpus_files(corpus):
        try:
            fields = tavbmp.header(path)
        except tavbmp.BMPError:
            continue
        data = path.read_bytes()
        status, rows = oracle.read_mono(data)
        if fields.bits_per_pixel != 1 or fields.height < 0:
            status = -3
        for source in (path, data):
            got_status, image = _read(source, "MONO")
            if got_status != status:
                wrong.append(f"{path}: status {got_status}, expected {status}")
            elif status == 0:
                mono_files += source is data
                expected = np.unpackbits(rows, axis=1, count=fields.width).astype(bool)
                if image.dtype != np.bool_ or not np.array_equal(image, expected):
                    wrong.append(f"{path}: MONO differs from the 1-bit reader's bits")
    assert not wrong, "\n".join(wrong)
    assert mono_files > 0


def _compression(data: bytes) -> int:
    """biCompression, or 0 for a header too short to hold it."""
    header_size = int.from_bytes(data[14:18], "little")
    return int.from_bytes(data[30:34], "little") if header_size >= 20 else 0


def _pillow(path, mode):
    from PIL import Image

    with Image.open(path) as image:
        return np.asarray(image.convert(mode))


@pytest.mark.parametrize("corpus", CORPORA)
def test_pillow_agrees_where_it_is_right(corpus):
    """RGB, RGBA and GRAY against Pillow's convert("RGB"/"RGBA"/"L"), except
    where Pillow is known to be wrong: RLE4 (it misreads odd-length absolute
    runs) and the pixels RLE8 leaves undefined (it paints palette entry 0
    there), alpha in 16-bit files (it ignores alpha masks), and palette
    indices past the palette (black here, something else in Pillow)."""
    pytest.importorskip("PIL.Image")
    wrong, compared = [], 0
    for path in corpus_files(corpus):
        try:
            ours = {layout: tavbmp.read(path, layout) for layout in ("RGB", "RGBA", "GRAY")}
            pillow = {layout: _pillow(path, mode) for layout, mode in (("RGB", "RGB"), ("RGBA", "RGBA"),
                                                                       ("GRAY", "L"))}
        except Exception:  # a file one of the two does not decode
            continue
        data = path.read_bytes()
        bits, compression = tavbmp.header(data).bits_per_pixel, _compression(data)
        if compression == 2:
            continue
        defined = ours["RGBA"][..., 3] == 255 if compression == 1 else np.ones(ours["GRAY"].shape, bool)
        if bits == 16:
            del ours["RGBA"]
        for layout, image in ours.items():
            differ = (image != pillow[layout]).reshape(*defined.shape, -1).any(axis=2) & defined
            past_palette = bits <= 8 and not ours["RGB"][differ].any()
            if differ.any() and not past_palette:
                wrong.append(f"{path} {layout}: {int(differ.sum())} pixels differ from Pillow's")
        compared += 1
    assert not wrong, "\n".join(wrong)
    assert compared > 0

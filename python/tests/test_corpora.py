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


def _rows_reversed(data, width: int, height: int, bits_per_pixel: int) -> bytes:
    """A top-down file (negative height) stored bottom-up: the height made positive, the rows reversed."""
    data = bytes(data)
    start, rows = int.from_bytes(data[10:14], "little"), -height
    row_bytes = (width * bits_per_pixel + 31) // 32 * 4
    end = start + rows * row_bytes
    stored = [data[start + k * row_bytes:start + (k + 1) * row_bytes] for k in range(rows)]
    return (data[:22] + rows.to_bytes(4, "little") + data[26:start] + b"".join(reversed(stored))
            + data[end:])


def _mono_expected(oracle, path, data, fields):
    """(status, image) MONO must give: the classic 1-bit reader's bits where it
    reads the file (1 = black; a top-down file stored bottom-up for it), else
    the indices under its rule, black where the bit is 0 when palette entry 0
    has no blue, where it is 1 otherwise; and the classic reader's status."""
    width, height, bits, _ = oracle.header(path)[1]
    classic_status, rows = oracle.read_mono(_rows_reversed(data, width, height, bits) if height < 0 else data)
    if classic_status == 0:  # rows None: an image it places no row of
        bits = np.unpackbits(rows, axis=1, count=width) if rows is not None else np.zeros((abs(height), width))
        return 0, bits.astype(bool), classic_status
    status, indices = oracle.read_image(path, "INDEX")
    black_is_zero = fields["palette"][0, 0] == 0
    return status, (indices != 0) ^ black_is_zero if indices is not None else None, classic_status


@pytest.mark.parametrize("corpus", CORPORA)
def test_mono_keeps_the_1_bit_readers_bits_and_opens_every_1_bit_file(oracle, corpus):
    """MONO of each 1-bit file the classic 1-bit reader reads is that reader's
    bits; of those it refuses (OS/2 headers, headers shorter than 40 bytes)
    the indices under its rule; of a file cut short, the reader's -2 and its
    image but for the row the file ends in, which the converting reader
    places in part. Any other file is a BMPError, never an empty image."""
    wrong, kept, opened = [], 0, 0
    for path in corpus_files(corpus):
        status, fields = oracle.describe(path)
        if status != 0:
            continue
        data = _as_data(path)
        too_large = fields["width"] * fields["height"] > CORPUS_MAX_PIXELS
        if fields["bits_per_pixel"] != 1 or too_large:
            status, expected, classic_status = -3, None, None
        else:
            status, expected, classic_status = _mono_expected(oracle, path, data, fields)
        for source in (path, data):
            got_status, image = _read(source, "MONO")
            if got_status != status:
                wrong.append(f"{path}: status {got_status}, expected {status}")
            elif status == 0 and (image.dtype != np.bool_ or not np.array_equal(image, expected)):
                wrong.append(f"{path}: MONO differs from the 1-bit reader's bits or its rule")
            elif status == -2 and classic_status == -2:
                _, rows = oracle.read_mono(data)
                classic = np.unpackbits(rows, axis=1, count=fields["width"]).astype(bool)
                if fields["top_down"]:
                    classic = classic[::-1]
                if (image != classic).any(axis=1).sum() > 1:
                    wrong.append(f"{path}: the rows of a file cut short differ from the 1-bit reader's")
            kept += status == 0 and classic_status == 0 and source is data
            opened += status == 0 and classic_status != 0 and source is data
    assert not wrong, "\n".join(wrong)
    assert kept > 0
    if corpus == "realworld":  # two OS/2 files and one with a 24-byte header, which 1.2 refused
        assert opened >= 3


# bV4CSType values that are names, as tavbmp.h lists them.
_COLOR_SPACES = {0x73524742: "sRGB", 0x57696E20: "Win ", 0x4C494E4B: "LINK", 0x4D424544: "MBED"}


def _expected_description(fields) -> tavbmp.Description:
    plain = ("width", "height", "bits_per_pixel", "compression", "info_header_size", "x_pixels_per_metre",
             "y_pixels_per_metre", "profile_offset", "profile_size")
    return tavbmp.Description(
        **{name: fields[name] for name in plain},
        top_down=fields["top_down"] == 1,
        palette=fields["palette"][:fields["palette_entries"], [2, 1, 0]],
        masks=fields["masks"],
        has_alpha=fields["has_alpha"] == 1,
        color_space=_COLOR_SPACES.get(fields["color_space"]),
        color_space_code=fields["color_space"],
    )


@pytest.mark.parametrize("corpus", CORPORA)
def test_describe_is_the_c_description(oracle, corpus):
    """describe() of the file and of its bytes: the C call's status, and every
    field of its struct, the palette as (entries, 3) RGB."""
    wrong, spaces = [], set()
    for path in corpus_files(corpus):
        status, fields = oracle.describe(path)
        for source in (path, _as_data(path)):
            try:
                got = tavbmp.describe(source)
            except tavbmp.BMPError as error:
                if error.status != status:
                    wrong.append(f"{path}: status {error.status}, the C call gives {status}")
                continue
            expected = _expected_description(fields) if status == 0 else None
            if got != expected or got.palette.dtype != np.uint8 or got.palette_entries != len(expected.palette):
                wrong.append(f"{path}: {got}, the C call gives {status} {expected}")
            spaces.add(got.color_space)
    assert not wrong, "\n".join(wrong)
    # Headers of 108 and 124 bytes state these (and a calibrated or older header none).
    assert spaces >= ({"sRGB", "Win ", "LINK", "MBED", None} if corpus == "realworld" else {"sRGB", None})


def _palette_files(corpus):
    """The files of a corpus that have a palette: of the BMP Suite, its good ones (g/)."""
    for path in corpus_files(corpus):
        if corpus == "bmpsuite" and path.parent.name != "g":
            continue
        try:
            description = tavbmp.describe(path)
        except tavbmp.BMPError:
            continue
        if description.bits_per_pixel <= 8:
            yield path, description


@pytest.mark.parametrize("corpus", CORPORA)
def test_palette_files_saved_with_their_palette_give_their_indices_back(corpus, tmp_path):
    """Every palette file whose indices stay within its palette, read as
    INDEX, saved with its palette and depth (plain, and run-length coded at
    4 and 8 bits), read as INDEX again: the same indices and palette."""
    wrong, saved = [], 0
    for path, description in _palette_files(corpus):
        try:
            indices = tavbmp.read(path, "INDEX", max_pixels=CORPUS_MAX_PIXELS)
        except tavbmp.BMPError:
            continue
        bits = description.bits_per_pixel
        if indices.size == 0 or indices.max() >= description.palette_entries:
            continue
        # Entries past those the depth can index (a file may supply more) cannot be saved or used.
        palette = description.palette[:2**bits]
        for rle in (False, True) if bits in (4, 8) else (False,):
            copy = tmp_path / "copy.bmp"
            tavbmp.write(copy, indices, palette=palette, bits=bits, rle=rle)
            back, saved_description = tavbmp.read(copy, "INDEX"), tavbmp.describe(copy)
            if not np.array_equal(back, indices) or not np.array_equal(saved_description.palette, palette):
                wrong.append(f"{path} (rle={rle}): other indices or palette after a save")
            if saved_description.bits_per_pixel != bits or saved_description.compression != (
                    {4: 2, 8: 1}[bits] if rle else 0):
                wrong.append(f"{path} (rle={rle}): saved as {saved_description}")
        saved += 1
    assert not wrong, "\n".join(wrong)
    assert saved > 10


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

"""read_stack(): files of one size into one array, from a pool of threads."""

from __future__ import annotations

import concurrent.futures
from typing import Iterable

import numpy as np

from . import _errors, _layouts
from ._reading import MAX_PIXELS, _check_size, header, read_layout
from ._sources import Source, split_source


def _other_size(source: Source, first: Source, first_shape: tuple):
    """The exception for a file whose image is not of the first file's size."""

    def wrong(out: np.ndarray, shape: tuple) -> ValueError:
        named, _ = split_source(source)
        first_named, _ = split_source(first)
        return ValueError(
            f"{_errors.describe(named)} is {shape[1]} x {shape[0]} pixels, the first source "
            f"({_errors.describe(first_named)}) {first_shape[1]} x {first_shape[0]}: "
            "read_stack reads images of one size"
        )

    return wrong


def read_stack(sources: Iterable[Source], layout: str = "RGB", max_pixels: int | None = MAX_PIXELS,
               workers: int | None = None) -> np.ndarray:
    """Read BMP images of one size into one array, each straight into its place, from a pool of threads.

    sources     file names (str, bytes or os.PathLike) or bytes-like objects
                holding BMP files, as read() takes them; at least one
    layout      as read() takes it: "RGB", "BGR", "RGBA", "BGRA", "GRAY",
                "MONO" or "INDEX"
    max_pixels  the most pixels each image may have, None for any
    workers     threads reading at once (default: ThreadPoolExecutor's,
                min(32, processor cores + 4))

    Returns a new C-contiguous array of (len(sources), height, width) plus
    the layout's channels, in the dtype read() gives: image k is
    read(sources[k], layout), decoded by the library into its slice (no
    other copy). The first source's headers give the size; every other
    image must have it.

    Raises what read() raises for a source it cannot read (the first failure
    in the order of sources; the reads not yet started are cancelled), and
    ValueError for an image of another size, naming its file and both sizes,
    or for no source at all.
    """
    sources = list(sources)
    if not sources:
        raise ValueError("read_stack needs at least one source")
    name = _layouts.layout_name(layout)
    first = header(sources[0])
    height, width = abs(first.height), first.width
    _check_size(width, height, max_pixels, split_source(sources[0])[0])
    channels = _layouts.READ[name][1]
    shape = _layouts.image_shape(height, width, channels)
    stack = np.empty((len(sources),) + shape, _layouts.array_dtype(name))

    def read_into(index: int) -> None:
        filename, data = split_source(sources[index])
        read_layout(filename, data, name, None, stack[index], _other_size(sources[index], sources[0], shape))

    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(read_into, index) for index in range(len(sources))]
        try:
            for future in futures:
                future.result()
        except BaseException:
            for future in futures:
                future.cancel()
            raise
    return stack

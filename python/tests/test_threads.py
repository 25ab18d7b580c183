"""Many threads reading and saving at once: each gets its own image's pixels."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import tavbmp
from conftest import pattern

_FILES = 200


def test_a_thread_pool_reads_200_files_right(tmp_path):
    pictures = [pattern(16 + index % 7, 24 + index % 5, 3, seed=index) for index in range(_FILES)]
    paths = [tmp_path / f"{index}.bmp" for index in range(_FILES)]
    with ThreadPoolExecutor(max_workers=8) as pool:
        list(pool.map(tavbmp.write, paths, pictures))
        images = list(pool.map(tavbmp.read, paths))
        layouts = ["RGB", "BGR", "RGBA", "BGRA", "GRAY"]
        mixed = list(pool.map(lambda index: tavbmp.read(paths[index], layouts[index % 5]), range(_FILES)))
    for picture, image in zip(pictures, images):
        np.testing.assert_array_equal(image, picture)
    for index, image in enumerate(mixed):
        np.testing.assert_array_equal(image, tavbmp.read(paths[index], layouts[index % 5]))

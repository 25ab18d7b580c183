"""File names of every kind Python gives: str, bytes, pathlib, characters outside ASCII."""

import os
import pathlib

import numpy as np
import pytest

import tavbmp
from conftest import pattern

_NAMES = {
    "str": str,
    "bytes": os.fsencode,
    "pathlib": pathlib.Path,
    "os.PathLike of bytes": lambda name: _BytesPath(os.fsencode(name)),
}


class _BytesPath:
    def __init__(self, name: bytes):
        self.name = name

    def __fspath__(self):
        return self.name


@pytest.mark.parametrize("kind", _NAMES)
@pytest.mark.parametrize("file_name", ["plain.bmp", "Grüße aus Köln – αβγ 日本 🙂.bmp"])
def test_every_kind_of_name_writes_reads_and_describes(tmp_path, kind, file_name):
    name = _NAMES[kind](str(tmp_path / file_name))
    picture = pattern(3, 5, 3)
    tavbmp.write(name, picture)
    assert (tmp_path / file_name).is_file()
    np.testing.assert_array_equal(tavbmp.read(name), picture)
    np.testing.assert_array_equal(tavbmp.read(name, "BGR"), picture[..., ::-1])
    assert tavbmp.header(name) == tavbmp.Header(5, 3, 24, 95)
    tavbmp.write(name, picture[..., 0] > 99)
    np.testing.assert_array_equal(tavbmp.read(name, "MONO"), picture[..., 0] > 99)


def test_a_missing_file_outside_ascii_is_named_in_the_error(tmp_path):
    name = tmp_path / "παράδειγμα.bmp"
    with pytest.raises(FileNotFoundError) as caught:
        tavbmp.read(name)
    assert caught.value.filename == str(name)
    with pytest.raises(FileNotFoundError, match="παράδειγμα"):
        tavbmp.read(str(name))

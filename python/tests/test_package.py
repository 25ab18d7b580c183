"""The package as a user meets it: its version, its help, how it finds the library."""

import os
import pathlib
import pydoc
import re
import shutil
import subprocess
import sys
import typing

import pytest

import tavbmp
from conftest import CHECKOUT

PACKAGE = CHECKOUT / "python" / "tavbmp"


def test_the_version_is_the_one_the_header_states():
    header = (CHECKOUT / "include" / "tavbmp.h").read_text()
    numbers = [re.search(rf"#define TAVBMP_VERSION_{part} (\d+)", header).group(1)
               for part in ("MAJOR", "MINOR", "PATCH")]
    assert tavbmp.__version__ == ".".join(numbers)


@pytest.mark.parametrize("name", ["read", "decode", "write", "encode", "header", "Header", "BMPError", "describe",
                                  "Description", "read_stack"])
def test_help_shows_each_name_with_its_types(name):
    shown = pydoc.render_doc(getattr(tavbmp, name), renderer=pydoc.plaintext)
    assert len(getattr(tavbmp, name).__doc__.splitlines()) >= 3, shown
    if callable(getattr(tavbmp, name)) and name[0].islower():
        assert typing.get_type_hints(getattr(tavbmp, name))
    assert (PACKAGE / "py.typed").is_file()


def _import_in_a_new_python(tmp_path, environment, package_folder=None):
    """tavbmp.library_path printed by another interpreter, or its ImportError."""
    code = "import tavbmp; print(tavbmp.library_path)"
    env = {key: value for key, value in os.environ.items()
           if key not in ("TAVBMP_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(environment, PYTHONPATH=str(package_folder or PACKAGE.parent))
    done = subprocess.run([sys.executable, "-c", code], env=env, cwd=tmp_path, capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else done.stderr.strip().splitlines()[-1]


def _installed_copy(tmp_path, with_library):
    """The package as an installation holds it: a built version file, and the library beside it or not."""
    copy = tmp_path / ("site-with-library" if with_library else "site") / "tavbmp"
    if copy.is_dir():
        return copy.parent
    shutil.copytree(PACKAGE, copy, ignore=shutil.ignore_patterns("__pycache__"))
    (copy / "_version.py").write_text(f'__version__ = "{tavbmp.__version__}"\n')
    if with_library:
        shutil.copyfile(tavbmp.library_path, copy / "libtavbmp.so.1")
    return copy.parent


@pytest.mark.skipif(os.name == "nt", reason="the names of the shared library on Linux")
def test_the_library_is_looked_for_in_order(tmp_path):
    built = tavbmp.library_path
    beside = _installed_copy(tmp_path, with_library=True)
    alone = _installed_copy(tmp_path, with_library=False)
    # TAVBMP_LIBRARY first, even with a copy beside the package.
    assert _import_in_a_new_python(tmp_path, {"TAVBMP_LIBRARY": built}, beside) == built
    # Then the copy beside the package.
    assert _import_in_a_new_python(tmp_path, {}, beside) == str(beside / "tavbmp" / "libtavbmp.so.1")
    # Then the system's, by its soname, wherever the dynamic loader finds it.
    loader_path = {"LD_LIBRARY_PATH": str(pathlib.Path(built).parent)}
    assert _import_in_a_new_python(tmp_path, loader_path, alone) == "libtavbmp.so.1"


@pytest.mark.parametrize("environment, words", [
    ({"TAVBMP_LIBRARY": "/no/such/libtavbmp.so.1"}, "TAVBMP_LIBRARY names '/no/such/libtavbmp.so.1'"),
    ({"TAVBMP_LIBRARY": "libm.so.6"}, "does not export read_BMP_image: it is older than tavbmp 1.3"),
    ({}, "was not found: install it"),
])
def test_without_a_usable_library_the_import_says_how_to_get_one(tmp_path, environment, words):
    message = _import_in_a_new_python(tmp_path, environment, _installed_copy(tmp_path, False))
    if not environment and message == "libtavbmp.so.1":
        pytest.skip("libtavbmp.so.1 is installed on this system")
    assert message.startswith("ImportError:") and words in message

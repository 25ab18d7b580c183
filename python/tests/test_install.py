"""Installing the package into a virtual environment with pip, offline, as
docs/python.md says: from a copy of the sources (python/ beside
include/tavbmp.h), with no index to download from."""

import os
import shutil
import subprocess
import sys

import pytest

import tavbmp
from conftest import CHECKOUT

_CHECK = """
import importlib.metadata, sys, numpy, tavbmp
assert tavbmp.__file__.startswith(sys.prefix), tavbmp.__file__
assert importlib.metadata.version("tavbmp") == tavbmp.__version__, tavbmp.__version__
picture = numpy.arange(24, dtype=numpy.uint8).reshape(2, 4, 3)
assert (tavbmp.decode(tavbmp.encode(picture)) == picture).all()
print(tavbmp.__version__)
"""
# Where the wheel package is missing (Debian 12 without python3-wheel), only
# metadata and files can be checked: the environment has no NumPy either.
_CHECK_FILES = """
import importlib.metadata, pathlib
files = {str(path) for path in importlib.metadata.files("tavbmp")}
assert {"tavbmp/__init__.py", "tavbmp/py.typed", "tavbmp/_version.py"} <= files, files
version_file = importlib.metadata.distribution("tavbmp").locate_file("tavbmp/_version.py")
version_line = '__version__ = "%s"\\n' % importlib.metadata.version("tavbmp")
assert pathlib.Path(version_file).read_text().endswith(version_line)
print(importlib.metadata.version("tavbmp"))
"""


def _sources(tmp_path):
    sources = tmp_path / "sources"
    shutil.copytree(CHECKOUT / "python", sources / "python",
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info", "tests"))
    (sources / "include").mkdir()
    shutil.copyfile(CHECKOUT / "include" / "tavbmp.h", sources / "include" / "tavbmp.h")
    return sources


@pytest.mark.parametrize("venv_options, pip_options, check", [
    (["--system-site-packages"], [], _CHECK),
    ([], ["--no-deps"], _CHECK_FILES),
], ids=["as documented", "without the wheel package"])
def test_pip_installs_the_package_offline(tmp_path, venv_options, pip_options, check):
    sources = _sources(tmp_path)
    env_folder = tmp_path / "env"
    subprocess.run([sys.executable, "-m", "venv", *venv_options, str(env_folder)], check=True)
    python = env_folder / "bin" / "python"
    offline = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                   TAVBMP_LIBRARY=tavbmp.library_path)
    offline.pop("PYTHONPATH", None)
    installed = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", *pip_options,
                                "./python"], cwd=sources, env=offline, capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    checked = subprocess.run([str(python), "-c", check], cwd=tmp_path, env=offline, capture_output=True,
                             text=True)
    assert checked.returncode == 0, checked.stderr
    assert checked.stdout.strip() == tavbmp.__version__

"""What pyproject.toml cannot say: the version, which is the library's.

include/tavbmp.h states it (TAVBMP_VERSION_MAJOR, _MINOR, _PATCH); this
reads it there through tavbmp/_version.py and writes the number into the
built package, which has no header beside it. So the package builds from a
tavbmp source tree (python/ beside include/), not from a copy of python/
alone.

setuptools before 70.1 builds wheels with the separate `wheel` package,
which Debian 12 ships apart from setuptools (python3-wheel). Where it is
missing, the wheel of this pure-Python package is written here.
"""

import base64
import hashlib
import importlib
import pathlib
import runpy
import zipfile

from setuptools import Command, setup
from setuptools.command.build_py import build_py

HERE = pathlib.Path(__file__).resolve().parent


def _library_version() -> str:
    try:
        names = runpy.run_path(str(HERE / "tavbmp" / "_version.py"))
    except FileNotFoundError as error:
        raise SystemExit(
            f"{error.filename} is missing: build the package from a tavbmp source tree, "
            "where python/ stands beside include/tavbmp.h"
        ) from error
    return names["__version__"]


VERSION = _library_version()


class BuildWithVersion(build_py):
    """build_py, then the version written into the built tavbmp/_version.py."""

    def run(self):
        super().run()
        built = pathlib.Path(self.build_lib, "tavbmp", "_version.py")
        built.write_text(
            '"""The version of the tavbmp library this package was built with (include/tavbmp.h)."""\n\n'
            f'__version__ = "{VERSION}"\n',
            encoding="utf-8",
        )


_WHEEL_FILE = "Wheel-Version: 1.0\nGenerator: tavbmp setup.py\nRoot-Is-Purelib: true\nTag: py3-none-any\n"


class PureWheel(Command):
    """bdist_wheel for a package of Python files only, for setuptools without
    the wheel package: the built files, METADATA (setuptools' PKG-INFO),
    WHEEL and RECORD, in a zip."""

    description = "build a py3-none-any wheel"
    user_options = [("dist-dir=", "d", "folder of the wheel")]

    def initialize_options(self):
        self.dist_dir = None

    def finalize_options(self):
        self.dist_dir = self.dist_dir or "dist"

    def egg2dist(self, egg_info_dir, dist_info_dir):
        """What setuptools' dist_info asks of bdist_wheel: the .dist-info folder."""
        folder = pathlib.Path(dist_info_dir)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "METADATA").write_bytes(pathlib.Path(egg_info_dir, "PKG-INFO").read_bytes())
        (folder / "WHEEL").write_text(_WHEEL_FILE, encoding="utf-8")

    def run(self):
        self.run_command("build_py")
        self.run_command("egg_info")
        build_lib = pathlib.Path(self.get_finalized_command("build_py").build_lib)
        egg_info = pathlib.Path(self.get_finalized_command("egg_info").egg_info)
        name = f"{self.distribution.get_name()}-{self.distribution.get_version()}"
        info = f"{name}.dist-info"
        files = {
            path.relative_to(build_lib).as_posix(): path.read_bytes()
            for path in sorted(build_lib.rglob("*"))
            if path.is_file() and "__pycache__" not in path.parts
        }
        files[f"{info}/METADATA"] = (egg_info / "PKG-INFO").read_bytes()
        files[f"{info}/WHEEL"] = _WHEEL_FILE.encode()
        record = "".join(f"{path},sha256={_digest(data)},{len(data)}\n" for path, data in files.items())
        files[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()
        wheel = pathlib.Path(self.dist_dir, f"{name}-py3-none-any.whl")
        wheel.parent.mkdir(parents=True, exist_ok=True)
        with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as archive:
            for path, data in files.items():
                archive.writestr(path, data)


def _digest(data: bytes) -> str:
    return base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def _importable(name: str) -> bool:
    try:
        importlib.import_module(name)
    except ImportError:
        return False
    return True


commands = {"build_py": BuildWithVersion}
if not any(_importable(module) for module in ("wheel", "setuptools.command.bdist_wheel")):
    commands["bdist_wheel"] = PureWheel

setup(version=VERSION, cmdclass=commands)

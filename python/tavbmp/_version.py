"""The package's version, which is the library's: include/tavbmp.h states it.

In a checkout the number is read from the header beside python/; the build
(setup.py) reads it the same way and writes it into the installed copy of
this file, where no header is at hand.
"""

import pathlib
import re


def version_in_header(header: pathlib.Path) -> str:
    """"MAJOR.MINOR.PATCH" from the TAVBMP_VERSION_ macros of tavbmp.h."""
    text = header.read_text(encoding="utf-8")
    numbers = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        match = re.search(rf"^#define TAVBMP_VERSION_{part} +([0-9]+)$", text, re.M)
        if match is None:
            raise RuntimeError(f"{header} does not define TAVBMP_VERSION_{part}")
        numbers.append(match.group(1))
    return ".".join(numbers)


__version__ = version_in_header(pathlib.Path(__file__).resolve().parents[2] / "include" / "tavbmp.h")

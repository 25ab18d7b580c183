"""Saves a grey copy of every BMP file of a folder into another, reading and
saving on every processor core at once (tavbmp's calls release the GIL).
Usage: python3 grey_folder.py IN_FOLDER OUT_FOLDER"""
import pathlib
import sys
from concurrent.futures import ThreadPoolExecutor

import tavbmp


def grey_copy(source, target_folder):
    """None when done, else what went wrong."""
    try:
        grey = tavbmp.read(source, "GRAY")  # uint8 (height, width), any BMP file
        tavbmp.write(target_folder / source.name, grey)  # 8-bit with a grey palette
    except (OSError, tavbmp.BMPError) as error:
        return f"{source.name}: {error}"
    return None


def main(arguments):
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    sources = sorted(pathlib.Path(arguments[1]).glob("*.bmp"))
    target_folder = pathlib.Path(arguments[2])
    target_folder.mkdir(parents=True, exist_ok=True)
    with ThreadPoolExecutor() as pool:
        failures = [failure for failure in pool.map(grey_copy, sources, [target_folder] * len(sources))
                    if failure]
    print(f"{len(sources) - len(failures)} of {len(sources)} files saved in grey")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

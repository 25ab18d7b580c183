"""The Python package against the C library's own calls and Python's image libraries.

For each image the benchmark writes a BMP file into the folder given (by
default /dev/shm, in memory), then times, in a new shuffled order every
round, each contender reading it into the array a program asks for and
saving that array as a new file (the file is removed after each save,
untimed). It reports each contender's median time and the median of each
round's ratio to the C call, checks every contender's pixels and saved
files once, and fails on a wrong one, never on a time.

Contenders (each as a program uses it):
  C        the library's function called directly (through ctypes: about a
           microsecond a call): read_BMP_image() into a new buffer, allocated
           as NumPy allocates the package's arrays (so that both take the same
           page faults); save_BMP_image() from the array's memory;
           read_BMP_file_bounded() and save_bmp() of packed bits at 1 bit;
           at 8 bits a palette image's indices, read_BMP_image() in
           BMP_LAYOUT_INDEX and save_BMP_indexed().
           "C, reused buffer" loads into one buffer whose pages are in place:
           the library's work alone, without the cost of new memory
  tavbmp   tavbmp.read(path, layout), tavbmp.write(path, array) (layout
           MONO at 1 bit, INDEX at 8 with palette= to save, RGB at 24);
           "tavbmp, out=" reads into one array whose pages are in place,
           read(path, layout, out=array), against "C, reused buffer"
  Pillow   numpy.asarray(Image.open(path)); Image.fromarray(array).save(path)
           (at 1 bit with the array inverted both ways: Pillow's True is
           white; at 8 bits mode "P" with the palette put in)
  OpenCV   cv2.imread and cv2.imwrite, with the conversion between BGR and
           RGB (cv2.cvtColor) a program that works in RGB needs; 1-bit
           files read as grey and compared with 0 (OpenCV writes no 1-bit BMP;
           it gives no palette indices)
  imageio  imageio.imread(path), imageio.imwrite(path, array) (through
           Pillow); 1-bit files read as grey and compared with 0 (it
           writes no 1-bit file; it gives no palette indices)

Usage: python3 bench/python/bench_python.py [--short] [--rounds N] [--dir FOLDER]
           [--only NAME] [--cpu-time]
--cpu-time times the processor time of every thread instead of the clock
(on a machine shared with other jobs, the time spent waiting for a
processor is noise), with OpenCV on one thread, as every other contender.
TAVBMP_LIBRARY names the library, as for the package; without it the
default build's (build/libtavbmp.so.1) is used when there is one.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import ctypes
import os
import pathlib
import random
import statistics
import sys
import tempfile
import time

import numpy as np

CHECKOUT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(CHECKOUT / "python"))
if "TAVBMP_LIBRARY" not in os.environ and (CHECKOUT / "build" / "libtavbmp.so.1").is_file():
    os.environ["TAVBMP_LIBRARY"] = str(CHECKOUT / "build" / "libtavbmp.so.1")

import tavbmp  # noqa: E402

try:
    from PIL import Image
except ImportError:
    Image = None
try:
    import cv2
except ImportError:
    cv2 = None
try:
    import imageio  # Debian 12 has 2.4: imread and imwrite, no imageio.v3
except ImportError:
    imageio = None

BMP_LAYOUT_RGB = 3
BMP_LAYOUT_INDEX = 6
# (name, width, height, bits): the sizes the goals name, or small ones with --short.
IMAGES = [("A4 300 dpi", 2480, 3508, 24), ("8000x6000", 8000, 6000, 24), ("A4 300 dpi", 2480, 3508, 1),
          ("A4 300 dpi", 2480, 3508, 8)]
SHORT_IMAGES = [("640x480", 640, 480, 24), ("640x480", 640, 480, 1), ("640x480", 640, 480, 8)]
GOAL_RATIO = 1.1  # tavbmp / C for the 24-bit images; tavbmp, out= / C, reused buffer for every read
LAYOUTS = {1: "MONO", 8: "INDEX", 24: "RGB"}
# The 16 colours of the palette images: red, green, blue.
PALETTE = np.array([(level, 255 - level, (level * 7) % 256) for level in range(0, 256, 17)], np.uint8)


class CLibrary:
    """The C functions the baseline calls."""

    def __init__(self, path: str):
        library = ctypes.CDLL(path)
        cell = ctypes.POINTER(ctypes.c_int32)
        pointer, size, name = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p
        int32 = ctypes.c_int32
        self.read_image = library.read_BMP_image
        self.read_image.argtypes = [name, pointer, size, cell, cell, int32, int32]
        self.read_bounded = library.read_BMP_file_bounded
        self.read_bounded.argtypes = [name, pointer, size, cell, cell]
        self.save_image = library.save_BMP_image
        self.save_image.argtypes = [name, pointer, int32, int32, int32, int32, int32]
        self.save_bmp = library.save_bmp
        self.save_bmp.argtypes = [name, pointer, int32, int32, int32, int32, int32]
        self.save_indexed = library.save_BMP_indexed
        self.save_indexed.argtypes = [name, pointer, int32, int32, int32, int32, pointer, int32, int32, int32]

    @staticmethod
    def buffer_size(width: int, height: int, bits: int) -> int:
        return {24: width * height * 3, 8: width * height, 1: (width + 7) // 8 * height}[bits]

    def load(self, path: bytes, width: int, height: int, bits: int, buffer: np.ndarray | None = None):
        """The library's load into `buffer`, or into a new one allocated as
        NumPy allocates the package's arrays (both then take the same page
        faults); RGB, indices at 8 bits, or packed bits at 1 bit."""
        if buffer is None:
            buffer = np.empty(self.buffer_size(width, height, bits), np.uint8)
        w, h = ctypes.c_int32(), ctypes.c_int32()
        if bits in (8, 24):
            status = self.read_image(path, buffer.ctypes.data, buffer.size, ctypes.byref(w), ctypes.byref(h),
                                     BMP_LAYOUT_RGB if bits == 24 else BMP_LAYOUT_INDEX, 0)
        else:
            status = self.read_bounded(path, buffer.ctypes.data, buffer.size, ctypes.byref(w),
                                       ctypes.byref(h))
        if status != 0:
            raise RuntimeError(f"the C call returned {status}")
        return buffer


def make_image(width: int, height: int, bits: int) -> np.ndarray:
    """A photo-like picture: gradients with some noise (bool, True = black, at 1 bit; at 8 bits
    indices into PALETTE, bands of one index with noise)."""
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:height, 0:width]
    if bits == 1:
        return ((x // 7 + y // 11) % 3 == 0) ^ (rng.random((height, width)) < 0.05)
    if bits == 8:
        noise = rng.random((height, width)) < 0.05
        return np.where(noise, (x + y) % len(PALETTE), (x // 64 + y // 32) % len(PALETTE)).astype(np.uint8)
    rgb = np.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x + y) % 256], axis=2)
    return (rgb + rng.integers(0, 16, rgb.shape)).clip(0, 255).astype(np.uint8)


def contenders(c: CLibrary, picture: np.ndarray, bits: int):
    """{name: (read(path), write(path))}; a None operation is not available."""
    height, width = picture.shape[:2]
    packed = np.packbits(picture, axis=1) if bits == 1 else None
    layout = LAYOUTS[bits]
    entries = np.zeros((len(PALETTE), 4), np.uint8)  # blue, green, red, 0
    entries[:, :3] = PALETTE[:, ::-1]
    palette = {"palette": PALETTE} if bits == 8 else {}

    def c_write(path):
        if bits == 1:
            status = c.save_bmp(bytes(path), packed.ctypes.data, width, height, 300, 1, packed.shape[1])
        elif bits == 8:
            status = c.save_indexed(bytes(path), picture.ctypes.data, width, height, 300, 0, entries.ctypes.data,
                                    len(entries), 8, 0)
        else:
            status = c.save_image(bytes(path), picture.ctypes.data, width, height, 300, BMP_LAYOUT_RGB, 0)
        if status != 0:
            raise RuntimeError(f"the C call returned {status}")

    def pillow_palette_save(path):
        image = Image.fromarray(picture, "P")
        image.putpalette(PALETTE.tobytes())
        image.save(path)

    reused = np.ones(c.buffer_size(width, height, bits), np.uint8)  # its pages already in place
    warm = np.ones_like(picture)
    table = {
        "C": (lambda path: c.load(bytes(path), width, height, bits), c_write),
        "C, reused buffer": (lambda path: c.load(bytes(path), width, height, bits, reused), None),
        "tavbmp": (lambda path: tavbmp.read(path, layout),
                   lambda path: tavbmp.write(path, picture, dpi=300, **palette)),
        "tavbmp, out=": (lambda path: tavbmp.read(path, layout, out=warm), None),
    }
    if Image is not None and bits == 1:
        table["Pillow"] = (lambda path: ~np.asarray(Image.open(path)),
                           lambda path: Image.fromarray(~picture).save(path))
    elif Image is not None and bits == 8:
        table["Pillow"] = (lambda path: np.asarray(Image.open(path)), lambda path: pillow_palette_save(path))
    elif Image is not None:
        table["Pillow"] = (lambda path: np.asarray(Image.open(path)),
                           lambda path: Image.fromarray(picture).save(path))
    if bits == 8:  # OpenCV and imageio give colours, not indices
        return table
    if cv2 is not None:
        if bits == 1:
            table["OpenCV"] = (lambda path: cv2.imread(str(path), cv2.IMREAD_GRAYSCALE) == 0, None)
        else:
            table["OpenCV"] = (lambda path: cv2.cvtColor(cv2.imread(str(path)), cv2.COLOR_BGR2RGB),
                               lambda path: cv2.imwrite(str(path), cv2.cvtColor(picture, cv2.COLOR_RGB2BGR)))
    if imageio is not None and bits == 1:
        table["imageio"] = (lambda path: imageio.imread(path) == 0, None)  # it writes no 1-bit file
    elif imageio is not None:
        table["imageio"] = (lambda path: imageio.imread(path), lambda path: imageio.imwrite(path, picture))
    return table


def check(name: str, operations, c: CLibrary, picture: np.ndarray, bits: int, folder: pathlib.Path):
    """Each contender's pixels and saved file are the picture's; a save that
    does not give them (a peer that writes no such file) is left out."""
    read, write = operations
    height, width = picture.shape[:2]
    pixels = read(folder / "source.bmp")
    if name.startswith("C"):
        pixels = (np.unpackbits(pixels.reshape(height, -1), axis=1, count=width).astype(bool) if bits == 1
                  else pixels.reshape(picture.shape))
    if not np.array_equal(np.asarray(pixels), picture):
        raise SystemExit(f"{name} read other pixels than were saved")
    if write is None:
        return read, None
    target = folder / f"check-{name}.bmp"
    try:
        write(target)
        same_depth = tavbmp.header(target).bits_per_pixel == bits
        saved = tavbmp.read(target, LAYOUTS[bits]) if same_depth else None
    except Exception as error:  # a peer that cannot save these pixels
        saved = error
    target.unlink(missing_ok=True)
    if not isinstance(saved, np.ndarray) or not np.array_equal(saved, picture):
        if name in ("C", "tavbmp"):
            raise SystemExit(f"{name} saved other pixels than it was given: {saved}")
        print(f"  ({name} saves no {bits}-bit file of these pixels: its save is left out)")
        return read, None
    return read, write


def timed(operation, path: pathlib.Path, clock) -> float:
    started = clock()
    operation(path)
    return clock() - started


def run_image(label: str, width: int, height: int, bits: int, rounds: int, folder: pathlib.Path, clock,
              c: CLibrary):
    picture = make_image(width, height, bits)
    tavbmp.write(folder / "source.bmp", picture, dpi=300)
    operations = {name: check(name, pair, c, picture, bits, folder)
                  for name, pair in contenders(c, picture, bits).items()}
    times = {(name, op): [] for name in operations for op in ("read", "write")}
    order = [(name, op) for name, pair in operations.items()
             for op, call in zip(("read", "write"), pair) if call]
    shuffle = random.Random(1)
    for _ in range(rounds):
        shuffle.shuffle(order)
        for name, op in order:
            if op == "read":
                times[name, op].append(timed(operations[name][0], folder / "source.bmp", clock))
            else:
                target = folder / f"saved-{name}.bmp"
                times[name, op].append(timed(operations[name][1], target, clock))
                target.unlink()
    rows = []
    for op in ("read", "write"):
        baseline = times["C", op]
        for name in operations:
            samples = times[name, op]
            if not samples:
                continue
            ratio = statistics.median(t / b for t, b in zip(samples, baseline))
            # A read into a warm array against the C call into a warm buffer.
            warm = (statistics.median(t / b for t, b in zip(samples, times["C, reused buffer", op]))
                    if name == "tavbmp, out=" else None)
            rows.append((label, bits, op, name, statistics.median(samples) * 1000, ratio, warm))
    (folder / "source.bmp").unlink()
    return rows


def report(rows) -> None:
    """A Markdown table: each contender's median, its ratio to the C call
    and its time against tavbmp's; goals on tavbmp's rows (the read into
    out= against the C call into a warm buffer, the median of each round's
    ratio)."""
    print("| image | bits | op | contender | median ms | / C | / tavbmp | goal | met |")
    print("|---|---|---|---|---|---|---|---|---|")
    for label, bits, op, name, milliseconds, ratio, warm in rows:
        same_case = [row for row in rows if row[:3] == (label, bits, op)]
        tavbmp_ms = next(row[4] for row in same_case if row[3] == "tavbmp")
        goal = met = ""
        if name == "tavbmp":
            peers = [row[4] for row in same_case if not row[3].startswith(("tavbmp", "C"))]
            goal = f"<= {GOAL_RATIO} x C, < peers" if bits == 24 else "< peers"
            faster = all(tavbmp_ms < peer for peer in peers)
            met = "yes" if (ratio <= GOAL_RATIO or bits != 24) and faster else "NO"
        elif warm is not None and bits != 1:  # at 1 bit the C call places packed bits, not a bool array
            goal = f"<= {GOAL_RATIO} x C, reused buffer: {warm:.2f}"
            met = "yes" if warm <= GOAL_RATIO else "NO"
        print(f"| {label} | {bits} | {op} | {name} | {milliseconds:.3g} | {ratio:.2f} | "
              f"{milliseconds / tavbmp_ms:.2f} | {goal} | {met} |")


def thread_scaling(folder: pathlib.Path, files: int, rounds: int) -> None:
    """Reads the same files one after another and from a pool of a thread per
    processor core: with the GIL released in the library's calls, the pool
    reads them that many times as fast, less what other jobs take."""
    paths = [folder / f"thread-{index}.bmp" for index in range(files)]
    for index, path in enumerate(paths):
        tavbmp.write(path, make_image(1024, 768, 24)[:, index % 7:])
    cores = os.cpu_count() or 1
    one: list[float] = []
    many: list[float] = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=cores) as pool:
        # Alternated, so that both find the allocator in the same state (the
        # first rounds' arrays take fresh pages, later ones reuse freed memory).
        for _ in range(rounds):
            one.append(timed(lambda _: [tavbmp.read(path) for path in paths], folder,
                             time.perf_counter))
            many.append(timed(lambda _: list(pool.map(tavbmp.read, paths)), folder,
                              time.perf_counter))
    for path in paths:
        path.unlink()
    one_ms, many_ms = statistics.median(one) * 1000, statistics.median(many) * 1000
    print(f"\n{files} files of 1024 x 768 (24-bit) into RGB: one thread {one_ms:.3g} ms, "
          f"{cores} threads {many_ms:.3g} ms ({one_ms / many_ms:.2f} x as fast)")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--short", action="store_true",
                        help="small images, 3 rounds: a check that runs in seconds")
    parser.add_argument("--rounds", type=int, help="rounds (default 11, or 3 with --short)")
    parser.add_argument("--dir", type=pathlib.Path,
                        help="folder of the files (default /dev/shm, else the temp folder)")
    parser.add_argument("--only", help="only the images whose name starts so")
    parser.add_argument("--cpu-time", action="store_true",
                        help="time the processor time of every thread, not the clock (OpenCV on one thread)")
    options = parser.parse_args()
    rounds = options.rounds or (3 if options.short else 11)
    parent = options.dir or (pathlib.Path("/dev/shm") if pathlib.Path("/dev/shm").is_dir() else None)
    clock = time.perf_counter
    if options.cpu_time:
        # Processor time of every thread: what each contender costs, whatever
        # else the machine runs. OpenCV's pool would spin between calls and
        # count against the next contender, so it gets one thread, as each
        # of the others uses.
        clock = time.process_time
        if cv2 is not None:
            cv2.setNumThreads(1)
    c = CLibrary(tavbmp.library_path)
    print(f"tavbmp {tavbmp.__version__} ({tavbmp.library_path}), NumPy {np.__version__}, "
          f"Pillow {Image.__version__ if Image else '-'}, "
          f"OpenCV {cv2.__version__ if cv2 else '-'}, imageio {imageio.__version__ if imageio else '-'}; "
          f"{rounds} rounds, {'processor' if options.cpu_time else 'clock'} time, medians")
    rows = []
    with tempfile.TemporaryDirectory(prefix="tavbmp-bench-", dir=parent) as folder:
        print(f"files in {folder}")
        for label, width, height, bits in SHORT_IMAGES if options.short else IMAGES:
            if options.only and not label.startswith(options.only):
                continue
            rows += run_image(label, width, height, bits, rounds, pathlib.Path(folder), clock, c)
        report(rows)
        if not options.only:
            thread_scaling(pathlib.Path(folder), 16 if options.short else 64, rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())

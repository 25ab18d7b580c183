"""Averages a folder of BMP frames of one size on a dask.distributed cluster
of worker processes on this machine, and saves the mean frame as a 24-bit
file. Each frame is read by tavbmp.read in the worker that needs it, so the
frames together may be larger than memory.
Usage: python3 mean_frame.py 'FRAMES/*.bmp' MEAN.bmp [WORKERS]"""
import sys

import dask.array.image
import numpy as np
from distributed import Client, LocalCluster

import tavbmp


def main(arguments):
    if len(arguments) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    pattern, target = arguments[1], arguments[2]
    workers = int(arguments[3]) if len(arguments) == 4 else 2
    try:
        # uint8 (frames, height, width, 3), one chunk a file: only the first
        # is read here, for the shape; the workers read the others.
        frames = dask.array.image.imread(pattern, imread=tavbmp.read)
        # Worker processes that listen on the loopback interface only.
        with LocalCluster(n_workers=workers, threads_per_worker=1, host="127.0.0.1",
                          dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0") as cluster:
            with Client(cluster):
                mean = frames.mean(axis=0).round().astype(np.uint8).compute()
    except (OSError, ValueError) as error:  # no file, or one tavbmp cannot read (tavbmp.BMPError)
        print(f"cannot average {pattern}: {error}", file=sys.stderr)
        return 1
    tavbmp.write(target, mean)
    print(f"{frames.shape[0]} frames of {frames.shape[2]} x {frames.shape[1]} pixels averaged into {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

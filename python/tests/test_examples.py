"""The programs of examples/python, run as a user runs them."""

import os
import subprocess
import sys

import numpy as np
import pytest

import tavbmp
from conftest import CHECKOUT, pattern

EXAMPLES = CHECKOUT / "examples" / "python"


def _run(example, *arguments, **environment):
    env = dict(os.environ, PYTHONPATH=str(CHECKOUT / "python"), TAVBMP_LIBRARY=tavbmp.library_path, **environment)
    return subprocess.run([sys.executable, str(EXAMPLES / example), *map(str, arguments)], env=env,
                          capture_output=True, text=True, timeout=300)


def test_read_change_write_lightens_and_mirrors(tmp_path):
    picture = pattern(6, 7, 3)
    tavbmp.write(tmp_path / "in.bmp", picture, dpi=300)
    done = _run("read_change_write.py", tmp_path / "in.bmp", tmp_path / "out.bmp")
    assert done.returncode == 0, done.stderr
    expected = np.minimum(picture.astype(int) * 5 // 4, 255)[:, ::-1]
    np.testing.assert_array_equal(tavbmp.read(tmp_path / "out.bmp"), expected)
    assert tavbmp.header(tmp_path / "out.bmp").dpi == 298  # 299 as read, truncated once more
    failed = _run("read_change_write.py", tmp_path / "missing.bmp", tmp_path / "out.bmp")
    assert failed.returncode == 1 and "missing.bmp" in failed.stderr


def test_grey_folder_saves_grey_copies_and_names_the_failures(tmp_path):
    (tmp_path / "in").mkdir()
    for index in range(5):
        tavbmp.write(tmp_path / "in" / f"{index}.bmp", pattern(5, 4 + index, 3, seed=index))
    (tmp_path / "in" / "broken.bmp").write_bytes(b"BM not really")
    done = _run("grey_folder.py", tmp_path / "in", tmp_path / "out")
    assert done.returncode == 1 and "5 of 6 files" in done.stdout and "broken.bmp" in done.stderr
    for index in range(5):
        np.testing.assert_array_equal(tavbmp.read(tmp_path / "out" / f"{index}.bmp", "GRAY"),
                                      tavbmp.read(tmp_path / "in" / f"{index}.bmp", "GRAY"))


def test_mean_frame_averages_frames_on_a_cluster_of_processes(tmp_path):
    """dask.array.image.imread with tavbmp.read, on a LocalCluster of two worker processes."""
    pytest.importorskip("dask.array.image")
    pytest.importorskip("distributed")
    frames = [pattern(12, 17, 3, seed=index) for index in range(6)]
    for index, frame in enumerate(frames):
        tavbmp.write(tmp_path / f"frame{index}.bmp", frame)
    # The workers' scratch folders go into the test's folder, not the system's.
    done = _run("mean_frame.py", tmp_path / "frame*.bmp", tmp_path / "mean.bmp",
                DASK_TEMPORARY_DIRECTORY=str(tmp_path / "dask"))
    assert done.returncode == 0, done.stderr
    assert "6 frames of 17 x 12 pixels" in done.stdout
    np.testing.assert_array_equal(tavbmp.read(tmp_path / "mean.bmp"), np.rint(np.mean(frames, axis=0)))
    failed = _run("mean_frame.py", tmp_path / "none*.bmp", tmp_path / "mean.bmp")
    assert failed.returncode == 1 and "none*.bmp" in failed.stderr

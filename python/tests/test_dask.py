"""vek.dask on a LocalCluster of two worker processes: the same results as
one call on the whole array, an array larger than the test's memory budget
from disk to disk, and a batch of picture files through a dask bag."""

import os
import resource
import pathlib
import subprocess

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
db = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import diskarrays  # noqa: E402
import pictures  # noqa: E402
import vek  # noqa: E402
import vek.dask as vd  # noqa: E402


@pytest.fixture(scope="module")
def client():
    # The workers import this tree's package and test helpers.
    here = pathlib.Path(__file__).resolve().parent
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [str(here.parent), str(here), os.environ.get("PYTHONPATH", "")])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1,
                                  processes=True, dashboard_address=None,
                                  memory_limit=None) as cluster:
        with distributed.Client(cluster) as client:
            yield client


MATRIX = "0.96,-0.17,29.5,0.15,0.97,-4.2,4e-4,2e-4,1.01"
# (name, dask function, numpy function, options, whether chunks are split)
CASES = [
    ("blur", vd.blur, vek.blur, dict(box=(5, 3)), True),
    ("blur-anchor-reflect", vd.blur, vek.blur,
     dict(box=(7, 7), anchor=(0, 6), border="all=reflect"), True),
    ("blur-const", vd.blur, vek.blur,
     dict(box=(9, 2), border="top=const:200,left=replicate"), True),
    ("blur-wrap", vd.blur, vek.blur, dict(box=(4, 4), border="top=wrap"),
     False),
    ("decimate-super", vd.decimate, vek.decimate, dict(factor="1/2"), True),
    ("decimate-cubic", vd.decimate, vek.decimate,
     dict(factor=("2/3", "1/3"), inter="cubic"), True),
    ("decimate-linear-3/4", vd.decimate, vek.decimate,
     dict(factor="3/4", inter="linear"), False),
    ("decimate-size", vd.decimate, vek.decimate,
     dict(size=(105, 75), inter="nn"), True),
    ("resize-nn-up", vd.resize, vek.resize, dict(factor=2, inter="nn"), True),
    ("resize-super", vd.resize, vek.resize,
     dict(factor="1/4,1/2", inter="super"), True),
    ("resize-cubic", vd.resize, vek.resize,
     dict(factor="3/2", inter="cubic"), False),
    ("decimate-blur", vd.decimate_blur, vek.decimate_blur,
     dict(factor="1/3"), False),
    ("warp-matrix", vd.warp, vek.warp, dict(matrix=MATRIX), False),
    ("warp-matrix-cubic-inverse", vd.warp, vek.warp,
     dict(matrix=MATRIX, inter="cubic", direction="inverse",
          size=(350, 260)), False),
    ("warp-quad-smooth", vd.warp, vek.warp,
     dict(quad=[6, 3, 400, 8, 410, 290, 2, 280], smooth=True), False),
    ("yuv2rgb", vd.yuv2rgb, vek.yuv2rgb, {}, True),
    ("copy-channel", vd.copy, vek.copy, dict(channel=2), True),
]


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16],
                         ids=lambda t: np.dtype(t).name)
@pytest.mark.parametrize("name,function,reference,options,split", CASES,
                         ids=[c[0] for c in CASES])
def test_same_as_one_call(client, name, function, reference, options, split,
                          dtype):
    image = pictures.picture(300, 420, 3, dtype)
    chunked = da.from_array(image, chunks=(64, 100, 3))
    result = function(chunked, **options)
    assert (result.npartitions > 1) == split
    computed = client.compute(result).result()
    expected = reference(image, **options)
    assert computed.shape == expected.shape
    assert np.array_equal(computed, expected)


def test_float_blur_is_split_and_close(client):
    image = pictures.picture(200, 300, 1, np.float32)
    result = vd.blur(da.from_array(image, chunks=(50, 70)), box=(5, 5))
    assert result.npartitions > 1
    np.testing.assert_allclose(client.compute(result).result(),
                               vek.blur(image, box=(5, 5)), rtol=0, atol=2e-5)


@pytest.mark.parametrize("inter", ["nn", "linear", "cubic"])
def test_float_warp_is_split_and_close(client, inter):
    image = pictures.picture(200, 300, 1, np.float32)
    result = vd.warp(da.from_array(image, chunks=(50, 70)), matrix=MATRIX,
                     inter=inter)
    assert result.npartitions > 1
    expected = vek.warp(image, matrix=MATRIX, inter=inter)
    computed = client.compute(result).result()
    # Positions differ in their last bits: a nearest sample may move to its
    # neighbour where a position rounds at one half, nowhere else.
    close = np.isclose(computed, expected, rtol=0, atol=1e-3)
    assert close.mean() > 0.999


@pytest.mark.parametrize("channels", [1, 3])
def test_masked_copy_per_chunk(client, channels):
    image = pictures.picture(120, 160, channels, np.uint8)
    mask = pictures.picture(120, 160, 1, np.uint8, seed=5) > 128
    result = vd.copy(da.from_array(image, chunks=40), mask=mask)
    assert result.npartitions > 1
    assert np.array_equal(client.compute(result).result(),
                          vek.copy(image, mask=mask))


def test_refusal_raises_when_the_graph_is_built():
    with pytest.raises(vek.Error):
        vd.blur(da.zeros((8, 8), dtype=np.uint8), box=(3, 3), anchor=(3, 0))
    with pytest.raises(vek.Error):
        vd.decimate(da.zeros((8, 8), dtype=np.uint8), factor=2)
    with pytest.raises(ValueError):
        vd.decimate(da.zeros((8, 8), dtype=np.uint8), factor="1/9")


SIDE = 16384  # 256 MiB of uint8 pixels
BUDGET = 64 << 20  # what any one process may add to its peak memory
CHUNK = 1024


def peak_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def test_array_larger_than_memory_from_disk_to_disk(client, tmp_path):
    source = diskarrays.RawFile(tmp_path / "in.raw", (SIDE, SIDE),
                                np.uint8).create()
    target = diskarrays.RawFile(tmp_path / "out.raw", (SIDE, SIDE),
                                np.uint8).create()
    rng = np.random.default_rng(3)
    for y in range(0, SIDE, CHUNK):
        source[y:y + CHUNK] = rng.integers(0, 256, (CHUNK, SIDE), np.uint8)
    assert SIDE * SIDE > BUDGET
    client.restart()  # fresh workers, whose peaks this test alone sets
    before = client.run(peak_bytes)
    client_before = peak_bytes()
    blurred = vd.blur(da.from_array(source, chunks=CHUNK), box=(5, 5),
                      border="all=replicate")
    # Band by band of chunk rows, so that no process holds more than a band
    # and its neighbours' margins.
    for y in range(0, SIDE, CHUNK):
        da.store(blurred[y:y + CHUNK], target, regions=(np.s_[y:y + CHUNK],),
                 lock=False)
    after = client.run(peak_bytes)
    for worker, peak in after.items():
        assert peak - before[worker] < BUDGET
    assert peak_bytes() - client_before < BUDGET
    # Stripes across chunk boundaries, and the array's edges, against one
    # call on the stripe and the rows its boxes reach.
    for y0 in (0, CHUNK - 3, SIDE - 5):
        y1 = min(SIDE, y0 + 8)
        top, bottom = max(0, y0 - 2), min(SIDE, y1 + 2)
        stripe = vek.blur(source[top:bottom], box=(5, 5),
                          border="all=replicate",
                          roi=np.s_[y0 - top:y1 - top])
        assert np.array_equal(target[y0:y1], stripe)


def blur_file(paths):
    source, result = paths
    pictures.write(result, vek.blur(pictures.read(source), box=(5, 5),
                                    border="all=reflect"))
    return result


def test_picture_files_through_a_bag(client, tmp_path, tool):
    jobs = []
    for index in range(8):
        image = pictures.picture(40 + index, 50 + 3 * index,
                                 3 if index % 2 else 1,
                                 [np.uint8, np.uint16][index % 3 == 0],
                                 seed=index)
        source = tmp_path / f"in{index}{pictures.extension(image)}"
        pictures.write(source, image)
        result = tmp_path / f"out{index}{pictures.extension(image)}"
        jobs.append((str(source), str(result)))
    written = db.from_sequence(jobs, npartitions=4).map(blur_file)
    assert sorted(client.compute(written).result()) == sorted(
        j[1] for j in jobs)
    for source, result in jobs:
        expected = os.path.join(os.path.dirname(result),
                                "tool-" + os.path.basename(result))
        subprocess.run([tool, "blur", "--box", "5x5", "--border",
                        "all=reflect", source, expected], check=True)
        assert pictures.read(result).tobytes() == \
            pictures.read(expected).tobytes()

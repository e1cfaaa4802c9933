"""Speed-up of vek.dask from one to four worker processes on a 7680 x 4320
picture, and the cost the Python layer adds to a call over calling the C
function directly through ctypes.

    VEK_LIBRARY=build /usr/bin/python3 python/bench/bench.py
"""

import ctypes
import os
import pathlib
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

import numpy as np  # noqa: E402

import vek  # noqa: E402
from vek import _image, _lib  # noqa: E402


def best_of(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def overhead():
    image = np.zeros((8, 8), np.uint8)
    src, dst = _image.Image(image), _image.Image(np.zeros_like(image))
    blur = _lib.lib.vekBlur
    calls = 20000

    def direct():
        for _ in range(calls):
            blur(src.pointer, dst.pointer, 3, 3, 1, 1)

    def wrapped():
        for _ in range(calls):
            vek.blur(image)

    def measure(result):
        result["c"] = best_of(direct, 5) / calls
        result["python"] = best_of(wrapped, 5) / calls
        try:
            vek.blur(image, box=(0, 0))
        except vek.Error:
            pass  # from now on this thread's calls go to workers
        result["worker"] = best_of(wrapped, 5) / calls

    # On a thread of its own, which the fault above leaves to workers.
    result = {}
    thread = threading.Thread(target=measure, args=(result,))
    thread.start()
    thread.join()
    c_call, python_call = result["c"], result["python"]
    print(f"8 x 8 blur: direct C call {c_call * 1e6:.1f} us, vek.blur "
          f"{python_call * 1e6:.1f} us (Python layer "
          f"{(python_call - c_call) * 1e6:.1f} us); on a thread after a "
          f"fault, through a worker, {result['worker'] * 1e6:.1f} us")


def speedup():
    import dask.array as da
    import distributed

    height, width = 4320, 7680
    rng = np.random.default_rng(1)
    picture = rng.integers(0, 256, (height, width, 3), np.uint8)
    cases = [
        ("blur 9x9", lambda x: vek.dask.blur(x, box=(9, 9))),
        ("resize 2x nn", lambda x: vek.dask.resize(x, factor=2, inter="nn")),
        ("decimate 1/2 super", lambda x: vek.dask.decimate(x, factor="1/2")),
        ("warp matrix linear", lambda x: vek.dask.warp(
            x, matrix="0.98,-0.17,400,0.17,0.98,-600,0,0,1")),
    ]
    one = {}
    here = str(pathlib.Path(__file__).resolve().parents[1])
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [here, os.environ.get("PYTHONPATH", "")])
    print(f"{width} x {height} RGB, uint8, chunks 1080 x 1920, worker "
          "processes of one thread; seconds, best of 3")
    for workers in (1, 2, 4):
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                      processes=True, dashboard_address=None,
                                      memory_limit=None) as cluster, \
                distributed.Client(cluster) as client:
            source = client.persist(da.from_array(picture,
                                                  chunks=(1080, 1920, 3)))
            distributed.wait(source)
            runs = iter(range(1000))

            def run(make):
                # A fresh name per run, so that no run finds results of
                # another still held.
                fresh = source.map_blocks(lambda b: b, dtype=source.dtype,
                                          name=f"source-{next(runs)}")
                distributed.wait(client.persist(make(fresh)))

            for name, make in cases:
                seconds = best_of(lambda: run(make), 3)
                one.setdefault(name, seconds)
                print(f"  {name:20s} {workers} workers {seconds:7.3f} s, "
                      f"speed-up {one[name] / seconds:4.2f}")
    print("one call on the whole picture, in this process:")
    for name, function in [
            ("blur 9x9", lambda: vek.blur(picture, box=(9, 9))),
            ("decimate 1/2 super", lambda: vek.decimate(picture,
                                                        factor="1/2"))]:
        print(f"  {name:20s} {best_of(function, 3):7.3f} s")


if __name__ == "__main__":
    import vek.dask  # noqa: F401
    overhead()
    speedup()

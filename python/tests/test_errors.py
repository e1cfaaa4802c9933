"""Refused calls raise vek.Error, and never spoil later calls."""

import threading

import numpy as np
import pytest

import pictures
import vek

IMAGE = pictures.picture(40, 48, 3, np.uint8)
GRAY = IMAGE[:, :, 0].copy()

# (call, status, name, function, context)
REFUSALS = [
    (lambda: vek.blur(IMAGE, box=(3, 3), anchor=(5, 1)), -5,
     "VEK_STS_BAD_ARG", "vekBlur", "(anchorX>=nCols||anchorY>=nRows)"),
    (lambda: vek.decimate(GRAY, factor=2), -5, "VEK_STS_BAD_ARG",
     "Decimate", "xDst > xSrc"),
    (lambda: vek.resize(GRAY, factor=2, inter="super"), -5,
     "VEK_STS_BAD_ARG", "vekResize", "(xDst > xSrc || yDst > ySrc)"),
    (lambda: vek.warp(IMAGE, quad=[0, 0, 10, 0, 20, 0, 0, 10]), -5,
     "VEK_STS_BAD_ARG", "vekWarpPerspectiveQ",
     "Quadrangle is degenerate to triangle or length or point"),
    (lambda: vek.yuv2rgb(IMAGE[:, :, :2]), -5, "VEK_STS_BAD_ARG",
     "vekYUV2RGB", "(src->nChannels < 3 ) || (dst->nChannels != 3 ) || "
     "(src->depth != dst->depth) || (src->dataOrder != dst->dataOrder) || "
     "(src->origin != dst->origin)"),
    (lambda: vek.decimate_blur(np.zeros((8, 8), np.int16), "1/2"), -5,
     "VEK_STS_BAD_ARG", "vekDecimateBlur", None),
]


@pytest.mark.parametrize("refused,status,name,function,context", REFUSALS)
def test_refused_call_raises_then_the_next_call_works(refused, status, name,
                                                      function, context):
    def good_calls():
        return [vek.blur(IMAGE, box=(5, 5)), vek.decimate(IMAGE, factor="1/2"),
                vek.resize(IMAGE, factor=2, inter="cubic")]

    expected = good_calls()
    with pytest.raises(vek.Error) as caught:
        refused()
    error = caught.value
    assert (error.status, error.name, error.function) == (status, name,
                                                          function)
    assert error.text == "Bad argument"
    if context is not None:
        assert error.context == context
    assert function in str(error) and error.text in str(error)
    # The same Python thread goes on as if nothing had happened.
    for result, wanted in zip(good_calls(), expected):
        assert np.array_equal(result, wanted)


def test_faults_first_on_the_callers_thread_then_on_workers():
    # A thread calls the library itself until its first fault, then through
    # workers; a worker that faults is replaced.
    def good_calls():
        return [vek.resize(IMAGE, factor="2/3", inter="linear"),
                vek.decimate(IMAGE, factor="1/2"), vek.yuv2rgb(IMAGE)]

    expected = good_calls()
    seen = []

    def steps():
        for _ in range(3):
            seen.append(vek._runner.thread_is_faulted())
            with pytest.raises(vek.Error):
                vek.decimate(GRAY, factor=2)
            seen.append(all(np.array_equal(r, e)
                            for r, e in zip(good_calls(), expected)))

    errors = []

    def guarded():
        try:
            steps()
        except BaseException as error:
            errors.append(error)

    thread = threading.Thread(target=guarded)
    thread.start()
    thread.join()
    assert not errors
    assert seen == [False, True, True, True, True, True]


def test_status_names_and_texts():
    assert vek.status_name(-17) == "VEK_BAD_DEPTH"
    assert vek.status_text(-16) == \
        "Number of channels for 1U depth image must be one"
    assert vek.status_text(-117) == \
        "Mask. Incorrect depth value in the image header"
    assert vek.status_name(-117) == "VEK_MASK_STATUS_SHIFT+VEK_BAD_DEPTH"
    for status in (-2, -32, -116, 5):
        assert vek.status_text(status) == "Unknown error or status code"


def test_faults_and_good_calls_from_many_threads():
    expected = {size: vek.resize(IMAGE, size=(size, size), inter="cubic")
                for size in (17, 64)}
    failures = []

    def work(index):
        try:
            for round in range(25):
                size = 17 if (index + round) % 2 else 64
                if round % 3 == index % 3:
                    with pytest.raises(vek.Error):
                        vek.blur(IMAGE, box=(0, 3))
                result = vek.resize(IMAGE, size=(size, size), inter="cubic")
                assert np.array_equal(result, expected[size])
        except BaseException as error:
            failures.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures


def test_calls_release_the_interpreter():
    # While one thread is inside the library, another runs Python code.
    big = pictures.picture(1500, 1500, 3, np.float32)
    done = threading.Event()
    ticks = 0

    def blur():
        vek.blur(big, box=(31, 31))
        vek.warp(big, matrix="1,0.1,0,0,1,0,0,0,1", inter="cubic")
        done.set()

    thread = threading.Thread(target=blur)
    thread.start()
    while not done.is_set():
        ticks += 1
    thread.join()
    assert ticks > 1000

"""How arrays map onto the library's images: without a copy where their
strides allow it, through one copy where not, and results into out=."""

import numpy as np
import pytest

import pictures
import vek
from vek import _image

BASE = pictures.picture(50, 64, 3, np.uint8)
PIXEL, PLANE = 0, 1


def reversed_rows(a):
    return a[::-1][::-1]


# (array, its layout or None when it must be copied)
LAYOUTS = [
    ("contiguous", BASE, (PIXEL, 192)),
    ("column slice", BASE[:, 3:40], (PIXEL, 192)),
    ("row and column slice", BASE[5:30, 8:20], (PIXEL, 192)),
    ("one channel of three", BASE[:, :, 1], None),
    ("gray with odd rows", np.zeros((5, 67), np.uint8), None),
    ("gray, rows a multiple of 4", np.zeros((5, 68), np.uint8), (PIXEL, 68)),
    ("float, any width", np.zeros((5, 67), np.float32), (PIXEL, 268)),
    ("uint16 rgb, odd width", np.zeros((5, 67, 3), np.uint16), None),
    ("planes", pictures.planar_view(BASE), (PLANE, 64)),
    ("planes, from a C x H x W array",
     np.zeros((3, 7, 16), np.uint16).transpose(1, 2, 0), (PLANE, 32)),
    ("reversed rows", BASE[::-1], None),
    ("every other column", BASE[:, ::2], None),
    ("column-major", np.asfortranarray(BASE[:, :, 0]), None),
    ("one row", BASE[3:4, :4], (PIXEL, 12)),
    ("one row, not a multiple of 4 bytes", BASE[3:4, :5], None),
    ("misaligned samples",
     np.frombuffer(bytearray(130), np.uint8)[1:129].view(np.uint16)
     .reshape(4, 16), None),
]


@pytest.mark.parametrize("name,array,layout", LAYOUTS,
                         ids=[c[0] for c in LAYOUTS])
def test_layouts(name, array, layout):
    assert _image.layout_of(array) == layout
    image = _image.Image(array)
    # Described where it lies, or copied once into rows the library takes.
    assert (image.header.imageData == array.ctypes.data) == (layout is
                                                             not None)
    assert np.array_equal(image.array, array)


@pytest.mark.parametrize("name,array,layout", LAYOUTS[:-1],
                         ids=[c[0] for c in LAYOUTS[:-1]])
def test_results_do_not_depend_on_the_layout(name, array, layout):
    packed = np.ascontiguousarray(array)
    for function in (lambda a: vek.blur(a, box=(3, 5)),
                     lambda a: vek.resize(a, factor="3/2", inter="cubic")):
        assert np.array_equal(function(array), function(packed))


OPERATIONS = [
    ("copy", lambda a, **k: vek.copy(a, **k)),
    ("blur", lambda a, **k: vek.blur(a, box=(7, 3), border="all=wrap", **k)),
    ("decimate", lambda a, **k: vek.decimate(a, factor="1/2", **k)),
    ("resize", lambda a, **k: vek.resize(a, factor=2, inter="cubic", **k)),
    ("decimate_blur", lambda a, **k: vek.decimate_blur(a, "1/2", **k)),
    ("warp", lambda a, **k: vek.warp(a, matrix="1,0.2,0,0.1,1,0,0,0,1", **k)),
    ("yuv2rgb", lambda a, **k: vek.yuv2rgb(a, **k)),
]


@pytest.mark.parametrize("name,operation", OPERATIONS,
                         ids=[c[0] for c in OPERATIONS])
def test_out_writes_only_its_own_pixels(name, operation):
    expected = operation(BASE)
    height, width = expected.shape[:2]
    canvas = np.full((height + 8, width + 12, 3), 77, np.uint8)
    window = canvas[3:3 + height, 5:5 + width]
    assert _image.layout_of(window) is not None
    window[...] = 0  # what warp does not reach stays as it was
    assert operation(BASE, out=window) is window
    assert np.array_equal(window, expected)
    window[...] = 77
    assert (canvas == 77).all()


@pytest.mark.parametrize("name,operation", OPERATIONS,
                         ids=[c[0] for c in OPERATIONS])
def test_out_that_needs_a_copy(name, operation):
    expected = operation(BASE)
    out = np.asfortranarray(np.zeros_like(expected))
    assert operation(BASE, out=out) is out
    assert np.array_equal(out, expected)


def test_masked_copy_keeps_the_pixels_of_out_under_a_clear_mask():
    mask = np.zeros(BASE.shape[:2], bool)
    mask[10:20, 30:50] = True
    out = np.full_like(BASE, 9)
    vek.copy(BASE, mask=mask, out=out[::-1][::-1])
    assert np.array_equal(out[mask], BASE[mask])
    assert (out[~mask] == 9).all()
    fresh = vek.copy(BASE, mask=mask)
    assert (fresh[~mask] == 0).all()


def test_results_of_odd_widths_are_padded_views():
    gray = pictures.picture(9, 13, 1, np.uint8)
    result = vek.blur(gray)
    assert result.shape == (9, 13) and result.strides == (16, 1)
    planar = vek.blur(pictures.planar_view(pictures.picture(9, 13, 3,
                                                            np.uint8)))
    assert _image.layout_of(planar) == (PLANE, 16)


def test_bad_arguments():
    with pytest.raises(TypeError):
        vek.blur([[1, 2], [3, 4]])
    with pytest.raises(TypeError):
        vek.blur(np.zeros((4, 4), np.float64))
    with pytest.raises(ValueError):
        vek.blur(np.zeros((4, 4, 3, 1), np.uint8))
    with pytest.raises(ValueError):
        vek.blur(BASE, out=np.zeros((4, 4), np.uint8))
    with pytest.raises(ValueError):
        vek.copy(BASE, roi=np.s_[10:5])
    with pytest.raises(ValueError):
        vek.copy(BASE, roi=np.s_[::2, :])
    with pytest.raises(IndexError):
        vek.copy(BASE, channel=3)
    with pytest.raises(ValueError):
        vek.blur(BASE, border="all=mirror")
    with pytest.raises(ValueError):
        vek.resize(BASE, factor="1/2", size=(3, 3))


def test_results_of_one_row():
    # A row of 5 bytes: the result's rows are padded, and written in place.
    row = pictures.picture(1, 5, 1, np.uint8)
    assert np.array_equal(vek.copy(row), row)
    assert np.array_equal(vek.blur(row, box=(1, 1)), row)

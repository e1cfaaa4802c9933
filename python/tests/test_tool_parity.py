"""Each function against the vek tool on the same picture files: the
results must be the same to the byte."""

import subprocess
from fractions import Fraction

import numpy as np
import pytest

import pictures
import vek

HEIGHT, WIDTH = 45, 67  # odd: rows that need padding, so inputs are copied
MATRIX = "0.96,-0.17,9.5,0.15,0.97,-4.2,4e-4,2e-4,1.01"
QUAD = "6,3,60,8,63,41,2,37"


def mask_picture():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    return ((x - 30) ** 2 + (y - 20) ** 2 < 300) | (x < 5)


# (name, tool arguments, function, keyword arguments); MASK stands for the
# mask file and array.
CASES = [
    ("copy-roi", ["copy", "--roi", "5,7,30,20"], vek.copy,
     dict(roi=np.s_[7:27, 5:35])),
    ("copy-roi-past-edge", ["copy", "--roi", "50,40,30,20"], vek.copy,
     dict(roi=np.s_[40:60, 50:80])),
    ("copy-mask", ["copy", "--mask", "MASK"], vek.copy, dict(mask="MASK")),
    ("blur", ["blur", "--box", "5x3", "--anchor", "1,2", "--border",
              "all=reflect"], vek.blur,
     dict(box=(5, 3), anchor=(1, 2), border={"all": "reflect"})),
    ("blur-sides", ["blur", "--box", "4x6", "--border",
                    "top=wrap,bottom=replicate,left=const:200"], vek.blur,
     dict(box="4x6", border="top=wrap,bottom=replicate,left=const:200")),
    ("decimate-blur", ["decimate-blur", "--factor", "1/2"], vek.decimate_blur,
     dict(factor=Fraction(1, 2))),
    ("decimate-blur-cubic", ["decimate-blur", "--factor", "1/3,1/2",
                             "--inter", "cubic", "--box", "9x3"],
     vek.decimate_blur, dict(factor="1/3,1/2", inter="cubic", box=(9, 3))),
    ("decimate-super", ["decimate", "--factor", "2/3,1/2"], vek.decimate,
     dict(factor=(Fraction(2, 3), Fraction(1, 2)))),
    ("decimate-cubic-roi", ["decimate", "--size", "20x11", "--inter", "cubic",
                            "--roi", "3,4,50,30"], vek.decimate,
     dict(size=(20, 11), inter="cubic", roi=np.s_[4:34, 3:53])),
    ("decimate-linear", ["decimate", "--factor", "3/4", "--inter", "linear"],
     vek.decimate, dict(factor="3/4", inter="linear")),
    ("resize-up-cubic", ["resize", "--factor", "3/2", "--inter", "cubic"],
     vek.resize, dict(factor=1.5, inter="cubic")),
    ("resize-nn-roi", ["resize", "--factor", "1/2,2", "--inter", "nn",
                       "--roi", "10,5,40,30"], vek.resize,
     dict(factor=("1/2", 2), inter="nn", roi=np.s_[5:35, 10:50])),
    ("resize-size-super", ["resize", "--size", "30x20", "--inter", "super"],
     vek.resize, dict(size="30x20", inter="super")),
    ("resize-mask", ["resize", "--factor", "2/3", "--mask", "MASK"],
     vek.resize, dict(factor="2/3", mask="MASK")),
    ("warp-matrix", ["warp", "--matrix", MATRIX], vek.warp,
     dict(matrix=MATRIX)),
    ("warp-quad-smooth", ["warp", "--quad", QUAD, "--inter", "cubic",
                          "--smooth"], vek.warp,
     dict(quad=[(6, 3), (60, 8), (63, 41), (2, 37)], inter="cubic",
          smooth=True)),
    ("warp-inverse-size", ["warp", "--quad", QUAD, "--direction", "inverse",
                           "--inter", "nn", "--size", "50x40"], vek.warp,
     dict(quad=QUAD, direction="inverse", inter="nn", size=(50, 40))),
]
COLOR_CASES = [
    ("copy-coi", ["copy", "--coi", "2"], vek.copy, dict(channel=1)),
    ("yuv2rgb", ["yuv2rgb"], vek.yuv2rgb, {}),
    ("yuv2rgb-bgr", ["yuv2rgb", "--bgr"], vek.yuv2rgb, dict(bgr=True)),
]
TYPES = [np.uint8, np.uint16, np.float32]


def run_tool(tool, tmp_path, arguments, image, mask, planar=False):
    source = tmp_path / ("in" + pictures.extension(image))
    pictures.write(source, image)
    mask_file = tmp_path / "mask.pgm"
    pictures.write(mask_file, mask.astype(np.uint8) * 255)
    arguments = [str(mask_file) if a == "MASK" else a for a in arguments]
    result = tmp_path / ("out" + pictures.extension(image))
    command = [tool, *arguments] + (["--planar"] if planar else [])
    subprocess.run(command + [str(source), str(result)], check=True,
                   capture_output=True)
    return pictures.read(result)


def call(function, image, keywords, mask):
    keywords = {k: mask if v == "MASK" else v for k, v in keywords.items()}
    return function(image, **keywords)


def same_bytes(ours, theirs):
    assert ours.shape == theirs.shape and ours.dtype == theirs.dtype
    assert np.ascontiguousarray(ours).tobytes() == theirs.tobytes()


def case_id(value):
    return value if isinstance(value, str) else ""


@pytest.mark.parametrize("dtype", TYPES, ids=lambda t: np.dtype(t).name)
@pytest.mark.parametrize(
    "name,arguments,function,keywords,channels",
    [c + (n,) for c in CASES for n in (1, 3)] + [c + (3,) for c in COLOR_CASES],
    ids=lambda v: f"{v}ch" if isinstance(v, int) else case_id(v))
def test_same_as_tool(tool, tmp_path, name, arguments, function, keywords,
                      channels, dtype):
    image = pictures.picture(HEIGHT, WIDTH, channels, dtype)
    mask = mask_picture()
    expected = run_tool(tool, tmp_path, arguments, image, mask)
    same_bytes(call(function, image, keywords, mask), expected)


@pytest.mark.parametrize("dtype", TYPES, ids=lambda t: np.dtype(t).name)
@pytest.mark.parametrize("name,arguments,function,keywords", [
    c for c in CASES + COLOR_CASES if "mask" not in c[0]],
    ids=case_id)
def test_planar_arrays_as_tool_planar(tool, tmp_path, name, arguments,
                                      function, keywords, dtype):
    # An H x W x C view of planes runs in the library's planar order.
    image = pictures.picture(HEIGHT, WIDTH, 3, dtype, seed=2)
    planar = pictures.planar_view(image)
    assert vek._image.layout_of(planar)[0] == 1
    expected = run_tool(tool, tmp_path, arguments, image, mask_picture(),
                        planar=True)
    same_bytes(call(function, planar, keywords, None), expected)

"""The operations on numpy arrays, one per command of the vek tool and with
its options."""

import math

from . import _lib, _options, _runner
from ._image import Image, Mask, Output, check_array, shape3

_INT_MAX = 2**31 - 1


def _like(src, height, width):
    """The shape of a result of that size with src's channels."""
    return (height, width) + src.shape[2:]


def _clamp_int(value):
    return max(-_INT_MAX - 1, min(_INT_MAX, value))


def zoomed_extent(count, dst, src):
    """Pixels of a resized axis: count x dst / src, floored with the
    library's tolerance, at least 1."""
    return max(1, _clamp_int(math.floor(count / (src / dst) + 0.00001)))


def decimated_extent(count, dst, src):
    """Pixels of a decimated axis: count x dst / src, rounded down (the
    factors are positive here)."""
    return _clamp_int(count * dst // src)


def shrunk_extent(extent, dst, src):
    """Pixels of an axis that decimate_blur writes: the source's over the
    ratio, rounded with the library's tolerance, at least 1."""
    if dst <= 0 or dst > src:
        return extent
    rounded = math.floor((extent / (src / dst) + 0.00001 - 0.5) + 0.5)
    return max(1, min(_INT_MAX, rounded))


def _positive(f):
    return all(v > 0 for v in f)


def _shrinking(f):
    return f[0] <= f[1] and f[2] <= f[3]


def _call(name, *arguments):
    function = getattr(_lib.lib, name)
    return _runner.run(lambda: function(*arguments))


def _source(src):
    check_array(src, "src")
    return Image(src)


def _area(src, roi):
    height, width = src.shape[:2]
    if roi is None:
        return 0, 0, width, height
    return _options.region(roi, height, width)


def copy(src, roi=None, channel=None, mask=None, out=None):
    """The pixels of src, of a region roi (numpy slices (rows, columns)),
    of one channel (an index; the result has one channel), written only
    where mask (of the result's size) is set, the others 0 (or out's)."""
    image = _source(src)
    x, y, width, height = _area(src, roi)
    coi = 0
    if channel is not None:
        coi = _options.channel_index(channel, shape3(src)[2])
    if roi is not None or coi:
        image.set_roi(coi, x, y, width, height)
    shape = (height, width) if coi else _like(src, height, width)
    target = Output(out, shape, src.dtype, image.order)
    if mask is not None:
        target.image.set_mask(Mask(mask))
    _call("vekCopy", image.pointer, target.image.pointer)
    return target.result()


def blur(src, box=(3, 3), anchor=None, border=None, roi=None, out=None):
    """Each pixel the mean of a box of W x H pixels ("WxH" or (W, H)) whose
    column and row anchor ("X,Y" or (X, Y), the box's centre by default) lie
    on it; pixels beyond the edge from border ("SIDE=MODE[,...]" or
    {SIDE: MODE}). With roi (numpy slices) the result has the region's size
    and boxes reach into src around it."""
    columns, rows = _options.size("box", box)
    ax, ay = ((columns // 2, rows // 2) if anchor is None else
              _options.point("anchor", anchor))
    image = _source(src)
    image.set_border(_options.border(border))
    x, y, width, height = _area(src, roi)
    if roi is not None:
        image.set_roi(0, x, y, width, height)
    target = Output(out, _like(src, height, width), src.dtype, image.order)
    _call("vekBlur", image.pointer, target.image.pointer, columns, rows, ax, ay)
    return target.result()


def decimate_blur(src, factor, inter="nn", box=None, border=None, out=None):
    """Shrinks by factor ("N/M[,N/M]", a Fraction or a pair (across, down)),
    each pixel the mean of a box ("WxH", default the shrink ratio) placed by
    inter (nn, linear, cubic); border applies to tiled sources only, so here
    pixels beyond the edge count as 0."""
    f = _options.factors(factor)
    interpolate = _options.choice("inter", inter, {
        k: v for k, v in _options.INTERPOLATIONS.items() if k != "super"})
    columns, rows = (0, 0) if box is None else _options.size("box", box)
    image = _source(src)
    image.set_border(_options.border(border))
    height, width = src.shape[:2]
    shape = _like(src, shrunk_extent(height, f[2], f[3]),
                  shrunk_extent(width, f[0], f[1]))
    target = Output(out, shape, src.dtype, image.order)
    _call("vekDecimateBlur", image.pointer, target.image.pointer, *f,
          interpolate, columns, rows)
    return target.result()


def _scale_factors(factor, size, area):
    if (factor is None) == (size is None):
        raise ValueError("give either factor or size")
    if factor is not None:
        return _options.factors(factor)
    width, height = _options.size("size", size)
    return width, area[2], height, area[3]


def decimate(src, factor=None, size=None, inter="super", roi=None, out=None):
    """Shrinks src, or its region roi, by factor (at most 1; "N/M[,N/M]", a
    Fraction or a pair (across, down)) or to size ("WxH" or (W, H)) with
    inter nn, linear, cubic or super (the mean of the area each pixel
    covers)."""
    image = _source(src)
    area = _area(src, roi)
    f = _scale_factors(factor, size, area)
    interpolate = _options.choice("inter", inter, _options.INTERPOLATIONS)
    if roi is not None:
        image.set_roi(0, *area)
    shape = src.shape
    if _positive(f) and _shrinking(f):
        shape = _like(src, decimated_extent(area[3], f[2], f[3]),
                      decimated_extent(area[2], f[0], f[1]))
        if 0 in shape[:2]:
            raise ValueError(f"decimate: the result would be {shape[1]} x "
                             f"{shape[0]} pixels")
    target = Output(out, shape, src.dtype, image.order)
    _call("vekDecimate", image.pointer, target.image.pointer, *f, interpolate)
    return target.result()


def resize(src, factor=None, size=None, inter="linear", roi=None, mask=None,
           dst_mask=None, out=None):
    """Scales src, or its region roi, by factor ("N/M[,N/M]", a Fraction or
    a pair (across, down)) or to size ("WxH" or (W, H)) with inter nn,
    linear, cubic or super (shrinking only), written only where mask (of
    src's size, its region counting) brought to the result's size and
    dst_mask (of the result's size) are set."""
    image = _source(src)
    area = _area(src, roi)
    f = _scale_factors(factor, size, area)
    interpolate = _options.choice("inter", inter, _options.INTERPOLATIONS)
    super_sampling = interpolate == _lib.VEK_INTER_SUPER
    if super_sampling and (mask is not None or dst_mask is not None):
        raise ValueError("resize: mask and dst_mask do not apply to super")
    if roi is not None:
        image.set_roi(0, *area)
    shape = src.shape
    if _positive(f) and (not super_sampling or _shrinking(f)):
        extent = decimated_extent if super_sampling else zoomed_extent
        shape = _like(src, extent(area[3], f[2], f[3]),
                      extent(area[2], f[0], f[1]))
        if 0 in shape[:2]:
            raise ValueError(f"resize: the result would be {shape[1]} x "
                             f"{shape[0]} pixels")
    if mask is not None:
        source_mask = Mask(mask)
        if source_mask.array.shape[0] != src.shape[0] or \
                source_mask.header.width != src.shape[1]:
            raise ValueError("mask: expected the shape of src")
        if roi is not None:
            source_mask.set_roi(*area)
        image.set_mask(source_mask)
    target = Output(out, shape, src.dtype, image.order)
    if dst_mask is not None:
        result_mask = Mask(dst_mask)
        if (result_mask.header.height, result_mask.header.width) != shape[:2]:
            raise ValueError("dst_mask: expected the shape of the result")
        target.image.set_mask(result_mask)
    _call("vekResize", image.pointer, target.image.pointer, *f, interpolate)
    return target.result()


def warp(src, matrix=None, quad=None, direction="forward", inter="linear",
         smooth=False, size=None, out=None):
    """Warps by a perspective transform: matrix (3 x 3, row by row, or
    "a,b,...,i") or quad (the quadrangle the picture's corners go to,
    left-top, right-top, right-bottom, left-bottom). direction forward puts
    the picture onto the quadrangle in the result, inverse puts the
    quadrangle of the picture onto the whole result; inter nn, linear or
    cubic; smooth blends the quadrangle's edges; size ("WxH") of the result,
    src's by default. Pixels the warp does not reach are 0 (or out's)."""
    if (matrix is None) == (quad is None):
        raise ValueError("warp: give either matrix or quad")
    flag = _options.choice("direction", direction, _options.DIRECTIONS)
    interpolate = _options.choice("inter", inter, {
        k: v for k, v in _options.INTERPOLATIONS.items() if k != "super"})
    if smooth:
        interpolate |= _lib.VEK_EDGE_SMOOTH
    image = _source(src)
    height, width = src.shape[:2]
    if size is not None:
        width, height = _options.size("size", size)
    target = Output(out, _like(src, height, width), src.dtype, image.order)
    if matrix is not None:
        values = _options.floats("matrix", matrix, 9,
                                 "nine numbers a,b,c,d,e,f,g,h,i")
        coeffs = (_lib.ctypes.c_double * 3 * 3)()
        for i, v in enumerate(values):
            coeffs[i // 3][i % 3] = v
        _call("vekWarpPerspective", image.pointer, target.image.pointer,
              coeffs, flag, interpolate)
    else:
        values = _options.floats("quad", quad, 8,
                                 "eight numbers x0,y0,x1,y1,x2,y2,x3,y3")
        vertices = (_lib.ctypes.c_double * 2 * 4)()
        for i, v in enumerate(values):
            vertices[i // 2][i % 2] = v
        _call("vekWarpPerspectiveQ", image.pointer, target.image.pointer,
              vertices, flag, interpolate)
    return target.result()


def yuv2rgb(src, bgr=False, out=None):
    """RGB (BGR with bgr) from a picture whose first three channels hold Y,
    U and V; U and V centred on 127 (uint8), 32767 (uint16) or 0 (float32).
    A fourth channel is left out."""
    check_array(src, "src")
    image = Image(src, "YUV", "YUV")
    height, width = src.shape[:2]
    target = Output(out, (height, width, 3), src.dtype, image.order,
                    color_model="RGB", channel_seq="BGR" if bgr else "RGB")
    _call("vekYUV2RGB", image.pointer, target.image.pointer)
    return target.result()

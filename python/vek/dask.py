"""The functions of vek over dask arrays (H x W or H x W x C, any chunks).

- copy and yuv2rgb run per chunk.
- blur runs through map_overlap: each chunk gets the rows and columns its
  boxes reach into from its neighbours, and the border modes act only at the
  array's own edges. A wrap border needs the far side of the array, on both
  axes at the corners: the array is then blurred in one chunk. int32 and float32 sums are floats and depend on
  where a run starts: int32 is blurred in one chunk, float32 per chunk with
  results that may differ from one call in the last bits.
- decimate and resize give each output chunk the source chunks it needs,
  with a margin for the interpolation. Splits keep one call's results only
  where the source positions repeat exactly: along an axis whose factor
  N/M (reduced) has a power of two for N, for decimate, for resize with
  super and for resize with nn when one of N and M divides the other.
  resize with linear or cubic, and other factors, keep that axis in one
  chunk (those positions run from the first to the last pixel of the axis).
- decimate_blur places its first and last pixels on the source's first and
  last, so it runs in one chunk.
- warp by a matrix computes each output chunk from the part of the source
  that its corners map to (its footprint), by the inverse matrix moved to
  the chunk. Warps by a quadrangle (whose matrix the library works out
  itself) and with smooth edges run in one chunk.
Results are new dask arrays; nothing is computed until asked."""

import math

import dask.array as da
import numpy as np

from . import _ops, _options
from ._lib import VEK_BORDER_WRAP

_MARGIN = 4  # source pixels beyond a piece that interpolation may read


def _channels_whole(x):
    return x.rechunk({2: -1}) if x.ndim == 3 else x


def copy(x, channel=None, mask=None):
    """vek.copy per chunk; regions are dask slices (x[10:50, 20:80])."""
    x = _channels_whole(x)
    if channel is not None:
        channels = x.shape[2] if x.ndim == 3 else 1
        index = _options.channel_index(channel, channels) - 1
        kwargs = dict(drop_axis=2) if x.ndim == 3 else {}
        return x.map_blocks(_ops.copy, channel=index, dtype=x.dtype, **kwargs)
    if mask is None:
        return x.map_blocks(_ops.copy, dtype=x.dtype)
    mask = da.asarray(mask).rechunk(x.chunks[:2])

    def masked(block, mask_block):
        return _ops.copy(block, mask=mask_block.reshape(block.shape[:2]))

    if x.ndim == 3:
        return da.map_blocks(masked, x, mask[:, :, None], dtype=x.dtype)
    return da.map_blocks(masked, x, mask, dtype=x.dtype)


def yuv2rgb(x, bgr=False):
    """vek.yuv2rgb per chunk."""
    x = _channels_whole(x)
    return x.map_blocks(_ops.yuv2rgb, bgr=bgr, dtype=x.dtype,
                        chunks=x.chunks[:2] + ((3,),))


def _blur_block(block, box, anchor, border, margins, block_info=None):
    info = block_info[0]
    location, counts = info["chunk-location"], info["num-chunks"]
    (top, bottom), (left, right) = margins
    y0 = top if location[0] > 0 else 0
    y1 = block.shape[0] - (bottom if location[0] < counts[0] - 1 else 0)
    x0 = left if location[1] > 0 else 0
    x1 = block.shape[1] - (right if location[1] < counts[1] - 1 else 0)
    return _ops.blur(block, box=box, anchor=anchor, border=border,
                     roi=np.s_[y0:y1, x0:x1])


def blur(x, box=(3, 3), anchor=None, border=None):
    """vek.blur through map_overlap."""
    columns, rows = _options.size("box", box)
    ax, ay = ((columns // 2, rows // 2) if anchor is None else
              _options.point("anchor", anchor))
    if columns < 1 or rows < 1 or not (0 <= ax < columns and
                                       0 <= ay < rows):
        # The library's refusal, raised now rather than per chunk.
        _ops.blur(np.zeros((1, 1), x.dtype), box=(columns, rows),
                  anchor=(ax, ay))
    settings = _options.border(border)
    margins = ((ay, rows - 1 - ay), (ax, columns - 1 - ax))
    whole = {}
    # A wrap border reads the far side of the array (corners on both axes);
    # int32 sums are floats that depend on where a run starts.
    wraps = any(mode == VEK_BORDER_WRAP for _, mode, _ in settings)
    if wraps or x.dtype == np.int32:
        whole = {0: -1, 1: -1}
    x = _channels_whole(x)
    # A chunk must hold the margins it lends to its neighbours.
    for axis, (before, after) in enumerate(margins):
        if axis not in whole and min(x.chunks[axis]) < max(before, after):
            whole[axis] = -1
    if whole:
        x = x.rechunk(whole)
    depth = {0: margins[0], 1: margins[1]}
    if x.ndim == 3:
        depth[2] = 0
    return x.map_overlap(_blur_block, depth=depth, boundary="none",
                         trim=False, dtype=x.dtype, box=(columns, rows),
                         anchor=(ax, ay), border=border, margins=margins)


def _splittable(dst, src, inter, decimating):
    g = math.gcd(dst, src)
    dst, src = dst // g, src // g
    power_of_two = dst & (dst - 1) == 0
    if decimating or inter == "super":
        return power_of_two and dst <= src
    if inter == "nn":
        return power_of_two and (src % dst == 0 or dst % src == 0)
    return False


def _pieces(length, chunks, dst, src, extent, splittable):
    """[(output start, output end, source start, source end)] along an
    axis: output chunks of whole periods of dst pixels from src source
    pixels, cut near the source's chunk boundaries."""
    total = extent(length, dst, src)
    if not splittable:
        return [(0, total, 0, length)]
    g = math.gcd(dst, src)
    period_dst, period_src = dst // g, src // g
    bounds = [0]
    for end in np.cumsum(chunks)[:-1]:
        periods = int(end) // period_src
        if periods * period_src > bounds[-1]:
            bounds.append(periods * period_src)
    pieces = []
    for start, end in zip(bounds, bounds[1:] + [length]):
        out_start = start // period_src * period_dst
        out_end = (total if end == length else
                   end // period_src * period_dst)
        if out_end > out_start:
            pieces.append((out_start, out_end, start, end))
    return pieces


def _scaled(x, function, factor, size, inter, decimating, extent,
            **options):
    x = _channels_whole(x)
    height, width = x.shape[:2]
    area = (0, 0, width, height)
    f = _ops._scale_factors(factor, size, area)
    if not (_ops._positive(f) and (not decimating or _ops._shrinking(f))):
        # The library's refusal, raised now.
        function(np.zeros((8, 8), x.dtype), factor=("%d/%d" % f[:2],
                                                    "%d/%d" % f[2:]),
                 inter=inter, **options)
    rows = _pieces(height, x.chunks[0], f[2], f[3], extent,
                   _splittable(f[2], f[3], inter, decimating))
    columns = _pieces(width, x.chunks[1], f[0], f[1], extent,
                      _splittable(f[0], f[1], inter, decimating))
    if not rows or not columns:
        raise ValueError(f"{function.__name__}: the result would be "
                         f"{extent(width, f[0], f[1])} x "
                         f"{extent(height, f[2], f[3])} pixels")
    factors = ("%d/%d" % f[:2], "%d/%d" % f[2:])

    def piece(block, r, c):
        # block: the source rows r and columns c with their margins.
        return function(block, factor=factors, inter=inter,
                        roi=np.s_[r[0]:r[1], c[0]:c[1]], **options)

    grid = []
    for o_r0, o_r1, s_r0, s_r1 in rows:
        row = []
        r0, r1 = max(0, s_r0 - _MARGIN), min(height, s_r1 + _MARGIN)
        for o_c0, o_c1, s_c0, s_c1 in columns:
            c0, c1 = max(0, s_c0 - _MARGIN), min(width, s_c1 + _MARGIN)
            source = x[r0:r1, c0:c1].rechunk(-1)
            shape = (o_r1 - o_r0, o_c1 - o_c0) + x.shape[2:]
            row.append(source.map_blocks(
                piece, (s_r0 - r0, s_r1 - r0), (s_c0 - c0, s_c1 - c0),
                chunks=tuple((n,) for n in shape), dtype=x.dtype))
        grid.append(row)
    return _assemble(grid, x.ndim)


def _assemble(grid, ndim):
    """One array of a grid of pieces (rows of columns)."""
    if ndim == 3:
        grid = [[[piece] for piece in row] for row in grid]
    return da.block(grid)


def decimate(x, factor=None, size=None, inter="super"):
    """vek.decimate, output chunks from the source chunks they need."""
    return _scaled(x, _ops.decimate, factor, size, inter, True,
                   _ops.decimated_extent)


def resize(x, factor=None, size=None, inter="linear"):
    """vek.resize, output chunks from the source chunks they need."""
    super_sampling = inter == "super"
    extent = _ops.decimated_extent if super_sampling else _ops.zoomed_extent
    return _scaled(x, _ops.resize, factor, size, inter, super_sampling,
                   extent)


def decimate_blur(x, factor, inter="nn", box=None, border=None):
    """vek.decimate_blur in one chunk."""
    x = x.rechunk(-1)
    height, width = x.shape[:2]
    f = _options.factors(factor)
    shape = (_ops.shrunk_extent(height, f[2], f[3]),
             _ops.shrunk_extent(width, f[0], f[1])) + x.shape[2:]
    return x.map_blocks(_ops.decimate_blur, factor, inter=inter, box=box,
                        border=border, chunks=tuple((n,) for n in shape),
                        dtype=x.dtype)


def _matrix_of(matrix, direction):
    """The matrix from output to source positions."""
    m = np.array(_options.floats("matrix", matrix, 9,
                                 "nine numbers a,b,c,d,e,f,g,h,i"))
    m = m.reshape(3, 3)
    return m if direction == "inverse" else np.linalg.inv(m)


def _warp_whole(x, matrix, quad, direction, inter, smooth, size):
    x = x.rechunk(-1)
    shape = (size[1], size[0]) + x.shape[2:]
    return x.map_blocks(_ops.warp, matrix=matrix, quad=quad,
                        direction=direction, inter=inter, smooth=smooth,
                        size=size, chunks=tuple((n,) for n in shape),
                        dtype=x.dtype)


def warp(x, matrix=None, quad=None, direction="forward", inter="linear",
         smooth=False, size=None):
    """vek.warp. Float pictures: each output chunk from its source footprint,
    the output with x's chunks (or chunks of that size for another size).
    Integer pictures, and quadrangles or smoothing, take one chunk: a chunk's
    moved matrix gives positions that differ in their last bits, which can
    move an integer sample, while one call gives the library's own bytes."""
    x = _channels_whole(x)
    height, width = x.shape[:2]
    if size is not None:
        out_width, out_height = _options.size("size", size)
    else:
        out_width, out_height = width, height
    if quad is not None or smooth or np.dtype(x.dtype).kind != "f":
        return _warp_whole(x, matrix, quad, direction, inter, smooth,
                           (out_width, out_height))
    to_source = _matrix_of(matrix, direction)
    chunk_h, chunk_w = x.chunksize[:2]
    grid = []
    for oy in range(0, out_height, chunk_h):
        row = []
        for ox in range(0, out_width, chunk_w):
            ch, cw = min(chunk_h, out_height - oy), min(chunk_w, out_width - ox)
            corners = np.array([[ox, oy, 1], [ox + cw, oy, 1],
                                [ox, oy + ch, 1], [ox + cw, oy + ch, 1]], float)
            mapped = corners @ to_source.T
            shape = (ch, cw) + x.shape[2:]
            if (mapped[:, 2] <= 0).any():
                sx0, sy0, sx1, sy1 = 0, 0, width, height
            else:
                points = mapped[:, :2] / mapped[:, 2:]
                sx0 = int(np.clip(np.floor(points[:, 0].min()) - _MARGIN, 0,
                                  width))
                sy0 = int(np.clip(np.floor(points[:, 1].min()) - _MARGIN, 0,
                                  height))
                sx1 = int(np.clip(np.ceil(points[:, 0].max()) + _MARGIN + 1,
                                  0, width))
                sy1 = int(np.clip(np.ceil(points[:, 1].max()) + _MARGIN + 1,
                                  0, height))
            if sx1 <= sx0 or sy1 <= sy0:
                row.append(da.zeros(shape, x.dtype, chunks=shape))
                continue
            # Output chunk positions to footprint positions.
            moved = (np.array([[1, 0, -sx0], [0, 1, -sy0], [0, 0, 1]]) @
                     to_source @ np.array([[1, 0, ox], [0, 1, oy], [0, 0, 1]]))
            source = x[sy0:sy1, sx0:sx1].rechunk(-1)
            row.append(source.map_blocks(
                _ops.warp, matrix=moved.reshape(-1).tolist(),
                direction="inverse", inter=inter, size=(cw, ch),
                chunks=tuple((n,) for n in shape), dtype=x.dtype))
        grid.append(row)
    return _assemble(grid, x.ndim)

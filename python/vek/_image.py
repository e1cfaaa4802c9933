"""Library image headers over numpy arrays.

An H x W or H x W x C array is described without a copy when its strides fit
the library's image model: samples of a pixel next to each other (pixel
order) or channels as planes of H rows one after the other (planar order),
rows a positive multiple of 4 bytes apart, samples aligned. Any other array
is copied once into rows of that kind."""

import ctypes

import numpy as np

from . import _lib

_DEPTHS = {
    np.dtype(np.uint8): _lib.VEK_DEPTH_8U,
    np.dtype(np.uint16): _lib.VEK_DEPTH_16U,
    np.dtype(np.float32): _lib.VEK_DEPTH_32F,
    np.dtype(np.int8): _lib.VEK_DEPTH_8S,
    np.dtype(np.int16): _lib.VEK_DEPTH_16S,
    np.dtype(np.int32): _lib.VEK_DEPTH_32S,
}

ROW_ALIGN = 4


def _round_up(value, step):
    return (value + step - 1) // step * step


def _alignment_of(row_step):
    for align in (32, 16, 8, 4):
        if row_step % align == 0:
            return align
    raise AssertionError(row_step)


def check_array(array, what="image"):
    if not isinstance(array, np.ndarray):
        raise TypeError(f"{what}: expected a numpy array, got "
                        f"{type(array).__name__}")
    if array.ndim not in (2, 3):
        raise ValueError(f"{what}: expected an H x W or H x W x C array, got "
                         f"{array.ndim} dimensions")
    if array.dtype not in _DEPTHS:
        raise TypeError(f"{what}: samples of type {array.dtype} are not "
                        "supported (uint8, uint16, float32, int8, int16, "
                        "int32)")
    if 0 in array.shape:
        raise ValueError(f"{what}: the array has no pixels")


def shape3(array):
    height, width = array.shape[:2]
    channels = array.shape[2] if array.ndim == 3 else 1
    return height, width, channels


def layout_of(array):
    """(data order, row step in bytes) when the library can address the
    array's pixels where they are, else None."""
    if not array.flags.aligned:
        return None
    height, width, channels = shape3(array)
    sample = array.itemsize
    strides = list(array.strides) + ([sample] if array.ndim == 2 else [])
    row, column, channel = strides
    # Strides along axes of length 1 carry no meaning.
    if channels == 1:
        channel = sample
    if width == 1:
        column = channels * sample
    if height == 1:
        row = width * channels * sample
    if channel == sample and column == channels * sample:
        if row > 0 and row % ROW_ALIGN == 0 and row >= width * column:
            return _lib.VEK_DATA_ORDER_PIXEL, row
    if channels > 1 and (column == sample or width == 1):
        if height == 1:
            row = channel
        if (row > 0 and row % ROW_ALIGN == 0 and row >= width * sample
                and channel == height * row):
            return _lib.VEK_DATA_ORDER_PLANE, row
    return None


def new_array(shape, dtype, planar=False):
    """A zero-filled array of that shape whose pixels the library can
    address where they are: rows padded to a multiple of 4 bytes where they
    are not one; with planar, an H x W x C view of C planes."""
    order = _lib.VEK_DATA_ORDER_PLANE if planar else _lib.VEK_DATA_ORDER_PIXEL
    return _new_array(shape, dtype, order)[0]


def _new_array(shape, dtype, order):
    """The array and its layout (data order, row step)."""
    dtype = np.dtype(dtype)
    height, width = shape[:2]
    channels = shape[2] if len(shape) == 3 else 1
    sample = dtype.itemsize
    planar = order == _lib.VEK_DATA_ORDER_PLANE and channels > 1
    row_samples = width if planar else width * channels
    row = _round_up(row_samples * sample, ROW_ALIGN)
    planes = channels if planar else 1
    block = np.zeros((planes, height, row // sample), dtype)
    if planar:
        pixels = block[:, :, :width].transpose(1, 2, 0)
    else:
        pixels = block[0, :, :row_samples].reshape(height, width, channels)
        order = _lib.VEK_DATA_ORDER_PIXEL
    return (pixels if len(shape) == 3 else pixels[:, :, 0]), (order, row)


def same_layout_copy(array, order):
    """A copy in that order: the array and its layout."""
    copy, layout = _new_array(array.shape, array.dtype, order)
    copy[...] = array
    return copy, layout


class Image:
    """A header over an array's pixels; keeps the array, the region record
    and the mask alive as long as the header."""

    def __init__(self, array, color_model=None, channel_seq=None,
                 order=None, layout=None):
        check_array(array)
        if layout is None:
            layout = layout_of(array)
        if layout is None:
            array, layout = same_layout_copy(array, _lib.VEK_DATA_ORDER_PIXEL)
        self.array = array
        self.order, row = layout
        height, width, channels = shape3(array)
        # One channel is stored alike in both orders: label it as asked.
        if channels == 1 and order is not None:
            self.order = order
        if color_model is None:
            color_model, channel_seq = (("RGB", "RGB") if channels == 3 else
                                        ("GRAY", "G"))
        h = _lib.VekImage()
        h.headerSize = _lib.HEADER_SIZE
        h.nChannels = channels
        h.depth = _DEPTHS[array.dtype]
        h.colorModel = color_model.encode()
        h.channelSeq = channel_seq.encode()
        h.dataOrder = self.order
        h.origin = _lib.VEK_ORIGIN_TL
        h.dataAlign = _alignment_of(row)
        h.width = width
        h.height = height
        h.widthStep = row
        planes = channels if self.order == _lib.VEK_DATA_ORDER_PLANE else 1
        h.dataSize = row * height * planes
        h.imageData = array.ctypes.data
        self.header = h
        self.roi = None
        self.mask = None

    @property
    def pointer(self):
        return ctypes.byref(self.header)

    def set_roi(self, coi, x, y, width, height):
        self.roi = _lib.VekROI(coi, x, y, width, height)
        self.header.roi = ctypes.pointer(self.roi)

    def set_mask(self, mask):
        self.mask = mask
        self.header.maskImage = ctypes.pointer(mask.header)

    def set_border(self, settings):
        for sides, mode, constant in settings:
            _lib.lib.vekSetBorderMode(self.pointer, mode, sides, constant)


class Mask:
    """A 1-bit image: set where the array is not 0."""

    def __init__(self, array):
        array = np.asarray(array)
        if array.ndim != 2 or 0 in array.shape:
            raise ValueError("mask: expected an H x W array")
        height, width = array.shape
        bits = np.packbits(array != 0, axis=1)
        row = _round_up(bits.shape[1], 8)
        self.array = np.zeros((height, row), np.uint8)
        self.array[:, :bits.shape[1]] = bits
        h = _lib.VekImage()
        h.headerSize = _lib.HEADER_SIZE
        h.nChannels = 1
        h.depth = _lib.VEK_DEPTH_1U
        h.colorModel = b"GRAY"
        h.channelSeq = b"G"
        h.dataOrder = _lib.VEK_DATA_ORDER_PIXEL
        h.dataAlign = 8
        h.width = width
        h.height = height
        h.widthStep = row
        h.dataSize = row * height
        h.imageData = self.array.ctypes.data
        self.header = h
        self.roi = None

    def set_roi(self, x, y, width, height):
        self.roi = _lib.VekROI(0, x, y, width, height)
        self.header.roi = ctypes.pointer(self.roi)


class Output:
    """The destination of a call: out itself when the library can write it
    where it is (in the data order wanted), else a fresh array whose pixels
    are copied into out afterwards. Without out, a new zero-filled array."""

    def __init__(self, out, shape, dtype, order, **labels):
        self.out = out
        if out is None:
            self.array, layout = _new_array(shape, dtype, order)
        else:
            check_array(out, "out")
            if tuple(out.shape) != tuple(shape) or out.dtype != dtype:
                raise ValueError(
                    f"out: expected an array of shape {tuple(shape)} and type "
                    f"{np.dtype(dtype)}, got {out.shape} and {out.dtype}")
            if not out.flags.writeable:
                raise ValueError("out: the array is read-only")
            layout = layout_of(out)
            if layout is not None and (layout[0] == order or
                                       shape3(out)[2] == 1):
                self.array = out
            else:
                # Masked operations keep the pixels they do not write.
                self.array, layout = same_layout_copy(out, order)
        self.image = Image(self.array, order=order, layout=layout, **labels)

    def result(self):
        if self.out is None:
            return self.array
        if self.array is not self.out:
            self.out[...] = self.array
        return self.out

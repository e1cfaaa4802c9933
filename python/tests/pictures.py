"""Test pictures and the PGM/PPM/PFM files the vek tool reads and writes."""

import numpy as np

_RANGES = {np.dtype(np.uint8): 255, np.dtype(np.uint16): 65535}


def picture(height, width, channels, dtype, seed=1):
    """Smooth gradients with noise and a few sharp edges, over the whole
    range of the type (floats in 0..1)."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    planes = []
    for c in range(channels):
        wave = (np.sin(x / (5.0 + 3 * c)) * np.cos(y / (4.0 + c)) + 1) / 2
        edge = ((x // 9 + y // 7 + c) % 3 == 0) * 0.3
        noise = rng.random((height, width)) * 0.2
        planes.append(np.clip(wave * 0.6 + edge + noise, 0, 1))
    values = np.stack(planes, axis=2)
    dtype = np.dtype(dtype)
    if dtype in _RANGES:
        values = np.round(values * _RANGES[dtype]).astype(dtype)
    else:
        values = values.astype(dtype)
    return values if channels > 1 else values[:, :, 0]


def write(path, image):
    """PGM/PPM (8 or 16 bits) or PFM (float32) by the type of image."""
    height, width = image.shape[:2]
    channels = image.shape[2] if image.ndim == 3 else 1
    if image.dtype == np.float32:
        magic = b"PF" if channels == 3 else b"Pf"
        body = np.ascontiguousarray(image[::-1]).astype("<f4").tobytes()
        header = magic + b"\n%d %d\n-1\n" % (width, height)
    else:
        magic = b"P6" if channels == 3 else b"P5"
        maximum = _RANGES[image.dtype]
        body = np.ascontiguousarray(image).astype(">u2" if maximum > 255
                                                  else "u1").tobytes()
        header = magic + b"\n%d %d\n%d\n" % (width, height, maximum)
    with open(path, "wb") as f:
        f.write(header + body)


def _fields(data, count):
    """The first count whitespace-separated fields and where the pixels
    start (one whitespace byte after the last field)."""
    fields, position = [], 0
    while len(fields) < count:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    return fields, position + 1


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    (magic, width, height, scale), start = _fields(data, 4)
    width, height = int(width), int(height)
    channels = 3 if magic in (b"P6", b"PF") else 1
    if magic in (b"Pf", b"PF"):
        order = "<f4" if float(scale) < 0 else ">f4"
        values = np.frombuffer(data, order, width * height * channels, start)
        image = values.astype(np.float32).reshape(height, width, channels)[::-1]
    else:
        wide = int(scale) > 255
        values = np.frombuffer(data, ">u2" if wide else "u1",
                               width * height * channels, start)
        image = values.astype(np.uint16 if wide else np.uint8).reshape(
            height, width, channels)
    image = np.ascontiguousarray(image)
    return image if channels > 1 else image[:, :, 0]


def extension(image):
    channels = image.shape[2] if image.ndim == 3 else 1
    if image.dtype == np.float32:
        return ".pfm"
    return ".ppm" if channels == 3 else ".pgm"


def planar_view(image):
    """The same pixels as an H x W x C view of channel planes."""
    import vek

    view = vek.new_array(image.shape, image.dtype, planar=True)
    view[...] = image
    return view

"""The vek tool's option values, read from their text form or from Python
values."""

import fractions
import math
import numbers

from . import _lib

_SIDES = {"top": _lib.VEK_SIDE_TOP, "bottom": _lib.VEK_SIDE_BOTTOM,
          "left": _lib.VEK_SIDE_LEFT, "right": _lib.VEK_SIDE_RIGHT,
          "all": 15}
_MODES = {"replicate": _lib.VEK_BORDER_REPLICATE,
          "reflect": _lib.VEK_BORDER_REFLECT, "wrap": _lib.VEK_BORDER_WRAP,
          "const": _lib.VEK_BORDER_CONSTANT}
INTERPOLATIONS = {"nn": _lib.VEK_INTER_NN, "linear": _lib.VEK_INTER_LINEAR,
                  "cubic": _lib.VEK_INTER_CUBIC,
                  "super": _lib.VEK_INTER_SUPER}
DIRECTIONS = {"forward": 0, "inverse": 1}


def _integer(option, value):
    if isinstance(value, numbers.Integral):
        return int(value)
    try:
        return int(str(value).strip())
    except ValueError:
        raise ValueError(f"{option}: expected an integer, got {value!r}")


def _numbers(option, value, count, separator, expected):
    parts = value.split(separator) if isinstance(value, str) else list(value)
    if len(parts) != count:
        raise ValueError(f"{option}: expected {expected}, got {value!r}")
    return [_integer(option, p) for p in parts]


def size(option, value):
    """"WxH", (W, H) or N for N x N: (W, H)."""
    if isinstance(value, numbers.Integral):
        return int(value), int(value)
    return tuple(_numbers(option, value, 2, "x", "WxH or (W, H)"))


def point(option, value):
    """"X,Y" or (X, Y)."""
    return tuple(_numbers(option, value, 2, ",", "X,Y or (X, Y)"))


def _fraction(value, whole):
    if isinstance(value, numbers.Rational):
        return value.numerator, value.denominator
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"factor: expected a finite number, got {whole!r}")
        f = fractions.Fraction(str(value))
        return f.numerator, f.denominator
    text = str(value).strip()
    numerator, slash, denominator = text.partition("/")
    try:
        return int(numerator), int(denominator) if slash else 1
    except ValueError:
        raise ValueError("factor: expected N/M (both axes) or N/M,N/M "
                         f"(across, down), got {whole!r}")


def factors(value):
    """"N/M" or "N/M,N/M", a number or Fraction, or a pair (across, down) of
    them: (xDst, xSrc, yDst, ySrc), the numbers unreduced as given."""
    if isinstance(value, str):
        parts = value.split(",")
        if len(parts) > 2:
            raise ValueError("factor: expected N/M (both axes) or N/M,N/M "
                             f"(across, down), got {value!r}")
    elif isinstance(value, (tuple, list)):
        parts = list(value)
        if len(parts) != 2:
            raise ValueError("factor: expected a pair (across, down), got "
                             f"{value!r}")
    else:
        parts = [value]
    x = _fraction(parts[0], value)
    y = _fraction(parts[-1], value)
    return x[0], x[1], y[0], y[1]


def _border_mode(item, mode):
    if isinstance(mode, tuple):
        name, constant = mode
        if name != "const":
            raise ValueError(f"border: only const takes a value, got {item!r}")
        return _lib.VEK_BORDER_CONSTANT, _integer("border", constant)
    name, colon, constant = str(mode).partition(":")
    if name not in _MODES or (colon and name != "const"):
        raise ValueError(f"border: unknown mode {mode!r} (use const[:V], "
                         "replicate, reflect or wrap)")
    return _MODES[name], _integer("border", constant) if colon else 0


def border(value):
    """"SIDE=MODE[,...]" or {SIDE: MODE}: [(side bits, mode, constant)], a
    MODE being const[:V], ("const", V), replicate, reflect or wrap."""
    if value is None:
        return []
    if isinstance(value, str):
        items = []
        for item in value.split(","):
            side, equals, mode = item.partition("=")
            if not equals:
                raise ValueError("border: expected SIDE=MODE with SIDE one of "
                                 f"top, bottom, left, right, all, got {item!r}")
            items.append((side, mode))
    else:
        items = list(dict(value).items())
    settings = []
    for side, mode in items:
        if side not in _SIDES:
            raise ValueError("border: expected SIDE=MODE with SIDE one of top, "
                             f"bottom, left, right, all, got {side!r}")
        settings.append((_SIDES[side], *_border_mode(side, mode)))
    return settings


def choice(option, value, table):
    if value not in table:
        raise ValueError(f"{option}: expected {'|'.join(table)}, got {value!r}")
    return table[value]


def floats(option, value, count, expected):
    if isinstance(value, str):
        parts = value.split(",")
    else:
        parts = [v for row in value for v in (row if hasattr(row, "__len__")
                                              else [row])]
    if len(parts) != count:
        raise ValueError(f"{option}: expected {expected}, got {value!r}")
    try:
        return [float(p) for p in parts]
    except ValueError:
        raise ValueError(f"{option}: expected {expected}, got {value!r}")


def region(roi, height, width):
    """A region as numpy slices (rows, columns), or rows alone, cut to the
    image: (x, y, w, h)."""
    if not isinstance(roi, tuple):
        roi = (roi,)
    if len(roi) == 1:
        roi = (roi[0], slice(None))
    if len(roi) != 2 or not all(isinstance(s, slice) for s in roi):
        raise TypeError("roi: expected slices (rows, columns), such as "
                        "numpy.s_[10:50, 20:80]")
    y0, y1, ystep = roi[0].indices(height)
    x0, x1, xstep = roi[1].indices(width)
    if ystep != 1 or xstep != 1:
        raise ValueError("roi: slices with a step are not regions")
    if y1 <= y0 or x1 <= x0:
        raise ValueError("roi: the region has no pixels")
    return x0, y0, x1 - x0, y1 - y0


def channel_index(channel, channels):
    """A numpy channel index: the library's 1-based channel of interest."""
    index = _integer("channel", channel)
    if not -channels <= index < channels:
        raise IndexError(f"channel: index {index} is out of range for "
                         f"{channels} channels")
    return index % channels + 1

"""The records and functions of the C interface (vek.h) through ctypes, and
how the shared library is found."""

import ctypes
import os
import pathlib
import sys

VEK_DEPTH_SIGN = -0x80000000
VEK_DEPTH_1U = 1
VEK_DEPTH_8U = 8
VEK_DEPTH_16U = 16
VEK_DEPTH_32F = 32
VEK_DEPTH_8S = VEK_DEPTH_SIGN | 8
VEK_DEPTH_16S = VEK_DEPTH_SIGN | 16
VEK_DEPTH_32S = VEK_DEPTH_SIGN | 32

VEK_DATA_ORDER_PIXEL = 0
VEK_DATA_ORDER_PLANE = 1
VEK_ORIGIN_TL = 0

VEK_BORDER_CONSTANT = 0
VEK_BORDER_REPLICATE = 1
VEK_BORDER_REFLECT = 2
VEK_BORDER_WRAP = 3

VEK_SIDE_TOP = 1
VEK_SIDE_BOTTOM = 2
VEK_SIDE_LEFT = 4
VEK_SIDE_RIGHT = 8

VEK_INTER_NN = 0
VEK_INTER_LINEAR = 1
VEK_INTER_CUBIC = 2
VEK_INTER_SUPER = 3
VEK_EDGE_SMOOTH = 16

VEK_STS_BACKTRACE = -1
VEK_STS_AUTOTRACE = -8
VEK_MASK_STATUS_SHIFT = 100

# Size the library's own headers declare, whatever the record's size here.
HEADER_SIZE = 112


class VekROI(ctypes.Structure):
    _fields_ = [("coi", ctypes.c_int), ("xOffset", ctypes.c_int),
                ("yOffset", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int)]


class VekImage(ctypes.Structure):
    pass


VekImage._fields_ = [
    ("headerSize", ctypes.c_int), ("headerVersion", ctypes.c_int),
    ("nChannels", ctypes.c_int), ("alphaChannel", ctypes.c_int),
    ("depth", ctypes.c_int), ("colorModel", ctypes.c_char * 4),
    ("channelSeq", ctypes.c_char * 4), ("dataOrder", ctypes.c_int),
    ("origin", ctypes.c_int), ("dataAlign", ctypes.c_int),
    ("width", ctypes.c_int), ("height", ctypes.c_int),
    ("roi", ctypes.POINTER(VekROI)), ("maskImage", ctypes.POINTER(VekImage)),
    ("userData", ctypes.c_void_p), ("tileInfo", ctypes.c_void_p),
    ("dataSize", ctypes.c_int), ("imageData", ctypes.c_void_p),
    ("widthStep", ctypes.c_int), ("borderMode", ctypes.c_int * 4),
    ("borderConst", ctypes.c_int * 4), ("dataBlock", ctypes.c_void_p)]

ErrorCallBack = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                 ctypes.c_char_p, ctypes.c_char_p,
                                 ctypes.c_int)

_image = ctypes.POINTER(VekImage)
_double33 = ctypes.c_double * 3 * 3
_double42 = ctypes.c_double * 2 * 4
_int = ctypes.c_int

# name: (result, argument types)
_SIGNATURES = {
    "vekRedirectError": (ErrorCallBack, [ErrorCallBack]),
    "vekCopy": (None, [_image, _image]),
    "vekBlur": (None, [_image, _image, _int, _int, _int, _int]),
    "vekDecimateBlur": (None, [_image, _image] + [_int] * 7),
    "vekDecimate": (_int, [_image, _image] + [_int] * 5),
    "vekResize": (_int, [_image, _image] + [_int] * 5),
    "vekWarpPerspective": (None, [_image, _image, _double33, _int, _int]),
    "vekWarpPerspectiveQ": (None, [_image, _image, _double42, _int, _int]),
    "vekYUV2RGB": (None, [_image, _image]),
    "vekSetBorderMode": (None, [_image, _int, _int, _int]),
}

SONAME = "libvek.so.1"


def _tree_library():
    """The library of the source tree's build directory, when this package
    is imported from python/ of a tree that has one."""
    root = pathlib.Path(__file__).resolve().parents[2]
    if not (root / "CMakeLists.txt").is_file():
        return None
    candidate = root / "build" / SONAME
    return str(candidate) if candidate.is_file() else None


def _installed_library():
    """The library as cmake --install puts it: found by the dynamic loader
    (LD_LIBRARY_PATH, ldconfig's cache), else in the lib directory of this
    Python's prefix or of /usr/local, where the loader's cache may not know
    it yet."""
    for prefix in (sys.prefix, "/usr/local"):
        for lib_dir in ("lib", "lib64"):
            candidate = pathlib.Path(prefix) / lib_dir / SONAME
            if candidate.is_file():
                return str(candidate)
    return None


def library_path():
    """Where the library comes from: $VEK_LIBRARY (a file, or a build or
    lib directory holding it), else the tree's build/ when this package is
    imported from the tree, else the installed library."""
    explicit = os.environ.get("VEK_LIBRARY")
    if explicit:
        path = pathlib.Path(explicit)
        return str(path / SONAME) if path.is_dir() else str(path)
    return _tree_library() or SONAME


def load():
    path = library_path()
    try:
        try:
            lib = ctypes.CDLL(path)
        except OSError:
            fallback = path == SONAME and _installed_library()
            if not fallback:
                raise
            lib = ctypes.CDLL(fallback)
    except OSError as error:
        raise ImportError(
            f"vek: cannot load the vek library ({path}): {error}; build it "
            "with CMake, install it with cmake --install, or set VEK_LIBRARY "
            "to libvek.so.1 or its directory") from error
    for name, (result, arguments) in _SIGNATURES.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    return lib


lib = load()

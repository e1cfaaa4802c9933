"""vek on numpy arrays: copy, blur, decimate, resize, decimate_blur, warp and
yuv2rgb with the options of the vek tool. Arrays are H x W or H x W x C of
uint8, uint16 or float32 (int8, int16 and int32 where the library takes
them); masks are H x W, set where not 0. A call the library refuses raises
vek.Error. vek.dask has the same functions over dask arrays."""

from ._image import new_array
from ._lib import library_path
from ._ops import (blur, copy, decimate, decimate_blur, resize, warp,
                   yuv2rgb)
from ._runner import Error, Report, status_name, status_text

__all__ = ["Error", "Report", "blur", "copy", "decimate", "decimate_blur",
           "library_path", "new_array", "resize", "status_name",
           "status_text", "warp", "yuv2rgb"]
__version__ = "1.0.0"

"""Runs library calls and turns fault reports into vek.Error.

The library keeps each thread's last fault status and never clears it, and
after a fault its operations return at once on that thread. So a call runs
on the caller's thread only as long as that thread has seen no fault; after
one, the thread's calls go to worker threads, and a worker that sees a fault
is retired and never used again. Each thread that calls the library gets
the handler that records the reports."""

import os
import queue
import threading

from . import _lib

_PLAIN = [
    ("VEK_STS_OK", "No Error"),
    ("VEK_STS_BACKTRACE", "Backtrace"),
    ("VEK_STS_ERROR", None),
    ("VEK_STS_INTERNAL", "Internal error (bad state)"),
    ("VEK_STS_NO_MEM", "Insufficient memory"),
    ("VEK_STS_BAD_ARG", "Bad argument"),
    ("VEK_STS_BAD_FUNC", "Unsupported function"),
    ("VEK_STS_NO_CONV", "Iteration convergence failed"),
    ("VEK_STS_AUTOTRACE", "Autotrace call"),
    ("VEK_BAD_HEADER_NULL", "Null pointer to an image header"),
    ("VEK_BAD_IMAGE_SIZE", "Incorrect image size"),
    ("VEK_BAD_ROI_OFFSET", "Incorrect offset of ROI of the image"),
    ("VEK_BAD_DATA_PTR",
     "Image must be tiled or must have nonzero data pointer"),
    ("VEK_BAD_WIDTH_STEP", "Incorrect widthStep of the image"),
    ("VEK_BAD_COLOR_MODEL",
     "Incorrect Color model or channel sequence of the image"),
    ("VEK_BAD_CHANNELS", "Incorrect number of channels in the image"),
    ("VEK_BAD_1U_CHANNELS",
     "Number of channels for 1U depth image must be one"),
    ("VEK_BAD_DEPTH", "Incorrect depth value in the image header"),
    ("VEK_BAD_ALPHA", "Incorrect alpha channel number in the image header"),
    ("VEK_BAD_ORDER", "Incorrect data order value in the image header"),
    ("VEK_BAD_ORIGIN", "Incorrect data origin value in the image header"),
    ("VEK_BAD_ALIGN", "Incorrect data alignment value in the image header"),
    ("VEK_BAD_CALLBACK", "Null pointer to callback function"),
    ("VEK_BAD_TILE_SIZE", "Incorrect size of the tile"),
    ("VEK_BAD_COI", "Incorrect COI of the image"),
    ("VEK_BAD_ROI_SIZE", "Incorrect size of ROI in the image header"),
    ("VEK_MASK_IS_TILED", "Mask image is taled"),
    ("VEK_STS_NULL_PTR", "Null pointer"),
    ("VEK_STS_VEC_LENGTH", "Incorrect vector length"),
    ("VEK_STS_FILTER_STRUCT", "Incorrect filter structure content"),
    ("VEK_STS_KERNEL_STRUCT", "Incorrect transform kernel content"),
    ("VEK_STS_FILTER_OFFSET", "Incorrect filter ofset value"),
]
# Mask faults (a plain code minus 100) that have a text of their own.
_MASK_TEXTS = {10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 24, 25}
_UNKNOWN = "Unknown error or status code"


def status_name(status):
    """The constant's name for a status; a mask fault as
    "VEK_MASK_STATUS_SHIFT+" and the mask's own status name."""
    if -len(_PLAIN) < status <= 0:
        return _PLAIN[-status][0]
    plain = -status - _lib.VEK_MASK_STATUS_SHIFT
    if 0 < plain < len(_PLAIN):
        return "VEK_MASK_STATUS_SHIFT+" + _PLAIN[plain][0]
    return str(status)


def status_text(status):
    """The library's wording of a status."""
    if -len(_PLAIN) < status <= 0 and _PLAIN[-status][1] is not None:
        return _PLAIN[-status][1]
    plain = -status - _lib.VEK_MASK_STATUS_SHIFT
    if plain in _MASK_TEXTS:
        return "Mask. " + _PLAIN[plain][1]
    return _UNKNOWN


class Report:
    """One report of the library: status, function name, context, source
    file and line."""

    __slots__ = ("status", "function", "context", "file", "line")

    def __init__(self, status, function, context, file, line):
        self.status = status
        self.function = function
        self.context = context
        self.file = file
        self.line = line

    def __repr__(self):
        return (f"Report({status_name(self.status)}, {self.function!r}, "
                f"{self.context!r}, {self.file!r}, {self.line})")


class Error(Exception):
    """A call the library refused. status, name and text describe the first
    fault, function and context say who reported it and where; reports holds
    every report of the call, backtraces included."""

    def __init__(self, reports):
        first = next(r for r in reports if r.status not in
                     (_lib.VEK_STS_BACKTRACE, _lib.VEK_STS_AUTOTRACE))
        self.status = first.status
        self.name = status_name(first.status)
        self.text = status_text(first.status)
        self.function = first.function
        self.context = first.context
        self.reports = list(reports)
        super().__init__(f"{self.function}: {self.text}: {self.context} "
                         f"({self.name}, {self.status})")


def _decode(text):
    return text.decode("utf-8", "replace") if text is not None else ""


_local = threading.local()


def _record(status, function, context, file, line):
    _local.reports.append(Report(status, _decode(function), _decode(context),
                                 _decode(file), line))
    if status not in (_lib.VEK_STS_BACKTRACE, _lib.VEK_STS_AUTOTRACE):
        _local.faulted = True  # this thread's stored status is now negative
    return 0


_handler = _lib.ErrorCallBack(_record)


def _faulted(reports):
    return any(r.status not in (_lib.VEK_STS_BACKTRACE,
                                _lib.VEK_STS_AUTOTRACE) for r in reports)


def _execute(job):
    """Runs job on this thread: (its result, the reports it drew)."""
    if not getattr(_local, "installed", False):
        _lib.lib.vekRedirectError(_handler)
        _local.installed = True
    _local.reports = []
    try:
        return job(), _local.reports
    finally:
        _local.reports = []


class _Worker(threading.Thread):
    def __init__(self):
        super().__init__(name="vek-worker", daemon=True)
        self.jobs = queue.SimpleQueue()
        self.results = queue.SimpleQueue()
        self.start()

    def run(self):
        while True:
            job = self.jobs.get()
            try:
                outcome = _execute(job)
            except BaseException as error:  # handed to the caller
                outcome = error
            self.results.put((outcome, getattr(_local, "faulted", False)))
            if getattr(_local, "faulted", False):
                return  # retired: its stored status stays negative


_idle = []
_idle_lock = threading.Lock()


def _forget_workers():
    # A forked child has none of the parent's threads.
    global _idle_lock
    _idle.clear()
    _idle_lock = threading.Lock()


os.register_at_fork(after_in_child=_forget_workers)


def _take_worker():
    with _idle_lock:
        if _idle:
            return _idle.pop()
    return _Worker()


def _give_back(worker):
    with _idle_lock:
        _idle.append(worker)


def _run_on_worker(job):
    worker = _take_worker()
    worker.jobs.put(job)
    outcome, faulted = worker.results.get()
    if not faulted:
        _give_back(worker)
    if isinstance(outcome, BaseException):
        raise outcome
    return outcome


def run(job):
    """Runs job (a function calling the library) and returns its result;
    raises Error when the library reported a fault."""
    if getattr(_local, "faulted", False):
        result, reports = _run_on_worker(job)
    else:
        result, reports = _execute(job)
    if _faulted(reports):
        raise Error(reports)
    return result


def thread_is_faulted():
    """Whether this thread's own library status is negative, so that its
    calls go to workers (for tests and diagnostics)."""
    return getattr(_local, "faulted", False)


def worker_count():
    """Idle workers kept (for tests and diagnostics)."""
    with _idle_lock:
        return len(_idle)

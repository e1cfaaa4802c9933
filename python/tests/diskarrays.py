"""Arrays in raw files that dask workers open themselves: only the path
travels with a task, and each chunk is read or written through its own
short-lived memory map."""

import numpy as np


class RawFile:
    def __init__(self, path, shape, dtype):
        self.path = str(path)
        self.shape = tuple(shape)
        self.dtype = np.dtype(dtype)
        self.ndim = len(self.shape)

    def create(self):
        np.memmap(self.path, self.dtype, "w+", shape=self.shape).flush()
        return self

    def _map(self, mode):
        return np.memmap(self.path, self.dtype, mode, shape=self.shape)

    def __getitem__(self, index):
        return np.array(self._map("r")[index])

    def __setitem__(self, index, value):
        pixels = self._map("r+")
        pixels[index] = value
        pixels.flush()
        del pixels

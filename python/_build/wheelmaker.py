"""Build backend for the vek package: a wheel of the files of vek/, written
with the standard library only."""

import base64
import hashlib
import io
import os
import pathlib
import tarfile
import zipfile

NAME = "vek"
VERSION = "1.0.0"
ROOT = pathlib.Path(__file__).resolve().parent.parent
TAG = "py3-none-any"
DIST_INFO = f"{NAME}-{VERSION}.dist-info"

METADATA = f"""Metadata-Version: 2.1
Name: {NAME}
Version: {VERSION}
Summary: vek image-processing routines on numpy and dask arrays
Requires-Python: >=3.9
Requires-Dist: numpy
Provides-Extra: dask
Requires-Dist: dask[array,bag]; extra == "dask"
Requires-Dist: distributed; extra == "dask"
"""

WHEEL = f"""Wheel-Version: 1.0
Generator: wheelmaker
Root-Is-Purelib: true
Tag: {TAG}
"""


def _package_files():
    for path in sorted((ROOT / NAME).rglob("*.py")):
        yield path.relative_to(ROOT).as_posix(), path.read_bytes()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest())
    return f"{name},sha256={digest.rstrip(b'=').decode()},{len(data)}"


def _write_wheel(directory, files):
    wheel = f"{NAME}-{VERSION}-{TAG}.whl"
    records = []
    with zipfile.ZipFile(os.path.join(directory, wheel), "w",
                         zipfile.ZIP_DEFLATED) as archive:
        for name, data in files:
            archive.writestr(name, data)
            records.append(_record_line(name, data))
        records.append(f"{DIST_INFO}/RECORD,,")
        archive.writestr(f"{DIST_INFO}/RECORD", "\n".join(records) + "\n")
    return wheel


def _metadata_files():
    return [(f"{DIST_INFO}/METADATA", METADATA.encode()),
            (f"{DIST_INFO}/WHEEL", WHEEL.encode())]


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    target = pathlib.Path(metadata_directory) / DIST_INFO
    target.mkdir(parents=True, exist_ok=True)
    for name, data in _metadata_files():
        (target / pathlib.Path(name).name).write_bytes(data)
    return DIST_INFO


def build_wheel(wheel_directory, config_settings=None,
                metadata_directory=None):
    return _write_wheel(wheel_directory,
                        list(_package_files()) + _metadata_files())


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{VERSION}"
    archive_name = f"{base}.tar.gz"
    with tarfile.open(os.path.join(sdist_directory, archive_name),
                      "w:gz") as archive:
        for name in ["pyproject.toml", "_build/wheelmaker.py"]:
            archive.add(ROOT / name, f"{base}/{name}")
        for name, data in _package_files():
            info = tarfile.TarInfo(f"{base}/{name}")
            info.size = len(data)
            archive.addfile(info, io.BytesIO(data))
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = METADATA.encode()
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    return archive_name

"""Test set-up: the package of this tree, the library and the vek tool of
the build directory ($VEK_BUILD_DIR, default build/ at the tree's root),
unless $VEK_LIBRARY names another library."""

import os
import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
BUILD = pathlib.Path(os.environ.get("VEK_BUILD_DIR",
                                    HERE.parent.parent / "build")).resolve()
os.environ.setdefault("VEK_LIBRARY", str(BUILD))
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))


@pytest.fixture(scope="session")
def tool():
    path = BUILD / "tools" / "vek" / "vek"
    if not path.is_file():
        pytest.skip(f"the vek tool is not built ({path})")
    return str(path)

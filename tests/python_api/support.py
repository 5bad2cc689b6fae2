"""Imports the package from the build folder (<build>/package, where the
build puts its Python files and the accelerator module), over the library
the build names (QUORVEL_LIBRARY)."""

import os
import sys

PACKAGE_DIR = os.path.abspath(os.environ["QUORVEL_PACKAGE_DIR"])
if PACKAGE_DIR not in sys.path:
    sys.path.insert(0, PACKAGE_DIR)
SOURCE_DIR = os.environ.get("QUORVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

import quorvel  # noqa: E402,F401
from lxml import etree  # noqa: E402,F401

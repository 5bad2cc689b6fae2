"""Installs the Python package quorvel with its native parts, built here by
CMake (the shared library and the accelerator module), with no package
index needed:

    python3 -m pip install --no-build-isolation .

The native build goes to build/python-package (QUORVEL_PACKAGE_BUILD_DIR
overrides it) and runs with all cores, through ccache when there is one; the
library's sources are compiled in batches (QUORVEL_UNITY_BUILD), as the
install route compiles them.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        return re.search(r"project\(quorvel VERSION ([0-9.]+)", cmake_lists.read()).group(1)


class BuildWithCMake(build_py):
    """Copies the Python sources, then builds libquorvel and _quorvelaccel
    and puts both into the package."""

    def run(self):
        super().run()
        build_dir = os.environ.get("QUORVEL_PACKAGE_BUILD_DIR", os.path.join(HERE, "build", "python-package"))
        configure = ["cmake", "-S", HERE, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DQUORVEL_BUILD_TESTS=OFF", "-DQUORVEL_BUILD_BENCH=OFF", "-DQUORVEL_BUILD_PYTHON=ON",
                     "-DQUORVEL_UNITY_BUILD=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
        subprocess.check_call(configure)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 2))
        subprocess.check_call(["cmake", "--build", build_dir, "-j", jobs, "--target", "quorvel", "quorvel_accel"])
        target = os.path.join(self.build_lib, "quorvel")
        os.makedirs(target, exist_ok=True)
        # The library under its soname (what the module's loader opens) and
        # the accelerator module.
        libraries = [path for path in glob.glob(os.path.join(build_dir, "libquorvel.so.*"))
                     if not os.path.islink(path)]
        accel = glob.glob(os.path.join(build_dir, "quorvel", "_quorvelaccel*.so"))
        if len(libraries) != 1 or len(accel) != 1:
            raise RuntimeError(f"native build incomplete: {libraries} {accel}")
        shutil.copyfile(libraries[0], os.path.join(target, "libquorvel.so"))
        shutil.copyfile(accel[0], os.path.join(target, os.path.basename(accel[0])))


class NativeDistribution(Distribution):
    """Platform-specific: the package carries compiled code."""

    def has_ext_modules(self):
        return True


setup(
    name="quorvel",
    version=project_version(),
    description="XML, XPath, XSLT, XML Schema and HTML over libquorvel",
    packages=["quorvel"],
    package_dir={"quorvel": "python/quorvel"},
    python_requires=">=3.11",
    cmdclass={"build_py": BuildWithCMake},
    distclass=NativeDistribution,
    zip_safe=False,
)

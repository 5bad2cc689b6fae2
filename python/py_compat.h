// The one way this module includes the CPython interface.
//
// Sizes of "#" argument formats are Py_ssize_t, which CPython wants declared
// before its header. The module targets the 3.11 stable behaviour: single-phase
// initialisation, the global interpreter lock always held while module code
// runs, and only interfaces that 3.11 offers.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#if PY_VERSION_HEX < 0x030B0000
#error "the accelerator module needs CPython 3.11 or later"
#endif

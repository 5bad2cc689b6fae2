"""Loads libquorvel and the accelerator module, binds the two, and declares
the few library calls the package makes itself through ctypes.

The library is looked for beside this file first (where the install puts
it), then at $QUORVEL_LIBRARY, then where the dynamic loader finds it.
"""

import ctypes
import ctypes.util
import glob
import os

from . import _fns
from . import _quorvelaccel as accel

__all__ = ["accel", "lib", "unlocked", "has", "take_string", "last_error", "bind"]


def _library_path():
    here = os.path.dirname(os.path.abspath(__file__))
    bundled = sorted(glob.glob(os.path.join(here, "libquorvel.so*")), key=len)
    if bundled:
        return bundled[0]
    if os.environ.get("QUORVEL_LIBRARY"):
        return os.environ["QUORVEL_LIBRARY"]
    found = ctypes.util.find_library("quorvel")
    if found:
        return found
    raise ImportError("libquorvel.so not found: install the package with pip, or set QUORVEL_LIBRARY")


_PATH = _library_path()
# Calls through `lib` keep the interpreter's lock: no other thread runs
# Python code, or the accelerator's element calls, while the library works
# on a document. `unlocked` releases it, for work that touches no document
# the package shares (compiling a stylesheet or schema, reading a file).
lib = ctypes.PyDLL(_PATH)
unlocked = ctypes.CDLL(_PATH)

_p = ctypes.c_void_p
_s = ctypes.c_char_p
_size = ctypes.c_size_t
_int = ctypes.c_int
_intp = ctypes.POINTER(ctypes.c_int)
_u64 = ctypes.c_uint64

# name: (result type, argument types)
_SIGNATURES = {
    "quorvel_version": (_s, []),
    "quorvel_last_error": (_s, []),
    "quorvel_last_error_position": (None, [_intp, _intp]),
    "quorvel_document_last_error": (_s, [_p]),
    "quorvel_free_string": (None, [_p]),
    "quorvel_xpath_eval": (_p, [_p, _p, _s]),
    "quorvel_xpath_result_type": (_int, [_p]),
    "quorvel_xpath_result_count": (_size, [_p]),
    "quorvel_xpath_result_get_node": (_p, [_p, _size]),
    "quorvel_xpath_result_node_kind": (_int, [_p, _size]),
    "quorvel_xpath_result_node_value": (_s, [_p, _size]),
    "quorvel_xpath_result_boolean": (_int, [_p]),
    "quorvel_xpath_result_number": (ctypes.c_double, [_p]),
    "quorvel_xpath_result_string": (_p, [_p]),
    "quorvel_xpath_result_free": (None, [_p]),
    "quorvel_node_as_element": (_p, [_p]),
    "quorvel_element_as_node": (_p, [_p]),
    "quorvel_element_create_child": (_p, [_p, _s]),
    "quorvel_element_set_attribute": (_int, [_p, _s, _s]),
    "quorvel_element_set_text": (_int, [_p, _s]),
    "quorvel_element_parent": (_p, [_p]),
    "quorvel_element_remove_child": (_int, [_p, _p]),
    "quorvel_document_save_file": (_int, [_p, _s, _p]),
    "quorvel_status_string": (_s, [_int]),
    "quorvel_parse_html_string": (_p, [_s, _u64, _intp]),
    "quorvel_parse_html_string_with_encoding": (_p, [_s, _u64, _s, _intp]),
    "quorvel_xslt_parse": (_p, [_s, _size]),
    "quorvel_xslt_parse_file": (_p, [_s]),
    "quorvel_xslt_free": (None, [_p]),
    "quorvel_xslt_enable_assertions": (None, [_p, _int]),
    "quorvel_xslt_apply_string_params": (_p, [_p, _p, ctypes.POINTER(_s), _size]),
    "quorvel_xslt_apply_string_stringparams": (_p, [_p, _p, ctypes.POINTER(_s), _size]),
    "quorvel_xslt_invoke": (_int, [_p, _p, _p, _p]),
    "quorvel_xslt_messages_new": (_p, []),
    "quorvel_xslt_messages_free": (None, [_p]),
    "quorvel_xslt_messages_count": (_size, [_p]),
    "quorvel_xslt_messages_text": (_p, [_p, _size, ctypes.POINTER(_size)]),
    "quorvel_xslt_messages_terminated": (_int, [_p, _size]),
    "quorvel_xsd_compile": (_p, [_s, _size, _intp]),
    "quorvel_xsd_compile_file": (_p, [_s, _intp]),
    "quorvel_xsd_free": (None, [_p]),
    "quorvel_xsd_error": (_s, [_p]),
    "quorvel_xsd_compile_error_line": (_int, [_p]),
    "quorvel_xsd_compile_error_column": (_int, [_p]),
    "quorvel_xsd_validate": (_int, [_p, _p]),
    "quorvel_xsd_error_count": (_u64, [_p]),
    "quorvel_xsd_error_at": (_s, [_p, _u64]),
    "quorvel_xsd_error_line": (_int, [_p, _u64]),
    "quorvel_xsd_error_column": (_int, [_p, _u64]),
    "quorvel_iterparse_new_ex": (_p, [_s, _size, _int]),
    "quorvel_iterparse_new_file_ex": (_p, [_s, _int]),
    "quorvel_iterparse_error": (_s, [_p]),
    "quorvel_iterparse_free": (None, [_p]),
    "quorvel_iterparse_error_position": (None, [_p, _intp, _intp]),
    "quorvel_element_append_child": (_int, [_p, _p]),
    "quorvel_element_insert_before": (_int, [_p, _p]),
    "quorvel_element_insert_after": (_int, [_p, _p]),
    "quorvel_element_remove_children": (_int, [_p]),
    "quorvel_element_remove_attribute": (_int, [_p, _s]),
    "quorvel_element_remove_all_attributes": (_int, [_p]),
    "quorvel_element_set_name": (_int, [_p, _s]),
    "quorvel_element_set_namespace": (_int, [_p, _s]),
    "quorvel_element_namespace": (_s, [_p]),
    "quorvel_element_prefix": (_s, [_p]),
    "quorvel_element_add_namespace_definition": (_int, [_p, _s, _s]),
    "quorvel_element_set_default_namespace": (_int, [_p, _s]),
    "quorvel_element_namespace_count": (_size, [_p]),
    "quorvel_element_namespace_decl_prefix": (_s, [_p, _size]),
    "quorvel_element_namespace_decl_uri": (_s, [_p, _size]),
    "quorvel_element_namespace_for_prefix": (_s, [_p, _s]),
    "quorvel_node_next_sibling": (_p, [_p]),
    "quorvel_node_first_child": (_p, [_p]),
    "quorvel_node_get_type": (_int, [_p]),
    "quorvel_node_unlink": (_int, [_p]),
    "quorvel_text_node_create": (_p, [_p, _s]),
    "quorvel_element_first_attribute": (_p, [_p]),
    "quorvel_attribute_next": (_p, [_p]),
    "quorvel_attribute_get_name": (_s, [_p]),
    "quorvel_attribute_namespace_uri": (_s, [_p]),
    "quorvel_document_parse_diag_count": (ctypes.c_long, [_p]),
    "quorvel_document_parse_diag": (_int, [_p, _size, _intp, ctypes.c_char_p, _size]),
    "quorvel_document_parse_diag_position": (_int, [_p, _size, _intp, _intp]),
    "quorvel_xinclude_process": (_int, [_p, _s]),
    "quorvel_document_create": (_p, []),
    "quorvel_document_copy": (_p, [_p]),
    "quorvel_document_free": (None, [_p]),
    "quorvel_document_set_root": (_int, [_p, _p]),
    "quorvel_element_copy": (_p, [_p, _p]),
    "quorvel_element_add_child_addr_installed": (_int, [_p, _p, ctypes.POINTER(_p)]),
}
for _handle in (lib, unlocked):
    for _name, (_result, _args) in _SIGNATURES.items():
        if hasattr(_handle, _name):  # newer entry points are used only where present
            _function = getattr(_handle, _name)
            _function.restype = _result
            _function.argtypes = _args


def has(name):
    """Whether the loaded library exports the entry point."""
    return hasattr(lib, name)


def take_string(address, declared=False):
    """The text of a fresh library string, which is released. declared:
    text that is not UTF-8 is read in the encoding its XML declaration
    names (a transform's output)."""
    if not address:
        return None
    try:
        raw = ctypes.string_at(address)
    finally:
        lib.quorvel_free_string(address)
    if declared:
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:  # written in the declared encoding
            import re
            named = re.match(rb"""<\?xml[^>]*\bencoding=["']([A-Za-z0-9._-]+)["']""", raw)
            try:
                return raw.decode(named.group(1).decode("ascii") if named else "utf-8", "replace")
            except LookupError:
                pass
    return raw.decode("utf-8", "replace")


def last_error():
    """(message, line, column) of the calling thread's last error."""
    line, column = ctypes.c_int(0), ctypes.c_int(0)
    lib.quorvel_last_error_position(ctypes.byref(line), ctypes.byref(column))
    message = lib.quorvel_last_error()
    return (message.decode("utf-8", "replace") if message else ""), line.value, column.value


def _address(name):
    if name is None or not hasattr(lib, name):
        return 0
    return ctypes.cast(getattr(lib, name), ctypes.c_void_p).value


def bind(error_class):
    """Hands the accelerator the library's function addresses."""
    accel.bind([_address(name) for name in _fns.FNS], error_class)

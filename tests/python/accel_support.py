"""Loads the accelerator module beside libquorvel and binds it, as the
package that ships both does.

The build tree passes QUORVEL_LIBRARY (path of libquorvel.so) and
QUORVEL_ACCEL_DIR (the folder holding quorvel/_quorvelaccel*.so).
"""

import contextlib
import ctypes
import os
import sys
import unittest

LIBRARY_PATH = os.environ["QUORVEL_LIBRARY"]
ACCEL_DIR = os.path.abspath(os.environ["QUORVEL_ACCEL_DIR"])
if ACCEL_DIR not in sys.path:
    sys.path.insert(0, ACCEL_DIR)

from quorvel import _quorvelaccel as acc  # noqa: E402

# The library functions the module calls, in the order bind() takes them;
# None where the module calls nothing.
FNS = [
    "quorvel_element_name", "quorvel_element_namespace", "quorvel_element_attribute",
    "quorvel_element_attribute_ns", "quorvel_element_child", "quorvel_element_child_count",
    "quorvel_element_as_node", "quorvel_node_first_child", "quorvel_node_next_sibling",
    "quorvel_node_get_type", "quorvel_text_node_get_content", "quorvel_cdata_node_get_content",
    "quorvel_element_first_child_any", "quorvel_element_prefix", "quorvel_element_previous_sibling_any",
    "quorvel_element_set_text", "quorvel_element_attribute_count", "quorvel_element_attribute_pairs",
    "quorvel_element_attribute_int", "quorvel_element_attribute_double", "quorvel_element_attribute_bool",
    "quorvel_element_first_attribute", "quorvel_attribute_next", "quorvel_attribute_get_name",
    "quorvel_attribute_get_value", "quorvel_element_parent", "quorvel_element_next_sibling_any",
    "quorvel_node_line", "quorvel_xpath_eval", "quorvel_xpath_result_type",
    "quorvel_xpath_result_count", "quorvel_xpath_result_get_nodes", "quorvel_xpath_result_free",
    "quorvel_xpath_result_number", "quorvel_xpath_result_boolean", "quorvel_xpath_result_string",
    "quorvel_free_string", "quorvel_xpath_ns_set_new", "quorvel_xpath_ns_set_free",
    "quorvel_xpath_ns_set_add", "quorvel_xpath_eval_ns", "quorvel_element_append_child_after",
    "quorvel_element_serialize_into", "quorvel_document_serialize", "quorvel_parse_string",
    "quorvel_parse_string_ex", "quorvel_parse_file", "quorvel_document_root",
    "quorvel_document_free", "quorvel_xpath_compiled_eval", "quorvel_xpath_compiled_eval_ns",
    "quorvel_parse_string_inplace", "quorvel_xpath_variable_set_new", "quorvel_xpath_variable_set_free",
    "quorvel_xpath_variable_set_boolean", "quorvel_xpath_variable_set_number",
    "quorvel_xpath_variable_set_string", "quorvel_xpath_compiled_eval_vars",
    "quorvel_parse_string_with_encoding", "quorvel_xpath_compiled_eval_ns_vars",
    "quorvel_iterparse_next", "quorvel_plan_value_kind", "quorvel_plan_value_name",
    "quorvel_plan_value_type_tag", "quorvel_plan_value_string", "quorvel_plan_value_length",
    "quorvel_plan_value_position", "quorvel_plan_value_count", "quorvel_plan_value_at",
    "quorvel_plan_value_int", "quorvel_plan_value_float", "quorvel_plan_value_bool",
    "quorvel_text_node_set_content",
    "quorvel_xpath_eval_with_vars_context", "quorvel_sax_recorder_records",
    "quorvel_sax_recorder_arena", "quorvel_xquery_eval", "quorvel_plan_value_attribute_count",
    "quorvel_plan_value_attributes_snapshot", "quorvel_element_attributes_snapshot",
    "quorvel_pull_new",
    "quorvel_pull_new_file",
    "quorvel_pull_next",
    "quorvel_pull_free",
    "quorvel_pull_error_position",
    "quorvel_pull_position",
    "quorvel_document_create",
    "quorvel_document_set_root",
    "quorvel_element_create",
    "quorvel_element_add_namespace_definition",
    "quorvel_element_set_attribute",
    "quorvel_element_append_child",
    "quorvel_text_node_create",
    "quorvel_comment_node_create",
    "quorvel_pi_node_create",
    "quorvel_element_copy",
    "quorvel_xpath_variable_set_integer",
    "quorvel_pull_new_in_place",
    "quorvel_attribute_namespace_uri",
    "quorvel_element_remove_child",
    "quorvel_pull_tree_new",
    "quorvel_pull_tree_filter",
    "quorvel_pull_tree_next",
    "quorvel_pull_tree_depth",
    "quorvel_pull_tree_open_element",
    "quorvel_pull_tree_built",
    "quorvel_pull_tree_rebase",
    "quorvel_pull_tree_free",
    "quorvel_element_remove_child_with_tail",
    "quorvel_element_remove_children",
    "quorvel_element_remove_all_attributes",
    "quorvel_xpath_eval_ns_versioned",
    "quorvel_xpath_compile_versioned",
    "quorvel_xpath_compiled_free",
    "quorvel_comment_node_get_content",
    "quorvel_pi_node_get_target",
    "quorvel_pi_node_get_data",
    "quorvel_element_namespace_count",
    "quorvel_element_namespace_decl_prefix",
    "quorvel_element_namespace_decl_uri", "quorvel_xpath_result_item_type", "quorvel_document_first_child",
]
assert len(FNS) == 122

lib = ctypes.CDLL(LIBRARY_PATH)


def _address(name):
    if not name or not hasattr(lib, name):
        return 0  # not exported (yet): bound as 0, its tests skip
    return ctypes.cast(getattr(lib, name), ctypes.c_void_p).value


ADDRESSES = [_address(n) for n in FNS]


class QuorvelError(Exception):
    """The package's error class, handed to bind()."""


def bind_library():
    acc.bind(ADDRESSES, QuorvelError)


# Library calls the tests make themselves (through ctypes, not the module).
lib.quorvel_document_create.restype = ctypes.c_void_p
lib.quorvel_document_free.argtypes = [ctypes.c_void_p]
lib.quorvel_element_create.restype = ctypes.c_void_p
lib.quorvel_element_create.argtypes = [ctypes.c_void_p, ctypes.c_char_p]


class Doc:
    """A document object as the package keeps one: the address, and the
    registry capsule in _accel_registry; closing frees the document and then
    invalidates its wrappers."""

    def __init__(self, xml, recover=False):
        address, registry, status = acc.parse(xml, recover)
        if address is None:
            raise ValueError("parse failed with status %d" % status)
        self.address = address
        self._accel_registry = registry

    def root(self):
        return acc.document_root(self.address, self)

    def close(self):
        if self.address:
            acc.close_document(self.address)
            acc.invalidate(self._accel_registry)
            self.address = 0

    def __del__(self):
        self.close()


class DocumentCase(unittest.TestCase):
    """Binds the library and opens the class's FIXTURE as self.doc, with its
    root element as self.root; closes it after each test."""

    FIXTURE = b"<r/>"

    def setUp(self):
        bind_library()
        self.doc = Doc(self.FIXTURE)
        self.root = self.doc.root()

    def tearDown(self):
        self.doc.close()


@contextlib.contextmanager
def rebound(**stubs):
    """Binds the library with some slots replaced, e.g. slot_43=stub (a
    CFUNCTYPE object or an int address), and restores the library after."""
    addresses = list(ADDRESSES)
    keep = []
    for key, stub in stubs.items():
        slot = int(key.split("_")[1])
        if isinstance(stub, int):
            addresses[slot] = stub
        else:
            keep.append(stub)
            addresses[slot] = ctypes.cast(stub, ctypes.c_void_p).value
    acc.bind(addresses, QuorvelError)
    try:
        yield
    finally:
        bind_library()


def message(call):
    """What a call raises, as "Class: text", or "no error"."""
    try:
        call()
    except Exception as error:
        return type(error).__name__ + ": " + str(error)
    return "no error"


def slot_bound(name):
    return ADDRESSES[FNS.index(name)] != 0

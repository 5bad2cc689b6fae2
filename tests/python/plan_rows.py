"""Binding plans made through the library's row interface with ctypes, as
the package makes them, together with the shape description that
plan_shape_build takes for the same plan.

A plan is given as a list of element rows, row 0 first:
    (name, attr_names, child_rows, flags)
with child_rows a list of (name, kind, element_row, type_tag).
"""

import ctypes

from accel_support import lib

u8, u16, u32, i16, i32 = ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32, ctypes.c_int16, ctypes.c_int32
text = ctypes.c_char_p


class AttrRow(ctypes.Structure):
    _fields_ = [("name", text), ("reserved0", u8 * 2), ("predicate_count", u16), ("reserved1", u8 * 4),
                ("predicates", ctypes.c_void_p), ("namespace_mode", u8), ("reserved2", u8 * 7),
                ("namespace_uri", text), ("output_prefix", text)]


class ChildRow(ctypes.Structure):
    _fields_ = [("name", text), ("kind", u8), ("type_tag", u8), ("reserved0", u8 * 2), ("element_row", i32),
                ("namespace_mode", u8), ("namespace_test", u8), ("reserved1", u8 * 6), ("namespace_uri", text),
                ("predicate_count", u16), ("reserved2", u8 * 6), ("predicates", ctypes.c_void_p),
                ("output_prefix", text)]


class ElementRow(ctypes.Structure):
    _fields_ = [("name", text), ("namespace_mode", u8), ("reserved0", u8 * 7), ("namespace_uri", text),
                ("attr_row_count", u32), ("child_row_count", u32), ("attr_rows", ctypes.POINTER(AttrRow)),
                ("child_rows", ctypes.POINTER(ChildRow)), ("flags", i16), ("reserved1", u8 * 6), ("prefix", text)]


class PlanSpec(ctypes.Structure):
    _fields_ = [("abi_version", u32), ("element_row_count", u32), ("element_rows", ctypes.POINTER(ElementRow))]


for function, record in ((lib.quorvel_plan_attr_row_size, AttrRow), (lib.quorvel_plan_child_row_size, ChildRow),
                         (lib.quorvel_plan_element_row_size, ElementRow),
                         (lib.quorvel_plan_spec_struct_size, PlanSpec)):
    function.restype = ctypes.c_size_t
    assert function() == ctypes.sizeof(record), record.__name__

STATUS = ctypes.c_int
lib.quorvel_plan_build.restype = ctypes.c_void_p
lib.quorvel_plan_build.argtypes = [ctypes.POINTER(PlanSpec), ctypes.POINTER(STATUS)]
lib.quorvel_plan_free.argtypes = [ctypes.c_void_p]
lib.quorvel_plan_walk.restype = ctypes.c_void_p
lib.quorvel_plan_walk.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(STATUS)]
lib.quorvel_plan_result_free.argtypes = [ctypes.c_void_p]
lib.quorvel_document_root.restype = ctypes.c_void_p
lib.quorvel_document_root.argtypes = [ctypes.c_void_p]


def shape_rows(rows):
    """The description plan_shape_build takes for the same element rows."""
    return [(list(attrs), [tuple(child) for child in children]) for _, attrs, children, _ in rows]


class Plan:
    """A library plan built from element rows; free() releases it."""

    def __init__(self, rows):
        element_rows = (ElementRow * len(rows))()
        self._keep = [element_rows]
        for row, (name, attrs, children, flags) in zip(element_rows, rows):
            attr_rows = (AttrRow * max(len(attrs), 1))()
            child_rows = (ChildRow * max(len(children), 1))()
            self._keep += [attr_rows, child_rows]
            for a, attr in zip(attr_rows, attrs):
                a.name = attr.encode()
            for c, (child, kind, element_row, type_tag) in zip(child_rows, children):
                c.name, c.kind, c.element_row, c.type_tag = child.encode(), kind, element_row, type_tag
                c.namespace_mode = 2  # any namespace
            row.name = name.encode()
            row.namespace_mode = 2
            row.attr_row_count, row.child_row_count = len(attrs), len(children)
            row.attr_rows, row.child_rows = attr_rows, child_rows
            row.flags = flags
        plan_record = PlanSpec(1, len(rows), element_rows)
        status = STATUS(0)
        self.address = lib.quorvel_plan_build(ctypes.byref(plan_record), ctypes.byref(status))
        if not self.address:
            raise ValueError("plan build failed with status %d" % status.value)

    def walk(self, document_address, element_address):
        """The plan result of one element (released with free_result)."""
        status = STATUS(0)
        result = lib.quorvel_plan_walk(document_address, element_address, self.address, ctypes.byref(status))
        if not result:
            raise ValueError("plan walk failed with status %d" % status.value)
        return result

    def free(self):
        lib.quorvel_plan_free(self.address)
        self.address = None


def free_result(result):
    lib.quorvel_plan_result_free(result)

"""Attribute defaults a document's internal subset declares, for the etree
parser: the library's tree parser reads the declarations (normalisation,
entity references and the first declaration binding are its own), here it
is only asked which attributes each declared element gets by default. And
the validity of a document against its own document type declaration
(XMLParser(dtd_validation=True)), which the library's DTD validator judges.
"""

import ctypes
import re

from . import _native
from ._etree_prolog import internal_subset

__all__ = ["attribute_defaults", "dtd_error_message", "DtdError", "invalidity"]

_lib = _native.lib
_p = ctypes.c_void_p


class DtdError(ctypes.Structure):
    """The error record of quorvel_dtd_validate."""
    _fields_ = [("message", _p), ("element", _p), ("reserved", ctypes.c_int64)]


for _name, _result, _args in (
        ("quorvel_parse_string_flags", _p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint, ctypes.POINTER(ctypes.c_int)]),
        ("quorvel_document_get_dtd", _p, [_p]),
        ("quorvel_dtd_validate", ctypes.c_int, [_p, _p, ctypes.POINTER(DtdError)]),
        ("quorvel_dtd_error_free", None, [ctypes.POINTER(DtdError)]),
        ("quorvel_document_root", _p, [_p]),
        ("quorvel_attribute_get_value", ctypes.c_char_p, [_p, _p])):
    _function = getattr(_lib, _name)
    _function.restype = _result
    _function.argtypes = _args

_DTD_DEFAULTS = 0x02  # QUORVEL_PARSE_DTD_DEFAULTS

_ATTLIST = re.compile(rb"""<!ATTLIST\s+([^\s>]+)""")
# Prefixes that names in the subset may use.
_PREFIX = re.compile(rb"""(?<![\w.:-])([A-Za-z_][\w.-]*):[A-Za-z_]""")


def _defaults_of(subset, element):
    """[(qualified name, value)] the subset gives an element of that name
    written without attributes; [] when the library cannot read it. The
    prefixes are bound to a stand-in: the document binds them where the
    element is."""
    prefixes = dict.fromkeys(m.group(1) for m in _PREFIX.finditer(subset + b" " + element))
    bindings = b"".join(b" xmlns:" + p + b"='urn:x-prefix'" for p in prefixes if p not in (b"xml", b"xmlns"))
    text = b"<!DOCTYPE d [" + subset + b"]><" + element + bindings + b"/>"
    status = ctypes.c_int(0)
    doc = _lib.quorvel_parse_string_flags(text, len(text), _DTD_DEFAULTS, ctypes.byref(status))
    if not doc:
        return []
    try:
        root = _lib.quorvel_document_root(doc)
        if not root:
            return []
        pairs = []
        attribute = _lib.quorvel_element_first_attribute(root)
        while attribute:
            name = _lib.quorvel_attribute_get_name(attribute).decode("utf-8", "surrogatepass")
            value = _lib.quorvel_attribute_get_value(root, attribute).decode("utf-8", "surrogatepass")
            pairs.append((name, value))
            attribute = _lib.quorvel_attribute_next(attribute)
        return pairs
    finally:
        _lib.quorvel_document_free(doc)


def attribute_defaults(prolog):
    """{element name as written: [(attribute name as written, value)]} for
    the elements whose attribute-list declarations in the internal subset
    give defaults (namespace declarations are not attributes: none)."""
    subset = internal_subset(prolog)
    if not subset or b"<!ATTLIST" not in subset:
        return {}
    table = {}
    for element in dict.fromkeys(match.group(1) for match in _ATTLIST.finditer(subset)):
        pairs = [(name, value) for name, value in _defaults_of(subset, element) if name != "xmlns"]
        if pairs:
            table[element.decode("utf-8", "surrogatepass")] = pairs
    return table


def dtd_error_message(error):
    """The message of a filled DtdError (None when it has none); the record
    is freed."""
    try:
        return ctypes.string_at(error.message).decode("utf-8", "replace") if error.message else None
    finally:
        _lib.quorvel_dtd_error_free(ctypes.byref(error))


def invalidity(data):
    """Why the document in data (bytes) is not valid against its own
    document type declaration, or None when it is (or cannot be read: the
    parser reports what is not well-formed)."""
    status = ctypes.c_int(0)
    doc = _lib.quorvel_parse_string_flags(data, len(data), 0, ctypes.byref(status))
    if not doc:
        return None
    try:
        error = DtdError()
        verdict = _lib.quorvel_dtd_validate(doc, _lib.quorvel_document_get_dtd(doc), ctypes.byref(error))
        message = dtd_error_message(error)
        if verdict == 1:
            return None
        return message or "the document is not valid"
    finally:
        _lib.quorvel_document_free(doc)

"""Copies and pickles of the package's objects.

A Document, an Element, a compiled XSLT, XMLSchema or XQuery holds library
memory that only its own process may free. Copying one copies that memory
(a document) or compiles the same source again (a stylesheet, schema or
query), so two objects never share a handle; pickling one sends its text:

- a document as its serialized XML, read again where it is unpickled;
- an element as the document it belongs to and its path from the root
  (the child index at each level), so the unpickled element is the same
  node of an equal document; elements pickled together share one copy of
  their document, as pickle keeps one copy of each object;
- a stylesheet, schema or query as its source text, with the path it was
  read from (a path that exists where it is unpickled is read again, so
  that relative includes resolve; otherwise the text is compiled).
"""

import os

from . import _element
from ._native import accel, lib


def _package():
    # The package module imports this one: its classes are reached late.
    import quorvel
    return quorvel


# ---- documents ----

def copy_document(document):
    """An independent copy of the document (a new library document)."""
    if document._html:
        # The library's copy is an XML document: a page is read again.
        return restore_document(document_text(document), True)
    with document._lock:
        document._check_open()
        address = lib.quorvel_document_copy(document.address)
    if not address:
        # A document the library's copy does not take (a document type
        # among its top-level nodes, say) is read again from its text.
        return restore_document(document_text(document), document._html)
    copied = _package().Document(address, accel.new_registry())
    copied._html = document._html
    return copied


def document_text(document):
    """The serialized document pickling sends."""
    return _package().tostring(document, xml_declaration=not document._html)


def restore_document(text, html=False):
    """The document read from the text a pickle carried."""
    quorvel = _package()
    return quorvel.HTML(text) if html else quorvel.fromstring(text)


def reduce_document(document):
    return restore_document, (document_text(document), document._html)


# ---- elements ----

def _path(element):
    """(document, child indexes from the root) of the element, or None when
    it belongs to no tree of a document object (a detached element, a
    streamed record)."""
    document = element._document
    if not isinstance(document, _package().Document):
        return None
    root = document.getroot()
    steps = []
    node = element
    while node._raw != root._raw:
        parent = node.getparent()
        if parent is None:
            return None
        steps.append(_element.index(parent, node))
        node = parent
    steps.reverse()
    return document, steps


def restore_element(document, steps):
    """The element at the path in the (unpickled) document."""
    element = document.getroot()
    for step in steps:
        element = element[step]
    return element


def reduce_element(element):
    _element.element_address(element)
    found = _path(element)
    if found is None:
        # Only the subtree is known: it travels as a document of its own.
        found = restore_document(_package().tostring(element)), []
    return restore_element, found


def copy_element(element):
    """A deep copy of the element (attributes, children, their text), the
    root of a new document: lxml's copy.copy and copy.deepcopy."""
    with _element.lock_of(element):
        raw = _element.element_address(element)
        address = lib.quorvel_document_create()
        if not address:
            raise MemoryError("no memory for the copy")
        copied = lib.quorvel_element_copy(raw, address)
        if not copied or lib.quorvel_document_set_root(address, copied) != 0:
            lib.quorvel_document_free(address)
            raise MemoryError("no memory for the copy")
    document = _package().Document(address, accel.new_registry())
    return accel.create(copied, None, document)


# ---- compiled objects ----

class Source:
    """The source of a compiled object: its text, or the path it was read
    from (the text is read when it is pickled)."""

    __slots__ = ("text", "path")

    def __init__(self, text, path):
        self.text, self.path = text, (os.fsdecode(path) if path is not None else None)

    def for_pickle(self):
        """(text, path) with the text read from the path when there is one."""
        if self.text is None and self.path is not None:
            with open(self.path, "rb") as source:
                return source.read(), self.path
        return self.text, self.path


def rebuild(kind, text, path, options):
    """Compiles a travelled source again: from the path when it exists here,
    else from the text."""
    source = path if path is not None and os.path.exists(path) else text
    return kind(source, **options)


def reduce_compiled(compiled, options):
    text, path = compiled._source.for_pickle()
    return rebuild, (type(compiled), text, path, options)


def _deepcopy_element(element, memo):
    return copy_element(element)


def install():
    """Adds copying and pickling to the Element type."""
    accel.Element.__copy__ = copy_element
    accel.Element.__deepcopy__ = _deepcopy_element
    accel.Element.__reduce__ = reduce_element

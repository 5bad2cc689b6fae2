"""quorvel.ElementTree: a drop-in for the standard library's
xml.etree.ElementTree, over the package's parser.

    from quorvel import ElementTree as ET
    root = ET.fromstring("<r xmlns='urn:x'><a/><!-- dropped --></r>")
    ET.tostring(root)                # b'<ns0:r xmlns:ns0="urn:x"><ns0:a /></ns0:r>'
    ET.register_namespace("x", "urn:x")
    ET.tostring(root, default_namespace="urn:x")

It runs the code of quorvel.etree with the standard library's conventions
(_etree_conventions.STDLIB): namespaces written with registered prefixes or
ns0, ns1, ... declared on the root, empty elements as <tag />, an XMLParser
that drops comments and processing instructions unless its TreeBuilder asks
for them, children as a plain list (an element may sit in two places) and
names not checked when set, a processing instruction's .text "target data"
(for those the parser and TreeBuilder make).
"""

import warnings

from . import _etree_element, _etree_parse, _etree_tree
from ._etree_c14n import C14NWriterTarget
from ._etree_conventions import STDLIB
from ._etree_element import Comment, QName, SubElement, iselement
from ._etree_element import ProcessingInstructionAsText as ProcessingInstruction
from ._etree_extras import canonicalize
from ._etree_parse import ParseError
from ._etree_write import indent, register_namespace

__all__ = ["Comment", "dump", "Element", "ElementTree", "fromstring", "fromstringlist", "indent", "iselement",
           "iterparse", "parse", "ParseError", "PI", "ProcessingInstruction", "QName", "SubElement", "tostring",
           "tostringlist", "TreeBuilder", "VERSION", "XML", "XMLID", "XMLParser", "XMLPullParser",
           "register_namespace", "canonicalize", "C14NWriterTarget"]

VERSION = "1.3.0"
PI = ProcessingInstruction
HTML_EMPTY = _etree_tree._etree_write.HTML_EMPTY


class Element(_etree_element.Element):
    """An element: tag, attrib (a dict), text, tail and a list of children."""

    _conventions = STDLIB
    _native_fields = True  # the native writer may read its fields as Element's

    def copy(self):
        warnings.warn("elem.copy() is deprecated. Use copy.copy(elem) instead.", DeprecationWarning, stacklevel=2)
        return self.__copy__()


class TreeBuilder(_etree_parse.TreeBuilder):
    """Builds a tree from start/end/data/comment/pi calls."""

    _element_type = Element
    _pi_type = staticmethod(ProcessingInstruction)

    def __init__(self, element_factory=None, *, comment_factory=None, pi_factory=None, insert_comments=False,
                 insert_pis=False):
        super().__init__(element_factory, comment_factory=comment_factory, pi_factory=pi_factory,
                         insert_comments=insert_comments, insert_pis=insert_pis)


class XMLParser(_etree_parse.XMLParser):
    """feed() pieces, close() for the target's result; without a target the
    tree has no comments or processing instructions."""

    _conventions = STDLIB
    _tree_builder = TreeBuilder


class XMLPullParser(_etree_parse.XMLPullParser):
    """feed() pieces, then read_events() for (event, element) pairs."""

    _parser_type = XMLParser


class ElementTree(_etree_tree.ElementTree):
    """A document: a root element, read from a file or given."""

    _conventions = STDLIB
    _parser_type = XMLParser


def fromstring(text, parser=None):
    """The root element of the document in text (str or bytes)."""
    return _etree_tree.fromstring(text, parser if parser is not None else XMLParser())


XML = fromstring


def fromstringlist(sequence, parser=None):
    return _etree_tree.fromstringlist(sequence, parser if parser is not None else XMLParser())


def XMLID(text, parser=None):
    """(root, {id: element}) for the elements with an id attribute."""
    return _etree_tree.XMLID(text, parser if parser is not None else XMLParser())


def parse(source, parser=None):
    """An ElementTree read from a file name or file object."""
    tree = ElementTree()
    tree.parse(source, parser)
    return tree


def iterparse(source, events=None, parser=None):
    """(event, element) pairs while source is read; .root is the root
    once the input is exhausted."""
    return _etree_parse.iterparse(source, events, parser if parser is not None else XMLParser(target=TreeBuilder()))


def tostring(element, encoding=None, method=None, *, xml_declaration=None, default_namespace=None,
             short_empty_elements=True):
    """The serialization of element: bytes, or str for encoding='unicode'."""
    return _etree_tree.tostring(element, encoding, method, xml_declaration=xml_declaration,
                                default_namespace=default_namespace, short_empty_elements=short_empty_elements,
                                _conventions=STDLIB)


def tostringlist(element, encoding=None, method=None, *, xml_declaration=None, default_namespace=None,
                 short_empty_elements=True):
    return _etree_tree.tostringlist(element, encoding, method, xml_declaration=xml_declaration,
                                    default_namespace=default_namespace, short_empty_elements=short_empty_elements,
                                    _conventions=STDLIB)


def dump(element):
    """Writes the element to standard output, with a newline."""
    _etree_tree.dump_tree(element if isinstance(element, ElementTree) else ElementTree(element))

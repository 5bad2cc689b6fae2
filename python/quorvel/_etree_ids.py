"""lxml's XMLDTDID and parseid: a document with the map of its ID values
to their elements, the ID attributes being those the document type
declares (<!ATTLIST element name ID ...>) and xml:id."""

import re

from ._etree_tree import fromstring, parse

__all__ = ["XMLDTDID", "parseid"]

_ID_DECLARATION = re.compile(rb"<!ATTLIST\s+([^\s>]+)((?:\s+[^\s>]+\s+(?:\([^)]*\)|[^\s>]+)\s+"
                             rb"(?:#REQUIRED|#IMPLIED|(?:#FIXED\s+)?(?:\"[^\"]*\"|'[^']*')))*)\s*>")
_ATTRIBUTE = re.compile(rb"([^\s>]+)\s+(\([^)]*\)|[^\s>]+)\s+(?:#REQUIRED|#IMPLIED|(?:#FIXED\s+)?(?:\"[^\"]*\"|'[^']*'))")
_XML_ID = "{http://www.w3.org/XML/1998/namespace}id"


def _id_attributes(text):
    """{element name: {attribute names}} of the ID attributes declared in text."""
    if isinstance(text, str):
        text = text.encode("utf-8")
    declared = {}
    for element, attributes in _ID_DECLARATION.findall(text):
        for name, kind in _ATTRIBUTE.findall(attributes):
            if kind == b"ID":
                declared.setdefault(element.decode("utf-8"), set()).add(name.decode("utf-8"))
    return declared


def _ids(root, declared):
    ids = {}
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        for name in declared.get(element.tag, ()):
            value = element.get(name)
            if value is not None:
                ids.setdefault(value, element)
        value = element.get(_XML_ID)
        if value is not None:
            ids.setdefault(value, element)
    return ids


def XMLDTDID(text, parser=None, *, base_url=None):
    """(root, {id: element}) of the document in text."""
    root = fromstring(text, parser, base_url=base_url)
    return root, _ids(root, _id_attributes(text))


def parseid(source, parser=None, *, base_url=None):
    """(tree, {id: element}) of the document read from source."""
    if hasattr(source, "read"):
        import io
        data = source.read()
        tree = parse(io.BytesIO(data) if isinstance(data, bytes) else io.StringIO(data), parser, base_url=base_url)
    else:
        with open(source, "rb") as file:
            data = file.read()
        tree = parse(source, parser, base_url=base_url)
    return tree, _ids(tree.getroot(), _id_attributes(data))

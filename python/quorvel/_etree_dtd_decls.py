"""The declarations of a DTD as lxml's DTD objects list them: elements()
with their attributes() and entities(), read from the DTD's text."""

import re

__all__ = ["ElementDecl", "AttributeDecl", "EntityDecl", "element_decls", "entity_decls"]

_COMMENT = re.compile(rb"<!--.*?-->", re.S)
_ELEMENT = re.compile(rb"<!ELEMENT\s+(\S+)\s+(.*?)\s*>", re.S)
_ATTLIST = re.compile(rb"<!ATTLIST\s+(\S+)(.*?)>", re.S)
_ATTRIBUTE = re.compile(rb"""(\S+)\s+(\([^)]*\)|NOTATION\s*\([^)]*\)|\S+)\s+"""
                        rb"""(#REQUIRED|#IMPLIED|(?:#FIXED\s+)?(?:"[^"]*"|'[^']*'))""")
_ENTITY = re.compile(rb"""<!ENTITY\s+(%\s+)?(\S+)\s+(?:(SYSTEM|PUBLIC)\s+(?:("[^"]*"|'[^']*')\s+)?)?"""
                     rb"""("[^"]*"|'[^']*')\s*(?:NDATA\s+\S+\s*)?>""", re.S)


def _text(value):
    return value.decode("utf-8")


def _split_name(name):
    prefix, _, local = name.rpartition(":")
    return (prefix or None), local


class _Declaration:
    """A declaration listing parts (an attribute's values, an element's
    attributes) in _listed."""

    _listed = ()

    def _iter(self):
        return iter(self._listed)

    def _list(self):
        return list(self._listed)

    def __repr__(self):
        return f"<{type(self).__name__} {self.name}>"


class AttributeDecl(_Declaration):
    """One attribute declaration: name, elemname, type, default, default_value."""

    def __init__(self, element, name, kind, default):
        self.elemname = element
        self.prefix, self.name = _split_name(name)
        if kind.startswith("("):
            self.type, self._listed = "enumeration", [v.strip() for v in kind[1:-1].split("|")]
        elif kind.startswith("NOTATION"):
            self.type, self._listed = "notation", [v.strip() for v in kind.partition("(")[2][:-1].split("|")]
        else:
            self.type = kind.lower()
        if default in ("#REQUIRED", "#IMPLIED"):
            self.default, self.default_value = default[1:].lower(), None
        else:
            fixed = default.startswith("#FIXED")
            self.default = "fixed" if fixed else "none"
            self.default_value = default.split(None, 1)[1][1:-1] if fixed else default[1:-1]

    itervalues, values = _Declaration._iter, _Declaration._list


class ElementDecl(_Declaration):
    """One element declaration: name, prefix, type ('empty', 'any', 'mixed',
    'element') and its attributes()."""

    def __init__(self, name, content, attributes):
        self.prefix, self.name = _split_name(name)
        content = " ".join(content.split())
        if content == "EMPTY":
            self.type = "empty"
        elif content == "ANY":
            self.type = "any"
        elif "#PCDATA" in content:
            self.type = "mixed"
        else:
            self.type = "element"
        self.content = content
        self._listed = attributes

    iterattributes, attributes = _Declaration._iter, _Declaration._list


class EntityDecl(_Declaration):
    """One entity declaration: name, orig, content, system_url."""

    def __init__(self, name, content, system_url):
        self.name = name
        self.content = content
        self.orig = None if system_url else content
        self.system_url = system_url


def element_decls(text):
    text = _COMMENT.sub(b"", text)
    attributes = {}
    for element, body in _ATTLIST.findall(text):
        for name, kind, default in _ATTRIBUTE.findall(body):
            attributes.setdefault(_text(element), []).append(
                AttributeDecl(_text(element), _text(name), " ".join(_text(kind).split()), _text(default)))
    return [ElementDecl(_text(name), _text(content), attributes.get(_text(name), []))
            for name, content in _ELEMENT.findall(text)]


def entity_decls(text):
    text = _COMMENT.sub(b"", text)
    found = []
    for _parameter, name, external, _public, literal in _ENTITY.findall(text):
        value = _text(literal[1:-1])
        found.append(EntityDecl(_text(name), None if external else value, value if external else None))
    return found

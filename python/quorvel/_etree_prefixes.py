"""lxml's namespace prefixes for the writer: the declarations in scope at
each element (the document's and those elements made for themselves), the
prefix a name takes there, and a made-up one (a registered prefix or
ns0, ns1, ...) declared on the element that needs it."""

from ._etree_element import QName

__all__ = ["scoped_namer", "LXML_PREFIXES"]

# Well-known prefixes lxml gives beside the registered ones (_etree_write.namespace_map).
LXML_PREFIXES = {
    "http://www.w3.org/1999/XSL/Transform": "xsl",
    "http://schemas.xmlsoap.org/soap/envelope/": "SOAP-ENV",
}


_XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace"


class _Scope:
    """The namespaces in scope at an element as lxml writes them: prefix
    (None for the default) to uri, and the prefix an element or an
    attribute of a namespace takes there (the nearest declaration)."""

    __slots__ = ("uris", "for_element", "for_attribute")

    def __init__(self, parent=None, declarations=()):
        self.uris = dict(parent.uris) if parent else {}
        self.for_element = dict(parent.for_element) if parent else {}
        self.for_attribute = dict(parent.for_attribute) if parent else {}
        for prefix, uri in declarations:
            old = self.uris.get(prefix)
            self.uris[prefix] = uri
            if old is not None and old != uri:  # the prefix no longer names that namespace here
                for table in (self.for_element, self.for_attribute):
                    if table.get(old) == (prefix or ""):
                        del table[old]
                        # another prefix in scope for it, if any
                        other = next((p for p, u in self.uris.items() if u == old and (p or table is self.for_element)),
                                     False)
                        if other is not False:
                            table[old] = other or ""
        for prefix, uri in reversed(declarations):  # the first declaration of a uri wins
            if uri:
                self.for_element[uri] = prefix or ""
                if prefix:
                    self.for_attribute[uri] = prefix

    def new_prefix(self, uri, counter):
        from ._etree_write import namespace_map  # the registered prefixes
        prefix = namespace_map.get(uri) or LXML_PREFIXES.get(uri)
        while prefix is None or prefix in self.uris:
            prefix = f"ns{counter[0]}"
            counter[0] += 1
        return prefix


def _inherited_declarations(element, own):
    """The declarations of element's ancestors that own does not shadow,
    as lxml writes them on a written subtree's root: those of its tag's
    and its attributes' namespaces first, then the others, nearest
    ancestor first."""
    parent = element.getparent() if hasattr(element, "getparent") else None
    if parent is None:
        return []
    scope = parent.nsmap  # nearest declarations first
    found = []
    seen = {prefix for prefix, _ in own}
    names = [element.tag] + [key for key in element.keys()]
    for i, name in enumerate(names):
        name = name.text if isinstance(name, QName) else name
        if not isinstance(name, str) or name[:1] != "{":
            continue
        uri = name[1:].rsplit("}", 1)[0]
        if i == 0 and hasattr(element, "_generated"):
            prefix = element.prefix  # the one its tag is written with
            if any(p == prefix for p, u in own) or scope.get(prefix) != uri:
                continue
        elif any(u == uri for p, u in own):
            continue
        else:
            prefix = next((p for p, u in scope.items() if u == uri and (p or i == 0)), False)
        if prefix is not False and prefix not in seen:
            seen.add(prefix)
            found.append((prefix, uri))
    for prefix, uri in scope.items():
        if prefix not in seen:
            seen.add(prefix)
            found.append((prefix, uri))
    return found


def scoped_namer(element):
    """names(node, tag, scope) -> (written tag, declarations, written name
    of a key, scope for the children), lxml's way: declared prefixes kept,
    a namespace not in scope declared where it is needed."""
    top = element
    while getattr(top, "_parent", None) is not None:
        top = top._parent
    counter = [getattr(top, "_ns_counter", 0)]

    def names(node, tag, scope):
        own = list(node._nsmap.items()) if getattr(node, "_nsmap", None) else []
        if node is element:
            own += _inherited_declarations(node, own)
        made_up = getattr(node, "_generated", None)
        # The tag takes the default namespace of its place over a prefix
        # the element made up for its attributes.
        tag_scope = _Scope(scope, [d for d in own if d[0] not in made_up]) if made_up else None
        if own or scope is None:
            scope = _Scope(scope, own)

        def written(qname, attribute):
            nonlocal scope
            if isinstance(qname, QName):
                qname = qname.text
            if not isinstance(qname, str):
                raise TypeError(f"cannot serialize {qname!r} (type {type(qname).__name__})")
            if qname[:1] != "{":
                return qname
            uri, local = qname[1:].rsplit("}", 1)
            if uri == _XML_NAMESPACE:
                return "xml:" + local
            prefix = (scope.for_attribute if attribute else scope.for_element).get(uri)
            if prefix is None:
                prefix = scope.new_prefix(uri, counter)
                own.append((prefix, uri))
                kept = scope.for_element.get(uri)
                scope = _Scope(scope, [(prefix, uri)])
                if attribute and kept is not None:
                    # A prefix made for an attribute leaves the elements of
                    # its namespace (the default one here) written as they were.
                    scope.for_element[uri] = kept
            return f"{prefix}:{local}" if prefix else local

        name = None
        hint = getattr(node, "_tag_prefix", None)
        if hint is not None and tag[:1] == "{" and scope.uris.get(hint or None) == tag[1:].rsplit("}", 1)[0]:
            name = f"{hint}:{tag.rsplit('}', 1)[1]}" if hint else tag.rsplit("}", 1)[1]
        elif tag_scope is not None and tag[:1] == "{":
            prefix = tag_scope.for_element.get(tag[1:].rsplit("}", 1)[0])
            if prefix == "":
                name = f"{prefix}:{tag.rsplit('}', 1)[1]}" if prefix else tag.rsplit("}", 1)[1]
        if name is None:
            name = written(tag, False)
        keys = {key: written(key, True) for key in node.keys()}
        text = node.text
        if isinstance(text, QName):
            keys[text] = written(text, False)
        for value in node.attrib.values():
            if isinstance(value, QName):
                keys[value] = written(value, False)
        return name, own, keys.__getitem__, scope

    return names

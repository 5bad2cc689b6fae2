"""SAX with quorvel.etree trees, as lxml.sax has it: a ContentHandler
that builds a tree from SAX events (ElementTreeContentHandler), and
saxify(), which reports a tree as SAX events to any ContentHandler.

    handler = ElementTreeContentHandler()
    xml.sax.parseString(data, handler)        # with feature_namespaces on
    tree = handler.etree
    saxify(tree, some_content_handler)
"""

from xml.sax.handler import ContentHandler

from . import etree
from .etree import Comment, ElementTree, ProcessingInstruction, SubElement

__all__ = ["SaxError", "ElementTreeContentHandler", "ElementTreeProducer", "saxify", "ContentHandler",
           "ElementTree", "SubElement", "Comment", "ProcessingInstruction"]


class SaxError(etree.LxmlError):
    """A SAX event that does not fit the tree being built."""


def _clark(ns_name):
    uri, local = ns_name
    return f"{{{uri}}}{local}" if uri else local


class ElementTreeContentHandler(ContentHandler):
    """Builds a tree from SAX events; .etree is the ElementTree made."""

    def __init__(self, makeelement=None):
        ContentHandler.__init__(self)
        self._root = None
        self._siblings = []  # comments and instructions before the root
        self._stack = []
        self._new_mappings = {}
        self._makeelement = makeelement or etree.Element

    @property
    def etree(self):
        return ElementTree(self._root)

    def setDocumentLocator(self, locator):
        pass

    def startDocument(self):
        pass

    def endDocument(self):
        pass

    def startPrefixMapping(self, prefix, uri):
        self._new_mappings[prefix] = uri

    def endPrefixMapping(self, prefix):
        pass

    def startElementNS(self, ns_name, qname, attributes=None):
        attrib = {}
        if attributes:
            for name, value in attributes.items():
                attrib[_clark(name) if isinstance(name, tuple) else name] = value
        nsmap = self._new_mappings or None
        self._new_mappings = {}
        tag = _clark(ns_name) if isinstance(ns_name, tuple) else ns_name
        if self._stack:
            element = SubElement(self._stack[-1], tag, attrib, nsmap=nsmap)
        else:
            element = self._makeelement(tag, attrib, nsmap=nsmap) if nsmap else self._makeelement(tag, attrib)
            self._root = element
            for sibling in self._siblings:
                element.addprevious(sibling)
        self._stack.append(element)

    def endElementNS(self, ns_name, qname):
        element = self._stack.pop()
        tag = _clark(ns_name) if isinstance(ns_name, tuple) else ns_name
        if element.tag != tag:
            raise SaxError(f"Unexpected element closed: {tag}")

    def startElement(self, name, attributes=None):
        self.startElementNS((None, name), name, dict(attributes.items()) if attributes else None)

    def endElement(self, name):
        self.endElementNS((None, name), name)

    def characters(self, data):
        if not self._stack:
            return
        element = self._stack[-1]
        if len(element):
            last = element[-1]
            last.tail = (last.tail or "") + data
        else:
            element.text = (element.text or "") + data

    ignorableWhitespace = characters

    def processingInstruction(self, target, data):
        pi = ProcessingInstruction(target, data)
        if self._stack:
            self._stack[-1].append(pi)
        elif self._root is not None:
            self._root.addnext(pi)
        else:
            self._siblings.append(pi)


class _Attributes(dict):
    """The attributes of a start event: (uri, local) -> value, with their qualified names."""

    def __init__(self, values, qnames):
        dict.__init__(self, values)
        self._qnames = qnames

    def getValue(self, name):
        return self[name]

    def getValueByQName(self, qname):
        for name, written in self._qnames.items():
            if written == qname:
                return self[name]
        raise KeyError(qname)

    def getNameByQName(self, qname):
        for name, written in self._qnames.items():
            if written == qname:
                return name
        raise KeyError(qname)

    def getQNameByName(self, name):
        return self._qnames[name]

    def getNames(self):
        return list(self.keys())

    def getQNames(self):
        return [self._qnames[name] for name in self.keys()]

    def getLength(self):
        return len(self)

    def getType(self, name):
        return "CDATA"


class ElementTreeProducer:
    """Reports a tree (or an element's subtree) as SAX events to content_handler."""

    def __init__(self, element_or_tree, content_handler):
        self._element = element_or_tree.getroot() if hasattr(element_or_tree, "getroot") else element_or_tree
        self._handler = content_handler

    def saxify(self):
        handler = self._handler
        handler.startDocument()
        self._element_events(self._element, {})
        handler.endDocument()

    def _qname(self, tag, scope, declared):
        if tag[:1] != "{":
            return (None, tag), tag
        uri, _, local = tag[1:].partition("}")
        prefix = next((p for p, u in scope.items() if u == uri), False)
        if prefix is False:
            prefix = f"ns{len(scope)}"
            scope[prefix] = uri
            declared.append((prefix, uri))
        return (uri, local), f"{prefix}:{local}" if prefix else local

    def _element_events(self, top, outer):
        handler = self._handler
        stack = [(top, dict(outer), None)]
        while stack:
            node, scope, closing = stack.pop()
            if closing is not None:
                name, qname, declared = closing
                handler.endElementNS(name, qname)
                for prefix, _ in reversed(declared):
                    handler.endPrefixMapping(prefix)
                if node.tail:  # the top element's too, as lxml reports it
                    handler.characters(node.tail)
                continue
            if not isinstance(node.tag, str):
                if node.tag is ProcessingInstruction:
                    handler.processingInstruction(node.target, node.text)
                if node.tail:
                    handler.characters(node.tail)
                continue
            declared = [(p, u) for p, u in (getattr(node, "_nsmap", None) or {}).items() if scope.get(p) != u]
            scope = {**scope, **dict(declared)}
            name, qname = self._qname(node.tag, scope, declared)
            values, qnames = {}, {}
            for key, value in node.items():
                key_name, key_qname = self._qname(key, scope, declared) if key[:1] == "{" else ((None, key), key)
                values[key_name], qnames[key_name] = value, key_qname
            for prefix, uri in declared:
                handler.startPrefixMapping(prefix, uri)
            handler.startElementNS(name, qname, _Attributes(values, qnames))
            if node.text:
                handler.characters(node.text)
            stack.append((node, scope, (name, qname, declared)))
            for child in reversed(list(node)):
                stack.append((child, scope, None))


def saxify(element_or_tree, content_handler):
    """Reports a tree as SAX events to content_handler."""
    return ElementTreeProducer(element_or_tree, content_handler).saxify()

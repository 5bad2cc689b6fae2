"""Custom element classes, as lxml has them: ElementBase (and CommentBase,
PIBase, EntityBase) subclasses chosen per node by a class lookup set on a
parser (parser.set_element_class_lookup) or for the whole module
(set_element_class_lookup):

    lookup = etree.ElementNamespaceClassLookup()
    lookup.get_namespace("urn:x")["item"] = Item      # {urn:x}item elements are Items
    parser = etree.XMLParser(); parser.set_element_class_lookup(lookup)
    root = etree.fromstring(text, parser)

A node gets its class when it is made (Element(), SubElement(),
makeelement()) or read; the class's _init() then runs."""

import threading

from ._etree_element import CLASS_HOOK, PI, Comment, Element, Entity, _Comment, _Entity, _ProcessingInstruction, _split

__all__ = ["ElementBase", "CommentBase", "PIBase", "EntityBase", "ElementClassLookup", "FallbackElementClassLookup",
           "ElementDefaultClassLookup", "ElementNamespaceClassLookup", "AttributeBasedElementClassLookup",
           "ParserBasedElementClassLookup", "CustomElementClassLookup", "PythonElementClassLookup",
           "set_element_class_lookup", "lookup_for", "assign_classes", "assign_class"]


class ElementBase(Element):
    """Base of custom element classes: MyElement(*children, attrib=None,
    nsmap=None, **attributes) makes an element named by the class's TAG (or
    the class name); strings among the children become text. Subclasses
    put their set-up in _init(), not __init__."""

    def __init__(self, *children, attrib=None, nsmap=None, **_extra):
        tag = getattr(type(self), "TAG", None) or type(self).__name__
        namespace = getattr(type(self), "NAMESPACE", None)
        if namespace and tag[:1] != "{":
            tag = f"{{{namespace}}}{tag}"
        Element.__init__(self, tag, attrib or {}, nsmap, **_extra)
        for child in children:
            if isinstance(child, str):
                if len(self):
                    self[-1].tail = (self[-1].tail or "") + child
                else:
                    self.text = (self.text or "") + child
            else:
                self.append(child)
        self._init()

    def _init(self):
        """Called once the element exists; subclasses set themselves up here."""

    def makeelement(self, _tag, attrib=None, nsmap=None, **_extra):
        """A new element of the class the lookup names for it (not this one's)."""
        return Element(_tag, attrib or {}, nsmap, **_extra)


class _NodeBase:
    """Construction shared by CommentBase, PIBase and EntityBase: the node
    of the base class, filled by _fill(*args), then _init()."""

    def __init__(self, *args):
        self._base.__init__(self, self._tag_of)
        self._fill(*args)
        self._init()

    def _init(self):
        pass


class CommentBase(_NodeBase, _Comment):
    _base, _tag_of = _Comment, staticmethod(Comment)

    def _fill(self, text=None):
        self.text = text


class PIBase(_NodeBase, _ProcessingInstruction):
    _base, _tag_of = _ProcessingInstruction, staticmethod(PI)

    def _fill(self, target, text=None):
        self._target, self.text, self._bare = target, text or "", text is None


class EntityBase(_NodeBase, _Entity):
    _base, _tag_of = _Entity, staticmethod(Entity)

    def _fill(self, name):
        self.text = name


def _kind(node):
    tag = node.tag
    if isinstance(tag, str):
        return "element"
    return {Comment: "comment", Entity: "entity"}.get(tag, "PI")


class ElementClassLookup:
    """Base of the lookups: _lookup(node) is the class for node, or None."""

    def _lookup(self, node):
        return None


class FallbackElementClassLookup(ElementClassLookup):
    def __init__(self, fallback=None):
        self.fallback = fallback

    def set_fallback(self, lookup):
        self.fallback = lookup

    def _lookup_fallback(self, node):
        return self.fallback._lookup(node) if self.fallback is not None else None


class ElementDefaultClassLookup(ElementClassLookup):
    """One class for each kind of node: element, comment, pi, entity."""

    def __init__(self, element=None, comment=None, pi=None, entity=None):
        self.element_class, self.comment_class, self.pi_class, self.entity_class = element, comment, pi, entity

    def _lookup(self, node):
        return {"element": self.element_class, "comment": self.comment_class, "PI": self.pi_class,
                "entity": self.entity_class}[_kind(node)]


class _NamespaceRegistry(dict):
    """Classes by local name (None: any other name) in one namespace;
    usable as a decorator: @namespace('name') or @namespace."""

    def __call__(self, name_or_class):
        if isinstance(name_or_class, type):
            self[None] = name_or_class
            return name_or_class

        def register(cls):
            self[name_or_class] = cls
            return cls
        return register

    def __setitem__(self, name, cls):
        if not (isinstance(cls, type) and issubclass(cls, ElementBase)):
            from ._etree_exceptions import NamespaceRegistryError
            raise NamespaceRegistryError("Registered element classes must be subtypes of ElementBase")
        dict.__setitem__(self, name, cls)

    def update(self, other):
        for name, cls in dict(other).items():
            self[name] = cls

    def clear(self):
        dict.clear(self)


class ElementNamespaceClassLookup(FallbackElementClassLookup):
    """Element classes by the namespace and local name of the tag."""

    def __init__(self, fallback=None):
        super().__init__(fallback if fallback is not None else ElementDefaultClassLookup())
        self._namespaces = {}

    def get_namespace(self, ns_uri):
        key = ns_uri or None
        registry = self._namespaces.get(key)
        if registry is None:
            registry = self._namespaces[key] = _NamespaceRegistry()
        return registry

    def _lookup(self, node):
        if _kind(node) == "element":
            uri, local = _split(node.tag)
            registry = self._namespaces.get(uri or None)
            if registry:
                found = registry.get(local) or dict.get(registry, None)
                if found is not None:
                    return found
        return self._lookup_fallback(node)


class AttributeBasedElementClassLookup(FallbackElementClassLookup):
    """Element classes by the value of one attribute."""

    def __init__(self, attribute_name, class_mapping, fallback=None):
        super().__init__(fallback if fallback is not None else ElementDefaultClassLookup())
        self._name = attribute_name
        self._mapping = dict(class_mapping)

    def _lookup(self, node):
        if _kind(node) == "element":
            found = self._mapping.get(node.get(self._name))
            if found is not None:
                return found
        return self._lookup_fallback(node)


class ParserBasedElementClassLookup(FallbackElementClassLookup):
    """The lookup of the parser that reads the document."""

    def __init__(self, fallback=None):
        super().__init__(fallback if fallback is not None else ElementDefaultClassLookup())

    def _lookup(self, node):
        return self._lookup_fallback(node)


class CustomElementClassLookup(FallbackElementClassLookup):
    """Subclasses answer lookup(type, doc, namespace, name) with a class or None."""

    def __init__(self, fallback=None):
        super().__init__(fallback if fallback is not None else ElementDefaultClassLookup())

    def lookup(self, type, doc, namespace, name):
        return None

    def _lookup(self, node):
        uri, local = _split(node.tag) if isinstance(node.tag, str) else (None, None)
        found = self.lookup(_kind(node), None, uri, local)
        return found if found is not None else self._lookup_fallback(node)


class PythonElementClassLookup(FallbackElementClassLookup):
    """Subclasses answer lookup(doc, element) with a class or None."""

    def __init__(self, fallback=None):
        super().__init__(fallback if fallback is not None else ElementDefaultClassLookup())

    def lookup(self, doc, element):
        return None

    def _lookup(self, node):
        found = self.lookup(None, node) if _kind(node) == "element" else None
        return found if found is not None else self._lookup_fallback(node)


# The module-wide lookup (set_element_class_lookup), per process as in lxml.
_module = {"lookup": None}
_lock = threading.Lock()


def set_element_class_lookup(lookup=None):
    with _lock:
        _module["lookup"] = lookup
    if lookup is not None:
        enable_hook()


def _new_element(element):
    lookup = lookup_for(None)
    if lookup is not None:
        assign_class(element, lookup)


def enable_hook():
    """Makes Element() and the parsers ask the lookups from now on."""
    if not CLASS_HOOK:
        CLASS_HOOK.append(_new_element)


def set_parser_lookup(parser, lookup):
    parser._class_lookup = lookup
    if lookup is not None:
        enable_hook()


def parser_makeelement(parser, _tag, attrib=None, nsmap=None, **_extra):
    element = Element.__new__(Element)
    Element.__init__(element, _tag, attrib or {}, nsmap, **_extra)
    lookup = lookup_for(parser)
    if lookup is not None:
        assign_class(element, lookup)
    return element


def lookup_for(parser):
    """The lookup that places the nodes a parser reads (or that Element()
    makes, parser None): the parser's own, the default parser's, the module's."""
    found = getattr(parser, "_class_lookup", None)
    if found is None and parser is None:
        from ._etree_shortcuts import current_default_parser
        found = getattr(current_default_parser(), "_class_lookup", None)
    return found if found is not None else _module["lookup"]


_BASES = {"element": Element, "comment": _Comment, "PI": _ProcessingInstruction, "entity": _Entity}


def assign_class(node, lookup):
    """Gives node the class lookup names for it, then runs its _init()."""
    cls = lookup._lookup(node)
    if cls is None or cls is type(node) or not issubclass(cls, _BASES[_kind(node)]):
        return
    node.__class__ = cls
    init = getattr(node, "_init", None)
    if init is not None:
        init()


def assign_classes(root, lookup):
    """assign_class over the subtree of root and the nodes beside it."""
    for node in list(root.iter()) + list(root._prolog or ()) + list(root._epilog or ()):
        assign_class(node, lookup)

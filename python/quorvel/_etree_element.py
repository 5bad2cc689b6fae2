"""The element model of quorvel.etree: plain Python objects with the
ElementTree interface and lxml's tree navigation (getparent, siblings,
nsmap, addnext...).

An element knows its parent (the last one it was put under); appending an
element that sits under another parent moves it there, as lxml does.
"""

import copy as _copy
import warnings

from ._etree_checks import (_TEXT_MESSAGE, check_attribute_name, check_attributes, check_entity_name,
                            check_instruction, check_prefix, check_tag, check_text)
from ._etree_conventions import LXML

__all__ = ["Element", "SubElement", "Comment", "ProcessingInstruction", "PI", "CDATA", "Entity", "_SectionedText",
           "QName", "iselement", "root_siblings"]


def _check_element(value):
    if not isinstance(value, Element):
        raise TypeError(f"expected an Element, not {type(value).__name__}")


def _split(tag):
    """(namespace or None, local name) of a '{uri}local' tag."""
    if isinstance(tag, str) and tag[:1] == "{":
        uri, _, local = tag[1:].partition("}")
        return uri, local
    return None, tag


# A mark in copy.deepcopy()'s memo while the children of the element it
# was called for are copied.
_XML_BASE = "{http://www.w3.org/XML/1998/namespace}base"
# Filled (_etree_classes) once a custom element class lookup is set: gives
# a new element the class the lookup names.
CLASS_HOOK = []
_COPY_BELOW_TOP = "quorvel.etree: below the top of a deep copy"


class _NoChildren(list):
    """The children of an element that has never had any: one empty list
    shared by all of them, which nothing changes (the native builder makes
    no list for the many elements without children; an element takes a
    list of its own when it is given its first child)."""

    __slots__ = ()

    def _frozen(self, *args, **kwargs):
        raise TypeError("the shared empty children list cannot change")

    append = insert = extend = remove = pop = clear = sort = reverse = _frozen
    __setitem__ = __delitem__ = __iadd__ = __imul__ = _frozen


class _NoAttributes(dict):
    """The attributes of an element that has never had any, shared as
    _NoChildren is; Element.attrib gives the element a dict of its own."""

    __slots__ = ()
    _xcache = None

    def _frozen(self, *args, **kwargs):
        raise TypeError("the shared empty attribute dict cannot change")

    __setitem__ = __delitem__ = __ior__ = setdefault = update = pop = popitem = clear = _frozen


_NO_CHILDREN = _NoChildren()
_NO_ATTRIBUTES = _NoAttributes()


class Element:
    """An element: tag, attrib (a dict), text, tail and a list of children."""

    # Set by __init__; an element the native builder made without
    # attributes or children reads these until it is given its own.
    _attrib = _NO_ATTRIBUTES
    _children = _NO_CHILDREN
    _parent = None
    _nsmap = None  # the namespace declarations made on this element: prefix (None: default) -> uri
    _explicit_nsmap = False
    _generated = None  # the prefixes of _nsmap made up for names nothing declared (lxml's ns0, ns1, ...)
    _ns_counter = 0  # on a root: the number in the next made-up prefix of its tree
    _tag_prefix = None  # the prefix ("": default) the tag took when renamed or moved, or None
    sourceline = None
    _tag = None
    _text = None
    _tail = None
    _xcache = None  # the library copy of the tree this element is in (_etree_xpath)
    # On a root read from a document: the comments and processing
    # instructions before it and after it (lists), or None.
    _prolog = None
    _epilog = None
    _conventions = LXML  # the face the element belongs to (_etree_conventions)

    # tag, text and tail can be set but not deleted, as in ElementTree.
    def _get_tag(self):
        return self._tag

    def _set_tag(self, value):
        if self._conventions.checks_names:
            check_tag(value)
            if isinstance(value, str) and value[:2] == "{}":
                value = value[2:]
        if self._xcache is not None:
            self._xcache.drop()
        renamed = self._attrib is not None and self._conventions.scoped_prefixes
        self._tag = value
        if renamed:
            self._claim_namespaces()
            # A renamed element takes the nearest declaration of its
            # namespace, its own ones included (lxml's search).
            uri = _split(value)[0] if isinstance(value, str) else None
            prefix = next((p for p, u in self.nsmap.items() if u == uri), False) if uri else False
            self._tag_prefix = None if prefix is False else prefix or ""

    def _get_text(self):
        return self._text

    def _set_text(self, value):
        if isinstance(value, QName):
            uri, local = _split(value.text)
            if uri is not None and self._conventions.scoped_prefixes:
                prefix = self._prefix_for(uri, False)  # lxml writes the name as the tree spells it
                value = f"{prefix}:{local}" if prefix else local
            else:
                value = value.text
        if self._conventions.checks_names:
            value = _string(value, True, CDATA)
            check_text(value)
            if type(value) is CDATA:
                value = _SectionedText(((value._text, True),))  # reads as its text, written as a section
        copy = self._xcache
        if copy is not None and not copy.set_text(self, value, False):
            copy.drop()  # the copy follows where it can
        self._text = value

    def _get_tail(self):
        return self._tail

    def _set_tail(self, value):
        if self._conventions.checks_names:
            value = _string(value, True, CDATA)
            check_text(value)
            if type(value) is CDATA:
                value = _SectionedText(((value._text, True),))
        copy = self._xcache
        if copy is not None and not copy.set_text(self, value, True):
            copy.drop()
        self._tail = value

    def _get_attrib(self):
        attrib = self._attrib
        if attrib is _NO_ATTRIBUTES:
            attrib = self._attrib = _Attrib()
            attrib._checks = self._conventions.checks_names
            attrib._xcache = self._xcache
        return attrib

    def _own_children(self):
        """The children list, the element's own one (to change)."""
        children = self._children
        if children is _NO_CHILDREN:
            children = self._children = []
        return children

    def _set_attrib(self, value):
        if self._xcache is not None:
            self._xcache.drop()
        self._attrib = value

    attrib = property(_get_attrib, _set_attrib, doc="The attributes: a dict of name to value.")
    tag = property(_get_tag, _set_tag, doc="The element's name ('{uri}local'), or Comment/PI for those nodes.")
    text = property(_get_text, _set_text, doc="The text before the first child, or None.")
    tail = property(_get_tail, _set_tail, doc="The text after the element's end tag, or None.")

    def __init__(self, tag, attrib={}, nsmap=None, **extra):
        self._setup(tag, attrib, nsmap, extra)
        if self._conventions.scoped_prefixes:
            self._claim_namespaces()
        if CLASS_HOOK and type(self) is Element:
            CLASS_HOOK[0](self)

    def _setup(self, tag, attrib, nsmap, extra):
        if attrib is None:
            attrib = {}
        if not isinstance(attrib, dict):
            raise TypeError(f"attrib must be dict, not {type(attrib).__name__}")
        if nsmap is not None and not isinstance(nsmap, dict):
            extra["nsmap"] = nsmap  # an attribute that happens to be called nsmap
            nsmap = None
        if isinstance(tag, QName):
            tag = tag.text
        self._attrib = None  # not set up yet (the tag setter asks)
        self.tag = tag
        self._xcache = None  # in the instance's own layout: pointing it at a copy allocates nothing
        if extra and self._conventions.keywords_first:
            attrib, extra = _keywords_first(attrib, extra), None
        self.attrib = _new_attrib(attrib, extra, self._conventions.checks_names)
        self._children = []
        self._parent = None
        self._nsmap = dict(nsmap) if nsmap else None
        if nsmap:
            if self._conventions.checks_names:
                for prefix in nsmap:
                    check_prefix(prefix)
            self._explicit_nsmap = True  # the writer then keeps these prefixes
        self.sourceline = None

    def _claim_namespaces(self):
        """Declares on the element the namespaces of its tag and attribute
        names that are not in scope, as lxml does when an element is made:
        with the registered prefix, else the tree's next ns0, ns1, ..."""
        tag = self._tag
        if isinstance(tag, str) and tag[:1] == "{":
            self._prefix_for(tag[1:].partition("}")[0], False)
        for key in self._attrib:
            if isinstance(key, str) and key[:1] == "{":
                self._prefix_for(key[1:].partition("}")[0], True)

    def _prefix_for(self, uri, attribute):
        """The prefix of uri in the element's scope ("" for the default
        namespace, which attributes do not take), declared here when
        there is none."""
        if uri == "http://www.w3.org/XML/1998/namespace":
            return "xml"
        # The nearest declaration first, as nsmap lists them, without
        # making nsmap: new elements in a namespace ask this each.
        shadowed = set()
        node = self
        while node is not None:
            own = node._nsmap
            if own:
                for prefix, known in own.items():
                    if prefix not in shadowed:
                        if known == uri and (prefix or not attribute):
                            return prefix or ""
                        shadowed.add(prefix)
            node = node._parent
        scope = self.nsmap
        from ._etree_prefixes import LXML_PREFIXES
        from ._etree_write import namespace_map
        prefix = namespace_map.get(uri) or LXML_PREFIXES.get(uri)
        if prefix is None or prefix in scope:
            root = self
            while root._parent is not None:
                root = root._parent
            counter = root._ns_counter
            while f"ns{counter}" in scope:
                counter += 1
            prefix = f"ns{counter}"
            root._ns_counter = counter + 1
        self._nsmap = dict(self._nsmap or ())
        self._nsmap[prefix] = uri
        self._generated = (self._generated or ()) + (prefix,)
        return prefix

    def _unclaim_namespaces(self):
        """Takes back the declarations _claim_namespaces made."""
        if self._generated:
            own = self._nsmap
            for prefix in self._generated:
                own.pop(prefix, None)
            self._nsmap = own or None
            self._generated = None
        self.__dict__.pop("_ns_counter", None)

    def _drop_redundant(self, parent):
        """Drops the declarations of an element put under parent whose
        namespaces parent's scope already declares, as lxml does: the
        element and its attributes then take the prefix in scope (a
        default namespace serves the element, not its attributes)."""
        scope = parent.nsmap
        own = self._nsmap
        on_attributes = {key[1:].partition("}")[0] for key in self._attrib
                         if isinstance(key, str) and key[:1] == "{"}
        remake = []
        for prefix, uri in list(own.items()):
            above = [p for p, u in scope.items() if u == uri]
            if above and (any(above) or uri not in on_attributes):
                del own[prefix]
            elif above:
                # The default namespace here: the elements take it; the
                # attributes keep a prefix, made anew when this one names
                # another namespace here.
                for node in _subtree(self):
                    if node._tag_prefix is None and isinstance(node.tag, str) and _split(node.tag)[0] == uri:
                        node._tag_prefix = ""
                del own[prefix]
                if prefix in scope:
                    remake.append(uri)
                else:
                    own[prefix] = uri  # declared anew, after the others
        self._nsmap = own or None
        if self._generated:
            self._generated = tuple(p for p in self._generated if p in own) or None
        for uri in remake:
            self._prefix_for(uri, True)

    def _declare_moved(self, old_scope):
        """Declares on an element moved to another place the namespaces
        its subtree's names took from above its old place and the new
        place lacks, as lxml does: with the old prefix when it is free."""
        scope = self.nsmap
        inner = set()
        for node in _subtree(self):
            if node is not self and node._nsmap:
                inner.update(node._nsmap.values())
        for node in _subtree(self):
            if not isinstance(node.tag, str):
                continue
            for i, name in enumerate((node.tag, *node._attrib)):
                if not isinstance(name, str) or name[:1] != "{":
                    continue
                uri = name[1:].partition("}")[0]
                if uri in inner or uri == "http://www.w3.org/XML/1998/namespace" or any(
                        u == uri and (p or i == 0) for p, u in scope.items()):
                    continue
                prefix = next((p for p, u in old_scope.items() if u == uri and p), None)
                if prefix is None or prefix in scope:
                    prefix = self._prefix_for(uri, i > 0)
                else:
                    self._nsmap = dict(self._nsmap or ())
                    self._nsmap[prefix] = uri
                    self._generated = (self._generated or ()) + (prefix,)
                scope[prefix] = uri

    # -- container protocol
    def __repr__(self):
        tag = repr(self.tag) if self._conventions.quoted_repr else self.tag
        return f"<{type(self).__name__} {tag} at {id(self):#x}>"

    def makeelement(self, tag, attrib):
        return self.__class__(tag, attrib)

    def __len__(self):
        return len(self._children)

    def __bool__(self):
        warnings.warn("The behavior of this method will change in future versions.  "
                      "Use specific 'len(elem)' or 'elem is not None' test instead.",
                      FutureWarning, stacklevel=2)
        return len(self._children) != 0

    def __getitem__(self, index):
        return self._children[index]

    def __setitem__(self, index, element):
        if isinstance(index, slice):
            elements = list(element)
            for item in elements:
                _check_element(item)
            old = self._children[index]
            self._own_children()[index] = elements
            self._release(old)
            for item in elements:
                self._adopt(item)
        else:
            _check_element(element)
            old = self._children[index]
            self._children[index] = element
            self._release([old])
            self._adopt(element)

    def __delitem__(self, index):
        old = self._children[index]
        del self._own_children()[index]
        self._release(old if isinstance(index, slice) else [old])

    def __iter__(self):
        return iter(self._children)

    def __copy__(self):
        twin = self.makeelement(self.tag, self.attrib)
        if self._conventions.scoped_prefixes and isinstance(self.tag, str):
            twin._nsmap = {**self.nsmap, **(twin._nsmap or {})} or None  # the declarations in scope come along
        twin.text = self.text
        twin.tail = self.tail
        twin._children[:] = self._children
        return twin

    def __deepcopy__(self, memo):
        top = _COPY_BELOW_TOP not in memo  # the element copy.deepcopy() was called for
        twin = self.makeelement(_copy.deepcopy(self.tag, memo), _copy.deepcopy(self.attrib, memo))
        twin.text = _copy.deepcopy(self.text, memo)
        twin.tail = _copy.deepcopy(self.tail, memo)
        if isinstance(twin, Element):
            twin._unclaim_namespaces()
        own = dict(self._nsmap) if self._nsmap else {}
        if top and self._parent is not None:
            # The copy declares the namespaces it uses from above, in the
            # order they are met, as lxml's copy does.
            scope = self._parent.nsmap
            for node in self.iter():
                if not isinstance(node.tag, str):
                    continue
                for name in (node.tag, *node.attrib):
                    uri = _split(name)[0] if isinstance(name, str) else None
                    if uri and uri not in own.values():
                        prefix = next((p for p, u in scope.items() if u == uri), False)
                        if prefix is not False and prefix not in own:
                            own[prefix] = uri
        twin._nsmap = own or None
        twin._generated = self._generated
        if top:
            memo[_COPY_BELOW_TOP] = True
        try:
            children = []
            for child in self._children:
                copied = _copy.deepcopy(child, memo)
                _check_element(copied)
                children.append(copied)
        finally:
            if top:
                del memo[_COPY_BELOW_TOP]
        for child in children:
            child._parent = twin
        twin._children = children
        return twin

    def __getstate__(self):
        return {"tag": self.tag, "attrib": self.attrib, "text": self.text, "tail": self.tail,
                "_children": list(self._children)}

    def __setstate__(self, state):
        children = state.get("_children", [])
        for child in children:
            _check_element(child)
        attrib = state.get("attrib", {})
        if not isinstance(attrib, dict):
            raise TypeError("attrib must be dict")
        self._attrib = None
        self.tag = state["tag"]
        self.attrib = attrib
        self.text = state.get("text")
        self.tail = state.get("tail")
        self._children = list(children)
        self._parent = None
        self._nsmap = None
        self.sourceline = None
        for child in self._children:
            child._parent = self

    # -- editing
    def _adopt(self, element):
        if self._xcache is not None:
            self._xcache.drop()
        if getattr(element, "_xcache", None) is not None:
            element._xcache.drop()
        old = getattr(element, "_parent", None)
        scoped = getattr(getattr(element, "_conventions", None), "scoped_prefixes", False)
        old_scope = old.nsmap if scoped and old is not None and old is not self else None
        if old is not None and old is not self and self._conventions.one_parent:
            siblings = old._children
            for i, child in enumerate(siblings):
                if child is element:
                    del siblings[i]
                    break
        element._parent = self
        if scoped:
            # lxml drops the declarations the new place makes already,
            # throughout the subtree put there.
            for node in _subtree(element):
                if node._nsmap and isinstance(node.tag, str):
                    node._drop_redundant(node._parent)
        if old_scope:
            element._declare_moved(old_scope)

    def _release(self, elements):
        if self._xcache is not None:
            self._xcache.drop()
        for element in elements:
            if element._parent is self and not any(c is element for c in self._children):
                element._parent = None

    def _take_out_own(self, element):
        """Takes element out of this element's children when it is one of
        them: a child put in again moves, as in lxml (a tree holds each
        element once)."""
        if getattr(element, "_parent", None) is self and self._conventions.one_parent:
            children = self._children
            for i, child in enumerate(children):
                if child is element:
                    del children[i]
                    return

    def append(self, subelement):
        _check_element(subelement)
        if subelement is self:
            raise ValueError("cannot append parent to itself")
        if subelement._children and self._parent is not None and self._conventions.one_parent:
            _refuse_ancestor(self, subelement)
        self._take_out_own(subelement)
        self._adopt(subelement)
        self._own_children().append(subelement)

    def extend(self, elements):
        elements = list(elements)
        for element in elements:
            _check_element(element)
        for element in elements:
            self._adopt(element)
            self._own_children().append(element)

    def insert(self, index, subelement):
        _check_element(subelement)
        children = self._own_children()
        if getattr(subelement, "_parent", None) is self and self._conventions.one_parent:
            # A child moved within its parent lands before the child that
            # held the index before the move.
            position = max(index + len(children), 0) if index < 0 else min(index, len(children))
            anchor = children[position] if position < len(children) else None
            if anchor is subelement:
                return
            self._take_out_own(subelement)
            index = len(children) if anchor is None else next(i for i, c in enumerate(children) if c is anchor)
        self._adopt(subelement)
        children.insert(index, subelement)

    def remove(self, subelement):
        for i, child in enumerate(self._children):
            if child is subelement:
                del self._children[i]
                self._release([subelement])
                return
        for i, child in enumerate(self._children):
            if child == subelement:
                del self._children[i]
                self._release([child])
                return
        raise ValueError("list.remove(x): x not in list")

    def clear(self, keep_tail=False):
        # Streaming loops call this on every element they read: the fields
        # are set here, without the setters' checks (None always passes).
        if self._xcache is not None:
            self._xcache.drop()
        children = self._children
        if children:
            self._children = _NO_CHILDREN
            for child in children:
                if child._parent is self:
                    child._parent = None
        attrib = self._attrib
        if attrib:
            attrib.clear()
        self._text = None
        if not keep_tail:
            self._tail = None

    def index(self, child, start=None, stop=None):
        children = self._children
        lo = 0 if start is None else start
        hi = len(children) if stop is None else stop
        for i in range(*slice(lo, hi).indices(len(children))):
            if children[i] is child:
                return i
        raise ValueError("element is not a child")

    def replace(self, old, new):
        _check_element(new)
        i = self.index(old)
        self._adopt(new)
        i = self.index(old)
        self._children[i] = new
        self._release([old])

    def addnext(self, element):
        """Puts element right after this one; the text that followed this
        element now follows the new one (lxml's text-node model)."""
        if self._parent is None and isinstance(element, (_Comment, _ProcessingInstruction)):
            self._epilog = [element] + list(self._epilog or ())  # after the root
            return
        parent = self._require_parent("addnext")
        _check_element(element)
        if element is self:
            return
        parent._take_out_own(element)
        parent._adopt(element)
        parent._children.insert(parent.index(self) + 1, element)
        if self.tail:
            element.tail = (element.tail or "") + self.tail
            self.tail = None

    def addprevious(self, element):
        if self._parent is None and isinstance(element, (_Comment, _ProcessingInstruction)):
            self._prolog = list(self._prolog or ()) + [element]  # before the root
            return
        parent = self._require_parent("addprevious")
        _check_element(element)
        if element is self:
            return
        parent._take_out_own(element)
        parent._adopt(element)
        parent._children.insert(parent.index(self), element)

    def _require_parent(self, what):
        if self._parent is None:
            raise TypeError(f"{what}: the element has no parent")
        return self._parent

    # -- attributes
    def get(self, key, default=None):
        return self._attrib.get(key, default)

    def set(self, key, value):
        attrib = self.attrib
        if type(attrib) is _Attrib and attrib._xcache is self._xcache:
            attrib._store(key, value, self)  # the tree's library copy follows where it can
        else:
            self.attrib[key] = value

    def keys(self):
        return self.attrib.keys()

    def values(self):
        return self.attrib.values()

    def items(self):
        return self.attrib.items()

    # -- navigation (lxml)
    def getparent(self):
        return self._parent

    def getnext(self):
        parent = self._parent
        if parent is None:
            return self._epilog[0] if self._epilog else None
        i = parent.index(self) + 1
        return parent._children[i] if i < len(parent._children) else None

    def getprevious(self):
        parent = self._parent
        if parent is None:
            return self._prolog[-1] if self._prolog else None
        i = parent.index(self)
        return parent._children[i - 1] if i > 0 else None

    def getroottree(self):
        from ._etree_tree import ElementTree
        top = self
        while top._parent is not None:
            top = top._parent
        return ElementTree(top)

    def iterancestors(self, tag=None, *tags):
        match = _tag_matcher(tag, tags, not self._conventions.star_is_element)
        node = self._parent
        while node is not None:
            if match(node):
                yield node
            node = node._parent

    def itersiblings(self, tag=None, *tags, preceding=False):
        match = _tag_matcher(tag, tags, not self._conventions.star_is_element)
        parent = self._parent
        if parent is None:
            return
        i = parent.index(self)
        siblings = parent._children[:i][::-1] if preceding else parent._children[i + 1:]
        for sibling in siblings:
            if match(sibling):
                yield sibling

    def iterchildren(self, tag=None, *tags, reversed=False):
        match = _tag_matcher(tag, tags, not self._conventions.star_is_element)
        children = self._children[::-1] if reversed else list(self._children)
        for child in children:
            if match(child):
                yield child

    def iterdescendants(self, tag=None, *tags):
        match = _tag_matcher(tag, tags, not self._conventions.star_is_element)
        for node in self.iter():
            if node is not self and match(node):
                yield node

    @property
    def nsmap(self):
        """The namespaces in scope: prefix (None for the default) -> uri,
        the nearest declarations first."""
        merged = {}
        node = self
        while node is not None:
            if node._nsmap:
                for prefix, uri in node._nsmap.items():
                    if prefix not in merged:
                        merged[prefix] = uri
            node = node._parent
        return merged

    @property
    def prefix(self):
        uri, _ = _split(self.tag)
        if uri is None:
            return None
        hint = self._tag_prefix
        if hint is not None and self.nsmap.get(hint or None) == uri:
            return hint or None
        if self._generated and None not in self._nsmap and self._parent is not None and \
                self._parent.nsmap.get(None) == uri and not any(
                    u == uri and p not in self._generated for p, u in self._nsmap.items()):
            return None  # the default namespace of its place, the made-up prefix serving attributes
        for prefix, value in self.nsmap.items():
            if value == uri:
                return prefix
        return None

    @property
    def base(self):
        """The base URL: the xml:base attributes above and on the element
        resolved against the document's URL."""
        from urllib.parse import urljoin
        bases = []
        node = top = self
        while node is not None:
            value = node._attrib.get(_XML_BASE) if node._attrib else None
            if value is not None:
                bases.append(value)
            top, node = node, node._parent
        url = getattr(top, "_base_url", None)
        for value in reversed(bases):
            url = urljoin(url, value) if url else value
        return url

    @base.setter
    def base(self, url):
        if url is None:
            self.attrib.pop(_XML_BASE, None)
        else:
            self.set(_XML_BASE, url)

    # -- iteration and search
    def iter(self, tag=None, *tags):
        if tag is None and not tags:
            return _subtree(self)
        return self._iter_matching(tag, tags)

    def _iter_matching(self, tag, tags):
        match = _tag_matcher(tag, tags, not self._conventions.star_is_element)
        stack = [iter([self])]
        while stack:
            for node in stack[-1]:
                if match(node):
                    yield node
                stack.append(iter(node._children))
                break
            else:
                stack.pop()

    def getchildren(self):
        return list(self._children)

    def getiterator(self, tag=None):
        return list(self.iter(tag))

    def itertext(self, tag=None, *tags, with_tail=True):
        """The texts of the subtree in document order; with tags, those of
        the matching nodes only; with_tail=False leaves tails out."""
        if tag is not None or tags or not with_tail:
            return self._itertext_matching(tag, tags, with_tail)
        return self._itertext_all()

    def _itertext_matching(self, tag, tags, with_tail):
        match = _tag_matcher(tag, tags)
        plain = tag is None and not tags
        for event, node in _walk_nodes(self):
            if event == "start":
                if node.text and isinstance(node.tag, str) and (plain or match(node)):
                    yield node.text
            elif with_tail and node is not self and node.tail and (plain or match(node)):
                yield node.tail

    def _itertext_all(self):
        tag = self.tag
        if not isinstance(tag, str) and tag is not None:
            return
        stack = [(self, True)]
        while stack:
            node, opening = stack.pop()
            if opening:
                t = node.text
                if t:
                    yield t
                stack.append((node, False))
                for child in reversed(node._children):
                    if isinstance(child.tag, str) or child.tag is None:
                        stack.append((child, True))
                    elif child.tail:
                        stack.append((_TailOnly(child), False))
            elif isinstance(node, _TailOnly):
                if node.element.tail:
                    yield node.element.tail
            elif node is not self:
                t = node.tail
                if t:
                    yield t

    def find(self, path, namespaces=None):
        from . import _etree_path
        return _etree_path.find(self, path, namespaces)

    def findtext(self, path, default=None, namespaces=None):
        from . import _etree_path
        return _etree_path.findtext(self, path, default, namespaces)

    def findall(self, path, namespaces=None):
        from . import _etree_path
        return _etree_path.findall(self, path, namespaces)

    def iterfind(self, path, namespaces=None):
        from . import _etree_path
        return _etree_path.iterfind(self, path, namespaces)

    def xpath(self, _path, namespaces=None, extensions=None, smart_strings=True, **variables):
        from . import _etree_xpath
        return _etree_xpath.evaluate(self, _path, namespaces, variables, smart_strings)


def _walk_nodes(top):
    """('start', node) and ('end', node) over the subtree of top; comments
    and processing instructions have an end only."""
    stack = [(top, False)]
    while stack:
        node, closing = stack.pop()
        if closing or not isinstance(node.tag, str):
            yield "end", node
            continue
        yield "start", node
        stack.append((node, True))
        stack.extend((child, False) for child in reversed(node._children))


def _refuse_ancestor(element, subelement):
    """Refuses to put subelement below element when it is element's ancestor."""
    node = element._parent
    while node is not None:
        if node is subelement:
            raise ValueError("cannot append parent to itself")
        node = node._parent


def _changed(element):
    """Drops the library copy of the element's tree. While a copy is live
    its tree is as it was copied, so every node of it points to the copy."""
    if element._xcache is not None:
        element._xcache.drop()


class _Attrib(dict):
    """An element's attributes: a dict that drops the library copy of the
    tree when it changes."""

    __slots__ = ("_xcache", "_checks")  # always set (_new_attrib): a slot read that can fail is slow

    def _changed(self):
        if self._xcache is not None:
            self._xcache.drop()

    def __setitem__(self, key, value):
        self._store(key, value, None)

    def _store(self, key, value, element):
        """Sets the attribute; the library copy, when there is one, makes
        the same change on element's copy where it can and is dropped
        otherwise."""
        if self._checks:
            if isinstance(key, QName):
                key = key.text
            if isinstance(value, QName) and value.namespace is None:
                value = value.text
            check_attribute_name(key)
            value = _string(value, False, QName)
            check_text(value)
        copy = self._xcache
        if copy is not None and (element is None or not copy.set_attribute(element, key, value)):
            copy.drop()
        dict.__setitem__(self, key, value)

    def __delitem__(self, key):
        self._changed()
        dict.__delitem__(self, key)

    def __ior__(self, other):
        if self._checks:
            check_attributes(dict(other))
        self._changed()
        return dict.__ior__(self, other)

    def clear(self):
        if self._xcache is not None:
            self._xcache.drop()
        dict.clear(self)

    def pop(self, *args):
        self._changed()
        return dict.pop(self, *args)

    def popitem(self):
        self._changed()
        return dict.popitem(self)

    def setdefault(self, key, default=None):
        if key not in self and self._checks:
            check_attribute_name(key)
            check_text(default)
        self._changed()
        return dict.setdefault(self, key, default)

    def update(self, *args, **kwargs):
        if self._checks:
            for value in check_attributes(dict(*args, **kwargs)).values():
                _string(value, False, QName)
        self._changed()
        dict.update(self, *args, **kwargs)

    def copy(self):
        return dict(self)

    def keys(self):
        return list(dict.keys(self)) if self._checks else dict.keys(self)

    def values(self):
        return list(dict.values(self)) if self._checks else dict.values(self)

    def items(self):
        return list(dict.items(self)) if self._checks else dict.items(self)

    def has_key(self, key):
        return key in self

    def __copy__(self):
        return _new_attrib(self, None, self._checks)

    def __deepcopy__(self, memo):
        return _new_attrib(_copy.deepcopy(dict(self), memo), None, self._checks)

    def __reduce__(self):
        return (_new_attrib, (dict(self), None, self._checks))


def _string(value, none_allowed, other=None):
    """lxml's rule for a text or an attribute value: a str, bytes (read
    as UTF-8), other's type, or None where allowed; else TypeError."""
    if isinstance(value, str) or (value is None and none_allowed) or (other is not None and isinstance(value, other)):
        return value
    if isinstance(value, bytes):
        if not value.isascii():
            raise ValueError(_TEXT_MESSAGE)
        return value.decode("ascii")
    raise TypeError(f"Argument must be bytes or unicode, got '{type(value).__name__}'")


def _new_attrib(items, extra=None, checks=True):
    attrib = _Attrib(items, **extra) if extra else _Attrib(items)
    attrib._checks = checks
    attrib._xcache = None
    if checks:
        for key, value in list(dict.items(attrib)):
            if not isinstance(value, str):
                dict.__setitem__(attrib, key, _string(value, False, QName))
        check_attributes(attrib)
    return attrib


def root_siblings(root):
    """(before, after): the comments and processing instructions beside a
    root read from a document, or None when there are none."""
    if root._parent is not None or not (root._prolog or root._epilog):
        return None
    return root._prolog or (), root._epilog or ()


def _subtree(element):
    """The element and its descendants in document order; children added or
    removed during the walk are seen as a walk over the live lists sees them."""
    stack = [iter((element,))]
    top = stack[-1]
    while True:
        node = next(top, None)
        if node is None:
            stack.pop()
            if not stack:
                return
            top = stack[-1]
            continue
        yield node
        if node._children:
            top = iter(node._children)
            stack.append(top)


class _TailOnly:
    __slots__ = ("element",)

    def __init__(self, element):
        self.element = element


def _tag_matcher(tag, more=(), any_node=False):
    """A test on nodes for iter(tag, *more) and its kin; any_node: '*'
    takes comments and processing instructions too (ElementTree's iter)."""
    tags = []
    for t in (tag,) + tuple(more):
        if isinstance(t, (list, tuple)):
            tags.extend(t)
        elif t is not None:
            tags.append(t)
    if not tags:
        return lambda node: True
    wanted = []
    for t in tags:
        if isinstance(t, QName):
            t = t.text
        if isinstance(t, str) and t[:2] == "{}":
            t = t[2:]  # no namespace
        wanted.append(t)

    def one(node, t):
        ntag = node.tag
        if any_node and t == "*":
            return True
        if t is Comment or t in _INSTRUCTION_TAGS or t is Entity:
            return ntag is t
        if t is Element:
            return isinstance(ntag, str)
        if not isinstance(t, str):
            return ntag == t
        if not isinstance(ntag, str):
            return ntag == t if ntag is not None and not callable(ntag) else False
        if t == "*":
            return True
        if "*" in t:
            uri, local = _split(t)
            nuri, nlocal = _split(ntag)
            if uri == "*":
                return local == "*" or local == nlocal
            if local == "*":
                return (uri or None) == nuri if uri is not None else True
        return ntag == t

    return lambda node: any(one(node, t) for t in wanted)


def _keywords_first(attrib, extra):
    """lxml's order of the attributes of a new element: the keyword ones,
    then those of the attrib dict."""
    merged = dict(extra)
    for key, value in attrib.items():
        merged.setdefault(key, value)
    return merged


def SubElement(parent, tag, attrib={}, nsmap=None, **extra):
    """A new element appended to parent."""
    if not isinstance(attrib, dict):
        raise TypeError(f"attrib must be dict, not {type(attrib).__name__}")
    if extra and getattr(parent, "_conventions", LXML).keywords_first:
        attrib = _keywords_first(attrib, extra)
    else:
        attrib = {**attrib, **extra}
    element = parent.makeelement(tag, attrib)
    claims = isinstance(element, Element) and element._conventions.scoped_prefixes
    if claims:
        element._unclaim_namespaces()
    parent.append(element)
    if nsmap:
        element._nsmap = dict(nsmap)
        element._explicit_nsmap = True
        if claims:  # lxml declares what the parent's scope does not say already
            above = parent.nsmap
            element._nsmap = {p: u for p, u in nsmap.items() if above.get(p) != u} or None
    if claims:
        element._claim_namespaces()  # in the scope of its parent, numbered in its tree
    return element


class _Leaf:
    """What comments, processing instructions and entity references refuse:
    children, and a new tag."""

    def append(self, element):
        raise TypeError(f"{type(self).__name__[1:]} nodes do not have children")

    extend = insert = append

    def _set_leaf_tag(self, value):
        if self._tag is not None:
            raise AttributeError(f"attribute 'tag' of '{type(self).__name__}' objects is not writable")
        Element._set_tag(self, value)

    tag = property(Element._get_tag, _set_leaf_tag)


class _Comment(_Leaf, Element):
    """A comment node; its tag is the Comment factory."""

    def __repr__(self):
        return f"<!--{self.text}-->"


class _ProcessingInstruction(_Leaf, Element):
    """A processing instruction; its tag is the ProcessingInstruction
    factory. lxml's form keeps the target apart and .text is the data;
    ElementTree's (_target None) has .text "target data"."""

    _target = None
    _bare = False

    def _get_target(self):
        if self._target is not None:
            return self._target
        return (self.text or "").split(" ", 1)[0]

    def _set_target(self, value):
        if self._target is not None:
            self._target = value
        else:
            rest = (self.text or "").partition(" ")[2]
            self.text = f"{value} {rest}" if rest else value

    target = property(_get_target, _set_target, doc="The target: the name after <?.")

    def get(self, key, default=None):
        """A pseudo-attribute of the data (href="..." in a stylesheet
        instruction)."""
        import re
        for name, _, value in re.findall(r"""([^\s=]+)\s*=\s*(["'])(.*?)\2""", self.text or ""):
            if name == key:
                return value
        return default

    def markup(self):
        """What is written between <? and ?>."""
        if self._target is None:
            return self.text
        if self.text:
            return f"{self._target} {self.text}"
        return f"{self._target} " if self._bare else self._target

    def __repr__(self):
        return f"<?{self.markup()}?>"

    def __copy__(self):
        twin = Element.__copy__(self)
        twin._target, twin._bare = self._target, self._bare
        return twin

    def __deepcopy__(self, memo):
        twin = Element.__deepcopy__(self, memo)
        twin._target, twin._bare = self._target, self._bare
        return twin

    def __getstate__(self):
        return {**Element.__getstate__(self), "_target": self._target, "_bare": self._bare}

    def __setstate__(self, state):
        Element.__setstate__(self, state)
        self._target = state.get("_target")
        self._bare = state.get("_bare", False)


class _Entity(_Leaf, Element):
    """An entity reference left in the tree."""

    @property
    def name(self):
        return self._text

    def _get_text(self):
        return f"&{self._text};"

    text = property(_get_text, Element._set_text)

    def __repr__(self):
        return f"&{self._text};"


def Comment(text=None):
    """A comment element (its tag is this function)."""
    if text is not None and ("--" in text or text[-1:] == "-"):
        raise ValueError("Comment may not contain '--' or end with '-'")
    element = _Comment(Comment)
    element.text = text
    return element


def ProcessingInstruction(target, text=None):
    """A processing instruction element (its tag is this function): .target
    the target, .text the data, as lxml has them."""
    check_instruction(target, text)
    element = _ProcessingInstruction(ProcessingInstruction)
    element._target = target
    element.text = text or ""  # lxml's .text of an instruction without data
    element._bare = text is None  # lxml writes <?target ?> for one made without data
    return element


def ProcessingInstructionAsText(target, text=None):
    """A processing instruction in ElementTree's form, .text "target data"
    (the standard library's face calls this ProcessingInstruction and PI;
    it is the tag of the instructions it makes)."""
    element = _ProcessingInstruction(ProcessingInstructionAsText)
    element.text = target if not text else f"{target} {text}"
    return element


ProcessingInstructionAsText.__name__ = ProcessingInstructionAsText.__qualname__ = "ProcessingInstruction"
_INSTRUCTION_TAGS = (ProcessingInstruction, ProcessingInstructionAsText)


PI = ProcessingInstruction


def Entity(name):
    """An entity reference node, written as &name;."""
    check_entity_name(name)
    element = _Entity(Entity)
    element.text = name
    return element


class CDATA:
    """Text to be written as a CDATA section: element.text = CDATA('...')."""

    def __init__(self, data):
        if isinstance(data, bytes):
            data = data.decode("utf-8")
        if "]]>" in data:
            raise ValueError("']]>' not allowed inside CDATA")
        self._text = data

    def __str__(self):
        return self._text


class _SectionedText(str):
    """Text read with CDATA sections kept (XMLParser(strip_cdata=False)):
    the characters as a str, and `sections`, (text, is_cdata) pairs, so
    that writing it gives the sections back."""

    sections = ()

    def __new__(cls, sections):
        text = super().__new__(cls, "".join(part for part, _ in sections))
        text.sections = tuple(sections)
        return text

    def __reduce__(self):
        return _SectionedText, (self.sections,)


class QName:
    """A qualified name: QName('{uri}local'), QName(uri, local) or
    QName(element); .text is the '{uri}local' form."""

    def __init__(self, text_or_uri_or_element, tag=None):
        value = text_or_uri_or_element
        if isinstance(value, Element):
            value = value.tag
        if isinstance(value, QName):
            value = value.text
        if isinstance(value, bytes):
            value = value.decode("utf-8")
        if isinstance(tag, bytes):
            tag = tag.decode("utf-8")
        if tag is not None:
            value = f"{{{value}}}{tag}" if value else tag
        if isinstance(value, str):
            check_tag(value)
            if isinstance(value, str) and value[:2] == "{}":
                value = value[2:]
        self.text = value

    @property
    def localname(self):
        return _split(self.text)[1]

    @property
    def namespace(self):
        return _split(self.text)[0]

    def __str__(self):
        return self.text

    def __repr__(self):
        return f"<{type(self).__name__} {self.text!r}>"

    def __hash__(self):
        return hash(self.text)

    def _key(self, other):
        return other.text if isinstance(other, QName) else other

    def __eq__(self, other):
        return self.text == self._key(other)

    def __ne__(self, other):
        return self.text != self._key(other)

    def __lt__(self, other):
        return self.text < self._key(other)

    def __le__(self, other):
        return self.text <= self._key(other)

    def __gt__(self, other):
        return self.text > self._key(other)

    def __ge__(self, other):
        return self.text >= self._key(other)


def iselement(element):
    """True for an element (of this module or any object with a tag)."""
    return isinstance(element, Element) or hasattr(element, "tag")

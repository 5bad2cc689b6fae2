"""The element model of quorvel.etree: plain Python objects with the
ElementTree interface and lxml's tree navigation (getparent, siblings,
nsmap, addnext...).

An element knows its parent (the last one it was put under); appending an
element that sits under another parent moves it there, as lxml does.
"""

import copy as _copy
import warnings

from ._etree_checks import check_attribute_name, check_attributes, check_tag, check_text

__all__ = ["Element", "SubElement", "Comment", "ProcessingInstruction", "PI", "CDATA", "Entity", "_SectionedText",
           "QName", "iselement"]


def _check_element(value):
    if not isinstance(value, Element):
        raise TypeError(f"expected an Element, not {type(value).__name__}")


def _split(tag):
    """(namespace or None, local name) of a '{uri}local' tag."""
    if isinstance(tag, str) and tag[:1] == "{":
        uri, _, local = tag[1:].partition("}")
        return uri, local
    return None, tag


class Element:
    """An element: tag, attrib (a dict), text, tail and a list of children."""

    _attrib = None
    _parent = None
    _nsmap = None
    _explicit_nsmap = False
    sourceline = None
    _tag = None
    _text = None
    _tail = None
    _xcache = None  # the library copy of the tree this element is in (_etree_xpath)

    # tag, text and tail can be set but not deleted, as in ElementTree.
    def _get_tag(self):
        return self._tag

    def _set_tag(self, value):
        check_tag(value)
        if self._xcache is not None:
            self._xcache.drop()
        self._tag = value

    def _get_text(self):
        return self._text

    def _set_text(self, value):
        if isinstance(value, QName):
            value = value.text
        check_text(value)
        if self._xcache is not None:
            self._xcache.drop()
        self._text = value

    def _get_tail(self):
        return self._tail

    def _set_tail(self, value):
        check_text(value)
        if self._xcache is not None:
            self._xcache.drop()
        self._tail = value

    def _get_attrib(self):
        return self._attrib

    def _set_attrib(self, value):
        if self._xcache is not None:
            self._xcache.drop()
        self._attrib = value

    attrib = property(_get_attrib, _set_attrib, doc="The attributes: a dict of name to value.")
    tag = property(_get_tag, _set_tag, doc="The element's name ('{uri}local'), or Comment/PI for those nodes.")
    text = property(_get_text, _set_text, doc="The text before the first child, or None.")
    tail = property(_get_tail, _set_tail, doc="The text after the element's end tag, or None.")

    def __init__(self, tag, attrib={}, nsmap=None, **extra):
        if attrib is None:
            attrib = {}
        if not isinstance(attrib, dict):
            raise TypeError(f"attrib must be dict, not {type(attrib).__name__}")
        if nsmap is not None and not isinstance(nsmap, dict):
            extra["nsmap"] = nsmap  # an attribute that happens to be called nsmap
            nsmap = None
        if isinstance(tag, QName):
            tag = tag.text
        self.tag = tag
        self._xcache = None  # in the instance's own layout: pointing it at a copy allocates nothing
        self.attrib = _new_attrib(attrib, extra)
        self._children = []
        self._parent = None
        self._nsmap = dict(nsmap) if nsmap else None
        if nsmap:
            self._explicit_nsmap = True  # the writer then keeps these prefixes
        self.sourceline = None

    # -- container protocol
    def __repr__(self):
        return f"<{type(self).__name__} {self.tag!r} at {id(self):#x}>"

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
            self._children[index] = elements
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
        del self._children[index]
        self._release(old if isinstance(index, slice) else [old])

    def __iter__(self):
        return iter(self._children)

    def __copy__(self):
        twin = self.makeelement(self.tag, self.attrib)
        twin.text = self.text
        twin.tail = self.tail
        twin._children[:] = self._children
        return twin

    def __deepcopy__(self, memo):
        twin = self.makeelement(_copy.deepcopy(self.tag, memo), _copy.deepcopy(self.attrib, memo))
        twin.text = _copy.deepcopy(self.text, memo)
        twin.tail = _copy.deepcopy(self.tail, memo)
        twin._nsmap = dict(self.nsmap) if self._parent is not None and self.nsmap else (
            dict(self._nsmap) if self._nsmap else None)
        children = []
        for child in self._children:
            copied = _copy.deepcopy(child, memo)
            _check_element(copied)
            children.append(copied)
        for child in children:
            child._parent = twin
        twin._children = children
        return twin

    def __getstate__(self):
        return {"tag": self.tag, "attrib": self.attrib, "text": self.text, "tail": self.tail,
                "_children": self._children}

    def __setstate__(self, state):
        children = state.get("_children", [])
        for child in children:
            _check_element(child)
        attrib = state.get("attrib", {})
        if not isinstance(attrib, dict):
            raise TypeError("attrib must be dict")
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
        if old is not None and old is not self:
            siblings = old._children
            for i, child in enumerate(siblings):
                if child is element:
                    del siblings[i]
                    break
        element._parent = self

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
        if getattr(element, "_parent", None) is self:
            children = self._children
            for i, child in enumerate(children):
                if child is element:
                    del children[i]
                    return

    def append(self, subelement):
        _check_element(subelement)
        if subelement is self:
            raise ValueError("cannot append parent to itself")
        self._take_out_own(subelement)
        self._adopt(subelement)
        self._children.append(subelement)

    def extend(self, elements):
        elements = list(elements)
        for element in elements:
            _check_element(element)
        for element in elements:
            self._adopt(element)
            self._children.append(element)

    def insert(self, index, subelement):
        _check_element(subelement)
        children = self._children
        if getattr(subelement, "_parent", None) is self:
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
            self._children = []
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
        return self.attrib.get(key, default)

    def set(self, key, value):
        self.attrib[key] = value

    def keys(self):
        return self.attrib.keys()

    def items(self):
        return self.attrib.items()

    # -- navigation (lxml)
    def getparent(self):
        return self._parent

    def getnext(self):
        parent = self._parent
        if parent is None:
            return None
        i = parent.index(self) + 1
        return parent._children[i] if i < len(parent._children) else None

    def getprevious(self):
        parent = self._parent
        if parent is None:
            return None
        i = parent.index(self)
        return parent._children[i - 1] if i > 0 else None

    def getroottree(self):
        from ._etree_tree import ElementTree
        top = self
        while top._parent is not None:
            top = top._parent
        return ElementTree(top)

    def iterancestors(self, tag=None, *tags):
        match = _tag_matcher(tag, tags)
        node = self._parent
        while node is not None:
            if match(node):
                yield node
            node = node._parent

    def itersiblings(self, tag=None, *tags, preceding=False):
        match = _tag_matcher(tag, tags)
        parent = self._parent
        if parent is None:
            return
        i = parent.index(self)
        siblings = parent._children[:i][::-1] if preceding else parent._children[i + 1:]
        for sibling in siblings:
            if match(sibling):
                yield sibling

    def iterchildren(self, tag=None, *tags, reversed=False):
        match = _tag_matcher(tag, tags)
        children = self._children[::-1] if reversed else list(self._children)
        for child in children:
            if match(child):
                yield child

    def iterdescendants(self, tag=None, *tags):
        match = _tag_matcher(tag, tags)
        for node in self.iter():
            if node is not self and match(node):
                yield node

    @property
    def nsmap(self):
        merged = {}
        chain = []
        node = self
        while node is not None:
            chain.append(node)
            node = node._parent
        for node in reversed(chain):
            if node._nsmap:
                merged.update(node._nsmap)
        return merged

    @property
    def prefix(self):
        uri, _ = _split(self.tag)
        if uri is None:
            return None
        for prefix, value in self.nsmap.items():
            if value == uri:
                return prefix
        return None

    @property
    def base(self):
        node = self
        while node is not None:
            value = node.attrib.get("{http://www.w3.org/XML/1998/namespace}base")
            if value is not None:
                return value
            node = node._parent
        return None

    # -- iteration and search
    def iter(self, tag=None, *tags):
        if tag is None and not tags:
            return _subtree(self)
        return self._iter_matching(tag, tags)

    def _iter_matching(self, tag, tags):
        match = _tag_matcher(tag, tags)
        stack = [iter([self])]
        while stack:
            for node in stack[-1]:
                if match(node):
                    yield node
                stack.append(iter(node._children))
                break
            else:
                stack.pop()

    def getiterator(self, tag=None):
        return list(self.iter(tag))

    def itertext(self, with_tail=False):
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
            elif node is not self or with_tail:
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


def _changed(element):
    """Drops the library copy of the element's tree. While a copy is live
    its tree is as it was copied, so every node of it points to the copy."""
    if element._xcache is not None:
        element._xcache.drop()


class _Attrib(dict):
    """An element's attributes: a dict that drops the library copy of the
    tree when it changes."""

    __slots__ = ("_xcache",)  # always set (_new_attrib): a slot read that can fail is slow

    def _changed(self):
        if self._xcache is not None:
            self._xcache.drop()

    def __setitem__(self, key, value):
        check_attribute_name(key)
        check_text(value)
        if self._xcache is not None:
            self._xcache.drop()
        dict.__setitem__(self, key, value)

    def __delitem__(self, key):
        self._changed()
        dict.__delitem__(self, key)

    def __ior__(self, other):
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
        if key not in self:
            check_attribute_name(key)
            check_text(default)
        self._changed()
        return dict.setdefault(self, key, default)

    def update(self, *args, **kwargs):
        check_attributes(dict(*args, **kwargs))
        self._changed()
        dict.update(self, *args, **kwargs)

    def copy(self):
        return dict(self)

    def __copy__(self):
        return _new_attrib(self)

    def __deepcopy__(self, memo):
        return _new_attrib(_copy.deepcopy(dict(self), memo))

    def __reduce__(self):
        return (_new_attrib, (dict(self),))


def _new_attrib(items, extra=None):
    attrib = _Attrib(items, **extra) if extra else _Attrib(items)
    check_attributes(attrib)
    attrib._xcache = None
    return attrib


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


def _tag_matcher(tag, more=()):
    tags = [t for t in ((tag,) + tuple(more)) if t is not None]
    if not tags:
        return lambda node: True
    wanted = []
    for t in tags:
        if isinstance(t, QName):
            t = t.text
        wanted.append(t)

    def one(node, t):
        ntag = node.tag
        if t is Comment or t is ProcessingInstruction or t is Entity:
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


def SubElement(parent, tag, attrib={}, nsmap=None, **extra):
    """A new element appended to parent."""
    if not isinstance(attrib, dict):
        raise TypeError(f"attrib must be dict, not {type(attrib).__name__}")
    attrib = {**attrib, **extra}
    element = parent.makeelement(tag, attrib)
    if nsmap:
        element._nsmap = dict(nsmap)
        element._explicit_nsmap = True
    parent.append(element)
    return element


class _Comment(Element):
    """A comment node; its tag is the Comment factory."""

    def __repr__(self):
        return f"<!--{self.text}-->"


class _ProcessingInstruction(Element):
    """A processing instruction; its tag is the ProcessingInstruction factory."""

    @property
    def target(self):
        text = self.text or ""
        return text.split(" ", 1)[0]

    def __repr__(self):
        return f"<?{self.text}?>"


class _Entity(Element):
    """An entity reference left in the tree."""

    @property
    def name(self):
        return self.text

    def __repr__(self):
        return f"&{self.text};"


def Comment(text=None):
    """A comment element (its tag is this function)."""
    element = _Comment(Comment)
    element.text = text
    return element


def ProcessingInstruction(target, text=None):
    """A processing instruction element (its tag is this function)."""
    element = _ProcessingInstruction(ProcessingInstruction)
    element.text = target if not text else f"{target} {text}"
    return element


PI = ProcessingInstruction


def Entity(name):
    """An entity reference node, written as &name;."""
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
        if tag is not None:
            value = f"{{{value}}}{tag}" if value else tag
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

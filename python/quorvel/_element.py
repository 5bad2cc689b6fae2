"""The lxml spelling of element work, installed on the accelerator's Element
type: iteration, iter(), the ElementPath finders, tree edits, a writable
tag and tail, and a live attribute mapping.

Every edit takes its document's lock and checks that the element is still
usable first: an element of a closed document, or one an iteration has
moved past, raises QuorvelError("operation on a closed document") instead
of reaching the library with an address that points nowhere.
"""

import collections.abc
import ctypes
import re
import threading

from . import _path
from ._native import accel, lib

_POISON = (1 << 64) - 1
_TEXT_KINDS = (1, 3)  # text and CDATA nodes make up a tail
_CLOSED = "operation on a closed document"

Element = accel.Element

# Raised errors: filled by the package once its classes exist.
errors = {"QuorvelError": RuntimeError}


def _error(message, status=0):
    return errors["QuorvelError"](message, status=status)


class _NoLock:
    """The lock of an element that belongs to no document object."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


_NO_LOCK = _NoLock()


def new_lock():
    """A document's lock: re-entrant, as one edit calls another. The
    module's own lock, which its calls take without a Python call."""
    return accel.DocumentLock() if hasattr(accel, "DocumentLock") else threading.RLock()


def lock_of(element):
    """The lock of the element's document."""
    return getattr(getattr(element, "_document", None), "_lock", None) or _NO_LOCK


def element_address(element, role="element"):
    """The library address of a usable element; TypeError for another
    object, QuorvelError once its document is closed."""
    if not isinstance(element, Element):
        raise TypeError(f"the {role} must be a quorvel Element, not {type(element).__name__}")
    raw = element._raw
    if raw is None or raw == _POISON:
        raise _error(_CLOSED)
    return raw


# Characters XML 1.0 does not allow in a document, even as a reference.
_NOT_XML = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]")
NOT_XML_MESSAGE = "All strings must be XML compatible: Unicode or ASCII, no NULL bytes or control characters"


def text_bytes(value, role):
    """The UTF-8 bytes of a name or text the tree takes; ValueError (as lxml
    raises) for a character XML does not allow."""
    if isinstance(value, bytes):
        value = value.decode("utf-8")
    if not isinstance(value, str):
        raise TypeError(f"the {role} must be a str, not {type(value).__name__}")
    if _NOT_XML.search(value) is not None:
        raise ValueError(f"{NOT_XML_MESSAGE} (in the {role})")
    return value.encode("utf-8")


def split_tag(tag):
    """(namespace URI or None, local name) of a tag in Clark notation."""
    tag = tag.decode("utf-8") if isinstance(tag, bytes) else tag
    if not isinstance(tag, str):
        raise TypeError(f"a tag must be a str, not {type(tag).__name__}")
    if tag.startswith("{"):
        end = tag.find("}")
        if end < 0:
            raise ValueError(f"invalid tag name {tag!r}")
        return tag[1:end], tag[end + 1:]
    return None, tag


def _check(status, what):
    if status != 0:
        raise _error(f"{what}: {lib.quorvel_status_string(status).decode()}", status)


def _node(raw):
    return lib.quorvel_element_as_node(raw)


def _wrap(element, raw):
    """A wrapper of another element of the same document."""
    return accel.create(raw, None, element._document)


def _bind_namespace(raw, uri):
    """Puts the element into the namespace, declaring a prefix on it when
    none is in scope (ns0, ns1, ... as lxml names them)."""
    status = lib.quorvel_element_set_namespace(raw, uri.encode("utf-8") if uri else None)
    if status == -6:
        number = 0
        while lib.quorvel_element_namespace_for_prefix(raw, b"ns%d" % number) is not None:
            number += 1
        _check(lib.quorvel_element_add_namespace_definition(raw, b"ns%d" % number, uri.encode("utf-8")),
               f"cannot declare {uri}")
        status = lib.quorvel_element_set_namespace(raw, uri.encode("utf-8"))
    _check(status, f"cannot put the element into {uri}")


def create_child(parent, tag):
    """A new last child of parent named by tag (Clark notation): its
    address. The caller holds the lock."""
    raw = element_address(parent, "parent")
    uri, local = split_tag(tag)
    if not local:
        raise ValueError("an element name cannot be empty")
    child = lib.quorvel_element_create_child(raw, text_bytes(local, "tag"))
    if not child:
        raise _error(f"cannot create <{local}>")
    if uri is not None or lib.quorvel_element_namespace(child) is not None:
        _bind_namespace(child, uri)
    return child


def _tail_nodes(raw):
    """The text nodes that follow the element: its tail."""
    nodes = []
    node = lib.quorvel_node_next_sibling(_node(raw))
    while node and lib.quorvel_node_get_type(node) in _TEXT_KINDS:
        nodes.append(node)
        node = lib.quorvel_node_next_sibling(node)
    return nodes


def _drop_tail(raw):
    for node in _tail_nodes(raw):
        _check(lib.quorvel_node_unlink(node), "cannot remove the tail")


def document_address(element):
    """The library address of the element's document."""
    address = getattr(element._document, "address", 0)
    if not address:
        raise _error("the element belongs to no open document")
    return address


_XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace"


def _prefix_for(raw, uri):
    """A prefix bound to uri on the element: one declared on it or an
    ancestor and not redeclared below, or a new ns<n> declared on it."""
    encoded = uri.encode("utf-8")
    holder = raw
    while holder:
        for index in range(lib.quorvel_element_namespace_count(holder)):
            prefix = lib.quorvel_element_namespace_decl_prefix(holder, index)
            if (prefix and lib.quorvel_element_namespace_decl_uri(holder, index) == encoded
                    and lib.quorvel_element_namespace_for_prefix(raw, prefix) == encoded):
                return prefix.decode("utf-8")
        holder = lib.quorvel_element_parent(holder)
    number = 0
    while True:
        prefix = b"ns%d" % number
        bound = lib.quorvel_element_namespace_for_prefix(raw, prefix)
        if bound == encoded:
            return prefix.decode()
        if bound is None:
            _check(lib.quorvel_element_add_namespace_definition(raw, prefix, encoded), f"cannot declare {uri}")
            return prefix.decode()
        number += 1


def written_name(raw, key, create=False):
    """The name an attribute is written with, for a key in Clark notation
    ({uri}local) as items() gives it or as written (p:local): the name of
    the element's attribute in that namespace with that local name; else,
    when create is true, a prefix bound to the URI (declared when none is)
    and the local name. Keys without a namespace come back as they are."""
    if isinstance(key, bytes):
        key = key.decode("utf-8")
    if not isinstance(key, str) or not key.startswith("{"):
        return key
    uri, local = split_tag(key)
    if not uri:
        return local
    if uri == _XML_NAMESPACE:
        return "xml:" + local
    encoded = uri.encode("utf-8")
    attribute = lib.quorvel_element_first_attribute(raw)
    while attribute:
        name = lib.quorvel_attribute_get_name(attribute).decode("utf-8")
        if name.partition(":")[2] == local and lib.quorvel_attribute_namespace_uri(attribute) == encoded:
            return name
        attribute = lib.quorvel_attribute_next(attribute)
    return f"{_prefix_for(raw, uri)}:{local}" if create else key


# ---- edits ----

def set_attribute(self, key, value):
    """Sets (or replaces) an attribute; a name in Clark notation
    ({uri}local) gets a prefix bound to the URI."""
    with lock_of(self):
        raw = element_address(self)
        name = written_name(raw, key, create=True)
        _check(lib.quorvel_element_set_attribute(raw, text_bytes(name, "attribute name"),
                                                 text_bytes(value, "attribute value")), f"cannot set {key}")


def _remove_attribute(self, key):
    with lock_of(self):
        raw = element_address(self)
        status = lib.quorvel_element_remove_attribute(raw, text_bytes(written_name(raw, key), "attribute name"))
    if status == -6:
        raise KeyError(key)
    _check(status, f"cannot remove {key}")


def _place_tail(child_raw, tail):
    """Puts the tail nodes the element had back after it (they move with
    it, as in lxml)."""
    previous = _node(child_raw)
    for node in tail:
        _check(lib.quorvel_node_unlink(node), "cannot move the tail")
        _check(lib.quorvel_element_insert_after(previous, node), "cannot move the tail")
        previous = node


def _from_other_document(self, child):
    """Whether the child belongs to another open document than the element."""
    theirs = getattr(child._document, "address", 0)
    return bool(theirs) and theirs != getattr(self._document, "address", 0)


def _child_at(parent_raw, position):
    """The position-th child node (of any kind) of the element."""
    node = lib.quorvel_node_first_child(_node(parent_raw))
    for _ in range(position):
        node = lib.quorvel_node_next_sibling(node)
    return node


def _position(raw):
    """The position of the element among its parent's children (of any
    kind), and the parent; (0, None) for an element without parent."""
    parent = lib.quorvel_element_parent(raw)
    if not parent:
        return 0, None
    wanted = _node(raw)
    sibling = lib.quorvel_node_first_child(_node(parent))
    position = 0
    while sibling and sibling != wanted:
        sibling = lib.quorvel_node_next_sibling(sibling)
        position += 1
    return position, parent


def _follow_to_copy(old_document, moved_raw, copy_raw, new_document):
    """Points the wrappers of the moved subtree (the element and every
    descendant that has one) at the same nodes of its copy."""
    for wrapper in accel.registry_wrappers(old_document):
        raw = wrapper._raw
        steps = []
        while raw and raw != moved_raw:
            position, raw = _position(raw)
            steps.append(position)
        if raw != moved_raw:
            continue
        target = copy_raw
        for position in reversed(steps):
            target = lib.quorvel_node_as_element(_child_at(target, position))
        accel.rehome(wrapper, target, new_document)


def _move_in(self, raw, child, child_raw):
    """Appends an element of another document, as lxml moves it: the library
    installs a copy, the original and its tail leave their tree, and the
    wrappers of the subtree name the copy. The caller holds the lock."""
    with lock_of(child):
        tail = _tail_getter(child)
        installed = ctypes.c_void_p()
        _check(lib.quorvel_element_add_child_addr_installed(raw, _node(child_raw), ctypes.byref(installed)),
               "cannot append the element")
        copy_raw = lib.quorvel_node_as_element(installed.value)
        if lib.quorvel_element_parent(child_raw):
            _drop_tail(child_raw)
            _check(lib.quorvel_node_unlink(_node(child_raw)), "cannot move the element")
        old_document = child._document
        _follow_to_copy(old_document, child_raw, copy_raw, self._document)
    if tail:
        set_tail(child, tail)
    return copy_raw


def append(self, child):
    """Adds the element, with its tail, as the last child (moving it from
    where it was, in this document or another)."""
    with lock_of(self):
        raw = element_address(self)
        child_raw = element_address(child, "child")
        if _from_other_document(self, child):
            _move_in(self, raw, child, child_raw)
            return
        tail = _tail_nodes(child_raw)
        _check(lib.quorvel_element_append_child(raw, _node(child_raw)), "cannot append the element")
        _place_tail(child_raw, tail)


def extend(self, children):
    """Appends each element of the iterable, in order."""
    for child in list(children):
        append(self, child)


def insert(self, index, child):
    """Inserts the element before the child element at the index (as
    list.insert counts; past the end it appends)."""
    with lock_of(self):
        raw = element_address(self)
        child_raw = element_address(child, "child")
        children = accel.children(self)
        count = len(children)
        if index < 0:
            index = max(count + index, 0)
        if index < count and children[index]._raw == child_raw:
            return
        if _from_other_document(self, child):
            child_raw = _move_in(self, raw, child, child_raw)
            if index >= count:
                return
        tail = _tail_nodes(child_raw)
        if index >= count:
            _check(lib.quorvel_element_append_child(raw, _node(child_raw)), "cannot insert the element")
        else:
            _check(lib.quorvel_element_insert_before(_node(children[index]._raw), _node(child_raw)),
                   "cannot insert the element")
        _place_tail(child_raw, tail)


# remove(child): the module's method takes the child element and its tail
# out under the document's lock (ValueError when it is not a child of the
# element); the library keeps a run of removals under one parent linear.
remove = Element._remove_child


def delete_item(self, key):
    """del element[i] or del element[i:j]: removes those children."""
    with lock_of(self):
        element_address(self)
        children = accel.children(self)
        chosen = children[key] if isinstance(key, slice) else [children[key]]
        for child in chosen:
            remove(self, child)


def set_item(self, key, value):
    """element[i] = new: replaces the child at the index."""
    if isinstance(key, slice):
        raise NotImplementedError("slice assignment; use insert() and remove()")
    with lock_of(self):
        element_address(self)
        old = accel.children(self)[key]
        if old._raw != element_address(value, "new child"):
            insert(self, index(self, old), value)
            remove(self, old)


def _clear_attributes(raw):
    """Removes the attributes; the namespace declarations stay (as in
    lxml: the element keeps its nsmap)."""
    declared = [(lib.quorvel_element_namespace_decl_prefix(raw, i), lib.quorvel_element_namespace_decl_uri(raw, i))
                for i in range(lib.quorvel_element_namespace_count(raw))]
    _check(lib.quorvel_element_remove_all_attributes(raw), "cannot clear the attributes")
    if lib.quorvel_element_namespace_count(raw) == len(declared):
        return
    for prefix, uri in declared:
        if not prefix and lib.quorvel_element_namespace_count(raw) < len(declared):
            status = lib.quorvel_element_set_default_namespace(raw, uri)
        else:
            status = lib.quorvel_element_add_namespace_definition(raw, prefix, uri)
        _check(status, "cannot keep the namespace declarations")


def clear(self, keep_tail=False):
    """Removes the children, attributes and text (and the tail unless
    keep_tail). The module's Element._clear does the same in one call; this
    one serves a module built without it."""
    with lock_of(self):
        raw = element_address(self)
        _check(lib.quorvel_element_remove_children(raw), "cannot clear the element")
        _clear_attributes(raw)
        if not keep_tail:
            _drop_tail(raw)


def index(self, child, start=None, stop=None):
    """Position of the child among the element children."""
    with lock_of(self):
        element_address(self)
        wanted = element_address(child, "child")
        children = accel.children(self)
    for position in range(*slice(start, stop).indices(len(children))):
        if children[position]._raw == wanted:
            return position
    raise ValueError("Element is not a child of this node.")


def rename(self, tag):
    """Renames the element (tag in Clark notation); the C type's tag setter
    calls this, then drops its cached tag."""
    with lock_of(self):
        raw = element_address(self)
        uri, local = split_tag(tag)
        if not local:
            raise ValueError("an element name cannot be empty")
        current = lib.quorvel_element_namespace(raw)
        current = current.decode("utf-8") if current is not None else None
        prefix = lib.quorvel_element_prefix(raw)
        if uri == current and uri is not None and prefix:
            _check(lib.quorvel_element_set_name(raw, prefix + b":" + text_bytes(local, "tag")), "cannot rename")
            return
        _check(lib.quorvel_element_set_name(raw, text_bytes(local, "tag")), "cannot rename")
        if uri != current:
            _bind_namespace(raw, uri)


def set_tail(self, value):
    """Replaces the text that follows the element."""
    # A value the tree cannot take raises before the old tail goes.
    data = text_bytes(value, "tail") if value else None
    with lock_of(self):
        raw = element_address(self)
        _drop_tail(raw)
        if data:
            node = lib.quorvel_text_node_create(document_address(self), data)
            if not node:
                raise MemoryError("no memory for the tail")
            _check(lib.quorvel_element_insert_after(_node(raw), node), "cannot set the tail")


def set_text(self, value):
    """Replaces the text before the first child (the C type's text setter
    calls this for an element with children; it sets a childless one
    itself)."""
    data = text_bytes(value, "text") if value else None
    with lock_of(self):
        raw = element_address(self)
        node = lib.quorvel_node_first_child(_node(raw))
        while node and lib.quorvel_node_get_type(node) in _TEXT_KINDS:
            following = lib.quorvel_node_next_sibling(node)
            _check(lib.quorvel_node_unlink(node), "cannot set the text")
            node = following
        if data:
            text = lib.quorvel_text_node_create(document_address(self), data)
            if not text:
                raise MemoryError("no memory for the text")
            first = lib.quorvel_node_first_child(_node(raw))
            status = (lib.quorvel_element_insert_before(first, text) if first
                      else lib.quorvel_element_append_child(raw, text))
            _check(status, "cannot set the text")


def _get_tail(self):
    return _tail_getter(self)


_tail_getter = Element.tail.__get__


# ---- reading ----

def iterate(self):
    """The child elements."""
    return iter(accel.children(self))


def tag_filter(tag):
    """(namespace, local) of a tag test: namespace "*" for any, None for
    none; local "*" for any name."""
    tag = tag.decode("utf-8") if isinstance(tag, bytes) else tag
    if not isinstance(tag, str):
        raise TypeError(f"a tag must be a str, not {type(tag).__name__}")
    if tag.startswith("{*}"):
        return "*", tag[3:]
    if tag == "*":
        return "*", "*"
    uri, local = split_tag(tag)
    # "{}name", as in lxml, is the name in no namespace.
    return (uri or None), local


def matches(element, filters):
    """Whether the element passes one of the tag tests (all pass none)."""
    if not filters:
        return True
    uri, local = split_tag(element.tag)
    return any(want_local in ("*", local) and want_uri in ("*", uri) for want_uri, want_local in filters)


def iter_elements(self, tag=None, *tags):
    """The element and its descendants in document order, optionally only
    those named by the tags (Clark notation; "*" or "{*}name" wildcards)."""
    filters = [tag_filter(name) for name in (tag,) + tags if name is not None]
    if not filters or filters == [("*", "*")]:
        return accel.subtree_iter(self, True, None, None)
    if len(filters) == 1 and "*" not in filters[0]:
        return accel.subtree_iter(self, True, filters[0][0], filters[0][1])
    return (element for element in accel.subtree_iter(self, True, None, None) if matches(element, filters))


def iterdescendants(self, tag=None, *tags):
    """The descendants of the element, in document order."""
    elements = iter_elements(self, tag, *tags)
    return (element for element in elements if element._raw != self._raw)


def iterchildren(self, tag=None, *tags):
    """The child elements, optionally only those named by the tags."""
    filters = [tag_filter(name) for name in (tag,) + tags if name is not None]
    return (element for element in accel.children(self) if matches(element, filters))


def findall(self, path, namespaces=None):
    """The elements the ElementPath selects, in document order."""
    return _path.select(self, path, namespaces)


def iterfind(self, path, namespaces=None):
    """findall as an iterator."""
    return iter(_path.select(self, path, namespaces))


def find(self, path, namespaces=None):
    """The first element the ElementPath selects, or None."""
    found = _path.select(self, path, namespaces)
    return found[0] if found else None


def findtext(self, path, default=None, namespaces=None):
    """The text of the first element the path selects ("" when it has
    none), or default when none is selected."""
    found = find(self, path, namespaces)
    if found is None:
        return default
    return found.text or ""


class Attrib(collections.abc.MutableMapping):
    """The live attribute mapping of an element: reads and writes go to the
    element itself."""

    __slots__ = ("_element",)

    def __init__(self, element):
        self._element = element

    def __getitem__(self, key):
        value = self._element.get(key)
        if value is None:
            raise KeyError(key)
        return value

    def __setitem__(self, key, value):
        set_attribute(self._element, key, value)

    def __delitem__(self, key):
        _remove_attribute(self._element, key)

    def __iter__(self):
        return iter(self._element.keys())

    def __len__(self):
        return len(self._element.keys())

    def __contains__(self, key):
        return self._element.get(key) is not None

    def __repr__(self):
        return repr(dict(self._element.items()))

    def __eq__(self, other):
        return dict(self._element.items()) == (dict(other) if isinstance(other, collections.abc.Mapping) else other)

    def clear(self):
        with lock_of(self._element):
            _clear_attributes(element_address(self._element))


def element_xpath(self, expression, namespaces=None, **variables):
    """XPath with the element as the context node, as lxml's
    _Element.xpath: prefixes from `namespaces`, variables as keywords."""
    element_address(self)
    return self._document.xpath(expression, self, namespaces=namespaces, **variables)


def _repr(self):
    raw = self._raw
    if raw is None or raw == _POISON:
        return f"<Element (closed) at {id(self):#x}>"
    return f"<Element {self.tag} at {id(self):#x}>"


def text_content(element):
    """The text of the element and of everything in it, its tail apart
    (lxml.html's HtmlElement.text_content())."""
    return "".join(element.itertext())


def install():
    """Adds the methods to the Element type."""
    methods = {
        "__iter__": iterate, "iter": iter_elements, "iterchildren": iterchildren,
        "iterdescendants": iterdescendants, "find": find, "findall": findall, "findtext": findtext,
        "iterfind": iterfind, "xpath": element_xpath, "append": append, "extend": extend, "insert": insert, "remove": remove,
        "clear": getattr(Element, "_clear", clear), "index": index, "set": set_attribute, "_py_rename": rename, "_py_set_text": set_text,
        "__delitem__": delete_item, "__setitem__": set_item,
        "tail": property(_get_tail, set_tail, doc="The text that follows the element (writable)."),
        "attrib": property(Attrib, doc="The attributes as a live mapping."), "__repr__": _repr,
        "text_content": text_content,
    }
    for name, method in methods.items():
        setattr(Element, name, method)

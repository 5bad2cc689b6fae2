"""One library document per quorvel.etree tree, kept while the tree stays
as it is.

XPath, XSLT and validation run in the library, on a document read from
the tree's text. Writing and reading the whole tree on every call made
element.xpath() in a loop cost the size of the tree each time, so the
document is kept, together with the pairing of its elements and the
tree's elements in both directions, and reused until the tree changes.

Every node of a copied tree (and every attribute dict) points to its copy
in `_xcache`; each edit drops the copy it points to (tag, text, tail and
attribute setters, the attribute dict's own edits, and every change of
children, which also drops the copy of a moved element's old tree).
Dropping only clears references, so a caller still holding the document
finishes with it safely."""

__all__ = ["library_copy", "kept_document", "built_copy", "adopt_built", "copy_serialization",
           "copy_select"]


class LibraryCopy:
    """A tree's library document and the pairing of the two trees'
    elements; empty once dropped."""

    __slots__ = ("root", "document", "tree_element", "library_element", "exslt", "by_parent")

    def __init__(self, root, document):
        self.root = root
        self.document = document
        self.exslt = False  # whether the EXSLT functions are enabled on the document
        self.tree_element = {}     # library element address -> tree element
        self.library_element = {}  # id(tree element) -> library element address
        # True: the dicts hold the root and the children of the elements
        # paired so far; the rest is paired where it is first asked for.
        self.by_parent = False

    def library_of(self, element):
        """The address of element's copy, or None (no copy, or element is
        not in the copied tree)."""
        library_element = self.library_element
        if library_element is None:
            return None
        address = library_element.get(id(element))
        if address is not None or not self.by_parent:
            return address
        # Up to the nearest paired ancestor, then its children paired on
        # the way down.
        path = []
        node = element
        while address is None:
            node = node._parent
            if node is None:
                return None
            path.append(node)
            address = library_element.get(id(node))
        from ._native import accel
        tree_element = self.tree_element
        for parent in reversed(path):
            address = library_element.get(id(parent))
            if address is None or not accel.etree_pair_children(parent, address, tree_element, library_element):
                return None
        return library_element.get(id(element))

    def tree_of(self, address):
        """The tree's element paired with the copy's element at address, or
        None."""
        tree_element = self.tree_element
        if tree_element is None:
            return None
        found = tree_element.get(address)
        if found is not None or not self.by_parent:
            return found
        from ._native import accel
        return accel.etree_pair_up(address, tree_element, self.library_element)

    def drop(self):
        self.root = None
        self.document = None
        self.tree_element = None
        self.library_element = None

    def set_attribute(self, element, key, value):
        """Sets the attribute of element's copy as the tree's is set; False
        where it cannot (a name in a namespace, a value that is not text,
        no copy): the copy is then to be dropped."""
        document = self.document
        if document is None or type(key) is not str or type(value) is not str or key[:1] == "{":
            return False
        address = self.library_of(element)
        if address is None:
            return False
        from ._native import lib
        try:
            name, text = key.encode("utf-8"), value.encode("utf-8")
        except UnicodeEncodeError:
            return False
        with document._lock:
            return document.address != 0 and lib.quorvel_element_set_attribute(address, name, text) == 0

    def set_text(self, element, value, tail):
        """Makes the text (tail: the tail) of element's copy what the
        tree's becomes; False where it cannot (a root's tail, text that is
        not a plain str, no copy): the copy is then to be dropped."""
        document = self.document
        if document is None or not (value is None or type(value) is str) or (tail and element._parent is None):
            return False
        address = self.library_of(element)
        if address is None:
            return False
        try:
            data = value.encode("utf-8") if value else None
        except UnicodeEncodeError:
            return False
        from ._element import _TEXT_KINDS
        from ._native import lib
        with document._lock:
            if not document.address:
                return False
            node = lib.quorvel_element_as_node(address)
            # The text and CDATA nodes that make up the text (tail) now.
            after = lib.quorvel_node_next_sibling(node) if tail else lib.quorvel_node_first_child(node)
            while after and lib.quorvel_node_get_type(after) in _TEXT_KINDS:
                following = lib.quorvel_node_next_sibling(after)
                if lib.quorvel_node_unlink(after) != 0:
                    return False
                after = following
            if data is None:
                return True
            made = lib.quorvel_text_node_create(document.address, data)
            if not made:
                return False
            if tail:
                return lib.quorvel_element_insert_after(node, made) == 0
            if after:
                return lib.quorvel_element_insert_before(after, made) == 0
            return lib.quorvel_element_append_child(address, made) == 0

    @property
    def live(self):
        return self.document is not None


def built_copy():
    """An empty copy for the native builder to point a new tree's nodes to
    (adopt_built fills it)."""
    return LibraryCopy(None, None)


def adopt_built(copy, built):
    """The root of a tree the native builder made from a document it kept
    (its answer built): the document becomes the tree's library copy, its
    elements paired with the tree's as they were made, so the first query
    reads no text."""
    import quorvel
    root, address, registry, library_root = built
    copy.root, copy.document = root, quorvel.Document(address, registry)
    copy.tree_element, copy.library_element = {library_root: root}, {id(root): library_root}
    copy.by_parent = True
    return root


def _build(root):
    import quorvel
    from ._etree_element import Element, _Attrib, _NoAttributes, root_siblings
    from ._etree_tree import tostring
    from ._native import accel
    # The nodes point to the copy before the text is read from them, so an
    # edit made meanwhile (another thread) drops it.
    cache = LibraryCopy(root, None)
    # Every node points to the copy (its attribute dict too, when it is one
    # of the tree's: a dict given by the caller leaves the tree unwatched);
    # `ours` are the elements, in document order.
    ours, watched = accel.etree_claim(root, cache, Element, _Attrib, _NoAttributes)
    text = tostring(root, encoding="utf-8", with_tail=False)
    beside = root_siblings(root)
    if beside:
        # The comments and processing instructions beside the root are in
        # the copy too (XPath reaches them from the document node).
        for node in (*beside[0], *beside[1]):
            node._xcache = cache
        text = b"".join(tostring(node, encoding="utf-8", with_tail=False) for node in beside[0]) + text + \
            b"".join(tostring(node, encoding="utf-8", with_tail=False) for node in beside[1])
    document = quorvel.fromstring(text)
    paired = accel.etree_pair(ours, document.getroot()._raw)
    if paired is None:
        cache.drop()
        return None
    tree_element, library_element = paired
    if cache.root is None or not watched:
        # Changed while read, or a dict given by the caller stands as
        # attributes (its edits go unseen): good for this call only.
        cache.drop()
        cache = LibraryCopy(root, None)
    cache.document, cache.tree_element, cache.library_element = document, tree_element, library_element
    return cache


def library_copy(root):
    """The live copy of the tree under root (an element without parent),
    made now if there is none; None when the tree's elements cannot be
    paired with the document's (the caller then works on a fresh copy)."""
    cache = root._xcache
    if cache is not None and cache.root is root:
        return cache
    if not isinstance(root.tag, str):
        return None
    return _build(root)


def kept_document(element):
    """The library document of the tree under element (an element without
    parent), kept for later calls; None when there is none to keep. Only
    for work that leaves the document as it is."""
    from ._etree_element import Element
    if not isinstance(element, Element) or element._parent is not None:
        return None
    copy = library_copy(element)
    return copy.document if copy is not None else None


# The output encodings the copy's serialization gives: ASCII (characters
# beyond it as decimal references, lxml's default), UTF-8, or str.
_ASCII, _UTF8, _TEXT = 0, 1, 2
_COPY_ENCODINGS = {None: _ASCII, "us-ascii": _ASCII, "ascii": _ASCII, "utf-8": _UTF8, "utf8": _UTF8,
                   "unicode": _TEXT, str: _TEXT}


def _body(text):
    """The root element's text in the text of its document (the library
    writes a document in one pass, an element in two): the XML declaration
    cut off; None when there is none or the root has comments or processing
    instructions beside it (a root's text neither starts with "<!" or "<?"
    nor ends with "-->" or "?>")."""
    if not isinstance(text, bytes):
        return None
    if text.startswith(b"<?xml"):
        text = text[text.index(b"?>") + 2:]
    if text[1:2] in (b"!", b"?") or text.endswith((b"-->", b"?>")):
        return None
    return text


def copy_serialization(element, encoding):
    """lxml's serialization of a root element (xml method, no declaration)
    written by the library from the tree's live copy, which holds the same
    nodes, attributes in the same order and the declarations the tree was
    read with; None when there is no live copy or the encoding is another."""
    copy = element._xcache
    if copy is None or copy.root is not element:
        return None
    kind = _COPY_ENCODINGS.get(encoding.lower() if isinstance(encoding, str) else encoding)
    document = copy.document
    if kind is None or document is None:
        return None
    from ._native import accel
    with document._lock:
        if not document.address:
            return None
        data = _body(accel.serialize_doc_opts(document.address, 0, 0, "utf-8"))
        if data is None:
            address = copy.library_of(element)
            if address is None:
                return None
            data = accel.serialize_elem_opts(address, 0, 0, "utf-8")
    if not isinstance(data, bytes):
        return None
    if kind == _TEXT:
        return data.decode("utf-8")
    if kind == _ASCII and not data.isascii():
        return data.decode("utf-8").encode("ascii", "xmlcharrefreplace")
    return data


def copy_select(element, expression):
    """The tree's elements an XPath expression (no prefixes, no variables)
    selects from element, found on the tree's live copy; None when there is
    no live copy or an item found is not one of the tree's elements."""
    copy = element._xcache
    if copy is None:
        return None
    document = copy.document
    if document is None:
        return None
    context = copy.library_of(element)
    if context is None:
        return None
    from ._native import accel
    with document._lock:
        if not document.address:
            return None
        found = accel.nodeset(document.address, context, expression, document)
    if not isinstance(found, list):
        return None
    mapped = [copy.tree_of(item._raw) if type(item) is accel.Element else None for item in found]
    return None if None in mapped else mapped

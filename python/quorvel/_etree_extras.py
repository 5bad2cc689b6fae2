"""Tree utilities of quorvel.etree: iterwalk, strip_tags, strip_elements,
strip_attributes, cleanup_namespaces, and canonical XML (C14N 2.0)."""

from ._etree_c14n import C14NWriterTarget
from ._etree_element import Element, _changed, _tag_matcher

__all__ = ["iterwalk", "strip_tags", "strip_elements", "strip_attributes", "cleanup_namespaces",
           "canonicalize", "C14NWriterTarget"]


class iterwalk:
    """(event, element) pairs of a walk over an existing tree, as iterparse
    gives them while reading; skip_subtree() after a 'start' passes over
    the element's content."""

    def __init__(self, element_or_tree, events=("end",), tag=None):
        root = element_or_tree.getroot() if hasattr(element_or_tree, "getroot") else element_or_tree
        self._pairs = _walk(root, tuple(events), _tag_matcher(tag), self)
        self._skip = False

    def __iter__(self):
        return self

    def __next__(self):
        return next(self._pairs)

    def skip_subtree(self):
        self._skip = True


def _declared(node, inherited):
    """The namespace declarations node adds to those in scope above it."""
    own = getattr(node, "_nsmap", None)
    if not own:
        return []
    return [(prefix or "", uri) for prefix, uri in own.items() if inherited.get(prefix) != uri]


def _walk(root, events, match, walker):
    want_start, want_end = "start" in events, "end" in events
    want_ns = "start-ns" in events or "end-ns" in events
    above = root.getparent().nsmap if root.getparent() is not None else {}
    stack = [(root, False, 0)]
    while stack:
        node, closing, declared = stack.pop()
        if closing:
            if want_end and match(node):
                yield "end", node
            if "end-ns" in events:
                for _ in range(declared):
                    yield "end-ns", None
            continue
        if not isinstance(node.tag, str):
            kind = "comment" if node.tag.__name__ == "Comment" else "pi"
            if kind in events and match(node):
                yield kind, node
            continue
        declarations = _declared(node, node.getparent().nsmap if node.getparent() is not None else above) \
            if want_ns else []
        if "start-ns" in events:
            for pair in declarations:
                yield "start-ns", pair
        walker._skip = False
        if want_start and match(node):
            yield "start", node
        stack.append((node, True, len(declarations)))
        if walker._skip:
            walker._skip = False
            continue
        for child in reversed(list(node)):
            stack.append((child, False, 0))


def _move_text_up(parent, index, child):
    """Appends the text and tail of child where it stood (before its removal)."""
    pieces = [child.tail or ""]
    if index == 0:
        parent.text = (parent.text or "") + pieces[0] or None
    else:
        previous = parent[index - 1]
        previous.tail = (previous.tail or "") + pieces[0] or None


def strip_elements(tree_or_element, *tags, with_tail=True):
    """Removes the elements with the given tags and their subtrees."""
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    match = _tag_matcher(*tags[:1], tags[1:]) if tags else None
    if match is None:
        return
    for parent in list(root.iter()):
        i = 0
        while i < len(parent):
            child = parent[i]
            if match(child):
                if not with_tail:
                    _move_text_up(parent, i, child)
                del parent[i]
            else:
                i += 1


def strip_tags(tree_or_element, *tags):
    """Removes the tags of the matching elements, keeping their content."""
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    if not tags:
        return
    match = _tag_matcher(tags[0], tags[1:])
    changed = True
    while changed:
        changed = False
        for parent in list(root.iter()):
            i = 0
            while i < len(parent):
                child = parent[i]
                if not match(child):
                    i += 1
                    continue
                changed = True
                text = child.text if isinstance(child.tag, str) else None
                children = list(child)
                tail = child.tail
                del parent[i]
                if text:
                    if i == 0:
                        parent.text = (parent.text or "") + text
                    else:
                        parent[i - 1].tail = (parent[i - 1].tail or "") + text
                for offset, grandchild in enumerate(children):
                    parent.insert(i + offset, grandchild)
                last = i + len(children) - 1
                if tail:
                    if last < i:
                        if i == 0:
                            parent.text = (parent.text or "") + tail
                        else:
                            parent[i - 1].tail = (parent[i - 1].tail or "") + tail
                    else:
                        parent[last].tail = (parent[last].tail or "") + tail
                i += len(children)


def strip_attributes(tree_or_element, *names):
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    match = _tag_matcher(names)
    for element in root.iter():
        if isinstance(element, Element) and isinstance(element.tag, str):
            for name in [key for key in element.attrib if match(_Named(key))]:
                del element.attrib[name]


class _Named:
    """An attribute name in the place of a node, for the tag matcher."""

    __slots__ = ("tag",)

    def __init__(self, name):
        self.tag = name


def cleanup_namespaces(tree_or_element, top_nsmap=None, keep_ns_prefixes=None):
    """Drops namespace declarations no name below uses."""
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    used = set()
    for element in root.iter():
        if isinstance(element.tag, str) and element.tag[:1] == "{":
            used.add(element.tag[1:].partition("}")[0])
        for key in element.keys():
            if isinstance(key, str) and key[:1] == "{":
                used.add(key[1:].partition("}")[0])
    keep = set(keep_ns_prefixes or ())
    _changed(root)
    for element in root.iter():
        nsmap = getattr(element, "_nsmap", None)
        if nsmap:
            for prefix in [p for p, uri in nsmap.items() if uri not in used and p not in keep]:
                del nsmap[prefix]
    if top_nsmap:
        root._nsmap = {**(root._nsmap or {}), **top_nsmap}
        for element in root.iterdescendants():
            nsmap = getattr(element, "_nsmap", None)
            if nsmap:
                for prefix in [p for p, uri in nsmap.items() if top_nsmap.get(p) == uri]:
                    del nsmap[prefix]


def canonicalize(xml_data=None, *, out=None, from_file=None, **options):
    """The canonical form (C14N 2.0) of a document given as text or file."""
    from ._etree_parse import XMLParser
    if (xml_data is None) == (from_file is None):
        raise ValueError("Either 'xml_data' or 'from_file' must be provided as input")
    sink = None
    if out is None:
        sink = []
        write = sink.append
    else:
        write = out.write
    parser = XMLParser(target=C14NWriterTarget(write, **options))
    if xml_data is not None:
        parser.feed(xml_data)
        parser.close()
    else:
        close = False
        if not hasattr(from_file, "read"):
            from_file = open(from_file, "rb")
            close = True
        try:
            while True:
                data = from_file.read(65536)
                if not data:
                    break
                parser.feed(data)
            parser.close()
        finally:
            if close:
                from_file.close()
    return "".join(sink) if sink is not None else None

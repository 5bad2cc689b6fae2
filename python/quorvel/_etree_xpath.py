"""XPath over quorvel.etree trees, as lxml spells it: element.xpath(),
XPath, XPathEvaluator, ETXPath.

The expression runs in the library, on the tree's library copy (kept while
the tree does not change), and the elements found are mapped back to the
tree's own elements."""

import re

from ._etree_library_copy import library_copy
from ._native import accel

__all__ = ["evaluate", "XPath", "XPathEvaluator", "XPathElementEvaluator", "ETXPath"]


def _element_children(node):
    return [child for child in node if isinstance(child.tag, str)]


def _top(element):
    parent = element.getparent()
    while parent is not None:
        element, parent = parent, parent.getparent()
    return element


def _steps_from_root(element):
    """Element-child positions leading from the root down to element."""
    steps = []
    node = element
    while node.getparent() is not None:
        parent = node.getparent()
        steps.append(next(i for i, c in enumerate(_element_children(parent)) if c is node))
        node = parent
    return list(reversed(steps))


def _library_steps(node):
    steps = []
    while node.getparent() is not None:
        parent = node.getparent()
        steps.append(parent.index(node))
        node = parent
    return list(reversed(steps))


def _follow(root, steps):
    node = root
    for step in steps:
        node = _element_children(node)[step]
    return node


def evaluate(element, expression, namespaces=None, variables=None):
    root = _top(element)
    copy = library_copy(root) if isinstance(element.tag, str) else None
    # Local references: an edit from another thread drops the copy, not these.
    document, tree_element, library_element = (copy.document, copy.tree_element, copy.library_element
                                               ) if copy is not None else (None, None, None)
    if document is None:
        return _evaluate_on_new_copy(root, element, expression, namespaces, variables)
    context = accel.create(library_element[id(element)], None, document)
    result = document.xpath(expression, context=context, namespaces=namespaces, **(variables or {}))
    if isinstance(result, list):
        return [tree_element.get(item._raw, item) if isinstance(item, accel.Element) else item
                for item in result]
    if isinstance(result, accel.Element):
        return tree_element.get(result._raw, result)
    return result


def _evaluate_on_new_copy(root, element, expression, namespaces, variables):
    """The tree written out and read again for this one call, elements
    mapped back by their positions."""
    import quorvel
    from ._etree_tree import tostring
    document = quorvel.fromstring(tostring(root, encoding="utf-8"))
    library_root = document.getroot()
    context = library_root
    for step in _steps_from_root(element):
        context = list(context)[step]
    result = document.xpath(expression, context=context, namespaces=namespaces, **(variables or {}))
    if isinstance(result, list):
        return [_follow(root, _library_steps(item)) if isinstance(item, quorvel.Element) else item
                for item in result]
    if isinstance(result, quorvel.Element):
        return _follow(root, _library_steps(result))
    return result


class XPath:
    """A compiled expression: XPath(expr, namespaces=...)(element, **variables)."""

    def __init__(self, path, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
        self.path = path
        self._namespaces = namespaces

    def __call__(self, _etree_or_element, **variables):
        element = _etree_or_element
        if hasattr(element, "getroot"):
            element = element.getroot()
        return evaluate(element, self.path, self._namespaces, variables)

    def __repr__(self):
        return self.path


class XPathElementEvaluator:
    """Evaluates expressions at one element: XPathEvaluator(element)(expr)."""

    def __init__(self, element, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
        self._element = element
        self._namespaces = dict(namespaces or {})

    def register_namespace(self, prefix, uri):
        self._namespaces[prefix] = uri

    def register_namespaces(self, namespaces):
        self._namespaces.update(namespaces)

    def __call__(self, _path, **variables):
        return evaluate(self._element, _path, self._namespaces, variables)


def XPathEvaluator(etree_or_element, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
    element = etree_or_element.getroot() if hasattr(etree_or_element, "getroot") else etree_or_element
    return XPathElementEvaluator(element, namespaces=namespaces)


_CLARK = re.compile(r"\{([^}]*)\}")


class ETXPath(XPath):
    """An XPath whose names are written in {uri}local notation."""

    def __init__(self, path, *, extensions=None, regexp=True, smart_strings=True):
        namespaces = {}

        def prefix(match):
            uri = match.group(1)
            for key, value in namespaces.items():
                if value == uri:
                    return key + ":"
            key = f"__ns{len(namespaces)}"
            namespaces[key] = uri
            return key + ":"
        super().__init__(_CLARK.sub(prefix, path), namespaces=namespaces)

"""XPath over quorvel.etree trees, as lxml spells it: element.xpath(),
XPath, XPathEvaluator, ETXPath.

The expression runs in the library, on the tree's library copy (kept while
the tree does not change), and the elements found are mapped back to the
tree's own elements."""

import ctypes
import re

from . import _native
from ._etree_library_copy import library_copy
from ._etree_exceptions import XPathEvalError, XPathSyntaxError
from ._native import accel

_native.lib.quorvel_exslt_enable.restype = ctypes.c_int
_native.lib.quorvel_exslt_enable.argtypes = [ctypes.c_void_p]

__all__ = ["evaluate", "XPath", "XPathEvaluator", "XPathElementEvaluator", "XPathDocumentEvaluator", "ETXPath",
           "check_syntax"]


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


def evaluate(element, expression, namespaces=None, variables=None, smart_strings=True):
    """The answer of expression at element; an expression that does not
    compile or fails raises XPathEvalError, as lxml's xpath() does."""
    import quorvel
    _check_prefixes(namespaces)
    if not isinstance(element.tag, str):
        raise XPathEvalError("XPath with a comment or processing instruction as context node is not supported")
    try:
        return _evaluate(element, expression, namespaces, variables, smart_strings)
    except quorvel.QuorvelError as error:
        raise XPathEvalError(_message(error)) from None


def _check_prefixes(namespaces):
    if namespaces and (None in namespaces or "" in namespaces):
        raise TypeError("empty namespace prefix is not supported in XPath")


def _message(error):
    return getattr(error, "message", None) or str(error)


def _is_syntax_error(message):
    """True for the library's message of an expression that does not
    compile (no error code, or XPST0003), not one that names an unknown
    function, variable or prefix."""
    code = _ERROR_CODE.match(message)
    return (code is None or code.group(0) == "XPST0003") and not message.startswith("Variable ")


_ERROR_CODE = re.compile(r"[A-Z]{4}\d{4}")


def check_syntax(expression, namespaces):
    """Raises XPathSyntaxError for an expression that does not compile."""
    import quorvel
    try:
        quorvel.fromstring("<x/>").xpath(expression, namespaces=namespaces)
    except quorvel.QuorvelError as error:
        if _is_syntax_error(_message(error)):
            raise XPathSyntaxError(_message(error)) from None


def _evaluate(element, expression, namespaces=None, variables=None, smart_strings=True):
    root = _top(element)
    copy = library_copy(root) if isinstance(element.tag, str) else None
    # Local references: an edit from another thread drops the copy, not these.
    document = copy.document if copy is not None else None
    context = copy.library_of(element) if document is not None else None
    if context is None:
        return _evaluate_on_new_copy(root, element, expression, namespaces, variables, smart_strings)
    if not copy.exslt:
        _enable_exslt(document)
        copy.exslt = True
    result = None
    if not namespaces and not variables and type(expression) is str:
        # The common call in one step; None (an error) is asked again below
        # for the error's message.
        with document._lock:
            if document.address:
                result = accel.nodeset(document.address, context, expression, document)
    if result is None:
        result = document.xpath(expression, context=accel.create(context, None, document), namespaces=namespaces,
                                **(variables or {}))
    return _answer(document, expression, context, namespaces, variables, result, smart_strings,
                   lambda item: _mapped(copy, item), root)


def _mapped(copy, item):
    """The tree's element for a library element found on the copy, or the
    item itself."""
    if type(item) is accel.Element:
        found = copy.tree_of(item._raw)
        if found is not None:
            return found
    return item


def _evaluate_on_new_copy(root, element, expression, namespaces, variables, smart_strings):
    """The tree written out and read again for this one call, elements
    mapped back by their positions."""
    import quorvel
    from ._etree_tree import tostring
    document = quorvel.fromstring(tostring(root, encoding="utf-8"))
    _enable_exslt(document)
    library_root = document.getroot()
    context = library_root
    for step in _steps_from_root(element):
        context = list(context)[step]
    result = document.xpath(expression, context=context, namespaces=namespaces, **(variables or {}))
    return _answer(document, expression, context, namespaces, variables, result, smart_strings,
                   lambda item: _follow(root, _library_steps(item)))


def _enable_exslt(document):
    # lxml's XPath knows the EXSLT functions (str:, math:, set:, ...).
    with document._lock:
        _native.lib.quorvel_exslt_enable(document.address)


def _answer(document, expression, context, namespaces, variables, result, smart_strings, to_tree, top=None):
    """The result with library elements replaced by the tree's (to_tree)
    and strings made smart when asked; top: the root of a tree whose copy
    holds the nodes beside it, which then answer for those."""
    if isinstance(result, list):
        if any(isinstance(item, str) for item in result):
            origins = _origins(document, expression, context, namespaces, variables, to_tree)
            if origins is not None and len(origins) == len(result):
                answer = []
                for item, (code, holder) in zip(result, origins):
                    if isinstance(item, accel.Element):
                        answer.append(to_tree(item))
                    elif code == "d":
                        continue  # the document node: lxml gives none (the root's '..')
                    elif code and code[0] in "cp" and holder is not None:
                        # a comment or processing instruction: the tree's own object
                        answer.append(list(holder)[int(code[1:])])
                    elif code and code[0] in "cp" and holder is None and _beside(top, int(code[1:])) is not None:
                        answer.append(_beside(top, int(code[1:])))
                    elif isinstance(item, str) and smart_strings:
                        answer.append(_smart(item, code, holder))
                    else:
                        answer.append(item)
                return answer
        return [to_tree(item) if isinstance(item, accel.Element) else item for item in result]
    if isinstance(result, accel.Element):
        return to_tree(result)
    if smart_strings and isinstance(result, str):
        return _smart(result, None, None)
    if type(result) is int:
        return float(result)  # XPath 1.0 numbers are doubles: lxml gives a float
    return result


def _beside(top, place):
    """The comment or processing instruction at place among the nodes of
    the document's top level (the root and those beside it), or None."""
    if top is None or not (top._prolog or top._epilog):
        return None
    nodes = [*(top._prolog or ()), top, *(top._epilog or ())]
    return nodes[place] if place < len(nodes) and nodes[place] is not top else None


class _ElementUnicodeResult(str):
    """A string XPath gave (lxml's "smart string"): for the value of an
    attribute or a text node, getparent() is the element holding it (for
    a tail, the element it follows), with is_attribute, attrname, is_text
    and is_tail telling which."""

    _parent = None
    attrname = None
    is_attribute = False
    is_text = False
    is_tail = False

    def getparent(self):
        return self._parent


def _smart(value, code, parent):
    smart = _ElementUnicodeResult(value)
    smart._parent = parent
    if code and code[0] in "axt":
        smart.is_attribute = code[0] == "a"
        smart.attrname = code[1:] if smart.is_attribute else None
        smart.is_text = code == "x"
        smart.is_tail = code == "t"
    return smart


# Per item of the expression's result: "a" and the attribute's name ({uri}local), "x" a
# text node that opens its parent's content (its text), "t" one after a
# sibling (a tail), "c" or "p" and its place among the parent's children for
# a comment or processing instruction, "d" the document node, "-" anything
# else; and the elements that hold them (the parent for "c" and "p").
_CODES = ("({}) ! (if (. instance of attribute()) then 'a' || (if (namespace-uri()) then '{{' || namespace-uri() || '}}' "
          "else '') || local-name() else if (. instance of text()) "
          "then (if (preceding-sibling::node()) then 't' else 'x') "
          "else if (. instance of comment() or . instance of processing-instruction()) "
          "then (if (. instance of comment()) then 'c' else 'p') || count(preceding-sibling::node()[not(self::text())]) "
          "else if (. instance of document-node()) then 'd' else '-')")
_HOLDERS = ("({}) ! (if (. instance of attribute() or (. instance of text() and not(preceding-sibling::node())) "
            "or . instance of comment() or . instance of processing-instruction()) "
            "then .. else if (. instance of text()) then (preceding-sibling::node()[1][self::*], ..)[1] else ())")


def _origins(document, expression, context, namespaces, variables, to_tree):
    """[(code, element of the tree)] per item of the result, or None when
    the expression cannot be asked again this way."""
    import quorvel
    if isinstance(context, int):  # the address of the context element
        context = accel.create(context, None, document)
    try:
        codes = document.xpath(_CODES.format(expression), context=context, namespaces=namespaces,
                               **(variables or {}))
        holders = document.xpath(_HOLDERS.format(expression), context=context, namespaces=namespaces,
                                 **(variables or {}))
    except quorvel.QuorvelError:
        return None
    codes = codes if isinstance(codes, list) else [codes]
    holders = iter(holders if isinstance(holders, list) else [holders])
    origins = []
    for code in codes:
        if code in ("-", "d"):
            origins.append((code if code == "d" else None, None))
            continue
        holder = next(holders, None)
        origins.append((code, to_tree(holder) if isinstance(holder, accel.Element) else None))
    return origins


class XPath:
    """A compiled expression: XPath(expr, namespaces=...)(element, **variables)."""

    def __init__(self, path, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
        _check_prefixes(namespaces)
        check_syntax(path, namespaces)
        self.path = path
        self._namespaces = namespaces
        self._smart_strings = smart_strings

    def __call__(self, _etree_or_element, **variables):
        element = _etree_or_element
        if hasattr(element, "getroot"):
            element = element.getroot()
        if not hasattr(element, "tag"):
            raise TypeError(f"expected an element or tree, not {type(element).__name__}")
        return evaluate(element, self.path, self._namespaces, variables, getattr(self, "_smart_strings", True))

    def __repr__(self):
        return self.path


class XPathElementEvaluator:
    """Evaluates expressions at one element: XPathEvaluator(element)(expr)."""

    def __init__(self, element, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
        self._element = element
        self._namespaces = dict(namespaces or {})
        self._smart_strings = smart_strings

    def register_namespace(self, prefix, uri):
        self._namespaces[prefix] = uri

    def register_namespaces(self, namespaces):
        self._namespaces.update(namespaces)

    def __call__(self, _path, **variables):
        return evaluate(self._element, _path, self._namespaces, variables, self._smart_strings)


class XPathDocumentEvaluator(XPathElementEvaluator):
    """Evaluates expressions at the root of a tree: XPathDocumentEvaluator(tree)(expr)."""

    def __init__(self, etree, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
        super().__init__(etree.getroot(), namespaces=namespaces, smart_strings=smart_strings)


def XPathEvaluator(etree_or_element, *, namespaces=None, extensions=None, regexp=True, smart_strings=True):
    if hasattr(etree_or_element, "getroot"):
        return XPathDocumentEvaluator(etree_or_element, namespaces=namespaces, smart_strings=smart_strings)
    return XPathElementEvaluator(etree_or_element, namespaces=namespaces, smart_strings=smart_strings)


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

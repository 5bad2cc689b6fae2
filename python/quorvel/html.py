"""HTML parsing in the manner of lxml.html, on the HTML5 parsing rules.

    from quorvel import html
    p = html.fragment_fromstring("<p>one <b>two</b></p>")
    parts = html.fragments_fromstring("lead <i>a</i> <b>b</b>")   # ["lead ", <i>, <b>]
    page = html.document_fromstring("<title>t</title><p>x")       # the html element
    html.tostring(page)

Fragments are parsed as the content of a context element (a <body> unless
`context` names another: "td", "select", "template", "svg path", ...), so
no head or body is made around them. `scripting=True` parses <noscript>
content as text, as a browser running scripts does.
"""

import ctypes

from . import Document, QuorvelError, _etree_exceptions, _html_element, _html_links, _native
from ._html_documents import (XHTML_NAMESPACE, Element, HTMLParser, XHTMLParser, html_parser, html_to_xhtml,
                              parse, xhtml_parser, xhtml_to_html)
from ._html_element import Classes, find_class
from ._html_pretty import add_line_breaks
from ._etree_element import Element as _TreeElement
from ._native import accel, lib

__all__ = ["ParserError", "fragment_fromstring", "fragments_fromstring", "fromstring", "document_fromstring",
           "tostring", "text_content", "iterlinks", "rewrite_links", "make_links_absolute", "resolve_base_href",
           "parse", "Element", "HTMLParser", "XHTMLParser", "XHTML_NAMESPACE", "html_to_xhtml", "xhtml_to_html",
           "find_class", "Classes", "html_parser", "xhtml_parser", "HtmlElement"]

# The type of the elements this module gives (for isinstance tests).
HtmlElement = accel.Element

_html_element.install()

_P, _S = ctypes.c_void_p, ctypes.c_char_p
for _handle in (lib, _native.unlocked):
    for _name, _result, _args in (
            ("quorvel_parse_html_fragment", _P, [_S, ctypes.c_uint64, _S, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]),
            ("quorvel_document_first_child", _P, [_P]),
            ("quorvel_node_as_element", _P, [_P]),
            ("quorvel_text_node_get_content", _S, [_P]),
            ("quorvel_document_serialize_html", _P, [_P, _P])):
        if hasattr(_handle, _name):
            _function = getattr(_handle, _name)
            _function.restype, _function.argtypes = _result, _args

_ELEMENT, _TEXT, _CDATA = 0, 1, 3
_BLOCK_TAGS = frozenset(
    "address article aside blockquote body center dd details dialog dir div dl dt fieldset figcaption figure "
    "footer form frameset h1 h2 h3 h4 h5 h6 header hgroup hr li main menu nav ol p pre section table ul".split())


class ParserError(_etree_exceptions.ParserError, QuorvelError):
    """The text does not have the shape the call asks for (lxml's
    etree.ParserError)."""


def _bytes(data):
    return data.encode("utf-8") if isinstance(data, str) else bytes(data)


def _parse(data, context, scripting):
    text = _bytes(data)
    status = ctypes.c_int(0)
    address = lib.quorvel_parse_html_fragment(text, len(text), context.encode("utf-8") if context else None,
                                              1 if scripting else 0, ctypes.byref(status))
    if not address:
        raise QuorvelError("cannot parse the HTML text", status=status.value)
    return Document(address, accel.new_registry())


def _top_level(document):
    """The document's top-level nodes: elements as Element, runs of text as
    str."""
    items = []
    node = lib.quorvel_document_first_child(document.address)
    while node:
        kind = lib.quorvel_node_get_type(node)
        if kind == _ELEMENT:
            items.append(accel.create(lib.quorvel_node_as_element(node), None, document))
        elif kind in (_TEXT, _CDATA):
            value = (lib.quorvel_text_node_get_content(node) or b"").decode("utf-8", "surrogateescape")
            if items and isinstance(items[-1], str):
                items[-1] += value
            else:
                items.append(value)
        node = lib.quorvel_node_next_sibling(node)
    return items


def fragments_fromstring(html, no_leading_text=False, context="body", scripting=False, *, base_url=None, parser=None):
    """The elements of an HTML fragment, in order; text in front of the first
    one (when it is not only whitespace) comes first, as a str. The text
    between and after elements is their tail. no_leading_text=True raises
    ParserError when there is such text."""
    document = _parse(html, context, scripting)
    items = _top_level(document)
    elements = []
    if items and isinstance(items[0], str):
        leading = items.pop(0)
        if leading.strip():
            if no_leading_text:
                raise ParserError("There is leading text: %r" % leading)
            elements.append(leading)
    elements.extend(item for item in items if not isinstance(item, str))
    return elements


def fragment_fromstring(html, create_parent=False, context="body", scripting=False, *, base_url=None, parser=None):
    """The one element of an HTML fragment. ParserError when there is text
    in front of it or after it, or not exactly one element. With
    create_parent (True for a div, or a tag name), the fragment's nodes are
    parsed as the content of a new element of that name, which is returned."""
    if create_parent:
        tag = create_parent if isinstance(create_parent, str) else "div"
        if not tag.isalnum():
            raise ValueError("create_parent must be an element name")
        wrapped = b"<" + tag.encode("ascii") + b">" + _bytes(html)
        parents = fragments_fromstring(wrapped, context=context, scripting=scripting)
        parent = parents[0] if parents and not isinstance(parents[0], str) else None
        if parent is None:
            raise ParserError("No elements found")
        return parent
    elements = fragments_fromstring(html, no_leading_text=True, context=context, scripting=scripting)
    if not elements:
        raise ParserError("No elements found")
    if len(elements) > 1:
        raise ParserError("Multiple elements found (%s)" % ", ".join(e.tag for e in elements))
    element = elements[0]
    if element.tail and element.tail.strip():
        raise ParserError("Element followed by text: %r" % element.tail)
    if element.tail:
        # Whitespace after the one element is no part of it: the text is
        # read again without it.
        return fragments_fromstring(_bytes(html).rstrip(), context=context, scripting=scripting)[-1]
    return element


def document_fromstring(html, scripting=False, *, base_url=None, parser=None, ensure_head_body=False):
    """The html element of a whole HTML page."""
    document = _parse(html, None, scripting)
    root = document.getroot()
    if root is None:
        raise ParserError("Document is empty")
    return root


def _looks_like_full_html(text):
    start = text.lstrip()[:14].lower()
    return start.startswith("<html") or start.startswith("<!doctype")


def fromstring(html, scripting=False, *, base_url=None, parser=None):
    """A whole page (the html element) when the text starts with <html> or a
    DOCTYPE; otherwise the single element of the body, or the body itself,
    renamed div (block content) or span, when it holds more."""
    text = html if isinstance(html, str) else _bytes(html).decode("utf-8", "replace")
    if _looks_like_full_html(text):
        return document_fromstring(html, scripting)
    root = document_fromstring(html, scripting)
    body = root.find("body")
    head = root.find("head")
    if body is None:
        return root
    children = list(body)
    if len(children) == 1 and not (body.text or "").strip() and not (children[-1].tail or "").strip():
        return children[0]
    if not children and not (body.text or "").strip() and head is not None and len(head) == 1:
        return list(head)[0]
    block = any(node.tag in _BLOCK_TAGS for child in children for node in child.iter())
    body.tag = "div" if block else "span"
    return body


def _escape_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _element_html(node, pretty_print=False):
    """An element (without its tail) under the HTML output method."""
    from . import fromstring as _fromstring, tostring as _tostring
    xml = _tostring(node)
    # The tail is text after the element's last '>' (a '>' in text is written &gt;).
    document = _fromstring(xml[:xml.rindex(b">") + 1])
    if pretty_print:
        add_line_breaks(document.getroot())
    try:
        with document._lock:
            return _native.take_string(lib.quorvel_document_serialize_html(document.address, None)) or ""
    finally:
        document.close()


def tostring(node, encoding=None, with_tail=True, method="html", pretty_print=False, doctype=None,
             include_meta_content_type=False):
    """The serialization of an element (its tail too, unless
    with_tail=False) or of a Document, as lxml.html writes it: HTML (void
    elements without an end tag, script and style text as it is), or XML
    for method="xml", the text alone for method="text". Bytes, or str for
    encoding="unicode"; other encodings write characters they lack as
    character references."""
    from . import tostring as _tostring
    if method not in ("html", "xml", "text"):
        raise ValueError(f"unknown method {method!r}")
    if hasattr(node, "getroot") and not isinstance(node, Document):
        node = node.getroot()  # a quorvel.etree tree
    if isinstance(node, _TreeElement):
        node = _library_copy(node)
    tail = None if isinstance(node, Document) else node.tail
    if method == "text":
        text = text_content(node.getroot() if isinstance(node, Document) else node)
        if with_tail and tail:
            text += tail
    elif isinstance(node, Document):
        with node._lock:
            node._check_open()
            text = _native.take_string(lib.quorvel_document_serialize_html(node.address, None)) or ""
        if method == "xml":
            text = _tostring(node.getroot()).decode("utf-8")
    elif method == "xml":
        text = _tostring(node).decode("utf-8")
        if not with_tail and tail:
            text = text[:text.rindex(">") + 1]
    else:
        text = _element_html(node, pretty_print)
        if pretty_print:
            text += "\n"
        if with_tail and tail:
            text += _escape_text(tail)
    if doctype:
        text = doctype + "\n" + text
    if encoding in ("unicode", str):
        return text
    # Text has no character references: a character the encoding lacks is an error.
    return text.encode(encoding or "us-ascii", "strict" if method == "text" else "xmlcharrefreplace")


def _library_copy(element):
    """A quorvel.etree element (etree.HTML's, say) copied into the
    library, its tail along."""
    from . import fromstring as _fromstring
    from ._etree_tree import tostring as _tree_tostring
    copy = _fromstring(_tree_tostring(element, with_tail=False)).getroot()
    copy.tail = element.tail
    return copy


def text_content(node):
    """The text of the element and of everything in it (its tail apart),
    as lxml.html's HtmlElement.text_content() gives it."""
    return node.text_content()


# -- links, as lxml.html's functions take them: a page as text (the result
# is text of the same type) or an element (a changed copy is returned).

def _page(html):
    return fromstring(html) if isinstance(html, (str, bytes)) else html


def _same_type(source, root):
    if isinstance(source, bytes):
        return tostring(root, encoding="utf-8")
    if isinstance(source, str):
        return tostring(root, encoding="unicode")
    return root


def _changed_copy(html):
    import copy
    return fromstring(html) if isinstance(html, (str, bytes)) else copy.deepcopy(html)


def iterlinks(html):
    """(element, attribute or None, link, position) for each link of the page."""
    return _html_links.iterlinks(_page(html))


def rewrite_links(html, link_repl_func, resolve_base_href=True, base_href=None):
    """The page with each link replaced by link_repl_func(link)."""
    root = _changed_copy(html)
    _html_links.rewrite_links(root, link_repl_func, resolve_base_href, base_href)
    return _same_type(html, root)


def make_links_absolute(html, base_url=None, resolve_base_href=True, handle_failures=None):
    """The page with every link made absolute against base_url."""
    if base_url is None:
        raise TypeError("No base_url given, and the document has no base_url")
    root = _changed_copy(html)
    _html_links.make_links_absolute(root, base_url, resolve_base_href)
    return _same_type(html, root)


def resolve_base_href(html, handle_failures=None):
    """The page with its <base href> taken out and the links made absolute against it."""
    root = _changed_copy(html)
    _html_links.resolve_base_href(root)
    return _same_type(html, root)

"""Serialization of quorvel.etree trees: the xml, html and text methods,
namespace prefixes, encodings and the XML declaration; indent()."""

import io
import re

from ._etree_conventions import LXML, STDLIB
from ._etree_prefixes import scoped_namer
from ._etree_element import (CDATA, Comment, Element, Entity, ProcessingInstruction, ProcessingInstructionAsText,
                             QName, _Comment, _Entity, _ProcessingInstruction, _SectionedText)

from ._native import accel as _accel

__all__ = ["serialize_pieces", "register_namespace", "write_to", "indent", "encode_output",
           "namespace_map", "native_serialization", "native_document"]

# Prefixes given to well-known namespaces (and to those register_namespace adds).
namespace_map = {
    "http://www.w3.org/XML/1998/namespace": "xml",
    "http://www.w3.org/1999/xhtml": "html",
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#": "rdf",
    "http://schemas.xmlsoap.org/wsdl/": "wsdl",
    "http://www.w3.org/2001/XMLSchema": "xs",
    "http://www.w3.org/2001/XMLSchema-instance": "xsi",
    "http://purl.org/dc/elements/1.1/": "dc",
}


HTML_EMPTY = frozenset(("area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img",
                        "input", "isindex", "link", "meta", "param", "source", "track", "wbr"))


def register_namespace(prefix, uri):
    """Makes the serializer use prefix for uri."""
    if re.match(r"ns\d+$", prefix):
        raise ValueError("Prefix format reserved for internal use")
    for known_uri, known_prefix in list(namespace_map.items()):
        if known_uri == uri or known_prefix == prefix:
            del namespace_map[known_uri]
    namespace_map[uri] = prefix


def _cannot(value):
    raise TypeError(f"cannot serialize {value!r} (type {type(value).__name__})")


def escape_text(text, conventions=LXML):
    if isinstance(text, CDATA):
        return f"<![CDATA[{text}]]>"
    if isinstance(text, _SectionedText):
        return "".join(f"<![CDATA[{part}]]>" if cdata else escape_text(str(part), conventions)
                       for part, cdata in text.sections)
    if not isinstance(text, str):
        _cannot(text)
    if "&" in text:
        text = text.replace("&", "&amp;")
    if "<" in text:
        text = text.replace("<", "&lt;")
    if ">" in text:
        text = text.replace(">", "&gt;")
    if "\r" in text and conventions.text_escapes_cr:
        text = text.replace("\r", "&#13;")
    return text


_NOT_ASCII = re.compile("[^\x00-\x7f]")
_HTML_ATTR_ESCAPES = str.maketrans({"&": "&amp;", ">": "&gt;", '"': "&quot;"})


def escape_attribute(value, conventions=LXML):
    if not isinstance(value, str):
        _cannot(value)
    return value.translate(conventions.attribute_escapes)


def _name_facts(root):
    """What the choice of prefixes reads of the subtree, in one walk: the
    names (tags, attribute names, QName values) in the order the writer
    meets them, whether a caller chose prefixes somewhere (nsmap=), the
    namespace declarations the tree was read with (in document order) and
    whether some tag has no namespace. The native writer gathers the same."""
    names = {}
    explicit = False
    scopes = []
    unqualified = False
    for element in root.iter():
        if not explicit and getattr(element, "_explicit_nsmap", False):
            explicit = True
        scope = getattr(element, "_nsmap", None)
        if scope:
            scopes.append(scope)
        tag = element.tag
        if isinstance(tag, QName):
            names.setdefault(tag.text)
        elif isinstance(tag, str):
            names.setdefault(tag)
            if tag[:1] != "{":
                unqualified = True
        elif tag is not None and tag not in _LEAF_FORMS:
            _cannot(tag)
        for key, value in element.items():
            names.setdefault(key.text if isinstance(key, QName) else key)
            if isinstance(value, QName):
                names.setdefault(value.text)
        text = element.text
        if isinstance(text, QName):
            names.setdefault(text.text)
    return list(names), explicit, scopes, unqualified


def _document_prefixes(root, scopes):
    """{uri: prefix} from the namespace declarations the tree was read
    with (the root's scope first, then those below it)."""
    found = {}
    scopes = ([root.nsmap] if hasattr(root, "nsmap") else []) + scopes
    for scope in scopes:
        for prefix, uri in scope.items():
            found.setdefault(uri, prefix or "")
    return found


def _collect_names(root, default_namespace, keep_prefixes=False, facts=None):
    """{qualified name: written name} and {uri: prefix} for the subtree.
    keep_prefixes prefers the prefixes the document declared. facts are
    _name_facts(root), when the caller has them."""
    names, explicit, scopes, unqualified = facts or _name_facts(root)
    qnames = {None: None}
    namespaces = {}
    if default_namespace:
        namespaces[default_namespace] = ""
    elif not keep_prefixes:
        # Prefixes a caller chose (nsmap= on Element or SubElement) are kept,
        # as lxml writes them; parsed trees get ElementTree's ns0, ns1, ...
        keep_prefixes = explicit or any(getattr(node, "_explicit_nsmap", False) for node in _ancestors(root))
    declared = _document_prefixes(root, scopes) if keep_prefixes else {}
    if keep_prefixes:
        if unqualified:  # a default namespace would capture them
            declared = {uri: prefix for uri, prefix in declared.items() if prefix}
        # The namespaces in scope at the root are written there, used or not.
        for prefix, uri in root.nsmap.items():
            prefix = prefix or ""
            if uri not in namespaces and declared.get(uri) == prefix and prefix != "xml":
                namespaces[uri] = prefix
    taken = set(declared.values())

    def add(qname):
        try:
            if qname[:1] == "{":
                uri, local = qname[1:].rsplit("}", 1)
                prefix = namespaces.get(uri)
                if prefix is None:
                    prefix = declared.get(uri)
                    if prefix is None:
                        prefix = namespace_map.get(uri)
                    if prefix is None or (declared and prefix in taken and declared.get(uri) != prefix):
                        prefix = f"ns{len(namespaces)}"
                    if prefix != "xml":
                        namespaces[uri] = prefix
                qnames[qname] = f"{prefix}:{local}" if prefix else local
            else:
                if default_namespace:
                    raise ValueError("cannot use non-qualified names with default_namespace option")
                qnames[qname] = qname
        except TypeError:
            _cannot(qname)

    for name in names:
        if name not in qnames:
            add(name)
    return qnames, namespaces, keep_prefixes


def _global_namer(element, default_namespace, keep_prefixes):
    """names(node, tag, context) the ElementTree way: every namespace of
    the subtree declared on its root, with registered prefixes or ns0, ns1..."""
    qnames, namespaces, keep_prefixes = _collect_names(element, default_namespace, keep_prefixes)
    root_prefixes = set(namespaces.values())
    on_root = sorted(((prefix or None, uri) for uri, prefix in namespaces.items()), key=lambda item: item[0] or "")

    def written(key):
        return qnames[key.text if isinstance(key, QName) else key]

    def names(node, tag, context):
        if node is element:
            declarations = on_root
        elif keep_prefixes and node._nsmap:
            # Declarations chosen on this element that the root does not make.
            declarations = [(prefix, uri) for prefix, uri in sorted(node._nsmap.items(), key=lambda i: i[0] or "")
                            if (prefix or "") not in root_prefixes]
        else:
            declarations = ()
        return qnames[tag], declarations, written, None

    return names


def _ancestors(root):
    parent = root.getparent() if hasattr(root, "getparent") else None
    while parent is not None:
        yield parent
        parent = parent.getparent()


def _declarations(namespaces):
    """The xmlns attributes of the root, in prefix order."""
    pieces = []
    for uri, prefix in sorted(namespaces.items(), key=lambda item: item[1]):
        if isinstance(uri, str) and uri:
            uri = escape_attribute(uri, STDLIB)
        pieces.append(f' xmlns{":" + prefix if prefix else ""}="{uri}"')
    return "".join(pieces)


# The element classes the native writer reads, and the factories that are
# the tags of comments, processing instructions and entity references.
# Processing instructions are read in ElementTree's form (.text "target
# data"); lxml's form, its target kept apart, declines.
_NATIVE_KINDS = (Element, _Comment, _ProcessingInstruction, _Entity, Comment, ProcessingInstructionAsText, Entity)


def _native_kinds(element):
    """_NATIVE_KINDS with the class of element first when it is a face's
    element class (one that says so itself: _native_fields in its own
    namespace), whose fields are Element's."""
    kind = type(element)
    if kind is not Element and kind.__dict__.get("_native_fields") is True:
        return (kind,) + _NATIVE_KINDS[1:]
    return _NATIVE_KINDS
# Output encodings the native writer makes: 0 ASCII with character
# references, 1 UTF-8, 2 UTF-8 for text output (a lone surrogate declines).
_NATIVE_CHARSETS = {"us-ascii": 0, "ascii": 0, "utf-8": 1, "utf8": 1, "unicode": 2}
# How an empty element ends (with short_empty_elements): the native writer
# writes ElementTree's conventions only (lxml's prefix policy declares
# namespaces per element, which its name map cannot express).
EMPTY_END = STDLIB.empty_end


def native_serialization(element, encoding, default_namespace=None, short_empty_elements=True, with_tail=True,
                         keep_prefixes=False):
    """The XML serialization of element in encoding ("unicode" for str) made
    by the native writer, or None where the Python writer has to make it."""
    charset = _NATIVE_CHARSETS.get(encoding.lower().replace("_", "-")) if isinstance(encoding, str) else None
    if charset is None:
        return None

    def plan(names, explicit, scopes, unqualified):
        qnames, namespaces, keep = _collect_names(element, default_namespace, keep_prefixes,
                                                  (names, explicit, scopes, unqualified))
        return qnames, _declarations(namespaces), set(namespaces.values()), keep

    data = _accel.etree_write(element, _native_kinds(element), plan, charset, short_empty_elements, EMPTY_END, with_tail)
    if data is not None and charset == 2:
        return data.decode("utf-8")
    return data


def serialize_pieces(write, element, method="xml", default_namespace=None, short_empty_elements=True,
                     with_tail=True, keep_prefixes=False, conventions=LXML):
    """Writes element through write(str) in small pieces."""
    if method == "text":
        for part in element.itertext():
            write(part)
        if with_tail and element.tail:
            write(element.tail)
        return
    if conventions.scoped_prefixes and not default_namespace and not keep_prefixes:
        names = scoped_namer(element)
    else:
        names = _global_namer(element, default_namespace, keep_prefixes)
    html = method == "html"
    empty_end = conventions.empty_end
    # lxml writes an element from inside a tree through a copy of it, whose
    # attribute values come out with characters beyond ASCII as &#xHEX;.
    hex_attributes = conventions.scoped_prefixes and getattr(element, "_parent", None) is not None
    # An explicit stack of (element, state, namespace scope) replaces recursion.
    stack = [(element, 0, None)]
    while stack:
        node, state, scope = stack.pop()
        tag = node.tag
        if state == 1:
            if scope is not None:  # the written name of an element's end
                if html:
                    if scope.lower() not in HTML_EMPTY:
                        write(f"</{scope}>")
                elif len(node) or node.text or not short_empty_elements or (
                        node.text is not None and conventions.empty_text_tags):
                    write(f"</{scope}>")
            if node.tail and (node is not element or with_tail):
                write(escape_text(node.tail, conventions))
            continue
        leaf = _LEAF_FORMS.get(tag) if callable(tag) else None
        if leaf is not None:
            write(leaf.format(node.markup() if isinstance(node, _ProcessingInstruction) else node._text or ""))
            if node.tail and (node is not element or with_tail):
                write(escape_text(node.tail, conventions))
            continue
        if isinstance(tag, QName):
            tag = tag.text
        if tag is None:
            if node.text:
                write(escape_text(node.text, conventions))
            stack.append((node, 1, None))
            for child in reversed(list(node)):
                stack.append((child, 0, scope))
            continue
        if not isinstance(tag, str):
            _cannot(tag)
        name, declarations, written, scope = names(node, tag, scope)
        write("<" + name)
        for prefix, uri in declarations:
            write(f' xmlns{":" + prefix if prefix else ""}="{escape_attribute(uri, conventions)}"')
        for key, value in list(node.items()):
            if isinstance(value, QName):
                value = written(value)
            elif html:
                if not isinstance(value, str):
                    _cannot(value)
                value = value.translate(_HTML_ATTR_ESCAPES)
            else:
                value = escape_attribute(value, conventions)
                if hex_attributes and node is element and not value.isascii():
                    value = _NOT_ASCII.sub(lambda m: f"&#x{ord(m.group()):X};", value)
            write(f' {written(key)}="{value}"')
        text = node.text
        children = list(node)
        if html:
            write(">")
            if text:
                if name.lower() in ("script", "style"):
                    write(str(text))
                else:
                    write(escape_text(text, conventions))
        elif text or children or not short_empty_elements or (text is not None and conventions.empty_text_tags):
            write(">")
            if text:
                write(escape_text(written(text) if isinstance(text, QName) else text, conventions))
        else:
            write(empty_end)
        stack.append((node, 1, name))
        for child in reversed(children):
            stack.append((child, 0, scope))


# How comments, processing instructions and entity references are written.
_LEAF_FORMS = {Comment: "<!--{}-->", ProcessingInstruction: "<?{}?>", ProcessingInstructionAsText: "<?{}?>",
               Entity: "&{};"}


def declaration(encoding):
    return f"<?xml version='1.0' encoding='{encoding}'?>\n"


def wants_declaration(xml_declaration, encoding, method, conventions=LXML):
    if method not in (None, "xml"):
        return False
    if xml_declaration is None:
        return encoding.lower() not in conventions.plain_encodings
    return bool(xml_declaration)


def encode_output(text, encoding):
    return text.encode(encoding, "xmlcharrefreplace")


def native_document(element, encoding=None, xml_declaration=None, default_namespace=None,
                    short_empty_elements=True, with_tail=True):
    """What write_to writes with the xml method and ElementTree's conventions
    (str for unicode output, bytes otherwise), made by the native writer;
    None where the Python writer has to make it."""
    if not encoding:
        encoding = "us-ascii"
    unicode_out = encoding is str or (isinstance(encoding, str) and encoding.lower() == "unicode")
    body = native_serialization(element, "unicode" if unicode_out else encoding, default_namespace,
                                short_empty_elements, with_tail)
    if body is None:
        return None
    if wants_declaration(xml_declaration, "unicode" if unicode_out else encoding, "xml", STDLIB) or xml_declaration:
        head = declaration("utf-8" if unicode_out else encoding)
        body = (head if unicode_out else encode_output(head, encoding)) + body
    return body


def write_to(target, element, encoding=None, xml_declaration=None, default_namespace=None,
             method=None, short_empty_elements=True, with_tail=True, conventions=LXML, doctype=None,
             final_newline=False, declared_name=None, siblings=None):
    """Writes the serialization to a file name, a text or a binary file;
    doctype, when given, follows the XML declaration on a line of its own;
    declared_name is the encoding's name there when not the one given;
    siblings, when given, are the (before, after) lists of the comments and
    processing instructions written around the element."""
    method = method or "xml"
    if method not in ("xml", "html", "text"):
        raise ValueError(f"unknown method {method!r}")
    if not encoding:
        encoding = conventions.ascii_name
    unicode_out = encoding is str or (isinstance(encoding, str) and encoding.lower() == "unicode")
    pieces = []
    if wants_declaration(xml_declaration, "unicode" if unicode_out else encoding, method, conventions) or (
            xml_declaration and method == "xml"):
        pieces.append(declaration("utf-8" if unicode_out else declared_name or encoding))
    native = native_document(element, encoding, xml_declaration, default_namespace, short_empty_elements,
                             with_tail) if method == "xml" and conventions is STDLIB and not doctype and \
        not final_newline and declared_name is None and not siblings else None
    if native is not None:
        if isinstance(target, (str, bytes)) or hasattr(target, "__fspath__"):
            with open(target, "wb") as f:
                f.write(native.encode("utf-8") if unicode_out else native)
        elif unicode_out or not isinstance(target, io.TextIOBase):
            target.write(native)
        else:
            target.write(native.decode(encoding))
        return
    if doctype and method != "text":
        pieces.append(doctype + "\n")
    before, after = siblings or ((), ())
    for node in before:
        serialize_pieces(pieces.append, node, method, with_tail=False, conventions=conventions)
    serialize_pieces(pieces.append, element, method, default_namespace, short_empty_elements, with_tail,
                     conventions=conventions)
    for node in after:
        serialize_pieces(pieces.append, node, method, with_tail=False, conventions=conventions)
    if final_newline:
        pieces.append("\n")
    text = "".join(pieces)
    if isinstance(target, (str, bytes)) or hasattr(target, "__fspath__"):
        if unicode_out:
            with open(target, "w", encoding="utf-8", errors="xmlcharrefreplace") as f:
                f.write(text)
        else:
            with open(target, "wb") as f:
                f.write(encode_output(text, encoding))
        return
    if unicode_out:
        target.write(text)
        return
    data = encode_output(text, encoding)
    if isinstance(target, io.TextIOBase):
        target.write(data.decode(encoding))
        return
    target.write(data)


def indent_where_no_text(element, space="  "):
    """Indents the subtree in place as lxml's pretty_print does: the
    children of an element without text around them go on lines of their
    own; an element with text keeps its content, its subtree too."""
    stack = [(element, 0)]
    while stack:
        node, depth = stack.pop()
        children = list(node)
        if not children or not isinstance(node.tag, str) or node.text or any(child.tail for child in children):
            continue
        inner = "\n" + space * (depth + 1)
        node.text = inner
        for child in children:
            child.tail = inner
        children[-1].tail = "\n" + space * depth
        for child in reversed(children):
            stack.append((child, depth + 1))


def indent(tree, space="  ", level=0):
    """Indents the subtree in place with newlines and space per level."""
    if hasattr(tree, "getroot"):
        tree = tree.getroot()
    if level < 0:
        raise ValueError(f"Initial indentation level must be >= 0, got {level}")
    if not len(tree):
        return
    strings = {}

    def newline(depth):
        value = strings.get(depth)
        if value is None:
            value = strings[depth] = "\n" + depth * space
        return value

    # Each entry: (element, its depth). Children of an element get depth + 1.
    stack = [(tree, level)]
    while stack:
        element, depth = stack.pop()
        if not len(element):
            continue
        child_indent = newline(depth + 1)
        if not element.text or not element.text.strip():
            element.text = child_indent
        children = list(element)
        for child in children:
            if not child.tail or not child.tail.strip():
                child.tail = child_indent
        last = children[-1]
        if not last.tail or not last.tail.strip():
            last.tail = newline(depth)
        for child in reversed(children):
            stack.append((child, depth + 1))

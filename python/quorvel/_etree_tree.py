"""ElementTree (a whole document around a root element) and the reading
and writing functions of quorvel.etree."""

import io
import os
import sys
import warnings

from ._etree_conventions import LXML, STDLIB
from ._etree_element import CLASS_HOOK, Element, _changed, _check_element, root_siblings
from ._etree_parse import _DECLINED, XMLParser, XMLPullParser, native_tree, refuse_declared_text, replay_whole
from ._etree_library_copy import copy_serialization
from . import _etree_write

__all__ = ["ElementTree", "HTML", "HTMLParser", "parse", "fromstring", "XML", "fromstringlist", "XMLID", "tostring",
           "tostringlist", "dump", "canonicalize_element"]


class DocInfo:
    """What is known of the document around the root (lxml's docinfo)."""

    def __init__(self, tree):
        self._tree = tree
        root = tree.getroot()
        facts = getattr(root, "_docinfo", None) or {}
        self.encoding = facts.get("encoding") or "UTF-8"
        self.xml_version = facts.get("xml_version") or "1.0"
        self.standalone = facts.get("standalone")
        name, public, system = facts.get("doctype") or (None, None, None)
        self.public_id = public
        self.system_url = system
        if name is None:
            self.doctype = ""
        elif public:
            self.doctype = f'<!DOCTYPE {name} PUBLIC "{public}" "{system}">'
        elif system:
            self.doctype = f'<!DOCTYPE {name} SYSTEM "{system}">'
        else:
            self.doctype = f"<!DOCTYPE {name}>"

    @property
    def URL(self):
        return getattr(self._tree, "_url", None) or getattr(self._tree.getroot(), "_base_url", None)

    @URL.setter
    def URL(self, url):
        self._tree._url = url
        root = self._tree.getroot()
        if root is not None:
            root._base_url = url

    # The document type's declarations are not kept with the tree.
    internalDTD = externalDTD = None

    @property
    def root_name(self):
        root = self._tree.getroot()
        return None if root is None else root.tag


class ElementTree:
    """A document: a root element, read from a file or given."""

    _conventions = LXML
    _parser_type = XMLParser

    def __init__(self, element=None, file=None):
        if element is not None and not hasattr(element, "tag"):
            raise TypeError(f"expected an Element, not {type(element).__name__}")
        self._root = element
        self._url = None
        if file:
            self.parse(file)

    def getroot(self):
        return self._root

    def _setroot(self, element):
        _check_element(element)
        self._root = element

    @property
    def docinfo(self):
        return DocInfo(self)

    def parse(self, source, parser=None):
        close_source = False
        if not hasattr(source, "read"):
            source, self._url = _open_source(source)
            close_source = True
        try:
            if isinstance(parser, HTMLParser):
                self._root = HTML(source.read(), parser)
                return self._root
            if parser is None:
                parser = self._parser_type()
                if type(parser) is XMLParser:
                    # lxml's default parser: the library reads the whole
                    # input and the tree is built natively where it can be.
                    # Read in pieces: a file object may demand a size.
                    pieces = []
                    while True:
                        piece = source.read(65536)
                        if not piece:
                            break
                        pieces.append(piece)
                    data = pieces[0][:0].join(pieces) if pieces else b""
                    refuse_declared_text(data, parser)
                    self._root = native_tree(data)
                    if self._root is not None:
                        return self._root
                    parser.feed(data)
            first = True
            while True:
                data = source.read(65536)
                if not data:
                    break
                if first:
                    refuse_declared_text(data, parser)
                    first = False
                parser.feed(data)
            self._root = parser.close()
            return self._root
        finally:
            if close_source:
                source.close()

    def iter(self, tag=None, *tags):
        return self._root.iter(tag, *tags)

    def getiterator(self, tag=None):
        return list(self.iter(tag))

    def _relative(self, path):
        if path[:1] == "/":
            path = "." + path
            warnings.warn(f"This search is broken in 1.3 and earlier, and will be fixed in a future version.  "
                          f"If you rely on the current behaviour, change it to {path!r}",
                          FutureWarning, stacklevel=3)
        return path

    def find(self, path, namespaces=None):
        return self._root.find(self._relative(path), namespaces)

    def findtext(self, path, default=None, namespaces=None):
        return self._root.findtext(self._relative(path), default, namespaces)

    def findall(self, path, namespaces=None):
        return self._root.findall(self._relative(path), namespaces)

    def iterfind(self, path, namespaces=None):
        return self._root.iterfind(self._relative(path), namespaces)

    def getpath(self, element):
        """An XPath locating element from the root, as lxml writes it."""
        self._check_below_root(element)
        steps = []
        node = element
        while node is not None:
            parent = node.getparent()
            tag = node.tag
            if not isinstance(tag, str):
                if tag.__name__ == "Comment":
                    name = "comment()"
                    same = [c for c in parent if c.tag is tag] if parent is not None else [node]
                else:
                    name = f"processing-instruction('{node.target}')"
                    same = [c for c in parent if c.tag is tag and c.target == node.target] \
                        if parent is not None else [node]
            else:
                name = tag
                if tag[:1] == "{":
                    prefix = node.prefix
                    name = f"{prefix}:{tag.partition('}')[2]}" if prefix else "*"
                same = [c for c in parent if c.tag == tag] if parent is not None else [node]
            if len(same) > 1:
                position = next(i for i, c in enumerate(same) if c is node) + 1
                name = f"{name}[{position}]"
            steps.append(name)
            node = parent
        return "/" + "/".join(reversed(steps))

    def _check_below_root(self, element):
        node = element
        while node.getparent() is not None:
            node = node.getparent()
        if node is not self._root:
            raise ValueError("Element is not in this tree.")

    @property
    def parser(self):
        return getattr(self, "_parser", None)

    def relaxng(self, relaxng):
        """Whether the document is valid against the RELAX NG schema given as a tree."""
        from ._etree_validators import RelaxNG
        return RelaxNG(relaxng).validate(self)

    def xmlschema(self, xmlschema):
        """Whether the document is valid against the XML Schema given as a tree."""
        from ._etree_xslt import XMLSchema
        return XMLSchema(xmlschema).validate(self)

    def xslt(self, _xslt, extensions=None, access_control=None, **params):
        """The result of the stylesheet (a tree) run on the document."""
        from ._etree_xslt import XSLT
        return XSLT(_xslt)(self, **params)

    def getelementpath(self, element):
        """A path for find() locating element from the root, as lxml writes it."""
        from ._etree_paths import element_path
        self._check_below_root(element)
        return element_path(self._root, element)

    def write(self, file_or_filename, encoding=None, xml_declaration=None, default_namespace=None,
              method=None, *, short_empty_elements=True, pretty_print=False, with_tail=True,
              doctype=None, standalone=None, compression=0, **c14n_options):
        if compression:
            buffer = io.BytesIO()
            self.write(buffer, encoding, xml_declaration, default_namespace, method,
                       short_empty_elements=short_empty_elements, pretty_print=pretty_print, with_tail=with_tail,
                       doctype=doctype, standalone=standalone, **c14n_options)
            _write_gzip(file_or_filename, buffer.getvalue(), compression)
            return
        root = self._root
        if method == "c14n" or method == "c14n2":
            text = canonicalize_element(root, **c14n_options)
            data = text.encode("utf-8")
            if isinstance(file_or_filename, (str, bytes)) or hasattr(file_or_filename, "__fspath__"):
                with open(file_or_filename, "wb") as f:
                    f.write(data)
            else:
                file_or_filename.write(data)
            return
        conventions = self._conventions
        if doctype is None and conventions.writes_doctype:
            doctype = _document_type(root)
        siblings = root_siblings(root) if conventions.scoped_prefixes and method in (None, "xml") and \
            not pretty_print else None
        if pretty_print:
            root = _pretty_copy(root, conventions)
        _etree_write.write_to(file_or_filename, root, encoding, xml_declaration, default_namespace, method,
                              short_empty_elements, with_tail, conventions, doctype,
                              pretty_print and conventions.scoped_prefixes,
                              # lxml's write() names the encoding in capitals
                              encoding.upper() if isinstance(encoding, str) and conventions.scoped_prefixes else None,
                              siblings=siblings)

    def write_c14n(self, file, exclusive=False, with_comments=True, inclusive_ns_prefixes=None, compression=0):
        self.write(file, method="c14n", exclusive=exclusive, with_comments=with_comments,
                   inclusive_ns_prefixes=inclusive_ns_prefixes)

    def xpath(self, _path, namespaces=None, extensions=None, smart_strings=True, **variables):
        return self._root.xpath(_path, namespaces, extensions, smart_strings, **variables)

    def xinclude(self):
        from . import _etree_include
        _etree_include.include_tree(self)


def _write_gzip(file_or_filename, data, level):
    import gzip
    data = gzip.compress(data, compresslevel=max(1, min(int(level), 9)))
    if isinstance(file_or_filename, (str, bytes)) or hasattr(file_or_filename, "__fspath__"):
        with open(file_or_filename, "wb") as file:
            file.write(data)
    else:
        file_or_filename.write(data)


def _open_source(source):
    """(file object, URL) for a file name, bytes name, path or file: URL; a
    gzip-compressed file is read uncompressed."""
    name = os.fsdecode(source) if isinstance(source, (bytes, os.PathLike)) else str(source)
    path = name
    if name.startswith("file:"):
        from urllib.parse import unquote, urlparse
        path = unquote(urlparse(name).path)
    file = open(path, "rb")
    if file.peek(2)[:2] == b"\x1f\x8b":
        import gzip
        file.close()
        file = gzip.open(path, "rb")
    return file, name


def _pretty_copy(element, conventions):
    """A copy of element indented for pretty_print: lxml's way (content
    with text is left as it is) or ElementTree's indent()."""
    import copy
    inherited = element.nsmap if isinstance(element, Element) and element.getparent() is not None else None
    element = copy.deepcopy(element)
    if inherited:
        element._nsmap = dict(inherited)  # written as the element would be in place
    if conventions.scoped_prefixes:
        _etree_write.indent_where_no_text(element)
    else:
        _etree_write.indent(element)
    return element


def _document_type(root):
    """The document type declaration root's document was read with, when
    it can be written back whole (one without an internal subset)."""
    facts = getattr(root, "_docinfo", None)
    if not facts or not facts.get("doctype") or facts.get("internal_subset"):
        return None
    return DocInfo(ElementTree(root)).doctype or None


def parse(source, parser=None, *, base_url=None):
    """An ElementTree read from a file name or file object."""
    tree = ElementTree()
    tree.parse(source, parser)
    if base_url is not None:
        tree._url = os.fsdecode(base_url) if isinstance(base_url, (bytes, os.PathLike)) else base_url
    elif tree._url is None and isinstance(getattr(source, "name", None), str):
        tree._url = source.name
    root = tree.getroot()
    _after_parse(root, parser)
    if tree._url is not None and isinstance(root, Element) and getattr(root, "_base_url", None) is None:
        root._base_url = tree._url  # the elements' base
    return tree


def fromstring(text, parser=None, *, base_url=None):
    """The root element of the document in text (str or bytes)."""
    if text is None:
        raise ValueError("can only parse strings")
    if isinstance(parser, HTMLParser):
        return HTML(text, parser)
    # The library reads the text and the tree is built, or the target's
    # calls made, natively; the parser reads what that declines.
    if parser is None:
        # lxml's default parser keeps comments and PIs, as native_tree does.
        refuse_declared_text(text, XMLParser)
        root = native_tree(text)
        if root is None:
            parser, root = XMLParser(), _DECLINED
    else:
        refuse_declared_text(text, parser)
        root = replay_whole(parser, text)
    if root is _DECLINED:
        parser.feed(text)
        root = parser.close()
    if base_url is not None and isinstance(root, Element):
        # Where relative references of the document resolve from (XSLT's
        # xsl:include and xsl:import), as docinfo.URL tells.
        root._base_url = os.fsdecode(base_url) if isinstance(base_url, (bytes, os.PathLike)) else base_url
    _after_parse(root, parser)
    return root


def _after_parse(root, parser):
    """What a parser's options ask of the tree it read: ns_clean drops the
    namespace declarations that repeat one in scope; with schema=, a
    document the schema rejects raises XMLSyntaxError, as lxml's does."""
    if getattr(parser, "_ns_clean", False) and isinstance(root, Element):
        for element in root.iterdescendants():
            own = element._nsmap
            if own:
                above = element._parent.nsmap
                for prefix in [p for p, uri in own.items() if above.get(p) == uri]:
                    del own[prefix]
                    _changed(element)  # the library copy holds the declaration
    if CLASS_HOOK and isinstance(root, Element):
        from ._etree_classes import assign_classes, lookup_for
        lookup = lookup_for(parser)
        if lookup is not None:
            assign_classes(root, lookup)
    schema = getattr(parser, "_schema", None)
    if schema is not None and root is not None and not schema.validate(root):
        from ._etree_parse import XMLSyntaxError
        last = schema.error_log.last_error
        error = XMLSyntaxError(last.message if last is not None else "Document is not valid")
        error.error_log = schema.error_log
        raise error


XML = fromstring


def fromstringlist(sequence, parser=None):
    if parser is None:
        parser = XMLParser()
    for text in sequence:
        parser.feed(text)
    return parser.close()


def XMLID(text, parser=None):
    """(root, {id: element}) for the elements with an id attribute."""
    root = fromstring(text, parser)
    ids = {}
    for element in root.iter():
        value = element.get("id")
        if value is not None:
            ids[value] = element
    return root, ids


def canonicalize_element(element, exclusive=False, with_comments=True, inclusive_ns_prefixes=None):
    """Canonical XML 1.0 (or Exclusive XML Canonicalization) of the
    subtree, as lxml's method="c14n" writes it, by the library."""
    import ctypes
    import quorvel
    from . import _native
    pieces = []
    _etree_write.serialize_pieces(pieces.append, element, "xml", None, True, with_tail=False, keep_prefixes=True)
    document = quorvel.fromstring("".join(pieces).encode("utf-8"))
    function = _native.lib.quorvel_c14n_canonicalize_ex
    function.restype = ctypes.c_void_p
    function.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_char_p),
                         ctypes.c_int32]
    prefixes = [p.encode("utf-8") for p in (inclusive_ns_prefixes or [])]
    array = (ctypes.c_char_p * (len(prefixes) + 1))(*prefixes, None)
    text = _native.take_string(function(document.address, None, 1 if exclusive else 0, array,
                                        1 if with_comments else 0))
    if text is None:
        raise ValueError("the tree has no canonical form")
    return text


class _ListWriter:
    def __init__(self):
        self.pieces = []

    def write(self, piece):
        self.pieces.append(piece)


def _as_tree_element(element):
    """An element of the package's own model (quorvel.html's) read into a
    tree element with its tail; anything else as it is."""
    from ._native import accel
    if not isinstance(element, accel.Element):
        if not hasattr(element, "tag") and not hasattr(element, "getroot"):
            raise TypeError(f"Type '{type(element).__name__}' cannot be serialized.")
        return element
    import quorvel
    copy = fromstring(quorvel.tostring(element))
    copy.tail = element.tail
    return copy


def tostring(element, encoding=None, method=None, *, xml_declaration=None, default_namespace=None,
             short_empty_elements=True, pretty_print=False, with_tail=True, doctype=None,
             standalone=None, inclusive_ns_prefixes=None, exclusive=False, with_comments=True,
             _conventions=LXML):
    """The serialization of element (or of an ElementTree's root): bytes,
    or str for encoding='unicode' or str."""
    element = _as_tree_element(element)
    if _conventions is LXML and type(element) is Element and element._parent is None and method in (None, "xml") \
            and not (xml_declaration or pretty_print or doctype or default_namespace or inclusive_ns_prefixes) \
            and standalone is None and short_empty_elements:
        # A tree as it was read (or edited where its copy follows): the
        # library writes its copy.
        text = copy_serialization(element, encoding)
        if text is not None:
            return text
    siblings = None
    if hasattr(element, "getroot") and not isinstance(element, Element):
        element = element.getroot()
        if doctype is None and _conventions.writes_doctype:
            doctype = _document_type(element)
        if _conventions.scoped_prefixes and method in (None, "xml") and not pretty_print:
            siblings = root_siblings(element)
    if method in ("c14n", "c14n2"):
        text = canonicalize_element(element, exclusive, with_comments, inclusive_ns_prefixes)
        return text if encoding in (str, "unicode") else text.encode("utf-8")
    if encoding is str:
        encoding = "unicode"
    if xml_declaration and _conventions.scoped_prefixes and isinstance(encoding, str) and encoding.lower() == "unicode":
        raise ValueError("Serialisation to unicode must not request an XML declaration")
    if pretty_print:
        element = _pretty_copy(element, _conventions)
        if _conventions.scoped_prefixes:  # lxml ends the text with a newline
            text = tostring(element, encoding, method, xml_declaration=xml_declaration,
                            default_namespace=default_namespace, short_empty_elements=short_empty_elements,
                            with_tail=with_tail, doctype=doctype, standalone=standalone, _conventions=_conventions)
            return text + ("\n" if isinstance(text, str) else "\n".encode(encoding or "ascii"))
    if doctype is None and standalone is None and method in (None, "xml") and _conventions is STDLIB:
        # The native writer writes ElementTree's conventions only.
        native = _etree_write.native_document(element, encoding, xml_declaration, default_namespace,
                                              short_empty_elements, with_tail)
        if native is not None:
            return native
    stream = io.StringIO() if encoding == "unicode" or (encoding and encoding.lower() == "unicode") \
        else io.BytesIO()
    if doctype is not None or standalone is not None:
        text = tostring(element, "unicode", method, default_namespace=default_namespace,
                        short_empty_elements=short_empty_elements, with_tail=with_tail, _conventions=_conventions)
        head = ""
        enc = encoding if encoding and encoding.lower() != "unicode" else None
        if xml_declaration or standalone is not None or (enc and xml_declaration is None and
                                                         enc.lower() not in ("utf-8", "us-ascii", "ascii")):
            extra = "" if standalone is None else f" standalone='{'yes' if standalone else 'no'}'"
            head = f"<?xml version='1.0' encoding='{enc or ('utf-8' if encoding else 'ASCII')}'{extra}?>\n"
        if doctype:
            head += doctype + "\n"
        if siblings:
            text = "".join(tostring(node, "unicode", with_tail=False) for node in siblings[0]) + text + \
                "".join(tostring(node, "unicode", with_tail=False) for node in siblings[1])
        out = head + text
        if encoding and encoding.lower() == "unicode":
            return out
        return out.encode(enc or "ascii", "xmlcharrefreplace")
    _etree_write.write_to(stream, element, encoding, xml_declaration, default_namespace, method,
                          short_empty_elements, with_tail, _conventions, siblings=siblings)
    return stream.getvalue()


def tostringlist(element, encoding=None, method=None, *, xml_declaration=None, default_namespace=None,
                 short_empty_elements=True, _conventions=LXML):
    writer = _ListWriter()
    unicode_out = encoding in (str, "unicode")
    if unicode_out:
        target = writer
    else:
        target = writer
    method = method or "xml"
    enc = "unicode" if unicode_out else (encoding or _conventions.ascii_name)
    pieces = []
    if _etree_write.wants_declaration(xml_declaration, enc, method, _conventions):
        pieces.append(_etree_write.declaration("utf-8" if unicode_out else enc))
    _etree_write.serialize_pieces(pieces.append, element, method, default_namespace, short_empty_elements,
                                  conventions=_conventions)
    if unicode_out:
        return pieces
    joined = "".join(pieces).encode(enc, "xmlcharrefreplace")
    if enc.lower().replace("_", "-") in ("utf-8", "utf8", "us-ascii", "ascii", "iso-8859-1", "latin-1"):
        return [p.encode(enc, "xmlcharrefreplace") for p in pieces]
    del target
    return [joined]


def dump(element, pretty_print=True, with_tail=True):
    """Writes the element to standard output as lxml's dump() does:
    pretty printed, ending with a newline."""
    text = tostring(element, encoding="unicode", pretty_print=pretty_print, with_tail=with_tail)
    sys.stdout.write(text if text.endswith("\n") else text + "\n")


def dump_tree(tree):
    """Writes an ElementTree to standard output as ElementTree's dump()
    does: as written, with a newline unless the root's tail ends in one."""
    tree.write(sys.stdout, encoding="unicode")
    tail = tree.getroot().tail
    if not tail or tail[-1] != "\n":
        sys.stdout.write("\n")


class HTMLParser:
    """Reads HTML by the HTML5 rules (the library's HTML parser): pass it as
    parser= to fromstring() or parse(), or call HTML()."""

    def set_element_class_lookup(self, lookup=None):
        """The lookup that names the classes of the nodes this parser reads."""
        from ._etree_classes import set_parser_lookup
        set_parser_lookup(self, lookup)

    def makeelement(self, _tag, attrib=None, nsmap=None, **_extra):
        """A new element of the class this parser's lookup names."""
        from ._etree_classes import parser_makeelement
        return parser_makeelement(self, _tag, attrib, nsmap, **_extra)

    def __init__(self, *, encoding=None, remove_blank_text=False, remove_comments=False, remove_pis=False,
                 no_network=True, recover=True, target=None, **options):
        self.target = target
        self.encoding = encoding
        self.remove_comments = remove_comments
        self.remove_blank_text = remove_blank_text


def HTML(text, parser=None, *, base_url=None):
    """The root element of an HTML page (HTML5 rules: malformed markup is
    repaired, names are lower case)."""
    import quorvel
    if isinstance(text, bytes) and parser is not None and parser.encoding:
        text = text.decode(parser.encoding)
    if not (text.strip() if isinstance(text, (str, bytes)) else text):
        return None  # lxml's answer for an empty page
    document = quorvel.HTML(text)
    try:
        xml = quorvel.tostring(document.getroot())
    finally:
        document.close()
    options = {}
    if parser is not None:
        options = {"remove_comments": parser.remove_comments, "remove_blank_text": parser.remove_blank_text}
    root = fromstring(xml, XMLParser(**options))
    # Lines counted in the rewritten text are not the page's.
    for element in root.iter():
        element.sourceline = None
    if getattr(parser, "target", None) is not None:
        from ._etree_html_events import replay_to_target
        return replay_to_target(root, parser.target)
    return root

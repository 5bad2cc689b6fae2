"""Parsing for quorvel.etree: XMLParser (feed/close over the library's
push parser), TreeBuilder, XMLPullParser, iterparse and the error type.

Input in any encoding Python knows is read: text that is not UTF-8 is
converted here and reaches the library as UTF-8 (with the declaration's
encoding name rewritten to match).
"""

import codecs
import itertools
import ctypes
import re

from . import _native
from ._etree_dtd import attribute_defaults as _attribute_defaults, invalidity as _invalidity
from ._etree_conventions import LXML
from ._etree_element import (Comment, Element, ProcessingInstruction, _Attrib, _Comment, _ProcessingInstruction,
                              _SectionedText)
from ._etree_prolog import Prelude, declared_elsewhere
from ._etree_library_copy import adopt_built, built_copy
from ._etree_errors import expat_place
from ._etree_exceptions import LxmlSyntaxError

__all__ = ["ParseError", "XMLSyntaxError", "XMLParser", "TreeBuilder", "XMLPullParser", "iterparse", "native_tree",
           "replay_whole"]


class ParseError(LxmlSyntaxError):
    """Input that is not well-formed: .position is (line, column) with a
    0-based column, .code a number for the kind of error, .lineno and .msg
    as SyntaxError has them."""

    code = None
    position = None

    def __str__(self):
        return str(self.msg) if self.msg is not None else ""


class XMLSyntaxError(ParseError):
    """The error the parsers raise (lxml's name)."""


# Numbers for kinds of errors, following the values expat callers know.
_CODES = (
    ("no element found", 3), ("not well-formed (invalid token)", 4), ("unclosed token", 5), ("mismatched tag", 7),
    ("duplicate attribute", 8), ("junk after document element", 9), ("undefined entity", 11),
    ("syntax error", 2),
)

# Library message fragments and the short expat-style wording callers match on.
_WORDING = (
    (re.compile(r"extra content at the end|content after the root|after the document element|junk", re.I),
     "junk after document element"),
    (re.compile(r"entity .*not defined|undefined entity|undeclared entity", re.I), "undefined entity"),
    (re.compile(r"mismatch|does not match|opening and ending tag", re.I), "mismatched tag"),
    (re.compile(r"no root element", re.I), "syntax error"),
    (re.compile(r"input ends|premature end|unexpected end|document is empty|empty document|start tag expected|no element",
                re.I), "no element found"),
    (re.compile(r"redefined|duplicate attribute", re.I), "duplicate attribute"),
    (re.compile(r"not terminated|not closed|unterminated", re.I), "unclosed token"),
)

_ENTITY_NAME = re.compile(r"[Ee]ntity '([^']+)'")

_SAX_FIELDS = [
    ("start_document", ctypes.CFUNCTYPE(None, ctypes.c_void_p)),
    ("end_document", ctypes.CFUNCTYPE(None, ctypes.c_void_p)),
    ("start_element", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p,
                                       ctypes.POINTER(ctypes.c_char_p))),
    ("end_element", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)),
    ("characters", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_uint64)),
    ("comment", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)),
    ("cdata", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)),
    ("processing_instruction", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p)),
    ("start_prefix_mapping", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p)),
    ("end_prefix_mapping", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)),
    ("error", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32)),
]


class _SaxHandlers(ctypes.Structure):
    _fields_ = [(name, kind) for name, kind in _SAX_FIELDS]


_lib = _native.lib
_lib.quorvel_sax_parser_create.restype = ctypes.c_void_p
_lib.quorvel_sax_parser_create.argtypes = [ctypes.POINTER(_SaxHandlers), ctypes.c_void_p]
_lib.quorvel_sax_parser_feed.restype = ctypes.c_int
_lib.quorvel_sax_parser_feed.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int]
_lib.quorvel_sax_parser_free.restype = None
_lib.quorvel_sax_parser_free.argtypes = [ctypes.c_void_p]
_lib.quorvel_sax_parser_set_skip_flags.restype = None
_lib.quorvel_sax_parser_set_skip_flags.argtypes = [ctypes.c_void_p, ctypes.c_uint]
_lib.quorvel_sax_parser_set_event_positions.restype = None
_lib.quorvel_sax_parser_set_event_positions.argtypes = [ctypes.c_void_p, ctypes.c_int]
_lib.quorvel_sax_parser_event_position.restype = ctypes.c_int
_lib.quorvel_sax_parser_event_position.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32),
                                                   ctypes.POINTER(ctypes.c_int32)]
# A reference to an entity the parser reads no declaration or text for is an
# error, external subset or not (QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL).
_UNDECLARED_ENTITY_FATAL = 0x80

_DOCTYPE = re.compile(
    r"""<!DOCTYPE\s+([^\s\[>]+)(?:\s+(?:PUBLIC\s+("[^"]*"|'[^']*')\s+("[^"]*"|'[^']*')|"""
    r"""SYSTEM\s+("[^"]*"|'[^']*')))?""")
_DECLARATION = re.compile(rb"""^(<\?xml[^>]*?encoding\s*=\s*)(["'])([A-Za-z0-9._\-]+)\2""")
_DECLARATION_TEXT = re.compile(r"""^(\ufeff?<\?xml[^>]*?encoding\s*=\s*)(["'])([A-Za-z0-9._\-]+)\2""")
_UTF8_NAMES = ("utf-8", "utf8", "us-ascii", "ascii")


class _Transcoder:
    """Turns fed str or bytes into UTF-8 bytes for the library, deciding
    the input encoding from a byte-order mark or the declaration."""

    def __init__(self, encoding=None):
        self.forced = encoding
        self.head = None       # undecided start of the input
        self.decoder = None    # incremental decoder, when the input is not UTF-8
        self.decided = False
        self.text_input = None
        self.first = True
        self.line1_shift = 0
        self.standalone = None
        self.version = None
        self.declared_encoding = None

    def feed(self, data, final=False):
        out = self._convert(data, final)
        if out and self.first:
            self.first = False
            out = self._open(out)
        return out

    # The library decides the encoding at once on a start that is plainly
    # UTF-8; a start with '<?' (a declaration or a processing instruction)
    # would hold the first events back until about a hundred bytes are in.
    # What it is given is UTF-8 in every case, so the start gets a
    # declaration saying so, long enough to decide on.
    _OPENING = re.compile(rb"""^<\?xml\s[^>]*?\?>""")

    def _open(self, data):
        stripped = data.lstrip(b" \t\r\n")
        if not stripped.startswith(b"<?"):
            return data
        old = b""
        match = self._OPENING.match(data)
        version = b"1.0"
        if match:
            old = match.group(0)
            found = re.search(rb"""version\s*=\s*["']([^"']*)["']""", old)
            if found:
                version = found.group(1)
                self.version = version.decode("ascii", "replace")
            standalone = re.search(rb"""standalone\s*=\s*["'](yes|no)["']""", old)
            # A declaration without standalone reads as standalone="no" (as lxml reports it).
            self.standalone = standalone is not None and standalone.group(1) == b"yes"
        head = b'<?xml version="' + version + b'" encoding="utf-8"'
        if getattr(self, "standalone", None) is not None:
            head += b' standalone="' + (b"yes" if self.standalone else b"no") + b'"'
        head = head.ljust(110) + b"?>"
        self.line1_shift = len(head) - len(old)
        return head + data[len(old):]

    def _convert(self, data, final=False):
        if isinstance(data, str):
            if self.text_input is False:
                raise TypeError("cannot mix text and bytes input")
            self.text_input = True
            if not self.decided:
                self.head = (self.head or "") + data
                if not final and len(self.head) < 6 and "?>" not in self.head:
                    return b""
                if not final and self.head.startswith("<?xml") and "?>" not in self.head:
                    return b""
                data, self.head = self.head, None
                self.decided = True
                declared = _DECLARATION_TEXT.match(data)
                if declared:
                    self.declared_encoding = declared.group(3)
                data = _DECLARATION_TEXT.sub(lambda m: f"{m.group(1)}{m.group(2)}utf-8{m.group(2)}", data, 1)
                if data[:1] == "\ufeff":
                    data = data[1:]
            return data.encode("utf-8", "surrogatepass")
        if data is None:
            data = b""
        data = bytes(data)
        if self.text_input:
            raise TypeError("cannot mix text and bytes input")
        self.text_input = False
        if self.decoder is None and self.decided:
            return data
        if not self.decided:
            self.head = (self.head or b"") + data
            head = self.head
            # Five bytes tell a declaration ("<?xml") from anything else.
            if not final and len(head) < 5:
                return b""
            encoding = self.forced
            if encoding is None:
                if head.startswith(codecs.BOM_UTF8):
                    encoding = "utf-8"
                elif head[:2] in (codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE):
                    encoding = "utf-16"
                elif head[:4] in (b"<\0?\0", b"\0<\0?"):
                    encoding = "utf-16-le" if head[0] == 0x3C else "utf-16-be"
                elif head.startswith(b"<?xml"):
                    end = head.find(b"?>")
                    if end < 0 and not final and len(head) < 512:
                        return b""
                    match = _DECLARATION.match(head)
                    if match:
                        encoding = match.group(3).decode("ascii")
                        self.declared_encoding = encoding
            self.decided = True
            self.head = None
            data = head
            if head.startswith(codecs.BOM_UTF8):
                data = data[len(codecs.BOM_UTF8):]
                return _DECLARATION.sub(lambda m: m.group(1) + m.group(2) + b"utf-8" + m.group(2), data, 1)
            if encoding is None or encoding.lower() in _UTF8_NAMES:
                return data
            codec = codecs.lookup(encoding)  # LookupError for an unknown name
            if codec.name in ("utf-8",):
                return data
            self.decoder = codecs.getincrementaldecoder(codec.name)()
            text = self.decoder.decode(data, final)
            if text[:1] == "\ufeff":
                text = text[1:]
            declared = _DECLARATION_TEXT.match(text)
            if declared:
                self.declared_encoding = declared.group(3)
            text = _DECLARATION_TEXT.sub(lambda m: f"{m.group(1)}{m.group(2)}utf-8{m.group(2)}", text, 1)
            return text.encode("utf-8", "surrogatepass")
        return self.decoder.decode(data, final).encode("utf-8", "surrogatepass")

    def close(self):
        if not self.decided:
            if self.text_input:
                return self.feed("", True)
            return self.feed(b"", True)
        if self.decoder is not None:
            return self.decoder.decode(b"", True).encode("utf-8", "surrogatepass")
        return b""


# The classes the native tree builder makes, and the tags of comments and
# processing instructions.
_NATIVE_KINDS = (Element, _Comment, _ProcessingInstruction, _Attrib, Comment, ProcessingInstruction)


def native_tree(data, comments=True, pis=True, blank_text=True, keep_copy=True, events=None):
    """The root element of the document in data (bytes or str), built by the
    library in one call, as XMLParser() with its TreeBuilder gives it
    (comments, pis False: a TreeBuilder that does not insert them or a
    parser that removes them; blank_text False: remove_blank_text); None
    where XMLParser has to read it: a document type declaration, a byte
    order mark, an encoding other than UTF-8, a carriage return alone,
    nesting deeper than the library reads, a prefix bound to nothing and
    input that is not well-formed (the parser then reports the error).
    keep_copy=False: the document read is not kept as the tree's library
    copy (a tree taken apart as it is read would drop it at once).
    events, (names, a list): the build's "start" and "end" events of
    elements, those the names ask for, are put in the list, as an iterator
    of (event, element) pairs."""
    read = _native_input(data)
    if read is None:
        return None
    data, facts = read
    # A tree that holds every node of the document keeps it as its library
    # copy (see _etree_library_copy).
    copy = built_copy() if keep_copy and comments and pis and blank_text and events is None else None
    wanted = ("start" in events[0]) | ("end" in events[0]) << 1 if events is not None else 0
    root = _native.accel.etree_build(data, _NATIVE_KINDS, comments, pis, blank_text, copy, wanted)
    if wanted and root is not None:
        root, elements, names = root
        events[1].append(zip(names if names is not None else itertools.repeat("start" if wanted == 1 else "end"),
                             elements))
    elif type(root) is tuple:
        root = adopt_built(copy, root)
    if root is not None:
        root._docinfo = {"encoding": facts.declared_encoding or (None if facts.text_input else "UTF-8"),
                         "xml_version": facts.version or "1.0", "standalone": facts.standalone, "doctype": None,
                         "internal_subset": False}
    return root


class _InputFacts:
    """What the XML declaration of an input said, as _Transcoder keeps it."""

    __slots__ = ("text_input", "declared_encoding", "version", "standalone")

    def __init__(self, text_input):
        self.text_input = text_input
        self.declared_encoding = self.version = self.standalone = None


def _native_input(data):
    """(UTF-8 bytes, _InputFacts) of an input the library reads as XMLParser
    would, or None (see native_tree)."""
    facts = _InputFacts(isinstance(data, str))
    if facts.text_input:
        try:
            data = data.encode("utf-8")
        except UnicodeEncodeError:
            return None
    elif type(data) is not bytes:
        return None
    if b"<!DOCTYPE" in data or data[:1] != b"<":
        return None
    if b"\r" in data and data.count(b"\r") != data.count(b"\r\n"):
        return None  # a carriage return alone ends a line for the parser's sourceline, not for the library's
    if data.startswith(b"<?xml"):
        head = _Transcoder._OPENING.match(data)
        if head is None or b"\n" in head.group(0) or b"\r" in head.group(0):
            return None  # a declaration on several lines: the parser places lines from its own
        head = head.group(0)
        encoding = _DECLARATION.match(data)
        if encoding is not None:
            facts.declared_encoding = encoding.group(3).decode("ascii")
            if facts.declared_encoding.lower() not in _UTF8_NAMES:
                return None
        found = re.search(rb"""version\s*=\s*["']([^"']*)["']""", head)
        if found:
            facts.version = found.group(1).decode("ascii", "replace")
        flag = re.search(rb"""standalone\s*=\s*["'](yes|no)["']""", head)
        facts.standalone = flag is not None and flag.group(1) == b"yes"
    return data, facts


def replay_whole(parser, data):
    """Reads the whole input data with parser (fresh) by building the tree
    natively: for its own TreeBuilder the tree itself, for another target
    the calls the parser's callbacks would make from it. The target's
    close() result, or _DECLINED where the parser has to read data itself
    (see native_tree; also options that change the events: strip_cdata=False,
    an encoding given, a TreeBuilder with factories of its own, and for
    other targets comments or PIs outside the root element)."""
    if type(parser) is not XMLParser or not parser.strip_cdata or parser._encoding is not None \
            or parser._closed or parser._transcoder.first is False or parser._dtd_validation:
        return _DECLINED
    target = parser.target
    builder = type(target) is TreeBuilder
    if builder and (target._root is not None or target._elem or target._factory is not Element
                    or target._comment_factory is not Comment or target._pi_factory is not ProcessingInstruction):
        return _DECLINED
    read = _native_input(data)
    if read is None:
        return _DECLINED
    data, facts = read
    if builder:
        root = _native.accel.etree_build(data, _NATIVE_KINDS, target.insert_comments and parser._comment is not None,
                                         target.insert_pis and parser._pi is not None, not parser.remove_blank_text)
        if root is None:
            return _DECLINED
        target._root = root
    else:
        if isinstance(target, TreeBuilder) or _outside_root(data):
            return _DECLINED
        calls = (parser._start, parser._end, parser._data, parser._comment, parser._pi, parser._start_ns,
                 parser._end_ns)
        if _native.accel.etree_replay(data, calls, Element, not parser.remove_blank_text) is None:
            return _DECLINED
    transcoder = parser._transcoder
    transcoder.text_input, transcoder.declared_encoding = facts.text_input, facts.declared_encoding
    transcoder.version, transcoder.standalone = facts.version, facts.standalone
    parser._closed = True
    return parser.close()


_DECLINED = object()
_PROLOG_END = re.compile(rb"""^(?:<\?xml\s[^>]*?\?>)?\s*""")


def _outside_root(data):
    """True when a comment or PI stands before or after the root element."""
    start = _PROLOG_END.match(data).end()
    return data[start:start + 2] in (b"<!", b"<?") or data.rstrip().endswith((b"-->", b"?>"))


class _CDataPiece(str):
    """The text of a CDATA section, kept as one (strip_cdata=False)."""


def _sections(pieces):
    """Text pieces, some of them CDATA sections, as one _SectionedText."""
    sections = []
    for piece in pieces:
        cdata = isinstance(piece, _CDataPiece)
        if sections and sections[-1][1] == cdata:  # adjacent sections join, as libxml2 joins them
            sections[-1] = (sections[-1][0] + piece, cdata)
        else:
            sections.append((str(piece), cdata))
    return _SectionedText(sections)


class TreeBuilder:
    """Builds a tree from start/end/data/comment/pi calls."""

    _element_type = Element  # the elements made without an element_factory
    _pi_type = staticmethod(ProcessingInstruction)  # and the processing instructions without a pi_factory

    def __init__(self, element_factory=None, *, comment_factory=None, pi_factory=None,
                 insert_comments=True, insert_pis=True):
        self._data = []
        self._elem = []
        self._last = None
        self._root = None
        self._tail = None
        self._factory = element_factory if element_factory is not None else self._element_type
        self._comment_factory = comment_factory if comment_factory is not None else Comment
        self._pi_factory = pi_factory if pi_factory is not None else self._pi_type
        self.insert_comments = insert_comments
        self.insert_pis = insert_pis
        self._pending_nsmap = None
        self._beside = ([], [])  # the comments and PIs before and after the root (lxml's trees keep them)

    def close(self):
        if self._elem:
            raise AssertionError("missing end tags")
        if self._root is None:
            raise AssertionError("missing toplevel element")
        before, after = self._beside
        if (before or after) and isinstance(self._root, Element):
            self._root._prolog, self._root._epilog = before or None, after or None
        return self._root

    def _flush(self):
        if self._data:
            if self._last is not None:
                # One piece is kept as it is (a text with CDATA sections).
                text = self._data[0] if len(self._data) == 1 else "".join(self._data)
                if self._tail:
                    if self._last.tail is not None:
                        raise AssertionError("internal error (tail)")
                    self._last.tail = text
                else:
                    if self._last.text is not None:
                        raise AssertionError("internal error (text)")
                    self._last.text = text
            self._data = []

    def data(self, data):
        self._data.append(data)

    def start(self, tag, attrs):
        if not isinstance(attrs, dict):
            raise TypeError(f"attrs must be dict, not {type(attrs).__name__}")
        self._flush()
        factory = self._factory
        if getattr(factory, "__init__", None) is Element.__init__:
            # The declarations come from the document: none are made up.
            self._last = elem = factory.__new__(factory)
            elem._setup(tag, attrs, None, None)
        else:
            self._last = elem = factory(tag, attrs)
            if isinstance(elem, Element):
                elem._unclaim_namespaces()
        if self._elem:
            self._elem[-1].append(elem)
        elif self._root is None:
            self._root = elem
        # Set once in place: the document's declarations are kept as written.
        if self._pending_nsmap and isinstance(elem, Element):
            elem._nsmap = self._pending_nsmap
        self._pending_nsmap = None
        self._elem.append(elem)
        self._tail = 0
        return elem

    def end(self, tag):
        self._flush()
        self._last = self._elem.pop()
        if self._last.tag != tag and not (hasattr(self._last.tag, "text") and self._last.tag.text == tag):
            pass
        self._tail = 1
        return self._last

    def comment(self, text):
        return self._handle_single(self._comment_factory, self.insert_comments, text)

    def pi(self, target, text=None):
        return self._handle_single(self._pi_factory, self.insert_pis, target, text)

    def _handle_single(self, factory, insert, *args):
        elem = factory(*args)
        if insert:
            self._flush()
            self._last = elem
            if self._elem:
                self._elem[-1].append(elem)
            elif isinstance(elem, Element) and getattr(self._element_type, "_conventions", LXML).scoped_prefixes:
                self._beside[self._root is not None].append(elem)
            self._tail = 1
        return elem


def _expat_wording(message):
    for pattern, wording in _WORDING:
        if pattern.search(message):
            return wording
    if "token" in message.lower():
        return "unclosed token"
    if "syntax" in message.lower():
        return "syntax error"
    return "not well-formed (invalid token)"


def refuse_declared_text(data, parser):
    """lxml's refusal of a str whose XML declaration names an encoding, for
    the readers of whole documents (fromstring, XML, parse) when parser
    follows lxml."""
    conventions = getattr(parser, "_conventions", None)
    if isinstance(data, str) and conventions is not None and conventions.refuses_declared_text and \
            _DECLARATION_TEXT.match(data):
        raise ValueError("Unicode strings with encoding declaration are not supported. "
                         "Please use bytes input or XML fragments without declaration.")


class XMLParser:
    """A push parser: feed() pieces, close() for the target's result
    (the root element with the default TreeBuilder target).

    Keyword options as lxml spells them are taken: remove_blank_text,
    remove_comments, remove_pis, strip_cdata, resolve_entities, recover,
    huge_tree, no_network, ns_clean, encoding."""

    _parser = None  # set by __init__; an uninitialized parser refuses work
    entity = None
    target = None
    _conventions = LXML
    _tree_builder = TreeBuilder  # the type of the default target

    def _check_ready(self):
        if self._parser is None:
            raise ValueError("XMLParser.__init__() wasn't called")

    def __init__(self, *, target=None, encoding=None, remove_blank_text=False, remove_comments=False,
                 remove_pis=False, strip_cdata=True, resolve_entities=True, recover=False,
                 huge_tree=False, no_network=True, ns_clean=False, collect_ids=True,
                 attribute_defaults=None, dtd_validation=False, load_dtd=False, compact=True,
                 schema=None, **unknown):
        if unknown:
            raise TypeError(f"unexpected keyword argument {next(iter(unknown))!r}")
        if target is None:
            keep = self._conventions.parser_keeps_comments
            target = self._tree_builder(insert_comments=keep, insert_pis=keep)
        self.target = target
        self.entity = {}
        self.version = "quorvel " + _library_version()
        self.remove_blank_text = remove_blank_text
        self.remove_comments = remove_comments
        self.remove_pis = remove_pis
        self.recover = recover
        self.resolve_entities = resolve_entities
        self.strip_cdata = strip_cdata
        # Defaults of the internal subset fill in attributes unless asked
        # not to (ElementTree and lxml fill them).
        self._fill_defaults = attribute_defaults is not False
        # dtd_validation: the document read whole is judged against its own
        # document type declaration when the parser closes.
        self._dtd_validation = bool(dtd_validation)
        self._encoding = encoding
        self._schema = schema  # fromstring() and parse() validate what the parser read
        self._ns_clean = ns_clean
        self._setup()

    @property
    def feed_error_log(self):
        """The messages of the input read so far, as an error log."""
        from ._etree_exceptions import ErrorLog, LogEntry
        return ErrorLog(LogEntry(str(message)) for message in self.error_log)

    @property
    def resolvers(self):
        """The parser's resolvers (kept for lxml's programs)."""
        registry = self.__dict__.get("_resolvers")
        if registry is None:
            from ._etree_compat import ResolverRegistry
            registry = self._resolvers = ResolverRegistry()
        return registry

    def set_element_class_lookup(self, lookup=None):
        """The lookup that names the classes of the nodes this parser reads."""
        from ._etree_classes import set_parser_lookup
        set_parser_lookup(self, lookup)

    def makeelement(self, _tag, attrib=None, nsmap=None, **_extra):
        """A new element of the class this parser's lookup names."""
        from ._etree_classes import parser_makeelement
        return parser_makeelement(self, _tag, attrib, nsmap, **_extra)

    def _setup(self):
        target = self.target
        self._start = getattr(target, "start", None)
        self._end = getattr(target, "end", None)
        self._data = getattr(target, "data", None)
        self._comment = None if self.remove_comments else getattr(target, "comment", None)
        self._pi = None if self.remove_pis else getattr(target, "pi", None)
        self._start_ns = getattr(target, "start_ns", None)
        self._end_ns = getattr(target, "end_ns", None)
        self._doctype = getattr(target, "doctype", None)
        self._transcoder = _Transcoder(self._encoding)
        self._scopes = [{"xml": "http://www.w3.org/XML/1998/namespace"}]
        self._pending = []
        self._ended = []
        self._error = None
        self._exception = None
        self._stopped = False
        self._closed = False
        self._text = []
        self._doctype_seen = False
        self._prolog = []
        self._open_tags = []
        self._recovered = None
        self.error_log = []
        self._warned = False
        self.doctype_info = None
        self._defaults = None
        self._named_references = False
        self._consumed = []
        self._whole = [] if self._dtd_validation else None
        handlers = _SaxHandlers()
        callbacks = {
            "start_element": self._on_start, "end_element": self._on_end,
            "characters": self._on_characters, "comment": self._on_comment, "cdata": self._on_cdata,
            "processing_instruction": self._on_pi, "start_prefix_mapping": self._on_start_prefix,
            "end_prefix_mapping": self._on_end_prefix, "error": self._on_error,
        }
        self._callbacks = []
        for name, kind in _SAX_FIELDS:
            function = callbacks.get(name)
            if function is not None:
                wrapped = kind(self._guard(function))
                self._callbacks.append(wrapped)
                setattr(handlers, name, wrapped)
        self._handlers = handlers
        self._parser = _lib.quorvel_sax_parser_create(ctypes.byref(handlers), None)
        if not self._parser:
            raise MemoryError("no memory for a parser")
        if self.resolve_entities:
            _lib.quorvel_sax_parser_set_skip_flags(self._parser, _UNDECLARED_ENTITY_FATAL)
        _lib.quorvel_sax_parser_set_event_positions(self._parser, 1)
        self._line = ctypes.c_int32(0)
        self._line_ref = ctypes.byref(self._line)
        self._prelude = None

    def __del__(self):
        parser = getattr(self, "_parser", None)
        if parser:
            _lib.quorvel_sax_parser_free(parser)
            self._parser = None

    def _guard(self, function):
        def call(*args):
            if self._stopped:
                return
            try:
                function(*args)
            except BaseException as exc:  # handed back to the caller of feed()
                self._exception = exc
                self._stopped = True
        return call

    # -- names
    def _resolve(self, name, attribute=False):
        prefix, colon, local = name.partition(":")
        if not colon:
            if attribute:
                return name
            uri = self._scopes[-1].get("")
            return f"{{{uri}}}{name}" if uri else name
        uri = self._scopes[-1].get(prefix)
        if uri is None:
            return name
        return f"{{{uri}}}{local}"

    # -- callbacks
    def _flush_text(self):
        if self._text:
            if any(isinstance(part, _CDataPiece) for part in self._text):
                text = _sections(self._text)
            else:
                text = "".join(self._text)
            self._text = []
            if self.remove_blank_text and not text.strip():
                return
            if self._data is not None:
                self._data(text)

    def _report_doctype(self):
        """Reads the document type declaration from the prolog text and
        hands (name, public id, system id) to the target's doctype()."""
        raw = b"".join(self._prolog)
        prolog = raw.decode("utf-8", "replace")
        self._prolog = None
        self._named_references = declared_elsewhere(raw)
        if self._fill_defaults and b"<!ATTLIST" in raw:
            self._defaults = _attribute_defaults(raw)
        match = _DOCTYPE.search(prolog)
        if match is None:
            return
        name, public, system_after_public, system = match.groups()
        unquote = (lambda v: v[1:-1] if v else None)
        public = unquote(public)
        system = unquote(system_after_public) if system_after_public else unquote(system)
        self.doctype_info = (name, public, system)
        self._internal_subset = "[" in prolog[match.end():].split(">", 1)[0]
        if self._doctype is not None:
            self._doctype(name, public, system)

    def _on_start(self, _, name, attributes):
        if self._prolog is not None:
            self._report_doctype()
        self._flush_text()
        qname = name.decode("utf-8", "surrogatepass")
        defaults = self._defaults.get(qname) if self._defaults else None
        scope = self._scopes[-1]
        declared = []
        if self._pending:
            scope = dict(scope)
            for prefix, uri in self._pending:
                scope[prefix] = uri
                declared.append((prefix, uri))
            self._pending = []
        self._scopes.append(scope)
        self._ended.append([p for p, _ in declared])
        tag = self._resolve(qname)
        self._open_tags.append(tag)
        attrib = {}
        i = 0
        while attributes and attributes[i] is not None:
            key = attributes[i].decode("utf-8", "surrogatepass")
            value = attributes[i + 1].decode("utf-8", "surrogatepass")
            i += 2
            if key == "xmlns" or key.startswith("xmlns:"):
                continue
            attrib[self._resolve(key, True)] = value
        if defaults:
            for key, value in defaults:
                attrib.setdefault(self._resolve(key, True), value)
        if self._start is not None:
            if declared and isinstance(self.target, TreeBuilder):
                self.target._pending_nsmap = {(p or None): u for p, u in declared}
            element = self._start(tag, attrib)
            if isinstance(element, Element):
                _lib.quorvel_sax_parser_event_position(self._parser, self._line_ref, None)
                element.sourceline = self._line.value or None

    def _on_end(self, _, name):
        self._flush_text()
        tag = self._resolve(name.decode("utf-8", "surrogatepass"))
        self._scopes.pop()
        if self._open_tags:
            self._open_tags.pop()
        if self._end is not None:
            self._end(tag)
        for prefix in reversed(self._ended.pop()):
            if self._end_ns is not None:
                self._end_ns(prefix)

    def _on_characters(self, _, text, length):
        self._text.append(ctypes.string_at(text, length).decode("utf-8", "surrogatepass"))

    def _on_cdata(self, _, text):
        text = text.decode("utf-8", "surrogatepass")
        self._text.append(text if self.strip_cdata else _CDataPiece(text))

    def _on_comment(self, _, text):
        if self._comment is not None:
            self._flush_text()
            self._comment(text.decode("utf-8", "surrogatepass"))

    def _on_pi(self, _, target, data):
        if self._pi is not None:
            self._flush_text()
            self._pi(target.decode("utf-8", "surrogatepass"),
                     data.decode("utf-8", "surrogatepass") if data else "")

    def _on_start_prefix(self, _, prefix, uri):
        prefix = prefix.decode("utf-8", "surrogatepass") if prefix else ""
        uri = uri.decode("utf-8", "surrogatepass") if uri else ""
        self._pending.append((prefix, uri))
        if self._start_ns is not None:
            self._flush_text()
            self._start_ns(prefix, uri)

    def _on_end_prefix(self, _, prefix):
        pass  # reported from _on_end, in reverse declaration order

    def _on_error(self, _, message, line, column):
        if self._error is None:
            self._error = (message.decode("utf-8", "replace") if message else "error", line, column)

    # -- driving
    def _raise_pending(self):
        if self._exception is not None:
            exc, self._exception = self._exception, None
            raise exc
        if self._error is not None:
            message, line, column = self._error
            # Places in the input (the prolog as it came), then expat's.
            if self._prelude is not None:
                line, column = self._prelude.place(line, column)
            prolog = b"".join(self._prolog) if self._prolog is not None else None
            wording, line, column = expat_place(_expat_wording(message), prolog, line, column)
            if line == 1:
                column -= self._transcoder.line1_shift
            if wording == "undefined entity" and self._named_references:
                # An entity that may be declared out of reach is named.
                named = _ENTITY_NAME.search(message)
                if named:
                    wording = f"undefined entity &{named.group(1)};"
            err = XMLSyntaxError(f"{wording}: line {line}, column {max(column - 1, 0)}")
            err.code = dict(_CODES).get(wording.partition(" &")[0], 4)
            err.position = (line, max(column - 1, 0))
            err.lineno = line
            err.offset = max(column - 1, 0)
            err.detail = message
            if self.recover:
                # Keep what was read; the message stays in error_log.
                self._recovered = err
                self.error_log.append(str(err))
                self._error = None
                self._stopped = True
                return
            raise err

    def feed(self, data):
        self._check_ready()
        if not self._warned:
            self._warned = True
            own = type(self).__dict__.get("doctype") or any(
                "doctype" in vars(k) for k in type(self).__mro__ if k is not XMLParser and k is not object)
            if own and self._doctype is None:
                import warnings
                warnings.warn("The doctype() method of XMLParser is ignored.  Define doctype() method on "
                              "the TreeBuilder target.", RuntimeWarning, stacklevel=2)
        if self._closed:
            raise XMLSyntaxError("parser already closed")
        if self._whole is not None:
            self._whole.append(data.encode("utf-8", "surrogatepass") if isinstance(data, str) else bytes(data))
        converted = self._transcoder.feed(data)
        self._push(converted, False)

    def _push(self, data, final):
        if self._stopped or self._error is not None:
            if self._recovered is None:
                self._raise_pending()
            return
        if self._prolog is not None and data:
            self._prolog.append(data)
            if sum(map(len, self._prolog)) > 1 << 20:
                self._prolog = None
        if self._prelude is None:
            self._prelude = Prelude(dict(self.entity))
        if not self._prelude.done:
            data = self._prelude.feed(data, final)
        _lib.quorvel_sax_parser_feed(self._parser, data, len(data), 1 if final else 0)
        self._raise_pending()

    def flush(self):
        pass

    def _parse_whole(self, source):
        self._check_ready()
        while True:
            data = source.read(65536)
            if not data:
                break
            self.feed(data)
        return self.close()

    def close(self):
        self._check_ready()
        if not self._closed:
            self._closed = True
            rest = self._transcoder.close()
            self._push(rest, True)
            self._flush_text()
            if self._whole is not None and self._recovered is None:
                why = _invalidity(b"".join(self._whole))
                self._whole = None
                if why is not None:
                    raise XMLSyntaxError(why)
            if self._recovered is not None:
                self._stopped = False
                while self._open_tags:  # end what the input left open
                    self._scopes.pop()
                    self._ended.pop()
                    tag = self._open_tags.pop()
                    if self._end is not None:
                        self._end(tag)
        close = getattr(self.target, "close", None)
        if close is not None:
            try:
                result = close()
                if isinstance(result, Element):
                    result._docinfo = self._document_facts()
                return result
            except AssertionError:
                if self._recovered is not None:
                    raise self._recovered from None
                raise
        return None

    def _document_facts(self):
        """What the prolog said: for the tree's docinfo."""
        transcoder = self._transcoder
        return {"encoding": transcoder.declared_encoding or ("UTF-8" if transcoder.text_input is False else None),
                "xml_version": transcoder.version or "1.0", "standalone": transcoder.standalone,
                "doctype": self.doctype_info, "internal_subset": getattr(self, "_internal_subset", False)}

    def _setevents(self, queue, events=None):
        """Routes the parse events named in events into queue (for the pull parser)."""
        self._check_ready()
        target = self.target
        start, end = self._start, self._end
        comment, pi = self._comment, self._pi
        for event in events:
            if event == "start":
                def on_start(tag, attrib, start=start):
                    element = start(tag, attrib)
                    queue.append(("start", element))
                    return element
                self._start = on_start
            elif event == "end":
                def on_end(tag, end=end):
                    queue.append(("end", end(tag)))
                self._end = on_end
            elif event == "start-ns":
                def on_start_ns(prefix, uri, own=getattr(target, "start_ns", None)):
                    queue.append(("start-ns", own(prefix, uri) if own else (prefix or "", uri or "")))
                self._start_ns = on_start_ns
            elif event == "end-ns":
                def on_end_ns(prefix, own=getattr(target, "end_ns", None)):
                    queue.append(("end-ns", own(prefix) if own else None))
                self._end_ns = on_end_ns
            elif event == "comment":
                def on_comment(text, own=comment):
                    queue.append(("comment", own(text) if own else Comment(text)))
                self._comment = on_comment
            elif event == "pi":
                def on_pi(target_name, data, own=pi):
                    queue.append(("pi", own(target_name, data) if own else ProcessingInstruction(target_name, data)))
                self._pi = on_pi
            else:
                raise ValueError(f"unknown event {event!r}")


def _library_version():
    try:
        return _native.lib.quorvel_version().decode()
    except Exception:
        return "?"


class XMLPullParser:
    """feed() pieces, then read_events() for (event, element) pairs."""

    _parser_type = XMLParser  # with its default target

    def __init__(self, events=None, *, _parser=None, tag=None, **options):
        self._events_queue = []
        self._parser = _parser or self._parser_type(**options)
        if events is None:
            events = ("end",)
        self._parser._setevents(self._events_queue, list(events))
        self._match = None
        if tag is not None:
            from ._etree_element import _tag_matcher
            self._match = _tag_matcher(tag)

    def feed(self, data):
        if self._parser is None:
            raise ValueError("feed() called after end of stream")
        if data:
            try:
                self._parser.feed(data)
            except SyntaxError as exc:
                self._events_queue.append(exc)

    def _close_and_return_root(self):
        root = self._parser.close()
        self._parser = None
        return root

    def close(self):
        self._close_and_return_root()

    def flush(self):
        pass

    def read_events(self):
        events = self._events_queue
        match = getattr(self, "_match", None)
        while events:
            event = events.pop(0)
            if isinstance(event, Exception):
                raise event
            if match is not None and isinstance(event[1], Element) and not match(event[1]):
                continue
            yield event


# Inputs up to this size that iterparse reads with its own parser are read
# whole and built natively; the events then walk the tree (as lxml, which
# parses in pieces, elements after the one of an event may already be
# there). Larger inputs stream through the parser, their memory bounded.
_WHOLE_INPUT = 4 << 20
_TREE_EVENTS = frozenset(("start", "end", "start-ns", "end-ns"))
# The events the native walk lists (the whole tree is there before the
# first event, so the list is what a walk would give as it goes).
_PLAIN_EVENTS = frozenset(("start", "end"))
_WALKS = (type(iter(())), zip)  # the iterators of a tree read whole


def _tree_events(root, events):
    """The (event, element) pairs the parser would give for the tree."""
    starts, ends = "start" in events, "end" in events
    start_ns, end_ns = "start-ns" in events, "end-ns" in events
    stack = [(root, False)]
    pop, push = stack.pop, stack.append
    while stack:
        node, done = pop()
        if isinstance(node, (_Comment, _ProcessingInstruction)):
            continue  # the parser gives no start or end event for these
        if done:
            if ends:
                yield ("end", node)
            if end_ns and node._nsmap:
                for _ in node._nsmap:
                    yield ("end-ns", None)
            continue
        if start_ns and node._nsmap:
            for prefix, uri in node._nsmap.items():
                yield ("start-ns", (prefix or "", uri))
        if starts:
            yield ("start", node)
        push((node, True))
        children = node._children
        if children:
            stack.extend((child, False) for child in reversed(children))


class _IterParseIterator:
    def __init__(self, source, events, parser, close_source):
        self._source = source
        self._close_source = close_source
        self.root = None
        self._done = False
        self._walk = None
        if parser is None and _TREE_EVENTS.issuperset(events):
            head = source.read(_WHOLE_INPUT + 1)
            # lxml keeps comments and PIs
            plain = _PLAIN_EVENTS.issuperset(events)
            found = [] if plain else None
            root = native_tree(head, keep_copy=False, events=(events, found) if plain else None) \
                if 0 < len(head) <= _WHOLE_INPUT else None
            if root is not None:
                self.root = root
                self._done = True
                if plain:
                    self._walk = found[0] if found else iter(())
                else:
                    self._walk = _tree_events(root, events)
                self._close()
                return
            parser = XMLParser()
            self._pull = XMLPullParser(events=events, _parser=parser)
            if head:
                self._pull.feed(head)
            return
        self._pull = XMLPullParser(events=events, _parser=parser or XMLParser())

    def __iter__(self):
        # A tree read whole: its events' own iterator (next() on this
        # object advances the same one).
        return self._walk if type(self._walk) in _WALKS else self

    def __next__(self):
        if self._walk is not None:
            return next(self._walk)
        try:
            while True:
                for event in self._pull.read_events():
                    return event
                if self._done:
                    raise StopIteration
                data = self._source.read(16 * 1024)
                if data:
                    self._pull.feed(data)
                else:
                    self.root = self._pull._close_and_return_root()
                    self._done = True
        except BaseException:
            self._close()
            raise

    def _close(self):
        if self._close_source and self._source is not None:
            self._source.close()
            self._source = None

    def __del__(self):
        self._close()


def iterparse(source, events=None, parser=None, tag=None, **options):
    """(event, element) pairs while source is read; .root is the root
    once the input is exhausted."""
    events = tuple(events) if events is not None else ("end",)
    for event in events:
        if event not in ("start", "end", "start-ns", "end-ns", "comment", "pi"):
            raise ValueError(f"unknown event {event!r}")
    if options.pop("html", False):
        return _html_walk(source, events, tag)
    close_source = False
    if not hasattr(source, "read"):
        source = open(source, "rb")
        close_source = True
    if parser is None and options:
        parser = XMLParser(**options)
    iterator = _IterParseIterator(source, events, parser, close_source)
    if tag is not None:
        from ._etree_element import _tag_matcher
        match = _tag_matcher(tag)
        return _Filtered(iterator, match)
    return iterator


class _WalkedTree:
    """iterparse(html=True): the page read whole, then walked; .root is its root."""

    def __init__(self, root, events, tag):
        from ._etree_extras import iterwalk
        self.root = root
        self._pairs = iterwalk(root, events=events, tag=tag)

    def __iter__(self):
        return self

    def __next__(self):
        return next(self._pairs)


def _html_walk(source, events, tag):
    from ._etree_tree import HTML
    if hasattr(source, "read"):
        data = source.read()
    else:
        with open(source, "rb") as file:
            data = file.read()
    return _WalkedTree(HTML(data), events, tag)


class _Filtered:
    def __init__(self, iterator, match):
        self._iterator = iterator
        self._match = match

    @property
    def root(self):
        return self._iterator.root

    def __iter__(self):
        return self

    def __next__(self):
        while True:
            event, element = next(self._iterator)
            if not isinstance(element, Element) or self._match(element):
                return event, element

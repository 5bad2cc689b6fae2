"""quorvel: XML, XPath, XSLT, XML Schema and HTML for Python, over libquorvel.

    import quorvel

    doc = quorvel.fromstring(b"<r><a id='1'>x</a></r>")   # or quorvel.parse(path)
    doc.xpath("//a/@id")                 # ['1']
    quorvel.tostring(doc.getroot())      # b'<r><a id="1">x</a></r>'
    quorvel.XSLT("style.xsl")(doc, lang="fr")            # the result text
    quorvel.XMLSchema("order.xsd").validate(doc)         # True / False
    root = doc.getroot()
    root.findall(".//a"); root.iter("a"); root.append(...)  # lxml's element spelling
    for event, element in quorvel.iterparse("big.xml", tag="item"): ...
    for record in quorvel.iterrecords("big.xml"): ...    # one root child at a time

Failures raise QuorvelError (XMLSyntaxError for input that is not
well-formed) with .line and .column where the library knows them.
"""

import os
import re

from . import _element, _encodings, _native, _path, _travel, _values, _xquery
from ._native import accel, lib, unlocked
from ._values import FunctionItem

# The module's own evaluations hand their typed results to the package's
# conversion, so both give the same Python values.
accel.set_converter(_values.convert)

__all__ = [
    "QuorvelError", "XMLSyntaxError", "XPathError", "XSLTError", "SchemaError",
    "Document", "Element", "XSLT", "XSLTMessage", "XMLSchema", "ValidationError",
    "parse", "fromstring", "HTML", "tostring", "xpath", "iterparse", "version",
    "SubElement", "set", "remove", "iterrecords", "XQuery", "FunctionItem", "XPath",
    "ParseMessage",
]


class QuorvelError(Exception):
    """A failure reported by the library: message, status code, and the
    1-based line and column where the library knows them (else 0)."""

    def __init__(self, message, line=0, column=0, status=0):
        super().__init__(message)
        self.message = message
        self.line = line
        self.column = column
        self.status = status

    def __str__(self):
        if self.line:
            return f"{self.message} (line {self.line}, column {self.column})"
        return self.message


class XMLSyntaxError(QuorvelError):
    """Input that is not well-formed XML."""


class XPathError(QuorvelError):
    """An XPath expression that does not compile or fails to evaluate."""


class XSLTError(QuorvelError):
    """A stylesheet that does not compile, or a transform that fails."""


class SchemaError(QuorvelError):
    """A schema that does not compile."""


_native.bind(QuorvelError)
_element.errors["QuorvelError"] = QuorvelError
_element.install()
_travel.install()

#: The element type, with lxml's spelling: .tag (writable), .text, .tail,
#: .attrib (a live mapping), .get(), .set(), .keys(), .items(), len(),
#: iteration, indexing, .iter(tag), .find(), .findall(), .findtext(),
#: .iterfind(), .append(), .insert(), .extend(), .remove(), .clear(),
#: .index(), .getparent(), .getnext(), .getprevious(), .itertext(),
#: .sourceline.
Element = accel.Element


def version():
    """The version of the loaded library, e.g. '1.9.364'."""
    return lib.quorvel_version().decode()


def _syntax_error(status):
    message, line, column = _native.last_error()
    return XMLSyntaxError(message or "not well-formed", line, column, status)


def _text_bytes(data):
    return data.encode("utf-8") if isinstance(data, str) else bytes(data)


class Document:
    """A parsed document. Its elements stay usable while it is open; close()
    (or the end of a `with` block, or garbage collection) releases it.
    copy.copy and copy.deepcopy give an independent document; a pickled
    document travels as its XML text."""

    _html = False  # read by HTML(): a copy or a pickle reads it as HTML again
    _failure = None  # the ParseMessage of a recovering parse that read nothing

    def __init__(self, address, registry):
        self.address = address
        self._accel_registry = registry
        # Every operation of the package on the document holds this lock,
        # so that threads sharing the document take turns and close() waits
        # for the operation under way.
        self._lock = _element.new_lock()

    def getroot(self):
        """The root element."""
        with self._lock:
            self._check_open()
            return accel.document_root(self.address, self)

    root = property(getroot)

    @property
    def error_log(self):
        """What a recovering parse (fromstring(..., recover=True)) repaired,
        passed over or dropped, as a list of ParseMessage in the order the
        library listed them; empty for a well-formed text."""
        if self._failure is not None:
            return [self._failure]
        with self._lock:
            self._check_open()
            return _parse_messages(self.address)

    def xpath(self, expression, context=None, namespaces=None, typed=True, version=None, **variables):
        """Evaluates an XPath expression (1.0 to 3.1 syntax) at the document
        node or at the context element, with prefixes from `namespaces`
        ({prefix: URI}) and each other keyword bound as a variable ($name).
        Nodes come as a list (elements as Element, other nodes as their
        string value); a single other item as its Python value: int,
        decimal.Decimal, float, bool, str, datetime values where they fit,
        dict for a map, list for an array; several items as a list.
        typed=False gives the earlier answers: a float for every number, the
        text of every item.
        Rules: an XPath 1.0 expression gets XPath 1.0's answer, as lxml
        gives it (string(//a) is the first a's text); one that needs the
        later grammar is evaluated as XPath 3.1 in XPath 1.0 compatibility
        mode. version="3.1" asks for strict XPath 3.1 (as XSLT 2.0 and
        XQuery evaluate), version="1.0" for XPath 1.0 alone."""
        with self._lock:
            self._check_open()
            context_address = _element.element_address(context, "context") if context is not None else None
            if typed or version is not None:
                return _values.xpath_eval(self, context_address, expression, namespaces, variables, XPathError,
                                          version)
            result = lib.quorvel_xpath_eval(self.address, context_address, _text_bytes(expression))
            if not result:
                message = lib.quorvel_document_last_error(self.address)
                raise XPathError(message.decode("utf-8", "replace") if message else "XPath evaluation failed",
                                 status=-3)
            try:
                return self._convert(result)
            finally:
                lib.quorvel_xpath_result_free(result)

    def _convert(self, result):
        # Result kinds as quorvel.h numbers them: 0 QUORVEL_XPATH_NODESET,
        # 1 _BOOLEAN, 2 _NUMBER; item kind 0 is QUORVEL_XPATH_ITEM_ELEMENT.
        kind = lib.quorvel_xpath_result_type(result)
        if kind == 1:
            return bool(lib.quorvel_xpath_result_boolean(result))
        if kind == 2:
            return lib.quorvel_xpath_result_number(result)
        if kind != 0:
            return _native.take_string(lib.quorvel_xpath_result_string(result)) or ""
        items = []
        for index in range(lib.quorvel_xpath_result_count(result)):
            if lib.quorvel_xpath_result_node_kind(result, index) == 0:
                node = lib.quorvel_xpath_result_get_node(result, index)
                items.append(accel.create(lib.quorvel_node_as_element(node), None, self))
            else:
                value = lib.quorvel_xpath_result_node_value(result, index)
                items.append(value.decode("utf-8", "replace") if value is not None else "")
        return items

    def write(self, path, pretty_print=False, xml_declaration=True, encoding="UTF-8"):
        """Saves the document to a file: a path (written only once the whole
        text is made), a binary file object (the encoded bytes) or a text
        file object (the characters)."""
        if hasattr(path, "write"):
            _write_to(path, tostring(self, pretty_print=pretty_print, xml_declaration=xml_declaration,
                                     encoding=encoding), encoding)
            return

        class Options(_native.ctypes.Structure):
            _fields_ = [("indent", _native.ctypes.c_int32), ("declaration", _native.ctypes.c_int32),
                        ("encoding", _native.ctypes.c_char_p)]

        options = Options(2 if pretty_print else 0, 1 if xml_declaration else 0,
                          encoding.encode() if encoding else None)
        with self._lock:
            self._check_open()
            status = lib.quorvel_document_save_file(self.address, os.fsencode(path), _native.ctypes.byref(options))
        if status != 0:
            raise QuorvelError(f"cannot write {path}: {lib.quorvel_status_string(status).decode()}", status=status)

    def __copy__(self):
        return _travel.copy_document(self)

    def __deepcopy__(self, memo):
        return _travel.copy_document(self)

    def __reduce__(self):
        return _travel.reduce_document(self)

    def close(self):
        """Releases the document; its elements raise on use afterwards."""
        with self._lock:
            if self.address:
                accel.invalidate(self._accel_registry)
                accel.close_document(self.address)
                self.address = 0

    def _check_open(self):
        if not self.address:
            raise QuorvelError("operation on a closed document")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:  # interpreter shutdown
            pass


class ParseMessage:
    """One message of a recovering parse: the text, its 1-based line and
    column (0 where unknown) and the library's diagnostic code."""

    __slots__ = ("message", "line", "column", "code")

    def __init__(self, message, line, column, code):
        self.message, self.line, self.column, self.code = message, line, column, code

    def __repr__(self):
        return f"<ParseMessage {self.line}:{self.column} {self.message!r}>"


def _parse_messages(address):
    messages = []
    code, line, column = _native.ctypes.c_int(0), _native.ctypes.c_int(0), _native.ctypes.c_int(0)
    buffer = _native.ctypes.create_string_buffer(1024)
    for index in range(lib.quorvel_document_parse_diag_count(address)):
        lib.quorvel_document_parse_diag(address, index, _native.ctypes.byref(code), buffer, len(buffer))
        lib.quorvel_document_parse_diag_position(address, index, _native.ctypes.byref(line),
                                                 _native.ctypes.byref(column))
        messages.append(ParseMessage(buffer.value.decode("utf-8", "replace"), line.value, column.value,
                                     code.value))
    return messages


def _write_to(file, data, encoding):
    """Writes serialized bytes to a file object: decoded for a text file."""
    try:
        file.write(data)
    except TypeError:
        file.write(data.decode(encoding or "utf-8"))


def _document(parsed):
    address, registry, status = parsed
    if address is None:
        raise _syntax_error(status)
    document = Document(address, registry)
    if status != 0:
        # A recovering parse that read no root: the error says why.
        message, line, column = _native.last_error()
        document._failure = ParseMessage(message or "not well-formed", line, column, 0)
    return document


def fromstring(data, recover=False):
    """Parses XML text into a Document: bytes in the encoding their
    byte-order mark or declaration names (the library's own, or any other
    that Python's codecs know), or a str, whose characters are taken as
    they are, whatever encoding its declaration names. Raises
    XMLSyntaxError with the line and column of the first error;
    recover=True repairs structural errors instead."""
    if isinstance(data, str):
        text = _encodings.declared_utf8(data)
    else:
        text = bytes(data)
    parsed = accel.parse(text, bool(recover))
    if (parsed[0] is None or parsed[2] != 0) and not isinstance(data, str):
        # An encoding the library does not read: Python's codecs decode it.
        decoded = _encodings.decode_unsupported(text, _native.last_error()[0])
        if decoded is not None:
            if parsed[0] is not None:
                accel.close_document(parsed[0])
            parsed = accel.parse(_encodings.declared_utf8(decoded), bool(recover))
    return _document(parsed)


def parse(source):
    """Parses a file (a path or a binary file object) into a Document."""
    if hasattr(source, "read"):
        return fromstring(source.read())
    parsed = accel.parse_file(os.fsencode(source))
    if parsed[0] is None and _encodings.is_unsupported(_native.last_error()[0]):
        with open(source, "rb") as file:
            return fromstring(file.read())
    return _document(parsed)


def HTML(data):
    """Parses an HTML page by the HTML5 rules into a Document; bytes are
    read in the encoding their byte-order mark or <meta> names (else UTF-8,
    or windows-1252 when they are not UTF-8), a str is taken as it is.
    Malformed markup is repaired, never reported. Element and attribute
    names are lower case."""
    text = _text_bytes(data)
    status = _native.ctypes.c_int(0)
    if isinstance(data, str):
        # The characters are known: a <meta charset> in them must not
        # reinterpret their UTF-8 form.
        address = lib.quorvel_parse_html_string_with_encoding(text, len(text), b"utf-8",
                                                              _native.ctypes.byref(status))
    else:
        address = lib.quorvel_parse_html_string(text, len(text), _native.ctypes.byref(status))
    if not address:
        raise QuorvelError("cannot parse the page", status=status.value)
    document = Document(address, accel.new_registry())
    document._html = True
    return document


def _check(status, what):
    if status != 0:
        raise QuorvelError(f"{what}: {lib.quorvel_status_string(status).decode()}", status=status)


def SubElement(parent, tag, attrib=None, nsmap=None, *, text=None, **extra):
    """A new element appended as the last child of parent, in lxml's
    argument order: the tag (Clark notation "{uri}local" for a namespace),
    a mapping of attributes, and more attributes as keywords; the text is
    given as the keyword text=."""
    if attrib is not None and not hasattr(attrib, "items"):
        raise TypeError(f"SubElement's third argument is the attribute mapping (as in lxml), not "
                        f"{type(attrib).__name__}; pass the text as text=...")
    if nsmap is not None and not hasattr(nsmap, "items"):
        raise TypeError(f"nsmap must be a mapping of prefixes to URIs, not {type(nsmap).__name__}")
    with _element.lock_of(parent):
        address = _element.create_child(parent, tag)
        element = accel.create(address, None, parent._document)
        for prefix, uri in (nsmap or {}).items():
            status = (lib.quorvel_element_add_namespace_definition(address, _text_bytes(prefix), _text_bytes(uri))
                      if prefix else -5)
            _check(status, f"cannot declare the prefix {prefix!r}")
        # lxml's order: the keywords, then the mapping's other names.
        for name, value in list(extra.items()) + [item for item in (attrib or {}).items() if item[0] not in extra]:
            _element.set_attribute(element, name, value)
        if text is not None:
            element.text = text
    return element


def set(element, name, value):
    """Sets (or replaces) an attribute of the element (element.set(name,
    value) says the same)."""
    _element.set_attribute(element, name, value)


def remove(element):
    """Detaches the element from its parent (its document still owns it);
    the tail stays where it was."""
    with _element.lock_of(element):
        raw = _element.element_address(element)
        parent = lib.quorvel_element_parent(raw)
        if parent:
            _check(lib.quorvel_element_remove_child(parent, lib.quorvel_element_as_node(raw)),
                   "cannot remove the element")


def tostring(node, pretty_print=False, xml_declaration=False, encoding=None):
    """The serialized XML of a Document or Element, as bytes."""
    indent = 2 if pretty_print else 0
    if isinstance(node, Document):
        with node._lock:
            node._check_open()
            text = accel.serialize_doc_opts(node.address, indent, 1 if xml_declaration else 0, encoding)
    elif isinstance(node, Element):
        with _element.lock_of(node):
            text = accel.serialize_elem_opts(_element.element_address(node), indent, 0, encoding)
    else:
        raise TypeError(f"tostring() takes a Document or an Element, not {type(node).__name__}")
    if text is None:
        raise QuorvelError("nothing to serialize")
    return text


def xpath(node, expression, namespaces=None, version=None, **variables):
    """XPath at a Document's document node or at an Element, with the
    keyword arguments of Document.xpath (version="3.1": strict XPath 3.1)."""
    if isinstance(node, Document):
        return node.xpath(expression, namespaces=namespaces, version=version, **variables)
    _element.element_address(node, "node")
    return node._document.xpath(expression, node, namespaces=namespaces, version=version, **variables)


class XPath:
    """An expression compiled once, as lxml's etree.XPath: XPath(text,
    namespaces=None, version=None)(node, **variables) evaluates it at a
    Document's document node or at an Element and answers as
    Document.xpath. version None follows XPath 1.0 for an XPath 1.0
    expression (XPath 3.1 in XPath 1.0 compatibility mode for a later one),
    "3.1" strict XPath 3.1, "1.0" XPath 1.0 alone; a syntax error raises
    XPathError here."""

    def __init__(self, expression, namespaces=None, version=None):
        self.path = expression
        self.namespaces = dict(namespaces) if namespaces else None
        self.version = version
        # Compiled once to report a syntax error now and to keep the tree
        # cached; each call evaluates through the same rules.
        lib.quorvel_xpath_compiled_free(_values.compile_xpath(expression, version, XPathError))

    def __call__(self, node, **variables):
        return xpath(node, self.path, namespaces=self.namespaces, version=self.version, **variables)

    def __repr__(self):
        return f"XPath({self.path!r})"


def XQuery(text):
    """Compiles an XQuery query: XQuery(text)(doc, **variables) runs it on a
    Document and returns its value as Document.xpath does."""
    return _xquery.XQuery(text, XPathError)


def _source(source, what):
    """(text, path) of a stylesheet or schema source: one is None."""
    if isinstance(source, (Document, Element)):
        return tostring(source), None
    if isinstance(source, (bytes, bytearray)):
        return bytes(source), None
    if isinstance(source, str):
        return (source.encode("utf-8"), None) if source.lstrip().startswith("<") else (None, os.fsencode(source))
    if isinstance(source, os.PathLike):
        return None, os.fsencode(source)
    if hasattr(source, "read"):
        return _text_bytes(source.read()), None
    raise TypeError(f"{what}() takes a parsed Document (quorvel.parse / fromstring), an Element, XML text "
                    f"(bytes, or a str starting with '<'), a path or a file object, not {type(source).__name__}")


def _subject(document, what):
    """The Document a transform or validation works on."""
    if isinstance(document, Element) and isinstance(document._document, Document):
        return document._document
    if not isinstance(document, Document):
        raise TypeError(f"{what} takes a parsed Document (quorvel.parse / fromstring), "
                        f"not {type(document).__name__}")
    return document


class XSLTMessage:
    """One xsl:message of a transform: its text, and whether it ended the
    transform (terminate="yes")."""

    __slots__ = ("message", "terminate")

    def __init__(self, message, terminate):
        self.message, self.terminate = message, terminate

    def __repr__(self):
        return f"<XSLTMessage {self.message!r}{' terminate' if self.terminate else ''}>"


class _XsltParam(_native.ctypes.Structure):
    _fields_ = [("name", _native.ctypes.c_char_p), ("value", _native.ctypes.c_char_p),
                ("kind", _native.ctypes.c_int)]


class _XsltInvocation(_native.ctypes.Structure):
    _fields_ = [("initial_template", _native.ctypes.c_char_p), ("initial_mode", _native.ctypes.c_char_p),
                ("params", _native.ctypes.POINTER(_XsltParam)), ("param_count", _native.ctypes.c_size_t),
                ("on_message", _native.ctypes.c_void_p), ("message_user_data", _native.ctypes.c_void_p),
                ("output", _native.ctypes.c_void_p)]


_PARAM_XPATH, _PARAM_STRING = 0, 1


def _read_messages(messages):
    log = []
    length = _native.ctypes.c_size_t(0)
    for index in range(lib.quorvel_xslt_messages_count(messages)):
        address = lib.quorvel_xslt_messages_text(messages, index, _native.ctypes.byref(length))
        text = _native.ctypes.string_at(address, length.value).decode("utf-8", "replace")
        log.append(XSLTMessage(text, bool(lib.quorvel_xslt_messages_terminated(messages, index))))
    return log


class XSLT:
    """A compiled XSLT stylesheet (from a path, or from text given as bytes
    or as a str starting with '<'). Calling it transforms a Document and
    returns the serialized result as str; keyword arguments are stylesheet
    parameters taken as strings (XSLT.expression('...') passes an XPath
    expression instead). The xsl:message texts of the last call are in
    `error_log` (a list of XSLTMessage), as lxml keeps them; a failing call
    raises XSLTError whose `error_log` holds the same list. One XSLT may be
    called from several threads: each call collects its own messages.
    With assertions=True, xsl:assert is evaluated, and one whose test is
    false raises XSLTError with its code (XTMM9001 unless it names one)."""

    class expression(str):
        """A parameter value to be evaluated as an XPath expression."""

    def __init__(self, source, assertions=False):
        self.error_log = []
        self._handle = None
        self._assertions = bool(assertions)
        text, path = _source(source, "XSLT")
        self._source = _travel.Source(text, path)
        if text is not None:
            self._handle = unlocked.quorvel_xslt_parse(text, len(text))
        else:
            self._handle = unlocked.quorvel_xslt_parse_file(path)
        if not self._handle:
            message, line, column = _native.last_error()
            raise XSLTError(message or "the stylesheet does not compile", line, column)
        unlocked.quorvel_xslt_enable_assertions(self._handle, 1 if assertions else 0)

    def __call__(self, document, **params):
        document = _subject(document, "an XSLT is applied to a Document: it")
        values = [(_text_bytes(name), _text_bytes(value if isinstance(value, (str, bytes)) else str(value)),
                   _PARAM_XPATH if isinstance(value, XSLT.expression) else _PARAM_STRING)
                  for name, value in params.items()]
        array = (_XsltParam * max(len(values), 1))(*[_XsltParam(*value) for value in values])
        messages = lib.quorvel_xslt_messages_new()
        if not messages:
            raise MemoryError("no memory for the transform's messages")
        try:
            how = _XsltInvocation(params=array, param_count=len(values),
                                  on_message=_native.ctypes.cast(lib.quorvel_xslt_messages_keep,
                                                                 _native.ctypes.c_void_p).value,
                                  message_user_data=messages)
            text = _native.ctypes.c_void_p(None)
            with document._lock:
                document._check_open()
                status = lib.quorvel_xslt_invoke(self._handle, document.address, _native.ctypes.byref(how),
                                                 _native.ctypes.byref(text))
            log = _read_messages(messages)
        finally:
            lib.quorvel_xslt_messages_free(messages)
        self.error_log = log
        if status != 0 or not text.value:
            message, line, column = _native.last_error()
            error = XSLTError(message or "the transform failed", line, column, status)
            error.error_log = log
            raise error
        return _native.take_string(text.value, declared=True)

    def __reduce__(self):
        # A copy or a pickle compiles the source again: the handle is this
        # object's alone.
        return _travel.reduce_compiled(self, {"assertions": self._assertions})

    def __del__(self):
        if getattr(self, "_handle", None):
            lib.quorvel_xslt_free(self._handle)
            self._handle = None


class ValidationError:
    """One message of a schema validation, with its line and column."""

    __slots__ = ("message", "line", "column")

    def __init__(self, message, line, column):
        self.message, self.line, self.column = message, line, column

    def __repr__(self):
        return f"<ValidationError {self.line}:{self.column} {self.message!r}>"


_POSITION = re.compile(r"@(\d+):(\d+)")
_SCHEMA_POSITION = re.compile(r"\(line (\d+), column (\d+)\)$")


class XMLSchema:
    """A compiled XML Schema (from a path, or text as bytes or a str starting
    with '<'). validate(doc) answers True or False and fills error_log."""

    def __init__(self, source):
        status = _native.ctypes.c_int(0)
        self._handle = None
        self._lock = _element.new_lock()  # the messages of one validation at a time
        text, path = _source(source, "XMLSchema")
        self._source = _travel.Source(text, path)
        if text is not None:
            self._handle = unlocked.quorvel_xsd_compile(text, len(text), _native.ctypes.byref(status))
        else:
            self._handle = unlocked.quorvel_xsd_compile_file(path, _native.ctypes.byref(status))
        if status.value != 0:
            message = lib.quorvel_xsd_error(self._handle) if self._handle else None
            text, line, column = _native.last_error()
            if message:
                text = message.decode("utf-8", "replace")
                line, column = self._compile_error_position(text)
            if self._handle:
                lib.quorvel_xsd_free(self._handle)
                self._handle = None
            raise SchemaError(text or "the schema does not compile", line, column, status=status.value)
        self.error_log = []

    def _compile_error_position(self, text):
        """(line, column) of the component the compile error is about."""
        if _native.has("quorvel_xsd_compile_error_line"):
            return (lib.quorvel_xsd_compile_error_line(self._handle),
                    lib.quorvel_xsd_compile_error_column(self._handle))
        # An older library: the message ends with the position.
        found = _SCHEMA_POSITION.search(text) or _POSITION.search(text)
        return (int(found.group(1)), int(found.group(2))) if found else (0, 0)

    def validate(self, document):
        """True when the document is valid; the messages go to error_log."""
        document = _subject(document, "validate()")
        with self._lock, document._lock:
            document._check_open()
            verdict = lib.quorvel_xsd_validate(self._handle, document.address)
            self.error_log = [self._error(index) for index in range(lib.quorvel_xsd_error_count(self._handle))]
        if verdict < 0:
            raise QuorvelError("the document cannot be validated (no root element)")
        return verdict == 1

    def _error(self, index):
        message = lib.quorvel_xsd_error_at(self._handle, index).decode("utf-8", "replace")
        if _native.has("quorvel_xsd_error_line"):
            line = lib.quorvel_xsd_error_line(self._handle, index)
            column = lib.quorvel_xsd_error_column(self._handle, index)
        else:
            found = _POSITION.search(message)
            line, column = (int(found.group(1)), int(found.group(2))) if found else (0, 0)
        return ValidationError(message, line, column)

    def __reduce__(self):
        return _travel.reduce_compiled(self, {})

    def __del__(self):
        if getattr(self, "_handle", None):
            lib.quorvel_xsd_free(self._handle)
            self._handle = None


class _StreamOwner:
    """Stands in for the document of the elements a stream hands out; the
    iterator owns their memory, and retires them through the registry."""

    _lock = None

    def __init__(self, registry=None):
        self._accel_registry = registry

    def xpath(self, expression, context=None):
        raise QuorvelError("XPath on a streamed record: use iterparse() or parse the record")


def _open_iterator(source, mode):
    """(iterator address, path) for a path, bytes or a file object."""
    if hasattr(source, "read"):
        source = _text_bytes(source.read())
    if isinstance(source, (bytes, bytearray)):
        data = bytes(source)
        return (lib.quorvel_iterparse_new_ex(data, len(data), mode) if data else None), None
    if not isinstance(source, (str, os.PathLike)):
        raise TypeError(f"iterparse() takes a path, XML bytes or a binary file object, not {type(source).__name__}")
    return lib.quorvel_iterparse_new_file_ex(os.fsencode(source), mode), source


def _iteration_error(iterator):
    error = lib.quorvel_iterparse_error(iterator)
    if not error:
        return None
    line, column = _native.ctypes.c_int(0), _native.ctypes.c_int(0)
    lib.quorvel_iterparse_error_position(iterator, _native.ctypes.byref(line), _native.ctypes.byref(column))
    return XMLSyntaxError(error.decode("utf-8", "replace"), line.value, column.value, -2)


_EVENTS = ("start", "end", "start-ns", "end-ns")


def iterparse(source, events=("end",), tag=None):
    """Parses a file (a path, XML bytes or a binary file object) and yields
    (event, element) pairs as lxml's iterparse does, at any depth: "end"
    when an element is complete, "start" when it begins, "start-ns" with a
    (prefix, uri) pair before the start of the element that declares it,
    "end-ns" (None) after its end. `tag` (a name in Clark notation, "*",
    "{*}name", or a list of them) keeps only the elements of those names.
    The elements belong to the document the parser builds as it reads
    (a little ahead of the events, as lxml's does): they stay usable, with
    XPath and every edit, as long as they are referenced, and clearing the
    elements already read keeps the memory flat over any length. A
    document that is not well-formed yields the events before the error,
    then raises XMLSyntaxError with .line and .column."""
    events = tuple(events)
    for event in events:
        if event not in _EVENTS:
            raise ValueError(f"unknown event {event!r}; iterparse knows {', '.join(_EVENTS)}")
    tags = [tag] if isinstance(tag, (str, bytes)) else list(tag) if tag is not None else []
    filters = [_element.tag_filter(name) for name in tags]
    if hasattr(source, "read"):
        source = _text_bytes(source.read())
    if not isinstance(source, (bytes, bytearray, str, os.PathLike)):
        raise TypeError(f"iterparse() takes a path, XML bytes or a binary file object, not {type(source).__name__}")
    return _iterparse(source, events, filters)


# The step mask bits of the pull tree builder (QUORVEL_PULL_TREE_WANT_START,
# _END, _START_NS and _END_NS in quorvel.h).
_EVENT_BITS = {"start": 1, "end": 2, "start-ns": 4, "end-ns": 8}


def _iterparse(source, events, filters):
    """Streams the events: the parser builds the document as it reads, a
    batch of events ahead of the caller, so that a loop that clears the
    elements it read (and deletes their earlier siblings) runs in flat
    memory; the package rebuilds the document from what is left of it
    whenever most of it was removed."""
    is_path = not isinstance(source, (bytes, bytearray))
    data = os.fsencode(source) if is_path else bytes(source)
    registry = accel.new_registry()
    opened = accel.stream_open(data, is_path, registry) if data else None
    if opened is None:
        raise QuorvelError(f"cannot read {source!r}" if is_path else "nothing to parse")
    stream, address = opened
    document = Document(address, registry)
    mask = sum(_EVENT_BITS[event] for event in events)
    # One name is tested by the module; other tests here.
    local, uri, rest = None, None, filters
    if len(filters) == 1 and filters[0][1] != "*":
        want_uri, want_local = filters[0]
        local = want_local.encode("utf-8")
        uri = want_uri if want_uri == "*" else want_uri.encode("utf-8") if want_uri is not None else None
        rest = []
    step = accel.stream_next
    lock = document._lock
    while True:
        with lock:
            batch = step(stream, document, mask, local, uri)
        if not batch:
            return
        for event, value in batch:
            if event == "error":
                message, line, column = value
                raise XMLSyntaxError(message, line, column, -2)
            if rest and event in ("start", "end") and not _element.matches(value, rest):
                continue
            yield event, value


def iterrecords(source, tag=None):
    """Streams a file (a path) or XML bytes in constant memory: yields each
    child element of the root, complete with its subtree, in document
    order, optionally only those named `tag`. Only the current element is
    held in memory: it is valid until the next step (keep what you need,
    not the element). A document that is not well-formed raises
    XMLSyntaxError when the iteration reaches the error."""
    iterator, path = _open_iterator(source, 0)
    if not iterator:
        raise QuorvelError(f"cannot read {path!r}" if path is not None else "nothing to parse")
    owner = _StreamOwner()
    finished = False
    try:
        while True:
            element = accel.iterparse_next(iterator, owner)
            if element is None:
                finished = True
                break
            if tag is None or element.tag == tag:
                yield element
        error = _iteration_error(iterator)
        if error is not None:
            raise error
    finally:
        # The module retires the wrappers of the iteration when it reaches
        # the end; an iteration left early is run to its end first, so that
        # no kept element outlives the iterator's memory unnoticed.
        while not finished and accel.iterparse_next(iterator, owner) is not None:
            pass
        lib.quorvel_iterparse_free(iterator)

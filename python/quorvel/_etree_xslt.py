"""XSLT and XML Schema validation for quorvel.etree trees, as lxml spells
them: XSLT(tree)(doc, name=XSLT.strparam("text")) returning a result tree,
XMLSchema(tree).validate(doc) / assertValid(doc) with error_log."""

import re

from ._etree_exceptions import (DocumentInvalid, ErrorLog, LogEntry, XMLSchemaParseError, XSLTApplyError, XSLTError,
                                XSLTParseError)
from ._etree_parse import XMLSyntaxError

__all__ = ["XSLT", "XSLTError", "XMLSchema", "DocumentInvalid", "XMLSchemaParseError", "ErrorLog"]


def _library_document(tree_or_element):
    import quorvel
    from ._etree_tree import tostring
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    return quorvel.fromstring(tostring(root, encoding="utf-8"))


_XSL = "http://www.w3.org/1999/XSL/Transform"
_XSD = "http://www.w3.org/2001/XMLSchema"
_RNG = "http://relaxng.org/ns/structure/1.0"

# The references to other files a stylesheet or a schema makes: {tag: attribute}.
STYLESHEET_REFERENCES = {f"{{{_XSL}}}include": "href", f"{{{_XSL}}}import": "href"}
SCHEMA_REFERENCES = {f"{{{_XSD}}}{name}": "schemaLocation" for name in ("include", "import", "redefine", "override")}
GRAMMAR_REFERENCES = {f"{{{_RNG}}}include": "href", f"{{{_RNG}}}externalRef": "href"}


def _base_of(tree_or_element):
    """The URL a tree was read from (parse) or given (base_url=), or None."""
    url = getattr(tree_or_element, "_url", None)
    if url:
        return url
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    return getattr(root, "_base_url", None)


def source_with_absolute_references(tree_or_element, references=STYLESHEET_REFERENCES):
    """The tree as it is now, as text, its relative references to other
    files (references: {tag: attribute}) made absolute against the tree's
    URL (the library reads the text with no URL of its own), so that they
    resolve as lxml resolves them and edits made to the tree count."""
    import copy
    import os
    from urllib.parse import urljoin, urlsplit
    from ._etree_tree import tostring
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    base = _base_of(tree_or_element)

    def relative(element):
        where = references.get(element.tag) if isinstance(element.tag, str) else None
        value = element.get(where) if where else None
        return value is not None and not urlsplit(value).scheme and not value.startswith("/")

    if base and any(relative(element) for element in root.iter()):
        root = copy.deepcopy(root)
        local = not urlsplit(base).scheme or urlsplit(base).scheme == "file"
        folder = os.path.dirname(os.path.abspath(base[7:] if base.startswith("file://") else base))
        for element in root.iter():
            if relative(element):
                where = references[element.tag]
                value = element.get(where)
                element.set(where, os.path.join(folder, value) if local else urljoin(base, value))
    return tostring(root, encoding="utf-8")


_stylesheet_source = source_with_absolute_references


def compiled_through_file(text, marker, compile_file, suffix):
    """compile_file(path) of text written to a temporary file when it
    names other files (marker in it: the library follows references only
    from a file, absolute ones as they stand), else None."""
    if marker not in text:
        return None
    import os
    import tempfile
    handle, path = tempfile.mkstemp(suffix=suffix)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(text)
        return compile_file(path)
    finally:
        os.unlink(path)


class _StringParameter(str):
    """A parameter value passed as a string (XSLT.strparam)."""


_DECLARED_ENCODING = re.compile(r"""<\?xml[^>]*\bencoding=["']([^"']+)["']""")


class XSLTResultTree:
    """A transform's result: str() gives the text, getroot() the root
    element when the output is XML."""

    def __init__(self, text):
        # Markup output ends with a newline after the root, as lxml writes it.
        if text.startswith("<") and not text.endswith("\n"):
            text += "\n"
        self._text = text
        self._tree = None

    def _parsed(self):
        if self._tree is None:
            from ._etree_tree import ElementTree, fromstring
            try:
                self._tree = ElementTree(fromstring(self._text))
            except (XMLSyntaxError, ValueError):
                from ._etree_tree import ElementTree as Tree
                self._tree = Tree()
        return self._tree

    def getroot(self):
        return self._parsed().getroot()

    def __str__(self):
        return self._text

    def __bytes__(self):
        declared = _DECLARED_ENCODING.match(self._text)
        encoding = declared.group(1) if declared else "utf-8"
        try:
            return self._text.encode(encoding, "xmlcharrefreplace")
        except LookupError:
            return self._text.encode("utf-8")

    @property
    def docinfo(self):
        return self._parsed().docinfo

    def write_output(self, target):
        if isinstance(target, str):
            with open(target, "w", encoding="utf-8") as f:
                f.write(self._text)
        else:
            data = self._text.encode("utf-8")
            try:
                target.write(data)
            except TypeError:
                target.write(self._text)

    def write(self, target, **options):
        self._parsed().write(target, **options)

    def xpath(self, expression, **options):
        return self._parsed().xpath(expression, **options)

    def find(self, path, namespaces=None):
        return self._parsed().find(path, namespaces)

    def findall(self, path, namespaces=None):
        return self._parsed().findall(path, namespaces)


def _messages(entries):
    """The error log of a run: its xsl:message texts and errors."""
    return ErrorLog(LogEntry(getattr(m, "message", None) or str(m)) for m in entries)


class XSLT:
    """A compiled stylesheet: XSLT(tree) then transform(doc, **params);
    parameters are XPath expressions, XSLT.strparam(text) a string."""

    def __init__(self, xslt_input, *, extensions=None, regexp=True, access_control=None):
        import quorvel
        try:
            self._compiled = quorvel.XSLT(_stylesheet_source(xslt_input))
        except quorvel.XSLTError as error:
            raise XSLTParseError(str(error)) from None
        self.error_log = ErrorLog([])

    @staticmethod
    def strparam(text):
        return _StringParameter(text)

    @staticmethod
    def set_global_max_depth(max_depth):
        """Accepted for lxml's programs; the library's XSLT bounds its own depth."""
        if not isinstance(max_depth, int) or max_depth < 0:
            raise ValueError("cannot set a maximum stylesheet traversal depth < 0")

    def __call__(self, _input, profile_run=False, **params):
        import quorvel
        values = {}
        for name, value in params.items():
            if isinstance(value, _StringParameter):
                values[name] = str(value)
            else:
                values[name] = quorvel.XSLT.expression(value)
        try:
            text = self._compiled(_library_document(_input), **values)
        except quorvel.XSLTError as error:
            self.error_log = _messages(getattr(error, "error_log", []))
            raise XSLTApplyError(str(error), self.error_log) from None
        self.error_log = _messages(self._compiled.error_log)
        return XSLTResultTree(text)

    def apply(self, _input, **params):
        return self(_input, **params)


class XMLSchema:
    """A compiled XML Schema: XMLSchema(tree) or XMLSchema(file=path)."""

    def __init__(self, etree=None, *, file=None, attribute_defaults=False):
        import quorvel
        source = file if file is not None else source_with_absolute_references(etree, SCHEMA_REFERENCES)
        try:
            self._compiled = None
            if isinstance(source, bytes):
                self._compiled = compiled_through_file(source, b"schemaLocation", quorvel.XMLSchema, ".xsd")
            if self._compiled is None:
                self._compiled = quorvel.XMLSchema(source)
        except quorvel.QuorvelError as error:
            raise XMLSchemaParseError(str(error)) from None
        self.error_log = ErrorLog([])

    def validate(self, etree):
        from ._etree_library_copy import kept_document
        root = etree.getroot() if hasattr(etree, "getroot") else etree
        # Validation adds no default values: the tree's kept document serves.
        document = kept_document(root) or _library_document(etree)
        valid = self._compiled.validate(document)
        errors = getattr(self._compiled, "error_log", None) or []
        self.error_log = ErrorLog(LogEntry(getattr(e, "message", str(e)), getattr(e, "line", 0),
                                           getattr(e, "column", 0)) for e in errors)
        return bool(valid)

    __call__ = validate

    def assertValid(self, etree):
        if not self.validate(etree):
            raise DocumentInvalid(str(self.error_log.last_error or "the document is not valid"), self.error_log)

    def assert_(self, etree):
        self.assertValid(etree)

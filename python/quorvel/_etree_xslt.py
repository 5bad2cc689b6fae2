"""XSLT and XML Schema validation for quorvel.etree trees, as lxml spells
them: XSLT(tree)(doc, name=XSLT.strparam("text")) returning a result tree,
XMLSchema(tree).validate(doc) / assertValid(doc) with error_log."""

from ._etree_parse import XMLSyntaxError

__all__ = ["XSLT", "XSLTError", "XMLSchema", "DocumentInvalid", "XMLSchemaParseError", "ErrorLog"]


class XSLTError(Exception):
    """A stylesheet that does not compile or a transform that fails."""


class DocumentInvalid(Exception):
    """Raised by assertValid() for a document the schema rejects."""

    def __init__(self, message, error_log=None):
        super().__init__(message)
        self.error_log = error_log if error_log is not None else ErrorLog([])


class XMLSchemaParseError(Exception):
    """A schema that does not compile."""


class LogEntry:
    def __init__(self, message, line=0, column=0):
        self.message = message
        self.line = line
        self.column = column

    def __str__(self):
        return f"<string>:{self.line}:{self.column}:ERROR: {self.message}"

    __repr__ = __str__


class ErrorLog(list):
    """The messages of the last run, as LogEntry objects."""

    @property
    def last_error(self):
        return self[-1] if self else None

    def filter_from_errors(self):
        return ErrorLog(self)

    def __str__(self):
        return "\n".join(str(entry) for entry in self)


def _library_document(tree_or_element):
    import quorvel
    from ._etree_tree import tostring
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    return quorvel.fromstring(tostring(root, encoding="utf-8"))


def _source_of(tree_or_element):
    """What the library compiles: the file a tree was read from (so that
    relative includes resolve), else the serialized tree."""
    url = getattr(tree_or_element, "_url", None)
    if url:
        return url
    from ._etree_tree import tostring
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    return tostring(root, encoding="utf-8")


_XSL = "http://www.w3.org/1999/XSL/Transform"


def _base_of(tree_or_element):
    """The URL a tree was read from (parse) or given (base_url=), or None."""
    url = getattr(tree_or_element, "_url", None)
    if url:
        return url
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    return getattr(root, "_base_url", None)


def _stylesheet_source(tree_or_element):
    """The stylesheet tree as text, its relative xsl:include and xsl:import
    made absolute against the tree's URL (the library reads the text with
    no URL of its own), so that they resolve as lxml resolves them."""
    import copy
    import os
    from urllib.parse import urljoin, urlsplit
    from ._etree_tree import tostring
    root = tree_or_element.getroot() if hasattr(tree_or_element, "getroot") else tree_or_element
    base = _base_of(tree_or_element)
    if base:
        references = [child for child in root
                      if child.tag in (f"{{{_XSL}}}include", f"{{{_XSL}}}import") and child.get("href")]
        if references:
            root = copy.deepcopy(root)
            local = not urlsplit(base).scheme or urlsplit(base).scheme == "file"
            folder = os.path.dirname(os.path.abspath(base[7:] if base.startswith("file://") else base))
            for child in root:
                href = child.get("href") if child.tag in (f"{{{_XSL}}}include", f"{{{_XSL}}}import") else None
                if href is None or urlsplit(href).scheme or href.startswith("/"):
                    continue
                child.set("href", os.path.join(folder, href) if local else urljoin(base, href))
    return tostring(root, encoding="utf-8")


class _StringParameter(str):
    """A parameter value passed as a string (XSLT.strparam)."""


class XSLTResultTree:
    """A transform's result: str() gives the text, getroot() the root
    element when the output is XML."""

    def __init__(self, text):
        # XML output ends with a newline after the root, as lxml writes it.
        if text.startswith("<?xml") and not text.endswith("\n"):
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
        return self._text.encode("utf-8")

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


class XSLT:
    """A compiled stylesheet: XSLT(tree) then transform(doc, **params);
    parameters are XPath expressions, XSLT.strparam(text) a string."""

    def __init__(self, xslt_input, *, extensions=None, regexp=True, access_control=None):
        import quorvel
        try:
            self._compiled = quorvel.XSLT(_stylesheet_source(xslt_input))
        except quorvel.XSLTError as error:
            raise XSLTError(str(error)) from None
        self.error_log = ErrorLog([])

    @staticmethod
    def strparam(text):
        return _StringParameter(text)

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
            self.error_log = ErrorLog(LogEntry(str(m)) for m in getattr(error, "error_log", []))
            raise XSLTError(str(error)) from None
        self.error_log = ErrorLog(LogEntry(str(m)) for m in self._compiled.error_log)
        return XSLTResultTree(text)

    def apply(self, _input, **params):
        return self(_input, **params)


class XMLSchema:
    """A compiled XML Schema: XMLSchema(tree) or XMLSchema(file=path)."""

    def __init__(self, etree=None, *, file=None, attribute_defaults=False):
        import quorvel
        source = file if file is not None else _source_of(etree)
        try:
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

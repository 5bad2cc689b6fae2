"""The exception classes of quorvel.etree in lxml's hierarchy (Error >
LxmlError > the errors of parsing, XPath, XSLT, the validators, ...), and
the error log entries they carry, with lxml's attribute names."""

__all__ = ["Error", "LxmlError", "LxmlSyntaxError", "C14NError", "SerialisationError", "ParserError",
           "LxmlRegistryError", "NamespaceRegistryError", "XPathError", "XPathEvalError", "XPathFunctionError",
           "XPathResultError", "XPathSyntaxError", "XSLTError", "XSLTParseError", "XSLTApplyError", "XSLTSaveError",
           "XSLTExtensionError", "DocumentInvalid", "XMLSchemaError", "XMLSchemaParseError", "XMLSchemaValidateError",
           "XIncludeError", "LogEntry", "ErrorLog", "ErrorLevels", "ErrorDomains", "ErrorTypes", "RelaxNGErrorTypes",
           "clear_error_log"]


class ErrorLevels:
    NONE, WARNING, ERROR, FATAL = 0, 1, 2, 3


class ErrorDomains:
    NONE, PARSER, TREE, NAMESPACE, DTD, HTML, MEMORY, OUTPUT, IO, FTP, HTTP, XINCLUDE, XPATH, XPOINTER, REGEXP, \
        DATATYPE, SCHEMASP, SCHEMASV, RELAXNGP, RELAXNGV, CATALOG, C14N, XSLT, VALID, CHECK, WRITER, MODULE, \
        I18N, SCHEMATRONV = range(29)


class ErrorTypes:
    ERR_OK = 0
    ERR_INTERNAL_ERROR = 1
    ERR_NO_MEMORY = 2
    ERR_DOCUMENT_START = 3
    ERR_DOCUMENT_EMPTY = 4
    ERR_DOCUMENT_END = 5
    ERR_UNDECLARED_ENTITY = 26
    ERR_ATTRIBUTE_REDEFINED = 42
    ERR_NAME_REQUIRED = 68
    ERR_TAG_NAME_MISMATCH = 76
    ERR_TAG_NOT_FINISHED = 77
    XPATH_EXPRESSION_OK = 1200
    XPATH_UNDEF_VARIABLE_ERROR = 1219
    XPATH_UNKNOWN_FUNC_ERROR = 1223
    SCHEMAV_CVC_DATATYPE_VALID_1_2_1 = 1824
    RELAXNG_ERR_NOELEM = 17


class RelaxNGErrorTypes:
    RELAXNG_OK = 0
    RELAXNG_ERR_MEMORY = 1
    RELAXNG_ERR_TYPE = 2


def _names(kind):
    return {value: name for name, value in vars(kind).items() if name.isupper()}


class LogEntry:
    """One message: .message, .line, .column, .level/.domain/.type with
    their _name forms, .filename."""

    def __init__(self, message, line=0, column=0, *, level=ErrorLevels.ERROR, domain=ErrorDomains.NONE, type=0,
                 filename="<string>"):
        vars(self).update(message=message, line=line, column=column, level=level, domain=domain, type=type,
                          filename=filename, path=None)

    @property
    def level_name(self):
        return _names(ErrorLevels).get(self.level, "NONE")

    @property
    def domain_name(self):
        return _names(ErrorDomains).get(self.domain, "NONE")

    @property
    def type_name(self):
        return _names(ErrorTypes).get(self.type, "ERR_OK" if not self.type else str(self.type))

    def __str__(self):
        return f"{self.filename}:{self.line}:{self.column}:{self.level_name}:{self.domain_name}:" \
               f"{self.type_name}: {self.message}"

    __repr__ = __str__


class ErrorLog(list):
    """The messages of the last run, as LogEntry objects."""

    @property
    def last_error(self):
        return self[-1] if self else None

    def _filtered(self, keep):
        return ErrorLog(entry for entry in self if keep(entry))

    def filter_from_errors(self):
        return self._filtered(lambda entry: getattr(entry, "level", ErrorLevels.ERROR) >= ErrorLevels.ERROR)

    def filter_from_fatals(self):
        return self._filtered(lambda entry: getattr(entry, "level", ErrorLevels.ERROR) >= ErrorLevels.FATAL)

    def filter_from_warnings(self):
        return self._filtered(lambda entry: getattr(entry, "level", ErrorLevels.ERROR) >= ErrorLevels.WARNING)

    def filter_from_level(self, level):
        return self._filtered(lambda entry: getattr(entry, "level", ErrorLevels.ERROR) >= level)

    def filter_levels(self, levels):
        levels = (levels,) if isinstance(levels, int) else tuple(levels)
        return self._filtered(lambda entry: getattr(entry, "level", ErrorLevels.ERROR) in levels)

    def filter_domains(self, domains):
        domains = (domains,) if isinstance(domains, int) else tuple(domains)
        return self._filtered(lambda entry: getattr(entry, "domain", ErrorDomains.NONE) in domains)

    def filter_types(self, types):
        types = (types,) if isinstance(types, int) else tuple(types)
        return self._filtered(lambda entry: getattr(entry, "type", 0) in types)

    def copy(self):
        return ErrorLog(self)

    def __str__(self):
        return "\n".join(str(entry) for entry in self)


def clear_error_log():
    """lxml's global log is per thread; quorvel keeps each error's log with
    the error and the object that made it, so there is nothing to clear."""


class Error(Exception):
    pass


class LxmlError(Error):
    """Base of the errors with an error log."""

    def __init__(self, message, error_log=None):
        super().__init__(message)
        self.error_log = error_log if error_log is not None else ErrorLog([LogEntry(str(message))] if message else [])


# The kinds of parse errors (the parser's codes, as expat numbers them)
# and the error types lxml's log names for them.
_PARSE_ERROR_TYPES = {3: ErrorTypes.ERR_TAG_NOT_FINISHED, 4: ErrorTypes.ERR_NAME_REQUIRED,
                      7: ErrorTypes.ERR_TAG_NAME_MISMATCH, 8: ErrorTypes.ERR_ATTRIBUTE_REDEFINED,
                      9: ErrorTypes.ERR_DOCUMENT_END, 11: ErrorTypes.ERR_UNDECLARED_ENTITY}


class LxmlSyntaxError(LxmlError, SyntaxError):
    """Base of the errors in reading a text: parsing, XPath syntax. Its
    error_log holds the message at its line and column."""

    _domain = ErrorDomains.PARSER

    def __init__(self, *args, error_log=None):
        SyntaxError.__init__(self, *args)
        self._log = error_log

    @property
    def error_log(self):
        log = self.__dict__.get("_log")
        if log is None:
            message = self.msg
            line, column = getattr(self, "position", None) or (self.lineno or 0, self.offset or 0)
            kind = _PARSE_ERROR_TYPES.get(getattr(self, "code", None), 0)
            if kind == ErrorTypes.ERR_TAG_NOT_FINISHED and line in (0, 1) and (column or 0) <= 1:
                kind = ErrorTypes.ERR_DOCUMENT_EMPTY
            log = ErrorLog([LogEntry(str(message), line or 0, column or 0, level=ErrorLevels.FATAL,
                                     domain=self._domain, type=kind)] if message else [])
        return log

    @error_log.setter
    def error_log(self, log):
        self._log = log


class C14NError(LxmlError):
    pass


class SerialisationError(LxmlError):
    pass


class ParserError(LxmlError):
    """A text that does not have the shape the call asks for."""


class LxmlRegistryError(LxmlError):
    pass


class NamespaceRegistryError(LxmlRegistryError):
    pass


class XPathError(LxmlError):
    pass


class XPathEvalError(XPathError):
    """An expression that fails to evaluate (in element.xpath() also one that
    does not compile)."""


class XPathFunctionError(XPathEvalError):
    pass


class XPathResultError(XPathEvalError):
    pass


class XPathSyntaxError(LxmlSyntaxError, XPathError):
    """An expression that does not compile (XPath(), ETXPath())."""


class XSLTError(LxmlError):
    pass


class XSLTParseError(XSLTError):
    """A stylesheet that does not compile."""


class XSLTApplyError(XSLTError):
    """A transformation that fails."""


class XSLTSaveError(XSLTError, SerialisationError):
    pass


class XSLTExtensionError(XSLTError):
    pass


class DocumentInvalid(LxmlError):
    """Raised by assertValid() for a document the schema rejects."""


class XMLSchemaError(LxmlError):
    pass


class XMLSchemaParseError(XMLSchemaError):
    """A schema that does not compile."""


class XMLSchemaValidateError(XMLSchemaError):
    pass


class XIncludeError(LxmlError):
    """An XInclude failure: a target that cannot be read and has no
    fallback, an inclusion loop, a bad include element."""

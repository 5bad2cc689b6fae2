"""RELAX NG, Schematron and DTD validation for quorvel.etree trees, as lxml
spells them:

    RelaxNG(tree) / RelaxNG(file=path);  .validate(doc), .assertValid(doc)
    Schematron(tree).validate(doc);      .validation_report (store_report=True)
    DTD(path or file object) / DTD(external_id=b"-//...//EN");  .validate(doc)

validate() answers True or False and fills error_log; assertValid() raises
DocumentInvalid. Compiled grammars pickle by their source.
"""

import ctypes
import io
import os

from . import _native
from ._etree_dtd import DtdError as _DtdError, dtd_error_message
from ._etree_exceptions import LxmlError
from ._etree_xslt import GRAMMAR_REFERENCES, compiled_through_file, DocumentInvalid, ErrorLog, LogEntry, _library_document

__all__ = ["LxmlError", "RelaxNG", "RelaxNGError", "RelaxNGParseError", "RelaxNGValidateError", "Schematron",
           "SchematronError", "SchematronParseError", "SchematronValidateError", "DTD", "DTDError",
           "DTDParseError", "DTDValidateError"]

_lib = _native.lib
_p = ctypes.c_void_p
_int = ctypes.c_int
_intp = ctypes.POINTER(ctypes.c_int)


for _name, _result, _args in (
        ("quorvel_rng_parse", _p, [ctypes.c_char_p, ctypes.c_size_t, _intp]),
        ("quorvel_rng_parse_file", _p, [ctypes.c_char_p, _intp]),
        ("quorvel_rng_free", None, [_p]),
        ("quorvel_rng_validate", _int, [_p, _p]),
        ("quorvel_rng_error", ctypes.c_char_p, [_p]),
        ("quorvel_rng_error_count", ctypes.c_uint64, [_p]),
        ("quorvel_rng_error_message", ctypes.c_char_p, [_p, ctypes.c_uint64]),
        ("quorvel_rng_error_line", _int, [_p, ctypes.c_uint64]),
        ("quorvel_rng_error_column", _int, [_p, ctypes.c_uint64]),
        ("quorvel_schematron_parse_phase", _p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, _intp]),
        ("quorvel_schematron_free", None, [_p]),
        ("quorvel_schematron_validate", _p, [_p, _p]),
        ("quorvel_dtd_parse", _p, [ctypes.c_char_p, ctypes.c_size_t]),
        ("quorvel_dtd_free", None, [_p]),
        ("quorvel_dtd_validate", _int, [_p, _p, ctypes.POINTER(_DtdError)]),
        ("quorvel_dtd_error_free", None, [ctypes.POINTER(_DtdError)]),
        ("quorvel_catalog_resolve_external", _p, [ctypes.c_char_p, ctypes.c_char_p]),
        ("quorvel_document_free", None, [_p]),
        ("quorvel_serialize_document", _p, [_p]),
        ("quorvel_free_string", None, [_p])):
    _function = getattr(_lib, _name)
    _function.restype = _result
    _function.argtypes = _args


class RelaxNGError(LxmlError):
    pass


class RelaxNGParseError(RelaxNGError):
    """A RELAX NG grammar that cannot be read."""


class RelaxNGValidateError(RelaxNGError):
    pass


class SchematronError(LxmlError):
    pass


class SchematronParseError(SchematronError):
    """A Schematron schema that cannot be read."""


class SchematronValidateError(SchematronError):
    pass


class DTDError(LxmlError):
    pass


class DTDParseError(DTDError):
    """A DTD that cannot be read."""


class DTDValidateError(DTDError):
    pass


def _last_error():
    text, line, column = _native.last_error()
    return text or "", line, column


def _tree_source(etree, file, references=None):
    """(text, path) of what a validator is made from: the file named, read
    or given, or the tree as it is now (its relative references, named by
    references {tag: attribute}, made absolute against its file)."""
    if file is not None:
        if hasattr(file, "read"):
            data = file.read()
            return (data.encode("utf-8") if isinstance(data, str) else bytes(data)), None
        return None, os.fsdecode(file)
    if etree is None:
        raise ValueError("a tree or file= is needed")
    from ._etree_xslt import source_with_absolute_references
    return source_with_absolute_references(etree, references or {}), None


class _Validator:
    """What lxml's validators share: validate/__call__, assertValid,
    assert_ and the error_log of the last run."""

    def __init__(self):
        self.error_log = ErrorLog([])

    def __call__(self, etree):
        return self.validate(etree)

    def assertValid(self, etree):
        if not self.validate(etree):
            last = self.error_log.last_error
            raise DocumentInvalid(last.message if last is not None else "Document does not comply with schema",
                                  self.error_log)

    def assert_(self, etree):
        if not self.validate(etree):
            raise AssertionError(str(self.error_log.last_error or "Document does not comply with schema"))


class RelaxNG(_Validator):
    """A RELAX NG grammar in the XML syntax: RelaxNG(tree) or
    RelaxNG(file=path); include and externalRef resolve against the
    grammar's file."""

    def __init__(self, etree=None, *, file=None):
        super().__init__()
        self._handle = None
        self._text, self._path = _tree_source(etree, file, GRAMMAR_REFERENCES)
        status = ctypes.c_int(0)
        if self._path is not None:
            self._handle = _lib.quorvel_rng_parse_file(os.fsencode(self._path), ctypes.byref(status))
        else:
            self._handle = compiled_through_file(
                self._text, b"href", lambda path: _lib.quorvel_rng_parse_file(os.fsencode(path), ctypes.byref(status)),
                ".rng")
            if self._handle is None:
                self._handle = _lib.quorvel_rng_parse(self._text, len(self._text), ctypes.byref(status))
        if not self._handle:
            message, line, column = _last_error()
            raise RelaxNGParseError(message or "Document is not a valid Relax NG schema",
                                    ErrorLog([LogEntry(message, line, column)]))

    def __del__(self):
        if getattr(self, "_handle", None):
            _lib.quorvel_rng_free(self._handle)
            self._handle = None

    def validate(self, etree):
        document = _library_document(etree)
        with document._lock:
            valid = _lib.quorvel_rng_validate(self._handle, document.address) == 1
            entries = []
            for index in range(_lib.quorvel_rng_error_count(self._handle)):
                message = _lib.quorvel_rng_error_message(self._handle, index)
                entries.append(LogEntry((message or b"").decode("utf-8", "replace"),
                                        _lib.quorvel_rng_error_line(self._handle, index),
                                        _lib.quorvel_rng_error_column(self._handle, index)))
            if not valid and not entries:
                summary = _lib.quorvel_rng_error(self._handle)
                entries.append(LogEntry((summary or b"Document does not comply with schema").decode("utf-8", "replace")))
        self.error_log = ErrorLog(entries)
        return valid

    def __reduce__(self):
        return _relaxng_from, (self._text, self._path)


def _relaxng_from(text, path):
    return RelaxNG(file=path) if path is not None else RelaxNG(file=io.BytesIO(text))


_SVRL = "http://purl.oclc.org/dsdl/svrl"


class Schematron(_Validator):
    """An ISO Schematron schema: Schematron(tree) or Schematron(file=path),
    with phase= naming the phase to run. validate() is False when an
    assert fails (reports do not count); the failures go to error_log, the
    whole SVRL report to validation_report when store_report=True."""

    def __init__(self, etree=None, *, file=None, phase=None, store_report=False, store_schematron=False,
                 store_xslt=False, include=True, expand=True, include_params=None, expand_params=None,
                 compile_params=None, error_finder=None):
        super().__init__()
        self._handle = None
        text, path = _tree_source(etree, file)
        if text is None:
            with open(path, "rb") as source:
                text = source.read()
        self._text = text
        self._phase = phase
        self._store_report = store_report
        self._validation_report = None
        self.schematron = None
        if store_schematron:
            from ._etree_tree import ElementTree, fromstring
            self.schematron = ElementTree(fromstring(text))
        status = ctypes.c_int(0)
        self._handle = _lib.quorvel_schematron_parse_phase(text, len(text),
                                                           phase.encode("utf-8") if phase else None,
                                                           ctypes.byref(status))
        if not self._handle:
            message, line, column = _last_error()
            raise SchematronParseError(message or "Document is not a valid Schematron schema",
                                       ErrorLog([LogEntry(message, line, column)]))

    def __del__(self):
        if getattr(self, "_handle", None):
            _lib.quorvel_schematron_free(self._handle)
            self._handle = None

    @property
    def validation_report(self):
        """The SVRL report of the last run (an ElementTree), when the schema
        was made with store_report=True; else None."""
        return self._validation_report

    def validate(self, etree):
        from ._etree_tree import ElementTree, fromstring
        document = _library_document(etree)
        with document._lock:
            report_address = _lib.quorvel_schematron_validate(self._handle, document.address)
        if not report_address:
            raise SchematronValidateError(_last_error()[0] or "the report could not be made")
        try:
            text = _lib.quorvel_serialize_document(report_address)
            try:
                svrl = fromstring(ctypes.string_at(text)) if text else None
            finally:
                _lib.quorvel_free_string(text)
        finally:
            _lib.quorvel_document_free(report_address)
        if svrl is None:
            raise SchematronValidateError("the report could not be written")
        failures = svrl.findall(f"{{{_SVRL}}}failed-assert")
        from ._etree_tree import tostring
        self.error_log = ErrorLog(LogEntry(tostring(failure, encoding="unicode", with_tail=False)) for failure in failures)
        self._validation_report = ElementTree(svrl) if self._store_report else None
        return not failures

    def __reduce__(self):
        return _schematron_from, (self._text, self._phase, self._store_report)


def _schematron_from(text, phase, store_report):
    return Schematron(file=io.BytesIO(text), phase=phase, store_report=store_report)


class DTD(_Validator):
    """A DTD read from a file (a path or a file object) or found through the
    XML catalogs by its public identifier (external_id=)."""

    def __init__(self, file=None, *, external_id=None):
        super().__init__()
        self._handle = None
        if file is None and external_id is None:
            raise DTDParseError("file or external_id required")
        if file is None:
            public = external_id.encode("utf-8") if isinstance(external_id, str) else bytes(external_id)
            found = _lib.quorvel_catalog_resolve_external(public, None)
            if not found:
                raise DTDParseError(f"failed to load external entity {public.decode('utf-8', 'replace')!r}")
            try:
                uri = ctypes.string_at(found).decode("utf-8", "surrogateescape")
            finally:
                _lib.quorvel_free_string(found)
            file = uri[len("file://"):] if uri.startswith("file://") else uri
        if hasattr(file, "read"):
            data = file.read()
            text = data.encode("utf-8") if isinstance(data, str) else bytes(data)
        else:
            try:
                with open(file, "rb") as source:
                    text = source.read()
            except OSError as error:
                raise DTDParseError(f"failed to load external entity {os.fsdecode(file)!r}") from error
        self._text = text
        self._handle = _lib.quorvel_dtd_parse(text, len(text)) if text.strip() else None
        if not self._handle:
            message = _last_error()[0]
            raise DTDParseError(message or "the DTD cannot be read")

    def __del__(self):
        if getattr(self, "_handle", None):
            _lib.quorvel_dtd_free(self._handle)
            self._handle = None

    def validate(self, etree):
        document = _library_document(etree)
        error = _DtdError()
        with document._lock:
            verdict = _lib.quorvel_dtd_validate(document.address, self._handle, ctypes.byref(error))
        message = dtd_error_message(error)
        if verdict < 0:
            raise DTDValidateError(message or "the document cannot be validated")
        self.error_log = ErrorLog([] if verdict == 1 else [LogEntry(message or "the document is not valid")])
        return verdict == 1

    def __reduce__(self):
        return _dtd_from, (self._text,)

    def elements(self):
        """The element declarations, with their attributes()."""
        from ._etree_dtd_decls import element_decls
        return element_decls(self._text)

    def iterelements(self):
        return iter(self.elements())

    def entities(self):
        """The entity declarations (parameter entities too)."""
        from ._etree_dtd_decls import entity_decls
        return entity_decls(self._text)

    def iterentities(self):
        return iter(self.entities())


def _dtd_from(text):
    return DTD(io.BytesIO(text))

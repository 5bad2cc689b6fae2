"""quorvel.XQuery: a compiled query, called on a document with its
external variables as keyword arguments; results as quorvel.Document.xpath
gives them."""

import ctypes

from . import _values
from ._native import lib

_p = ctypes.c_void_p
lib.quorvel_xquery_parse.restype = _p
lib.quorvel_xquery_parse.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.quorvel_xquery_free.restype = None
lib.quorvel_xquery_free.argtypes = [_p]
lib.quorvel_xquery_eval_params.restype = _p
lib.quorvel_xquery_eval_params.argtypes = [_p, _p, _p, ctypes.POINTER(ctypes.c_char_p),
                                           ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t]


class XQuery:
    """XQuery(text) compiles a query; query(document, context=None, **vars)
    runs it on a Document (at the root element, or at the context Element)
    with each keyword bound to the external variable of that name, and
    returns its value as Document.xpath does."""

    def __init__(self, text, error_type):
        data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        self._text = data
        self._error_type = error_type
        self._query = lib.quorvel_xquery_parse(data, len(data))
        if not self._query:
            message = lib.quorvel_last_error()
            raise error_type(message.decode("utf-8", "replace") if message else "XQuery syntax error", status=-5)

    def __call__(self, document, context=None, **variables):
        if not self._query:
            raise self._error_type("the query was released")
        lock = getattr(document, "_lock", None)
        if lock is None:
            return self._run(document, context, variables)
        with lock:
            return self._run(document, context, variables)

    def _run(self, document, context, variables):
        document._check_open()
        names = [name.encode("utf-8") for name in variables]
        values = [_values.xquery_literal(value).encode("utf-8") for value in variables.values()]
        count = len(names)
        name_array = (ctypes.c_char_p * max(count, 1))(*names)
        value_array = (ctypes.c_char_p * max(count, 1))(*values)
        context_address = context._raw if context is not None else None
        result = lib.quorvel_xquery_eval_params(self._query, document.address, context_address, name_array,
                                                value_array, count)
        if not result:
            message = lib.quorvel_last_error() or lib.quorvel_document_last_error(document.address)
            raise self._error_type(message.decode("utf-8", "replace") if message else "XQuery evaluation failed",
                                   status=-3)
        try:
            return _values.convert(document, result)
        finally:
            lib.quorvel_xpath_result_free(result)

    def __reduce__(self):
        # A copy or a pickle compiles the text again: the handle is this
        # object's alone.
        import quorvel
        return quorvel.XQuery, (self._text,)

    def __del__(self):
        if getattr(self, "_query", None):
            lib.quorvel_xquery_free(self._query)
            self._query = None

"""Incremental writing, as lxml's xmlfile and htmlfile have it:

    with etree.xmlfile("out.xml", encoding="utf-8") as xf:
        xf.write_declaration()
        with xf.element("{urn:x}root", nsmap={"x": "urn:x"}):
            for record in records:
                xf.write(make_element(record))   # an element, or text
                xf.flush()

Start and end tags are written as the element() blocks open and close;
names in a namespace take the prefix in scope, else a declared ns0, ns1,
..."""

import contextlib

from ._etree_exceptions import LxmlError

__all__ = ["xmlfile", "htmlfile"]


def _escape_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _escape_attribute(value):
    return (_escape_text(value).replace('"', "&quot;").replace("\n", "&#10;").replace("\r", "&#13;")
            .replace("\t", "&#9;"))


def _split(name):
    if name[:1] == "{":
        uri, _, local = name[1:].partition("}")
        return uri, local
    return None, name


class _IncrementalWriter:
    def __init__(self, out, encoding, method):
        self._out = out
        self._encoding = encoding or "ASCII"
        self._method = method
        self._scopes = [{"xml": "http://www.w3.org/XML/1998/namespace"}]
        self._open = []
        self._counter = 0
        self._started = False

    def _emit(self, text):
        self._out.write(text.encode(self._encoding, "xmlcharrefreplace"))

    def write_declaration(self, version=None, standalone=None, doctype=None):
        if self._started:
            raise LxmlError("Not in the right state to write an XML declaration")
        standalone = "" if standalone is None else f" standalone='{'yes' if standalone else 'no'}'"
        self._emit(f"<?xml version='{version or '1.0'}' encoding='{self._encoding}'{standalone}?>\n")
        if doctype:
            self.write_doctype(doctype)

    def write_doctype(self, doctype):
        if self._open:
            raise LxmlError("Not in the right state to write a DOCTYPE")
        if doctype:
            self._emit(doctype + "\n")

    def _prefix(self, uri, scope, declarations, attribute):
        for prefix, known in reversed(list(scope.items())):
            if known == uri and (prefix or not attribute) and scope.get(prefix) == uri:
                return prefix
        while f"ns{self._counter}" in scope:
            self._counter += 1
        prefix = f"ns{self._counter}"
        self._counter += 1
        scope[prefix] = uri
        declarations.append((prefix, uri))
        return prefix

    def _name(self, name, scope, declarations, attribute=False):
        uri, local = _split(name)
        if uri is None:
            return local
        prefix = self._prefix(uri, scope, declarations, attribute)
        return f"{prefix}:{local}" if prefix else local

    @contextlib.contextmanager
    def element(self, tag, attrib=None, nsmap=None, method=None, **_extra):
        from ._etree_element import QName
        tag = tag.text if isinstance(tag, QName) else tag
        scope = dict(self._scopes[-1])
        declarations = []
        for prefix, uri in (nsmap or {}).items():
            if scope.get(prefix) != uri:
                scope[prefix] = uri
                declarations.append((prefix, uri))
        name = self._name(tag, scope, declarations)
        attributes = [(self._name(key.text if isinstance(key, QName) else key, scope, declarations, True), value)
                      for key, value in {**(attrib or {}), **_extra}.items()]
        parts = [f"<{name}"]
        parts.extend(f' xmlns="{_escape_attribute(uri)}"' if prefix is None else
                     f' xmlns:{prefix}="{_escape_attribute(uri)}"' for prefix, uri in declarations)
        parts.extend(f' {key}="{_escape_attribute(value)}"' for key, value in attributes)
        self._emit("".join(parts) + ">")
        self._started = True
        self._scopes.append(scope)
        self._open.append(name)
        try:
            yield
        finally:
            self._scopes.pop()
            self._open.pop()
            self._emit(f"</{name}>")

    def write(self, *args, with_tail=True, pretty_print=False, method=None):
        from ._etree_tree import tostring
        for arg in args:
            if isinstance(arg, str):
                self._emit(_escape_text(arg))
            elif isinstance(arg, bytes):
                self._emit(_escape_text(arg.decode("utf-8")))
            elif hasattr(arg, "tag"):
                self._emit(tostring(arg, encoding="unicode", with_tail=with_tail, pretty_print=pretty_print,
                                    method=method or self._method))
            else:
                raise TypeError(f"got invalid input value of type {type(arg)}, expected string or Element")
            self._started = True

    def flush(self):
        flush = getattr(self._out, "flush", None)
        if flush is not None:
            flush()


class xmlfile:
    """A context manager writing a document piece by piece to a file name
    or file object."""

    _method = "xml"

    def __init__(self, output_file, encoding=None, compression=None, close=False, buffered=True):
        self._output = output_file
        self._encoding = encoding
        self._close = close

    def __enter__(self):
        if isinstance(self._output, str) or hasattr(self._output, "__fspath__"):
            self._file = open(self._output, "wb")
            self._owned = True
        else:
            self._file = self._output
            self._owned = self._close
        return _IncrementalWriter(self._file, self._encoding, self._method)

    def __exit__(self, kind, value, traceback):
        if self._owned:
            self._file.close()
        elif hasattr(self._file, "flush"):
            self._file.flush()
        return False


class htmlfile(xmlfile):
    """xmlfile writing elements by the HTML output method."""

    _method = "html"

"""Canonical XML 2.0 (W3C, 2013) as a parser target: C14NWriterTarget
receives the parse events and writes the canonical form.

Options: with_comments, strip_text, rewrite_prefixes (sequential n0, n1,
... prefixes), qname_aware_tags / qname_aware_attrs (text or attribute
values holding a QName whose prefix counts as used), exclude_attrs,
exclude_tags.
"""

__all__ = ["C14NWriterTarget"]

_XML_NS = "http://www.w3.org/XML/1998/namespace"


def _escape_text(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("\r", "&#xD;"))


def _escape_attribute(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")
            .replace("\t", "&#x9;").replace("\n", "&#xA;").replace("\r", "&#xD;"))


def _split(name):
    if name[:1] == "{":
        uri, _, local = name[1:].partition("}")
        return uri, local
    return "", name


class C14NWriterTarget:
    """Writes the canonical form of the parsed document through write(str)."""

    def __init__(self, write, *, with_comments=False, strip_text=False, rewrite_prefixes=False,
                 qname_aware_tags=None, qname_aware_attrs=None, exclude_attrs=None, exclude_tags=None):
        self._write = write
        self._with_comments = with_comments
        self._strip_text = strip_text
        self._rewrite = rewrite_prefixes
        self._qname_tags = set(qname_aware_tags or ())
        self._qname_attrs = set(qname_aware_attrs or ())
        self._exclude_attrs = set(exclude_attrs or ())
        self._exclude_tags = set(exclude_tags or ())
        self._data = []
        self._pending_ns = []
        # Input scopes: one dict prefix -> uri per open element (plus the document's).
        self._in_scopes = [{"xml": _XML_NS}]
        # Output scopes: prefix -> uri in effect in what was written.
        self._out_scopes = [{"xml": _XML_NS, "": ""}]
        self._rewritten = {}   # uri -> n<k>, for rewrite_prefixes
        self._open = []        # per element: (written name or None when skipped)
        self._skip_depth = 0
        self._root_done = False
        self._root_seen = False
        self._deferred = None

    # -- names
    def _input_prefix(self, uri, attribute):
        """The prefix the input binds to uri (latest declaration wins)."""
        scope = self._in_scopes[-1]
        for prefix in reversed(list(scope)):
            if scope[prefix] == uri and (prefix or not attribute):
                return prefix
        return None

    def _prefix_for(self, uri, attribute, wanted):
        """The prefix uri is written with, recording it in wanted."""
        if uri == _XML_NS:
            return "xml"
        if self._rewrite:
            prefix = self._rewritten.get(uri)
            if prefix is None:
                wanted.setdefault(uri, None)
                return None  # assigned once the element's new namespaces are known
            wanted.setdefault(uri, prefix)
            return prefix
        if not uri and attribute:
            return ""
        prefix = self._input_prefix(uri, attribute)
        if prefix is None:
            if not uri:
                prefix = ""
            else:
                raise ValueError(f"namespace {uri!r} is not declared")
        wanted.setdefault(uri, prefix)
        return prefix

    def _resolve_qname_value(self, value):
        prefix, colon, local = value.partition(":")
        if not colon:
            prefix, local = "", value
        uri = self._in_scopes[-1].get(prefix)
        if uri is None:
            return None
        return uri, local

    # -- events
    def start_ns(self, prefix, uri):
        self._flush()
        self._pending_ns.append((prefix or "", uri or ""))

    def end_ns(self, prefix):
        pass

    def data(self, data):
        if not self._skip_depth:
            self._data.append(data)

    def _flush(self):
        if self._deferred is not None:
            text = "".join(self._data)
            self._data = []
            if self._strip_text:
                text = text.strip()
            tag, attrs = self._deferred
            self._deferred = None
            resolved = self._resolve_qname_value(text) if text else None
            written = self._write_start(tag, attrs, resolved)
            if text:
                self._write(_escape_text(written(*resolved, False)) if resolved else _escape_text(text))
            return
        if not self._data:
            return
        text = "".join(self._data)
        self._data = []
        if self._skip_depth or not self._open:
            return
        if self._strip_text:
            text = text.strip()
            if not text:
                return
        self._write(_escape_text(text))

    def start(self, tag, attrs):
        self._flush()
        scope = dict(self._in_scopes[-1])
        for prefix, uri in self._pending_ns:
            scope[prefix] = uri
        self._pending_ns = []
        self._in_scopes.append(scope)
        if self._skip_depth or tag in self._exclude_tags:
            self._skip_depth += 1
            self._open.append(None)
            self._out_scopes.append(self._out_scopes[-1])
            return
        self._root_seen = True
        if tag in self._qname_tags:
            self._deferred = (tag, attrs)  # written with its text, whose prefix counts as used
            return
        self._write_start(tag, attrs)

    def _write_start(self, tag, attrs, text_qname=None):
        wanted = {}
        uri, local = _split(tag)
        self._prefix_for(uri, False, wanted)
        attributes = []
        for name, value in attrs.items():
            if name in self._exclude_attrs:
                continue
            auri, alocal = _split(name)
            if auri:
                self._prefix_for(auri, True, wanted)
            qvalue = None
            if name in self._qname_attrs:
                qvalue = self._resolve_qname_value(value)
                if qvalue is not None:
                    self._prefix_for(qvalue[0], False, wanted)
            attributes.append((auri, alocal, value, qvalue))
        if text_qname is not None:
            self._prefix_for(text_qname[0], False, wanted)
        out = dict(self._out_scopes[-1])
        declarations = []
        if self._rewrite:
            new = sorted(u for u, p in wanted.items() if p is None)
            for u in new:
                self._rewritten[u] = f"n{len(self._rewritten)}"
            for u in wanted:
                prefix = self._rewritten[u] if u != _XML_NS else "xml"
                if prefix != "xml" and out.get(prefix) != u:
                    out[prefix] = u
                    declarations.append((prefix, u))
        else:
            for u, prefix in wanted.items():
                if prefix == "xml":
                    continue
                if out.get(prefix, "" if prefix == "" else None) != u:
                    out[prefix] = u
                    declarations.append((prefix, u))
        self._out_scopes.append(out)

        def written(u, l, attribute):
            if attribute and not u:
                return l
            if u == _XML_NS:
                return "xml:" + l
            prefix = self._rewritten[u] if self._rewrite else self._prefix_in_out(u, attribute, out)
            return f"{prefix}:{l}" if prefix else l

        name = written(uri, local, False)
        pieces = ["<", name]
        for prefix, u in sorted(declarations):
            pieces.append(f' xmlns:{prefix}="{_escape_attribute(u)}"' if prefix else
                          f' xmlns="{_escape_attribute(u)}"')
        for auri, alocal, value, qvalue in sorted(attributes, key=lambda a: (a[0], a[1])):
            if qvalue is not None:
                qprefix = written(qvalue[0], qvalue[1], False)
                value = qprefix
            pieces.append(f' {written(auri, alocal, True)}="{_escape_attribute(value)}"')
        pieces.append(">")
        self._write("".join(pieces))
        self._open.append(name)
        return written

    def _prefix_in_out(self, uri, attribute, out):
        prefix = self._input_prefix(uri, attribute)
        if prefix is not None and out.get(prefix) == uri:
            return prefix
        for p, u in out.items():
            if u == uri and (p or not attribute):
                return p
        return prefix or ""

    def end(self, tag):
        self._flush()
        name = self._open.pop()
        self._out_scopes.pop()
        self._in_scopes.pop()
        if name is None:
            self._skip_depth -= 1
            return
        self._write(f"</{name}>")
        if not self._open:
            self._root_done = True

    def comment(self, text):
        if not self._with_comments or self._skip_depth:
            return
        self._leaf(f"<!--{text}-->")

    def pi(self, target, data):
        if self._skip_depth:
            return
        self._leaf(f"<?{target} {data}?>" if data else f"<?{target}?>")

    def _leaf(self, text):
        if self._root_done:
            self._write("\n" + text)
        elif not self._open:
            self._write(text + "\n")
        else:
            self._flush()
            self._write(text)

    def close(self):
        self._flush()
        return None

"""ElementPath for quorvel.etree: the XPath subset of find(), findall(),
findtext() and iterfind().

Supported: tag, *, {uri}tag, {*}tag, {uri}*, {}*, prefix:tag (through the
namespaces mapping; '' names the default namespace for unprefixed tags),
., .., //, and the predicates [@a], [@a='v'], [@a!='v'], [tag], [tag='v'],
[tag!='v'], [.='v'], [.!='v'], [n], [last()], [last()-n].
"""

import re

__all__ = ["find", "findall", "findtext", "iterfind", "compile_path"]

_TOKEN = re.compile(
    r"('[^']*'|\"[^\"]*\"|::|//?|\.\.|\(\)|!=|[/.*:\[\]\(\)@=])|"
    r"((?:\{[^}]*\})?[^/\[\]\(\)@!=\s]+)|\s+")

_CACHE = {}
_CACHE_LIMIT = 100


def _tokens(path, namespaces):
    default = namespaces.get("") if namespaces else None
    attribute_next = False
    for match in _TOKEN.finditer(path):
        op, name = match.group(1), match.group(2)
        if op is None and name is None:
            continue
        if name:
            if name[:1] != "{":
                if ":" in name:
                    prefix, _, local = name.partition(":")
                    if namespaces is None or prefix not in namespaces:
                        raise SyntaxError(f"prefix {prefix!r} not found in prefix map")
                    name = f"{{{namespaces[prefix]}}}{local}"
                elif default and not attribute_next and name != "*" and not name.isdigit():
                    name = f"{{{default}}}{name}"
            yield None, name
            attribute_next = False
        else:
            yield op, None
            attribute_next = op == "@"
    if match is None:
        return


def _match_tag(tag, any_node=False):
    """A test on an element's tag for a step's name; any_node: '*' takes
    comments and processing instructions too (ElementTree's reading)."""
    if tag == "*":
        return (lambda e: True) if any_node else (lambda e: isinstance(e.tag, str))
    if tag == "{*}*":
        return lambda e: isinstance(e.tag, str)
    if tag == "{}*":
        return lambda e: isinstance(e.tag, str) and e.tag[:1] != "{"
    if tag.startswith("{*}"):
        local = tag[3:]
        suffix = "}" + local
        return lambda e: isinstance(e.tag, str) and (e.tag == local or e.tag.endswith(suffix))
    if tag.endswith("}*"):
        prefix = tag[:-1]
        return lambda e: isinstance(e.tag, str) and e.tag.startswith(prefix)
    if tag.startswith("{}"):
        tag = tag[2:]
    return lambda e: e.tag == tag


def _parents(context):
    root = context.root
    if context.parent_map is None:
        context.parent_map = {id(c): p for p in root.iter() for c in p}
    return context.parent_map


class _Context:
    __slots__ = ("root", "parent_map")

    def __init__(self, root):
        self.root = root
        self.parent_map = None


def _step_child(tag, any_node=False):
    test = _match_tag(tag, any_node)

    def select(context, elements):
        for element in elements:
            for child in element:
                if test(child):
                    yield child
    return select


def _step_self(context, elements):
    yield from elements


def _step_parent(context, elements):
    parents = _parents(context)
    seen = set()
    for element in elements:
        parent = parents.get(id(element))
        if parent is not None and id(parent) not in seen:
            seen.add(id(parent))
            yield parent


def _step_descendant(tag, any_node=False):
    test = _match_tag(tag, any_node)

    def select(context, elements):
        for element in elements:
            for node in element.iter():
                if node is not element and test(node):
                    yield node
    return select


def _string_value(element):
    return "".join(element.itertext())


def _token_kind(op, tag):
    if op:
        return "'" if op[:1] in "'\"" else op
    if tag.isdigit():
        return "#"
    return "-" if tag.startswith("-") else "n"


def _predicate(tokens):
    """A select function for the tokens of one [ ... ] predicate."""
    signature = "".join(_token_kind(op, tag) for op, tag in tokens)
    if signature == "@n":
        key = tokens[1][1]
        return lambda ctx, els: (e for e in els if e.get(key) is not None)
    if signature in ("@n='", "@n!='"):
        key, value = tokens[1][1], tokens[-1][0][1:-1]
        if "!=" in signature:
            return lambda ctx, els: (e for e in els if e.get(key) is not None and e.get(key) != value)
        return lambda ctx, els: (e for e in els if e.get(key) == value)
    if signature == "n" and not tokens[0][1].isdigit():
        test = _match_tag(tokens[0][1])
        return lambda ctx, els: (e for e in els if any(test(c) for c in e))
    if signature in ("n='", "n!='", ".='", ".!='"):
        value = tokens[-1][0][1:-1]
        negate = "!=" in signature
        if tokens[0][0] == ".":
            def on_self(ctx, els):
                for e in els:
                    if (_string_value(e) == value) != negate:
                        yield e
            return on_self
        test = _match_tag(tokens[0][1])

        def on_child(ctx, els):
            for e in els:
                for c in e:
                    if test(c) and (_string_value(c) == value) != negate:
                        yield e
                        break
        return on_child
    if signature == "#" or signature.startswith("last()"):
        if signature == "#":
            index = int(tokens[0][1]) - 1
            if index < 0:
                raise SyntaxError("XPath position >= 1 expected")
        else:
            if signature == "last()":
                index = -1
            elif signature == "last()-" or (len(tokens) == 3 and tokens[2][1] and tokens[2][1].startswith("-")):
                try:
                    index = int(tokens[2][1]) - 1
                except (TypeError, ValueError):
                    raise SyntaxError("unsupported expression")
                if index > -2:
                    raise SyntaxError("XPath offset from last() must be negative")
            else:
                raise SyntaxError("XPath: unsupported function or offset in predicate")
        def at_position(ctx, els):
            parents = _parents(ctx)
            for e in els:
                parent = parents.get(id(e))
                if parent is None:
                    continue
                siblings = [s for s in parent if s.tag == e.tag]
                try:
                    if siblings[index] is e:
                        yield e
                except IndexError:
                    pass
        return at_position
    if signature.startswith("-"):
        raise SyntaxError("XPath position >= 1 expected")
    raise SyntaxError("invalid predicate")


def _normalize(tokens):
    """Joins '(' ')' pairs of last() and signs of numbers."""
    out = []
    for op, tag in tokens:
        if op == "()" and out and out[-1][1] == "last":
            out[-1] = ("last()", None)
        elif tag is not None and tag.startswith("-") and out and out[-1][0] == "last()":
            out.append(("-", None))
            out.append((None, "-" + tag[1:]))
        else:
            out.append((op, tag))
    return out


def compile_path(path, namespaces=None, star_is_element=True):
    path = str.__str__(path)  # a plain string: subclasses take no part in the cache
    if namespaces and None in namespaces:  # lxml's key for the default namespace
        namespaces = {("" if prefix is None else prefix): uri for prefix, uri in namespaces.items()}
    key = (path, tuple(sorted(namespaces.items())) if namespaces else None, star_is_element)
    any_node = not star_is_element
    steps = _CACHE.get(key)
    if steps is not None:
        return steps
    if path[-2:] == "//":
        path += "*"
    elif path[-1:] == "/":
        raise SyntaxError("path cannot end with /")
    tokens = _normalize(list(_tokens(path, namespaces)))
    steps = []
    i = 0
    if tokens and tokens[0][0] == "/":
        raise SyntaxError("cannot use absolute path on element")
    while i < len(tokens):
        op, tag = tokens[i]
        if op == "//":
            i += 1
            if i >= len(tokens):
                raise SyntaxError("path cannot end with //")
            op, tag = tokens[i]
            if op == "*":
                tag = "*"
            elif tag is None:
                raise SyntaxError(f"invalid descendant {op!r}")
            steps.append(_step_descendant(tag, any_node))
        elif op == "*":
            steps.append(_step_child("*", any_node))
        elif op == ".":
            steps.append(_step_self)
        elif op == "..":
            steps.append(_step_parent)
        elif op == "[":
            depth, j = 0, i + 1
            while j < len(tokens) and tokens[j][0] != "]":
                j += 1
            if j >= len(tokens):
                raise SyntaxError("missing ]")
            steps.append(_predicate(tokens[i + 1:j]))
            i = j
        elif tag is not None:
            steps.append(_step_child(tag))
        else:
            raise SyntaxError(f"invalid path {path!r}")
        i += 1
        if i < len(tokens):
            op = tokens[i][0]
            if op == "/":
                i += 1
                if i >= len(tokens):
                    raise SyntaxError("path cannot end with /")
            elif op not in ("[", "//"):
                raise SyntaxError(f"invalid path {path!r}")
    if len(_CACHE) >= _CACHE_LIMIT:
        _CACHE.clear()
    _CACHE[key] = steps
    return steps


def iterfind(element, path, namespaces=None):
    conventions = getattr(element, "_conventions", None)
    steps = compile_path(path, namespaces, conventions is None or conventions.star_is_element)
    context = _Context(element)
    result = iter([element])
    for step in steps:
        result = step(context, result)
    return result


# A path of one descendant step by name ('.//name', './/{uri}name'): what
# the tree's library copy answers in one native call while it is live.
_DESCENDANTS = re.compile(r"\.?//(?:\{([^{}*]*)\})?([A-Za-z_][\w.\-]*)\Z")


def _on_copy(element, path, namespaces):
    """The elements a descendant path by name selects, found on the tree's
    library copy; None where the path is another or there is no live copy.
    (find() walks the tree itself: it stops at the first match, where the
    library would select them all.)"""
    if getattr(element, "_xcache", None) is None or (namespaces and ("" in namespaces or None in namespaces)):
        return None
    found = _DESCENDANTS.match(path) if type(path) is str else None
    if found is None:
        return None
    uri, local = found.groups()
    test = f"*[local-name()='{local}'][namespace-uri()='{uri}']" if uri else local
    from ._etree_library_copy import copy_select
    return copy_select(element, f"descendant::{test}")


def find(element, path, namespaces=None):
    return next(iterfind(element, path, namespaces), None)


def findall(element, path, namespaces=None):
    found = _on_copy(element, path, namespaces)
    if found is not None:
        return found
    return list(iterfind(element, path, namespaces))


def findtext(element, path, default=None, namespaces=None):
    found = find(element, path, namespaces)
    if found is None:
        return default
    text = found.text
    return "" if text is None else text

"""The rest of lxml.etree's names that programs reach for: the iterator
classes, the ElementTree-compatible parser, registries of XPath extension
functions and of resolvers (kept, not consulted: the library's XPath calls
no Python code and reads what documents name itself), XInclude as an
object, and the version constants lxml programs test."""

import logging

from ._etree_element import _tag_matcher, _walk_nodes
from ._etree_exceptions import ErrorLog
from ._etree_parse import XMLParser, XMLSyntaxError

__all__ = ["ElementChildIterator", "SiblingsIterator", "AncestorsIterator", "ElementDepthFirstIterator",
           "ElementTextIterator", "ETCompatXMLParser", "XMLTreeBuilder", "FunctionNamespace", "Extension",
           "XSLTExtension", "Resolver", "ResolverRegistry", "XInclude", "PyErrorLog", "use_global_python_log",
           "XMLSyntaxAssertionError", "LIBXML_VERSION", "LIBXML_COMPILED_VERSION", "LIBXSLT_VERSION",
           "LIBXSLT_COMPILED_VERSION", "DEBUG"]

# The libxml2 and libxslt levels of lxml 4.9, whose behaviour quorvel.etree
# follows; programs compare them to choose code paths.
LIBXML_VERSION = LIBXML_COMPILED_VERSION = (2, 9, 14)
LIBXSLT_VERSION = LIBXSLT_COMPILED_VERSION = (1, 1, 35)
DEBUG = 0


class _Iterator:
    def __init__(self, items):
        self._items = iter(items)

    def __iter__(self):
        return self

    def __next__(self):
        return next(self._items)


class ElementChildIterator(_Iterator):
    def __init__(self, node, tag=None, *, reversed=False):
        super().__init__(node.iterchildren(tag, reversed=reversed))


class SiblingsIterator(_Iterator):
    def __init__(self, node, tag=None, *, preceding=False):
        super().__init__(node.itersiblings(tag, preceding=preceding))


class AncestorsIterator(_Iterator):
    def __init__(self, node, tag=None):
        super().__init__(node.iterancestors(tag))


class ElementDepthFirstIterator(_Iterator):
    def __init__(self, node, tag=None, *, inclusive=True):
        match = _tag_matcher(tag)
        super().__init__(n for event, n in _walk_nodes(node)
                         if (event == "start" or not isinstance(n.tag, str)) and (inclusive or n is not node)
                         and match(n))


class ElementTextIterator(_Iterator):
    def __init__(self, element, tag=None, *, with_tail=True):
        super().__init__(element.itertext(tag, with_tail=with_tail))


class ETCompatXMLParser(XMLParser):
    """An XMLParser that drops comments and processing instructions, as
    ElementTree's does."""

    def __init__(self, *, remove_comments=True, remove_pis=True, **options):
        super().__init__(remove_comments=remove_comments, remove_pis=remove_pis, **options)


XMLTreeBuilder = ETCompatXMLParser


class _FunctionRegistry(dict):
    """XPath extension functions of one namespace, by name; usable as a
    decorator. Kept for lxml's programs; expressions do not reach them."""

    def __call__(self, function):
        self[function.__name__] = function
        return function


_function_namespaces = {}


def FunctionNamespace(ns_uri):
    return _function_namespaces.setdefault(ns_uri, _FunctionRegistry())


def Extension(module, function_mapping=None, *, ns=None):
    """{(ns, name): function} for the public functions of module (or those
    function_mapping names), lxml's extensions= form."""
    if function_mapping is None:
        names = {name: name for name in dir(module) if not name.startswith("_")}
    elif isinstance(function_mapping, dict):
        names = function_mapping
    else:
        names = {name: name for name in function_mapping}
    return {(ns, local): getattr(module, name) for name, local in names.items()}


class XSLTExtension:
    """Base of XSLT extension elements (execute(context, self_node,
    input_node, output_parent)); the library's XSLT does not call them."""

    def execute(self, context, self_node, input_node, output_parent):
        raise NotImplementedError


class Resolver:
    """Base of document resolvers: resolve(url, pubid, context) answers with
    resolve_string/resolve_filename/resolve_file/resolve_empty."""

    def resolve(self, system_url, public_id, context):
        return None

    def resolve_empty(self, context):
        return ("empty", None)

    def resolve_string(self, string, context, *, base_url=None):
        return ("string", string, base_url)

    def resolve_filename(self, filename, context):
        return ("filename", filename)

    def resolve_file(self, f, context, *, base_url=None, close=True):
        return ("file", f, base_url)


class ResolverRegistry:
    """A parser's resolvers (parser.resolvers.add(resolver))."""

    def __init__(self):
        self._resolvers = []

    def add(self, resolver):
        self._resolvers.append(resolver)

    def remove(self, resolver):
        self._resolvers.remove(resolver)

    def copy(self):
        twin = ResolverRegistry()
        twin._resolvers = list(self._resolvers)
        return twin

    def resolve(self, system_url, public_id, context):
        for resolver in self._resolvers:
            found = resolver.resolve(system_url, public_id, context)
            if found is not None:
                return found
        return None

    def __iter__(self):
        return iter(self._resolvers)

    def __len__(self):
        return len(self._resolvers)


class XInclude:
    """XInclude processing as an object: XInclude()(tree_or_element)."""

    def __init__(self):
        self.error_log = ErrorLog()

    def __call__(self, node):
        from ._etree_tree import ElementTree
        tree = node if hasattr(node, "getroot") else ElementTree(node)
        tree.xinclude()


class PyErrorLog:
    """An error log that hands entries to Python's logging."""

    def __init__(self, logger_name=None, logger=None):
        self._logger = logger if logger is not None else logging.getLogger(logger_name)
        self.last_error = None

    def copy(self):
        return ErrorLog()

    def receive(self, log_entry):
        self.last_error = log_entry
        self._logger.log(logging.ERROR, str(log_entry))


def use_global_python_log(log):
    """Accepted for lxml's programs: errors stay with the objects that met them."""


class XMLSyntaxAssertionError(XMLSyntaxError, AssertionError):
    pass

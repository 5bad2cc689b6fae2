"""quorvel.etree: the ElementTree interface with lxml's spelling.

    from quorvel import etree
    root = etree.fromstring(b"<r><a id='1'>x</a></r>")    # the root element
    root.find("a").get("id"); root[0].getparent() is root
    etree.SubElement(root, "b").text = "y"
    etree.tostring(root, encoding="unicode")
    tree = etree.parse("file.xml"); tree.getroot(); tree.write("out.xml")
    for event, element in etree.iterparse("big.xml", events=("end",)): ...

Elements are Python objects (subclassable, picklable, copyable) that know
their parent; parsing goes through the library's push parser. Names, types
and output follow lxml: the document's prefixes and default namespaces are
written back, an empty element is written <tag/>, and a namespace nothing
declares gets a registered prefix or ns0, ns1, ... on the element that
needs it. quorvel.ElementTree is the same code with the standard library's
conventions.
"""

from ._etree_element import (CDATA, PI, Comment, Element, Entity, ProcessingInstruction, QName,
                             SubElement, _Comment, _Entity, _ProcessingInstruction, iselement)
from ._etree_parse import ParseError, TreeBuilder, XMLParser, XMLPullParser, XMLSyntaxError, iterparse
from ._etree_tree import (HTML, XML, XMLID, ElementTree, HTMLParser, dump, fromstring, fromstringlist, parse, tostring,
                          tostringlist)
from ._etree_write import indent
from ._etree_names import register_namespace
from ._etree_xslt import XMLSchema, XSLT
from ._etree_xslt_access import XSLTAccessControl
from ._etree_xpath import ETXPath, XPath, XPathDocumentEvaluator, XPathElementEvaluator, XPathEvaluator
from ._etree_exceptions import (C14NError, DocumentInvalid, Error, ErrorDomains, ErrorLevels, ErrorTypes,
                                LxmlRegistryError, LxmlSyntaxError, NamespaceRegistryError, ParserError,
                                RelaxNGErrorTypes, SerialisationError, XIncludeError, XMLSchemaError,
                                XMLSchemaParseError, XMLSchemaValidateError, XPathError, XPathEvalError,
                                XPathFunctionError, XPathResultError, XPathSyntaxError, XSLTApplyError, XSLTError,
                                XSLTExtensionError, XSLTParseError, XSLTSaveError, clear_error_log)
from ._etree_exceptions import ErrorLog as _ListErrorLog, LogEntry as _LogEntry
from ._etree_ids import XMLDTDID, parseid
from ._etree_xmlfile import htmlfile, xmlfile
from ._etree_html_events import HTMLPullParser
from ._etree_compat import (DEBUG, LIBXML_COMPILED_VERSION, LIBXML_VERSION, LIBXSLT_COMPILED_VERSION, LIBXSLT_VERSION,
                            AncestorsIterator, ElementChildIterator, ElementDepthFirstIterator, ElementTextIterator,
                            ETCompatXMLParser, Extension, FunctionNamespace, PyErrorLog, Resolver, SiblingsIterator,
                            XInclude, XMLSyntaxAssertionError, XMLTreeBuilder, XSLTExtension, use_global_python_log)
from ._etree_tree import DocInfo
from ._etree_xslt import XSLTResultTree as _XSLTResultTree
from ._etree_xpath import _ElementUnicodeResult
from ._etree_element import _Attrib
from ._etree_classes import (AttributeBasedElementClassLookup, CommentBase, CustomElementClassLookup, ElementBase,
                             ElementClassLookup, ElementDefaultClassLookup, ElementNamespaceClassLookup, EntityBase,
                             FallbackElementClassLookup, ParserBasedElementClassLookup, PIBase,
                             PythonElementClassLookup, set_element_class_lookup)
from ._etree_shortcuts import get_default_parser, set_default_parser, tounicode
from ._etree_validators import (DTD, DTDError, DTDParseError, DTDValidateError, LxmlError, RelaxNG, RelaxNGError,
                                RelaxNGParseError, RelaxNGValidateError, Schematron, SchematronError,
                                SchematronParseError, SchematronValidateError)
from ._etree_extras import (C14NWriterTarget, canonicalize, cleanup_namespaces, iterwalk, strip_attributes,
                            strip_elements, strip_tags)

__all__ = [
    "C14NWriterTarget", "Comment", "dump", "Element", "ElementTree", "fromstring", "fromstringlist",
    "indent", "iselement", "iterparse", "parse", "ParseError", "PI", "ProcessingInstruction", "QName",
    "SubElement", "tostring", "tostringlist", "TreeBuilder", "VERSION", "XML", "XMLID", "XMLParser",
    "XMLPullParser", "register_namespace", "canonicalize",
    # lxml's names
    "CDATA", "Entity", "XMLSyntaxError", "iterwalk", "strip_tags", "strip_elements", "strip_attributes",
    "cleanup_namespaces", "HTML", "HTMLParser", "XPath", "XPathEvaluator", "ETXPath", "XSLT", "XSLTError", "XMLSchema",
    "XMLSchemaParseError", "DocumentInvalid", "XIncludeError", "RelaxNG", "RelaxNGError", "RelaxNGParseError",
    "RelaxNGValidateError", "Schematron", "SchematronError", "SchematronParseError", "SchematronValidateError", "DTD",
    "DTDError", "DTDParseError", "DTDValidateError", "LxmlError", "Error", "LxmlSyntaxError", "C14NError",
    "SerialisationError", "ParserError", "LxmlRegistryError", "NamespaceRegistryError", "XPathError", "XPathEvalError",
    "XPathFunctionError", "XPathResultError", "XPathSyntaxError", "XSLTParseError", "XSLTApplyError", "XSLTSaveError",
    "XSLTExtensionError", "XMLSchemaError", "XMLSchemaValidateError", "ErrorDomains", "ErrorLevels", "ErrorTypes",
    "RelaxNGErrorTypes", "clear_error_log", "XPathDocumentEvaluator", "XSLTAccessControl", "XMLDTDID", "parseid",
    "tounicode", "get_default_parser", "set_default_parser", "xmlfile", "htmlfile",
    "ElementBase", "CommentBase", "PIBase", "EntityBase", "ElementClassLookup", "FallbackElementClassLookup",
    "ElementDefaultClassLookup", "ElementNamespaceClassLookup", "AttributeBasedElementClassLookup",
    "ParserBasedElementClassLookup", "CustomElementClassLookup", "PythonElementClassLookup", "set_element_class_lookup", "HTMLPullParser",
    "AncestorsIterator", "ElementChildIterator", "ElementDepthFirstIterator", "ElementTextIterator", "SiblingsIterator",
    "ETCompatXMLParser", "XMLTreeBuilder", "Extension", "FunctionNamespace", "PyErrorLog", "Resolver", "XInclude",
    "XMLSyntaxAssertionError", "XSLTExtension", "use_global_python_log", "DocInfo", "LIBXML_VERSION",
    "LIBXML_COMPILED_VERSION", "LIBXSLT_VERSION", "LIBXSLT_COMPILED_VERSION", "DEBUG",
]

VERSION = "1.3.0"
LXML_VERSION = (5, 0, 0, 0)
_Element = Element
_ElementTree = ElementTree
_ElementStringResult = _ElementUnicodeResult
_ErrorLog = _ListErrorLog

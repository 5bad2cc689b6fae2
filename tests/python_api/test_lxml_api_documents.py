"""Reading, writing, XPath, XSLT, validators and lxml.html compared with
lxml: the same snippets, the same answers (values, types, exception
classes)."""

import unittest

from lxml_diff import Comparison

PARSING = {
    "remove_blank_text": "etree.tostring(etree.fromstring('<r>\\n <a> </a>\\n <b>x</b>\\n</r>', "
                         "etree.XMLParser(remove_blank_text=True)))",
    "remove_comments": "etree.tostring(etree.fromstring('<r><!--c--><a/></r>', etree.XMLParser(remove_comments=True)))",
    "remove_pis": "etree.tostring(etree.fromstring('<r><?p x?><a/></r>', etree.XMLParser(remove_pis=True)))",
    "strip_cdata default": "etree.tostring(etree.fromstring('<r><![CDATA[a<b]]></r>'))",
    "strip_cdata off": "etree.tostring(etree.fromstring('<r><![CDATA[a<b]]></r>', etree.XMLParser(strip_cdata=False)))",
    "resolve_entities": "etree.fromstring('<!DOCTYPE r [<!ENTITY e \"v\">]><r>&e;</r>').text",
    "recover": "etree.tostring(etree.fromstring('<r><a></r>', etree.XMLParser(recover=True)))",
    "encoding override": "etree.fromstring('<r>\\xe9</r>'.encode('latin-1'), etree.XMLParser(encoding='latin-1')).text",
    "declared encoding": "etree.fromstring('<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r>\\xe9</r>'.encode('latin-1')).text",
    "unicode with declaration": "etree.fromstring('<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>')",
    "ns_clean": "etree.tostring(etree.fromstring('<r xmlns:a=\"urn:a\"><c xmlns:a=\"urn:a\"/></r>', "
                "etree.XMLParser(ns_clean=True)))",
    "huge_tree accepted": "etree.fromstring('<r/>', etree.XMLParser(huge_tree=True)).tag",
    "collect_ids": "etree.fromstring('<r/>', etree.XMLParser(collect_ids=False)).tag",
    "base_url": "etree.fromstring('<r/>', base_url='http://a/b.xml').getroottree().docinfo.URL",
    "XML function": "etree.XML('<r a=\"1\"/>').get('a')",
    "fromstringlist": "etree.fromstringlist(['<r>', '<a/>', '</r>']).tag",
    "parse file name": "p = os.path.join(folder, 'f.xml')\nopen(p, 'w').write('<r><a/></r>')\n"
                       "t = etree.parse(p); (t.getroot().tag, t.docinfo.URL == p)",
    "parse file object": "etree.parse(BytesIO(b'<r/>')).getroot().tag",
    "parse missing file": "etree.parse(os.path.join(folder, 'missing.xml'))",
    "XMLID": "root, ids = etree.XMLID('<r><a id=\"x\"/><b id=\"y\"/></r>'); sorted(ids)",
    "XMLDTDID": "root, ids = etree.XMLDTDID('<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED>]><r><a i=\"x\"/></r>'); sorted(ids)",
    "parseid": "t, ids = etree.parseid(BytesIO(b'<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED>]><r><a i=\"x\"/></r>')); sorted(ids)",
    "feed and close": "p = etree.XMLParser(); p.feed('<r>'); p.feed('<a/></r>'); p.close().tag",
    "feed error": "p = etree.XMLParser(); p.feed('<r>'); p.close()",
    "target parser": "class T:\n    def __init__(self): self.log = []\n"
                     "    def start(self, tag, attrib): self.log.append(('start', tag, dict(attrib)))\n"
                     "    def end(self, tag): self.log.append(('end', tag))\n"
                     "    def data(self, data): self.log.append(('data', data))\n"
                     "    def comment(self, text): self.log.append(('comment', text))\n"
                     "    def close(self): return self.log\n"
                     "etree.fromstring('<r a=\"1\">x<!--c--><b/></r>', etree.XMLParser(target=T()))",
    "TreeBuilder": "b = etree.TreeBuilder(); b.start('r', {}); b.data('x'); b.end('r'); etree.tostring(b.close())",
    "XMLPullParser": "p = etree.XMLPullParser(events=('start', 'end')); p.feed('<r><a/>'); p.feed('</r>'); "
                     "[(e, el.tag) for e, el in p.read_events()]",
    "iterparse tag": "[(e, el.tag) for e, el in etree.iterparse(BytesIO(b'<r><a/><b/><a/></r>'), tag='a')]",
    "iterparse events": "[(e, getattr(el, 'tag', el)) for e, el in etree.iterparse(BytesIO(b'<r xmlns:p=\"urn:p\">"
                        "<!--c--><p:a/></r>'), events=('start', 'end', 'start-ns', 'end-ns', 'comment'))]",
    "iterparse remove_blank_text": "[repr(el.tail) for e, el in etree.iterparse(BytesIO(b'<r>\\n <a/>\\n</r>'), "
                                   "remove_blank_text=True)]",
    "iterparse html": "[el.tag for e, el in etree.iterparse(BytesIO(b'<p>a<br>b'), html=True)]",
    "iterparse error": "list(etree.iterparse(BytesIO(b'<r><a></r>')))",
    "iterparse root": "it = etree.iterparse(BytesIO(b'<r><a/></r>'))\nfor _ in it: pass\nit.root.tag",
    "HTML function": "etree.tostring(etree.HTML('<p>x<br>y'))",
    "HTMLParser remove_comments": "etree.tostring(etree.HTML('<p>x<!--c--></p>', etree.HTMLParser(remove_comments=True)))",
    "fromstring HTMLParser": "etree.fromstring('<p>x', etree.HTMLParser()).tag",
}

ERRORS = {
    "XMLSyntaxError classes": "etree.fromstring('<r>')",
    "XMLSyntaxError is SyntaxError": "try:\n    etree.fromstring('<r><a></r>')\nexcept SyntaxError as e:\n    result = 'ok'",
    "XMLSyntaxError lineno": "try:\n    etree.fromstring('<r>\\n<a></r>')\nexcept etree.XMLSyntaxError as e:\n"
                             "    result = (e.lineno, e.position[0])",
    "error_log entry": "try:\n    etree.fromstring('<r>\\n<a></r>')\nexcept etree.XMLSyntaxError as e:\n"
                       "    entry = e.error_log.last_error\n    result = (entry.line > 0, entry.level_name, entry.domain_name)",
    "error_log filter": "try:\n    etree.fromstring('<r><a></r>')\nexcept etree.XMLSyntaxError as e:\n"
                        "    result = len(e.error_log.filter_from_errors()) > 0",
    "empty document": "etree.fromstring('')",
    "None input": "etree.fromstring(None)",
    "unicode with bytes declaration mismatch": "etree.fromstring('<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>')",
    "LxmlError hierarchy": "(issubclass(etree.XMLSyntaxError, etree.LxmlError), issubclass(etree.LxmlError, etree.Error), "
                           "issubclass(etree.XPathEvalError, etree.XPathError), issubclass(etree.XSLTParseError, etree.XSLTError), "
                           "issubclass(etree.DocumentInvalid, etree.LxmlError), issubclass(etree.ParseError, etree.LxmlSyntaxError))",
    "error types": "out = []\nfor text in ['', '<r>', '<r>&nope;</r>', '<r a=\"1\" a=\"2\"/>', '<r/><x/>', '<r><1/></r>']:\n"
                   "    try:\n        etree.fromstring(text)\n    except etree.XMLSyntaxError as e:\n"
                   "        entry = e.error_log.last_error\n"
                   "        out.append((entry.type_name, entry.domain_name, entry.level_name, entry.type == getattr("
                   "etree.ErrorTypes, entry.type_name)))\nout",
    "ErrorDomains": "(etree.ErrorDomains.PARSER, etree.ErrorLevels.ERROR, etree.ErrorTypes.ERR_OK)",
    "clear_error_log": "etree.clear_error_log()",
}

SERIALIZING = {
    "tostring default": "etree.tostring(etree.fromstring('<r><a>\\xe9</a></r>'))",
    "tostring encoding": "etree.tostring(etree.fromstring('<r>\\xe9</r>'), encoding='iso-8859-1')",
    "tostring unicode": "etree.tostring(etree.fromstring('<r>\\xe9</r>'), encoding='unicode')",
    "tostring str": "etree.tostring(etree.fromstring('<r/>'), encoding=str)",
    "tostring unicode declaration": "etree.tostring(etree.fromstring('<r/>'), encoding='unicode', xml_declaration=True)",
    "tostring xml_declaration": "etree.tostring(etree.fromstring('<r/>'), xml_declaration=True)",
    "tostring standalone": "etree.tostring(etree.fromstring('<r/>'), xml_declaration=True, encoding='utf-8', standalone=True)",
    "tostring pretty_print": "etree.tostring(etree.fromstring('<r><a><b/></a><c>t</c></r>'), pretty_print=True)",
    "tostring with_tail": "r = etree.fromstring('<r><a/>tail</r>'); (etree.tostring(r[0]), etree.tostring(r[0], with_tail=False))",
    "tostring method html": "etree.tostring(etree.fromstring('<html><br/><p></p></html>'), method='html')",
    "tostring method text": "etree.tostring(etree.fromstring('<r>a<b>b</b>c</r>'), method='text')",
    "tostring method c14n": "etree.tostring(etree.fromstring('<r b=\"2\" a=\"1\"><e/></r>'), method='c14n')",
    "tostring exclusive": "etree.tostring(etree.fromstring('<r xmlns:a=\"urn:a\"><e/></r>')[0], method='c14n', exclusive=True)",
    "tostring inclusive_ns_prefixes": "etree.tostring(etree.fromstring('<r xmlns:a=\"urn:a\"><e/></r>')[0], method='c14n', "
                                      "exclusive=True, inclusive_ns_prefixes=['a'])",
    "tostring with_comments": "etree.tostring(etree.fromstring('<r><!--c--></r>'), method='c14n', with_comments=False)",
    "tostring doctype": "etree.tostring(etree.fromstring('<r/>').getroottree(), doctype='<!DOCTYPE r>')",
    "tostring bad method": "etree.tostring(etree.Element('a'), method='nope')",
    "tostring non-element": "etree.tostring('x')",
    "tostring tree declaration": "etree.tostring(etree.ElementTree(etree.Element('a')), xml_declaration=True, encoding='ascii')",
    "tounicode": "etree.tounicode(etree.fromstring('<r>\\xe9</r>'))",
    "tostringlist": "b''.join(etree.tostringlist(etree.fromstring('<r><a/></r>')))",
    "canonicalize": "etree.canonicalize('<r b=\"2\" a=\"1\"><e/></r>')",
    "canonicalize options": "etree.canonicalize('<r><!--c--><e>  x </e></r>', with_comments=False, strip_text=True)",
    "C14NWriterTarget": "out = []\np = etree.XMLParser(target=etree.C14NWriterTarget(out.append))\n"
                        "p.feed('<r b=\"2\" a=\"1\"/>'); p.close(); ''.join(out)",
    "indent": "r = etree.fromstring('<r><a><b/></a></r>'); etree.indent(r); etree.tostring(r)",
    "indent space": "r = etree.fromstring('<r><a/></r>'); etree.indent(r, space='\\t'); etree.tostring(r)",
    "xmlfile": "f = BytesIO()\nwith etree.xmlfile(f) as xf:\n    xf.write_declaration()\n"
               "    with xf.element('r', a='1'):\n        xf.write('text', etree.Element('e'))\nf.getvalue()",
    "htmlfile": "f = BytesIO()\nwith etree.htmlfile(f) as xf:\n    with xf.element('p'):\n        xf.write('x')\nf.getvalue()",
}

XPATHS = {
    "xpath smart string": "r = etree.fromstring('<r><a>t</a></r>'); s = r.xpath('//a/text()')[0]; "
                          "(s, s.getparent().tag, s.is_text, s.is_tail, s.is_attribute)",
    "xpath attribute string": "r = etree.fromstring('<r><a k=\"v\"/></r>'); s = r.xpath('//@k')[0]; "
                              "(s, s.attrname, s.is_attribute, s.getparent().tag)",
    "xpath no smart strings": "r = etree.fromstring('<r>t</r>'); type(r.xpath('text()', smart_strings=False)[0]).__name__",
    "xpath number": "etree.fromstring('<r><a/><a/></r>').xpath('count(a)')",
    "xpath boolean": "etree.fromstring('<r/>').xpath('1=1')",
    "xpath string": "etree.fromstring('<r>x</r>').xpath('string()')",
    "xpath variables": "etree.fromstring('<r><a n=\"1\"/><a n=\"2\"/></r>').xpath('a[@n=$v]/@n', v='2')",
    "xpath namespaces": "etree.fromstring('<r xmlns=\"urn:d\"><a/></r>').xpath('d:a', namespaces={'d': 'urn:d'})",
    "xpath syntax error": "etree.fromstring('<r/>').xpath('//a[')",
    "xpath unknown function": "etree.fromstring('<r/>').xpath('foo()')",
    "xpath unknown variable": "etree.fromstring('<r/>').xpath('$x')",
    "xpath unknown prefix": "etree.fromstring('<r/>').xpath('p:a')",
    "XPath compile error": "etree.XPath('//a[')",
    "XPath call": "etree.XPath('count(//a)')(etree.fromstring('<r><a/></r>'))",
    "XPath path attribute": "etree.XPath('//a').path",
    "XPath variables": "etree.XPath('$x + 1')(etree.Element('a'), x=2)",
    "XPath regexp": "etree.XPath('re:test(., \"^a\")', namespaces={'re': 'http://exslt.org/regular-expressions'})"
                    "(etree.fromstring('<r>abc</r>'))",
    "XPathEvaluator element": "e = etree.XPathEvaluator(etree.fromstring('<r><a/></r>')); len(e('a'))",
    "XPathEvaluator tree": "e = etree.XPathEvaluator(etree.ElementTree(etree.fromstring('<r><a/></r>'))); len(e('//a'))",
    "XPathDocumentEvaluator": "e = etree.XPathDocumentEvaluator(etree.ElementTree(etree.fromstring('<r><a/></r>'))); len(e('//a'))",
    "XPathEvaluator register_namespace": "e = etree.XPathEvaluator(etree.fromstring('<r xmlns=\"urn:d\"><a/></r>'))\n"
                                         "e.register_namespace('d', 'urn:d'); len(e('d:a'))",
    "XPathEvaluator error": "etree.XPathEvaluator(etree.Element('a'))('//a[')",
    "ETXPath": "len(etree.ETXPath('//{urn:d}a')(etree.fromstring('<r xmlns=\"urn:d\"><a/></r>')))",
    "xpath on tree": "etree.ElementTree(etree.fromstring('<r><a/></r>')).xpath('/r/a')[0].tag",
    "xpath extension": "def f(context, a):\n    return a + 'x'\n"
                       "etree.fromstring('<r/>').xpath('f:f(\"a\")', namespaces={'f': 'urn:f'}, extensions={('urn:f', 'f'): f})",
}

XSL = ("xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:param name=\"p\" select=\"0\"/><xsl:template match=\"/\"><out p=\"{$p}\"><xsl:value-of select=\"r/a\"/>"
       "</out></xsl:template></xsl:stylesheet>')\ndoc = etree.XML('<r><a>v</a></r>')\n")

XSLTS = {
    "XSLT result": XSL + "str(etree.XSLT(xsl)(doc))",
    "XSLT result tree": XSL + "res = etree.XSLT(xsl)(doc); (res.getroot().tag, etree.tostring(res))",
    "XSLT params": XSL + "str(etree.XSLT(xsl)(doc, p=\"'x'\"))",
    "XSLT strparam": XSL + "str(etree.XSLT(xsl)(doc, p=etree.XSLT.strparam(\"it's\")))",
    "XSLT on element": XSL + "str(etree.XSLT(xsl)(doc))",
    "XSLT error_log": XSL + "t = etree.XSLT(xsl); t(doc); len(t.error_log)",
    "XSLT parse error": "etree.XSLT(etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:template/></xsl:stylesheet>'))",
    "XSLT not a stylesheet": "etree.XSLT(etree.XML('<r/>'))",
    "xslt method": XSL + "str(doc.getroottree().xslt(xsl))",
    "XSLTAccessControl": "ac = etree.XSLTAccessControl(read_network=False); ac.options['read_network']",
    "XSLTAccessControl DENY_ALL": "etree.XSLTAccessControl.DENY_ALL.options['write_file']",
    "XSLT message terminate": "etree.XSLT(etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                              "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message></xsl:template>"
                              "</xsl:stylesheet>'))(etree.XML('<r/>'))",
}

RNG = ("rng = etree.RelaxNG(etree.XML('<element name=\"r\" xmlns=\"http://relaxng.org/ns/structure/1.0\">"
       "<element name=\"a\"><text/></element></element>'))\n")
XSD = ("xsd = etree.XMLSchema(etree.XML('<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
       "<xs:element name=\"r\"><xs:complexType><xs:sequence><xs:element name=\"a\" type=\"xs:int\"/>"
       "</xs:sequence></xs:complexType></xs:element></xs:schema>'))\n")
SCH = ("sch = etree.Schematron(etree.XML('<schema xmlns=\"http://purl.oclc.org/dsdl/schematron\"><pattern><rule context=\"r\">"
       "<assert test=\"a\">needs a</assert></rule></pattern></schema>'))\n")

VALIDATORS = {
    "RelaxNG valid": RNG + "(rng.validate(etree.XML('<r><a>x</a></r>')), rng(etree.XML('<r/>')))",
    "RelaxNG error_log": RNG + "rng.validate(etree.XML('<r/>')); (len(rng.error_log) > 0, rng.error_log.last_error.line)",
    "RelaxNG assertValid": RNG + "rng.assertValid(etree.XML('<r/>'))",
    "RelaxNG assert_": RNG + "rng.assert_(etree.XML('<r/>'))",
    "RelaxNG bad schema": "etree.RelaxNG(etree.XML('<element xmlns=\"http://relaxng.org/ns/structure/1.0\"/>'))",
    "RelaxNG from file": "p = os.path.join(folder, 's.rng')\nopen(p, 'w').write('<element name=\"r\" "
                         "xmlns=\"http://relaxng.org/ns/structure/1.0\"><empty/></element>')\n"
                         "etree.RelaxNG(file=p).validate(etree.XML('<r/>'))",
    "XMLSchema valid": XSD + "(xsd.validate(etree.XML('<r><a>1</a></r>')), xsd.validate(etree.XML('<r><a>x</a></r>')))",
    "XMLSchema assertValid": XSD + "xsd.assertValid(etree.XML('<r/>'))",
    "XMLSchema error_log": XSD + "xsd.validate(etree.XML('<r><a>x</a></r>')); len(xsd.error_log) > 0",
    "XMLSchema bad schema": "etree.XMLSchema(etree.XML('<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                            "<xs:element/></xs:schema>'))",
    "XMLSchema parser option": XSD + "etree.fromstring('<r><a>1</a></r>', etree.XMLParser(schema=xsd)).tag",
    "XMLSchema parser option invalid": XSD + "etree.fromstring('<r><a>x</a></r>', etree.XMLParser(schema=xsd))",
    "DTD valid": "d = etree.DTD(StringIO('<!ELEMENT r (a)><!ELEMENT a (#PCDATA)>'))\n"
                 "(d.validate(etree.XML('<r><a/></r>')), d.validate(etree.XML('<r/>')))",
    "DTD assertValid": "d = etree.DTD(StringIO('<!ELEMENT r (a)><!ELEMENT a (#PCDATA)>'))\nd.assertValid(etree.XML('<r/>'))",
    "DTD elements": "d = etree.DTD(StringIO('<!ELEMENT r (a)><!ELEMENT a (#PCDATA)>'))\n[e.name for e in d.elements()]",
    "DTD bad": "etree.DTD(StringIO('<!ELEMENT r (a>'))",
    "Schematron valid": SCH + "(sch.validate(etree.XML('<r><a/></r>')), sch.validate(etree.XML('<r/>')))",
    "Schematron assertValid": SCH + "sch.assertValid(etree.XML('<r/>'))",
    "Schematron error_log": SCH + "sch.validate(etree.XML('<r/>')); len(sch.error_log) > 0",
}

HTMLS = {
    "fromstring fragment": "e = html.fromstring('<p>a<b>b</b></p>'); (e.tag, e.text_content())",
    "fromstring document": "e = html.fromstring('<html><body><p>x</p></body></html>'); (e.tag, len(e))",
    "fromstring several": "e = html.fromstring('<p>a</p><p>b</p>'); (e.tag, [c.tag for c in e])",
    "document_fromstring": "e = html.document_fromstring('<p>x'); (e.tag, [c.tag for c in e])",
    "fragment_fromstring": "html.fragment_fromstring('<p>x</p>').tag",
    "fragment_fromstring create_parent": "e = html.fragment_fromstring('a<b>b</b>', create_parent='div'); html.tostring(e)",
    "fragment_fromstring text": "html.fragment_fromstring('just text')",
    "fragments_fromstring": "[getattr(f, 'tag', f) for f in html.fragments_fromstring('a<p>b</p><p>c</p>')]",
    "tostring": "html.tostring(html.fromstring('<div><br><img src=\"a\"></div>'))",
    "tostring pretty": "html.tostring(html.fromstring('<div><p>a</p><p>b</p></div>'), pretty_print=True)",
    "tostring method xml": "html.tostring(html.fromstring('<div><br></div>'), method='xml')",
    "tostring encoding unicode": "html.tostring(html.fromstring('<p>\\xe9</p>'), encoding='unicode')",
    "tostring include_meta_content_type": "html.tostring(html.document_fromstring('<html><head></head><body>x</body></html>'), "
                                          "include_meta_content_type=True)",
    "tostring doctype": "html.tostring(html.document_fromstring('<p>x'), doctype='<!DOCTYPE html>')",
    "text_content": "html.fromstring('<div>a<p>b<i>c</i></p>d</div>').text_content()",
    "iterlinks": "[(e.tag, a, l, p) for e, a, l, p in html.fromstring('<div><a href=\"x.html\">x</a><img src=\"i.png\">"
                 "<p style=\"background: url(b.png)\">s</p></div>').iterlinks()]",
    "rewrite_links": "e = html.fromstring('<div><a href=\"x.html\">x</a></div>'); e.rewrite_links(lambda l: 'http://h/' + l); "
                     "html.tostring(e)",
    "make_links_absolute": "e = html.fromstring('<div><a href=\"x.html\">x</a><img src=\"/i.png\"></div>')\n"
                           "e.make_links_absolute('http://h/d/'); html.tostring(e)",
    "resolve_base_href": "e = html.document_fromstring('<html><head><base href=\"http://h/\"></head><body><a href=\"x\">x</a>"
                         "</body></html>'); e.resolve_base_href(); e.body[0].get('href')",
    "find_class": "[e.text for e in html.fromstring('<div><p class=\"a b\">1</p><p class=\"ab\">2</p></div>').find_class('a')]",
    "get_element_by_id": "html.fromstring('<div><p id=\"x\">1</p></div>').get_element_by_id('x').text",
    "get_element_by_id missing": "html.fromstring('<div></div>').get_element_by_id('x')",
    "body head": "d = html.document_fromstring('<html><head><title>t</title></head><body>b</body></html>'); "
                 "(d.head.tag, d.body.text, d.find('.//title').text)",
    "forms": "d = html.fromstring('<form action=\"/a\"><input name=\"q\" value=\"1\"></form>'); "
             "(d.action, d.inputs['q'].value, d.form_values())",
    "drop_tree": "e = html.fromstring('<div>a<b>b</b>c</div>'); e[0].drop_tree(); html.tostring(e)",
    "drop_tag": "e = html.fromstring('<div>a<b>b</b>c</div>'); e[0].drop_tag(); html.tostring(e)",
    "classes": "e = html.fromstring('<p class=\"a b\">x</p>'); e.classes.add('c'); (sorted(e.classes), e.get('class'))",
    "html.parse": "html.parse(BytesIO(b'<p>x')).getroot().tag",
    "html.Element": "html.tostring(html.Element('p', id='x'))",
    "html.tostring bytes type": "type(html.tostring(html.fromstring('<p>x</p>')))",
    "HTMLParser class": "html.fromstring('<p>x</p>', parser=html.HTMLParser()).tag",
    "XHTML_NAMESPACE": "html.XHTML_NAMESPACE",
    "tostring of etree.HTML element": "html.tostring(etree.HTML('<p>x<br>y</p>t').find('.//p'))",
    "tostring of etree element with tail": "html.tostring(etree.fromstring('<r><p>a<br/></p>t</r>')[0])",
    "HtmlElement isinstance": "isinstance(html.fromstring('<p>x</p>'), html.HtmlElement)",
    "etree.tostring of html element": "etree.tostring(html.fromstring('<div><p>x</p>t</div>')[0])",
    "html_to_xhtml": "d = html.fromstring('<p>x</p>'); html.html_to_xhtml(d); d.tag",
}


# lxml's answers deliberately not copied (docs/python.md, "Porting lxml code").
KEPT = {
    "fromstring document": "HTML5's tree construction makes a head for every page",
    "document_fromstring": "HTML5's tree construction makes a head for every page",
    "tostring doctype": "HTML5's tree construction makes a head for every page",
    "iterparse html": "HTML5's tree construction makes a head for every page",
    "HTML function": "HTML5's tree construction makes a head for every page",
    "HTMLParser remove_comments": "HTML5's tree construction makes a head for every page",
    "forms": "forms is the list of form elements; lxml's FormElement field API is not provided",
    "parse missing file": "a missing file raises FileNotFoundError, an OSError",
    "remove_blank_text": "whitespace that is the whole content of an element is removed too",
    "Schematron valid": "lxml's build here has no Schematron: it raises where quorvel validates",
    "Schematron assertValid": "lxml's build here has no Schematron: it raises where quorvel validates",
    "Schematron error_log": "lxml's build here has no Schematron: it raises where quorvel validates",
    "xpath extension": "XPath extension functions written in Python are not supported",
    "XSLT parse error": "a template without match or name is accepted by the library's XSLT",
}


class DocumentApi(Comparison):
    KEPT = KEPT

    def test_parsing(self):
        self.check(PARSING)

    def test_errors(self):
        self.check(ERRORS)

    def test_serializing(self):
        self.check(SERIALIZING)

    def test_xpath(self):
        self.check(XPATHS)

    def test_xslt(self):
        self.check(XSLTS)

    def test_validators(self):
        self.check(VALIDATORS)

    def test_html(self):
        self.check(HTMLS)


if __name__ == "__main__":
    unittest.main()

"""More of lxml's API as programs use it, compared with lxml: targets and
pull parsing, unicode input and output, result trees, evaluator objects,
sibling and ancestor edits."""

import unittest

from lxml_diff import Comparison

EVENTS = {
    "target with pi and close": "class T:\n    def __init__(self): self.seen = []\n"
                                "    def start(self, tag, attrib, nsmap=None): self.seen.append(('start', tag))\n"
                                "    def end(self, tag): self.seen.append(('end', tag))\n"
                                "    def pi(self, target, data): self.seen.append(('pi', target, data))\n"
                                "    def close(self): return self.seen\n"
                                "p = etree.XMLParser(target=T()); p.feed('<r><?x y?></r>'); p.close()",
    "target start-ns": "class T:\n    def __init__(self): self.seen = []\n"
                       "    def start_ns(self, prefix, uri): self.seen.append((prefix, uri))\n"
                       "    def start(self, tag, attrib): pass\n    def close(self): return self.seen\n"
                       "etree.fromstring('<r xmlns:a=\"urn:a\" xmlns=\"urn:d\"/>', etree.XMLParser(target=T()))",
    "TreeBuilder comment and pi": "b = etree.TreeBuilder(); b.start('r', {}); b.comment('c'); b.pi('t', 'd'); b.end('r')\n"
                                  "etree.tostring(b.close())",
    "XMLPullParser tag": "p = etree.XMLPullParser(tag='a'); p.feed('<r><a/><b/><a/></r>'); "
                         "[(e, el.tag) for e, el in p.read_events()]",
    "XMLPullParser close": "p = etree.XMLPullParser(); p.feed('<r><a/></r>'); p.close().tag",
    "XMLPullParser error": "p = etree.XMLPullParser(); p.feed('<r><a></r>'); list(p.read_events())",
    "iterparse start-ns": "[(e, x) for e, x in etree.iterparse(BytesIO(b'<r xmlns=\"urn:d\"/>'), events=('start-ns',))]",
    "iterparse clear": "out = []\nfor e, el in etree.iterparse(BytesIO(b'<r><a>1</a><a>2</a></r>'), tag='a'):\n"
                       "    out.append(el.text); el.clear()\nout",
    "iterparse file name": "p = os.path.join(folder, 'i.xml')\nopen(p, 'wb').write(b'<r><a/></r>')\n"
                           "[el.tag for e, el in etree.iterparse(p)]",
}

UNICODE = {
    "unicode text": "etree.fromstring('<r>\\u00e9\\u4e2d</r>').text",
    "ascii output references": "etree.tostring(etree.fromstring('<r a=\"\\u00e9\">\\u4e2d</r>'), encoding='ascii')",
    "latin-1 output": "etree.tostring(etree.fromstring('<r>\\u00e9\\u4e2d</r>'), encoding='iso-8859-1')",
    "utf-16 input": "etree.fromstring('<?xml version=\"1.0\" encoding=\"utf-16\"?><r>\\u00e9</r>'.encode('utf-16')).text",
    "bom input": "etree.fromstring(b'\\xef\\xbb\\xbf<r>x</r>').text",
    "character references": "etree.fromstring('<r>&#233;&#x4e2d;&amp;&lt;</r>').text",
    "unicode tag": "etree.tostring(etree.Element('\\u00e9l\\u00e9ment'))",
    "surrogate text refused": "e = etree.Element('a'); e.text = '\\ud800'",
    "tostring utf-8 declaration": "etree.tostring(etree.Element('a'), encoding='UTF-8')",
    "tostring utf8 lower": "etree.tostring(etree.Element('a'), encoding='utf8')",
    "tostring unknown encoding": "etree.tostring(etree.Element('a'), encoding='no-such')",
}

RESULTS = {
    "xslt result bytes": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"text\"/><xsl:template match=\"/\">T<xsl:value-of select=\"r\"/>"
                         "</xsl:template></xsl:stylesheet>')\nres = etree.XSLT(xsl)(etree.XML('<r>x</r>'))\n(bytes(res), str(res))",
    "xslt result xpath": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><o><i>1</i><i>2</i></o></xsl:template></xsl:stylesheet>')\n"
                         "res = etree.XSLT(xsl)(etree.XML('<r/>'))\nres.xpath('count(//i)')",
    "xslt result tostring": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:template match=\"/\"><o/></xsl:template></xsl:stylesheet>')\n"
                            "etree.tostring(etree.XSLT(xsl)(etree.XML('<r/>')))",
    "xslt apply": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:template match=\"/\"><o/></xsl:template></xsl:stylesheet>')\n"
                  "etree.XSLT(xsl).apply(etree.XML('<r/>')).getroot().tag",
    "xslt on tree": "xsl = etree.parse(BytesIO(b'<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><o><xsl:value-of select=\"name(*)\"/></o></xsl:template></xsl:stylesheet>'))\n"
                    "str(etree.XSLT(xsl)(etree.parse(BytesIO(b'<r/>'))))",
    "xslt element input": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                          "<xsl:template match=\"/\"><o><xsl:value-of select=\"name(*)\"/></o></xsl:template></xsl:stylesheet>')\n"
                          "doc = etree.XML('<r><s/></r>')\nstr(etree.XSLT(xsl)(doc[0]))",
    "xslt params int": "xsl = etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:param name=\"n\"/><xsl:template match=\"/\"><o><xsl:value-of select=\"$n * 2\"/></o>"
                       "</xsl:template></xsl:stylesheet>')\nstr(etree.XSLT(xsl)(etree.XML('<r/>'), n='21'))",
    "xpath string result parent": "r = etree.fromstring('<r>x</r>'); s = r.xpath('string()'); (s, getattr(s, 'getparent', None) is None)",
    "xpath float": "etree.fromstring('<r/>').xpath('1 div 2')",
    "xpath nodes mixed": "r = etree.fromstring('<r a=\"1\">t<!--c--><?p d?></r>')\n"
                         "[getattr(x, 'tag', x) if not isinstance(x, str) else str(x) for x in r.xpath('node() | @*')]",
    "xpath comment result": "etree.fromstring('<r><!--c--></r>').xpath('//comment()')[0].text",
    "xpath namespace result": "etree.fromstring('<r xmlns:a=\"urn:a\"/>').xpath('namespace::a')",
    "xpath tail text": "s = etree.fromstring('<r><a/>tail</r>').xpath('//text()')[0]; (s, s.is_tail, s.getparent().tag)",
    "xpath on comment": "etree.fromstring('<r><!--c--></r>')[0].xpath('string()')",
    "XPath repr": "str(etree.XPath('//a'))",
    "XPath namespaces None key": "etree.XPath('//a', namespaces={None: 'urn:d'})",
    "XPathEvaluator variables": "e = etree.XPathEvaluator(etree.fromstring('<r/>')); e('$v', v=3)",
    "ETXPath syntax error": "etree.ETXPath('//{urn:a}a[')",
    "xpath exslt str": "etree.fromstring('<r/>').xpath('str:concat(\"a\", \"b\")', "
                       "namespaces={'str': 'http://exslt.org/strings'})",
}

EDITS = {
    "itersiblings after remove": "r = etree.fromstring('<r><a/><b/><c/></r>'); r.remove(r[1]); "
                                 "[e.tag for e in r[0].itersiblings()]",
    "move between trees": "a = etree.fromstring('<a><x/></a>'); b = etree.fromstring('<b/>'); b.append(a[0]); "
                          "(etree.tostring(a), etree.tostring(b))",
    "move keeps namespace": "a = etree.fromstring('<a xmlns:p=\"urn:p\"><p:x/></a>'); b = etree.Element('b'); b.append(a[0]); "
                            "etree.tostring(b)",
    "set tail then move": "r = etree.fromstring('<r><a/>t<b/></r>'); r.append(r[0]); etree.tostring(r)",
    "insert negative": "r = etree.fromstring('<r><a/><b/></r>'); r.insert(-1, etree.Element('n')); [e.tag for e in r]",
    "extend with generator": "r = etree.Element('r'); r.extend(etree.Element(t) for t in 'abc'); [e.tag for e in r]",
    "reversed children": "r = etree.fromstring('<r><a/><b/></r>'); [e.tag for e in reversed(r)]",
    "contains": "r = etree.fromstring('<r><a/></r>'); (r[0] in r, etree.Element('a') in r)",
    "len of comment": "len(etree.Comment('x'))",
    "comment append": "etree.Comment('x').append(etree.Element('a'))",
    "pi text set": "p = etree.PI('t', 'a'); p.text = 'b'; etree.tostring(p)",
    "tag of comment set": "c = etree.Comment('x'); c.tag = 'a'",
    "element in two trees by copy": "import copy\nr = etree.fromstring('<r><a/></r>'); c = copy.deepcopy(r); c[0].tag = 'z'; "
                                    "(etree.tostring(r), etree.tostring(c))",
    "text with CDATA in tree": "r = etree.fromstring('<r/>'); r.text = etree.CDATA('<x>'); etree.tostring(r, method='c14n')",
    "sourceline settable": "e = etree.Element('a'); e.sourceline = 5; e.sourceline",
}

CLASSES_SETUP = ("class A(etree.ElementBase):\n    pass\n"
                 "class B(etree.ElementBase):\n    TAG = 'bee'\n    def _init(self):\n        self.set('init', '1')\n"
                 "def name(node):\n    return type(node).__name__ if type(node).__name__ in ('A', 'B') else 'base'\n")

CLASSES = {
    "ElementBase made": CLASSES_SETUP + "(etree.tostring(A('x', etree.Element('c'), 'y', id='1')), etree.tostring(B()))",
    "ElementBase isinstance": CLASSES_SETUP + "a = A(); (isinstance(a, etree.ElementBase), etree.iselement(a), a.tag)",
    "namespace lookup on parser": CLASSES_SETUP + "lookup = etree.ElementNamespaceClassLookup()\n"
                                  "ns = lookup.get_namespace('urn:n'); ns['a'] = A; ns[None] = B\n"
                                  "p = etree.XMLParser(); p.set_element_class_lookup(lookup)\n"
                                  "r = etree.fromstring('<r xmlns=\"urn:n\"><a/><z/><q xmlns=\"\"/></r>', p)\n"
                                  "([name(e) for e in r.iter()], etree.tostring(r), name(p.makeelement('{urn:n}a')))",
    "namespace decorator": CLASSES_SETUP + "lookup = etree.ElementNamespaceClassLookup()\nns = lookup.get_namespace(None)\n"
                           "@ns('x')\nclass X(etree.ElementBase):\n    pass\n"
                           "p = etree.XMLParser(); p.set_element_class_lookup(lookup)\n"
                           "type(etree.fromstring('<r><x/></r>', p)[0]).__name__",
    "namespace registry refuses": "lookup = etree.ElementNamespaceClassLookup()\n"
                                  "lookup.get_namespace('urn:n')['a'] = dict",
    "default parser lookup": CLASSES_SETUP + "lookup = etree.ElementDefaultClassLookup(element=A)\n"
                             "p = etree.XMLParser(); p.set_element_class_lookup(lookup)\netree.set_default_parser(p)\n"
                             "try:\n    result = (name(etree.Element('q')), name(etree.fromstring('<q/>')), "
                             "name(etree.SubElement(etree.Element('r'), 's')))\nfinally:\n    etree.set_default_parser()",
    "module lookup": CLASSES_SETUP + "etree.set_element_class_lookup(etree.ElementDefaultClassLookup(element=B))\n"
                     "try:\n    result = (name(etree.Element('q')), etree.tostring(etree.fromstring('<q><r/></q>')))\n"
                     "finally:\n    etree.set_element_class_lookup()",
    "attribute lookup": CLASSES_SETUP + "lookup = etree.AttributeBasedElementClassLookup('k', {'a': A, 'b': B})\n"
                        "p = etree.XMLParser(); p.set_element_class_lookup(lookup)\n"
                        "[name(e) for e in etree.fromstring('<r><x k=\"a\"/><x k=\"b\"/><x/></r>', p)]",
    "custom lookup": CLASSES_SETUP + "class L(etree.CustomElementClassLookup):\n"
                     "    def lookup(self, kind, doc, namespace, name):\n        return A if name == 'a' else None\n"
                     "p = etree.XMLParser(); p.set_element_class_lookup(L())\n"
                     "[name(e) for e in etree.fromstring('<r><a/><b/><!--c--></r>', p)]",
    "python lookup": CLASSES_SETUP + "class L(etree.PythonElementClassLookup):\n"
                     "    def lookup(self, doc, element):\n        return B if element.get('x') else None\n"
                     "p = etree.XMLParser(); p.set_element_class_lookup(L())\n"
                     "[name(e) for e in etree.fromstring('<r><a x=\"1\"/><b/></r>', p)]",
    "comment class": "class C(etree.CommentBase):\n    pass\n"
                     "lookup = etree.ElementDefaultClassLookup(comment=C)\n"
                     "p = etree.XMLParser(); p.set_element_class_lookup(lookup)\n"
                     "[type(n).__name__ == 'C' for n in etree.fromstring('<r><!--c--><a/></r>', p)]",
}

SAX_LOG = ("from xml.sax.handler import ContentHandler\n"
           "class Log(ContentHandler):\n    def __init__(self):\n        super().__init__(); self.seen = []\n"
           "    def startElementNS(self, name, qname, attrs):\n"
           "        self.seen.append(('start', name, qname, sorted(attrs.items()), sorted(attrs.getQNames())))\n"
           "    def endElementNS(self, name, qname):\n        self.seen.append(('end', name, qname))\n"
           "    def characters(self, data):\n        self.seen.append(('text', data))\n"
           "    def startPrefixMapping(self, prefix, uri):\n        self.seen.append(('map', prefix, uri))\n"
           "    def endPrefixMapping(self, prefix):\n        self.seen.append(('unmap', prefix))\n"
           "    def processingInstruction(self, target, data):\n        self.seen.append(('pi', target, data))\n")

SAX = {
    "saxify": SAX_LOG + "log = Log(); sax.saxify(etree.fromstring('<r xmlns:a=\"urn:a\" a:k=\"v\" k=\"w\">t<a:b/>u"
                        "<?p d?><!--c--></r>'), log); log.seen",
    "saxify default namespace": SAX_LOG + "log = Log(); sax.saxify(etree.fromstring('<r xmlns=\"urn:d\"><b/></r>'), log); "
                                          "log.seen",
    "saxify subtree": SAX_LOG + "log = Log(); sax.saxify(etree.fromstring('<r><a>x</a>tail</r>')[0], log); log.seen",
    "content handler": "h = sax.ElementTreeContentHandler(); h.startDocument()\n"
                       "h.startElementNS(('urn:a', 'r'), 'r', {}); h.characters('x')\n"
                       "h.startElementNS((None, 'b'), 'b', {(None, 'k'): 'v'}); h.endElementNS((None, 'b'), 'b')\n"
                       "h.characters('y'); h.endElementNS(('urn:a', 'r'), 'r'); h.endDocument()\n"
                       "etree.tostring(h.etree)",
    "content handler prefixes": "h = sax.ElementTreeContentHandler(); h.startPrefixMapping('p', 'urn:p')\n"
                                "h.startElementNS(('urn:p', 'r'), 'p:r', {}); h.endElementNS(('urn:p', 'r'), 'p:r')\n"
                                "etree.tostring(h.etree)",
    "content handler mismatch": "h = sax.ElementTreeContentHandler(); h.startElementNS((None, 'r'), 'r', {})\n"
                                "h.endElementNS((None, 'x'), 'x')",
    "content handler plain names": "h = sax.ElementTreeContentHandler(); h.startElement('r', {}); h.characters('t')\n"
                                   "h.endElement('r'); etree.tostring(h.etree)",
    "xml.sax into a tree": "import xml.sax\nh = sax.ElementTreeContentHandler(); p = xml.sax.make_parser()\n"
                           "p.setFeature(xml.sax.handler.feature_namespaces, True); p.setContentHandler(h)\n"
                           "p.feed('<r xmlns=\"urn:d\" a=\"1\"><b>x</b></r>'); p.close(); etree.tostring(h.etree)",
}

FILES = {
    "write to file name": "p = os.path.join(folder, 'w.xml')\netree.ElementTree(etree.fromstring('<r>\u00e9</r>')).write(p)\n"
                          "open(p, 'rb').read()",
    "write encoding and declaration": "p = os.path.join(folder, 'w.xml')\n"
                                      "etree.ElementTree(etree.Element('r')).write(p, encoding='utf-8', xml_declaration=True)\n"
                                      "open(p, 'rb').read()",
    "write pretty": "f = BytesIO(); etree.ElementTree(etree.fromstring('<r><a/></r>')).write(f, pretty_print=True); f.getvalue()",
    "write compression": "import gzip\np = os.path.join(folder, 'w.xml.gz')\n"
                         "etree.ElementTree(etree.Element('r')).write(p, compression=9)\ngzip.open(p).read()",
    "parse gzip": "import gzip\np = os.path.join(folder, 'g.xml.gz')\nwith gzip.open(p, 'wb') as f:\n    f.write(b'<r>z</r>')\n"
                  "etree.parse(p).getroot().text",
    "parse file url": "p = os.path.join(folder, 'u.xml')\nopen(p, 'wb').write(b'<r/>')\netree.parse('file://' + p).getroot().tag",
    "parse StringIO": "etree.parse(StringIO('<r>s</r>')).getroot().text",
    "parse bytes name": "p = os.path.join(folder, 'b.xml')\nopen(p, 'wb').write(b'<r/>')\netree.parse(p.encode()).getroot().tag",
    "parse pathlib": "import pathlib\np = pathlib.Path(folder) / 'pl.xml'\np.write_bytes(b'<r/>')\netree.parse(p).getroot().tag",
    "write method html": "f = BytesIO(); etree.ElementTree(etree.fromstring('<p><br/></p>')).write(f, method='html'); f.getvalue()",
    "docinfo of parsed file": "p = os.path.join(folder, 'd.xml')\nopen(p, 'wb').write(b'<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>')\n"
                              "d = etree.parse(p).docinfo; (d.encoding, d.URL == p, d.xml_version)",
    "DTD from file": "p = os.path.join(folder, 'x.dtd')\nopen(p, 'w').write('<!ELEMENT r EMPTY>')\n"
                     "d = etree.DTD(p); (d.validate(etree.XML('<r/>')), d.validate(etree.XML('<r>x</r>')))",
    "DTD error_log": "d = etree.DTD(StringIO('<!ELEMENT r EMPTY>')); d.validate(etree.XML('<r>x</r>')); len(d.error_log) > 0",
    "dtd_validation parser": "p = etree.XMLParser(dtd_validation=True)\n"
                             "etree.fromstring('<!DOCTYPE r [<!ELEMENT r EMPTY>]><r>x</r>', p)",
    "internal subset entity": "etree.fromstring('<!DOCTYPE r [<!ENTITY e \"<b>x</b>\">]><r>&e;</r>')[0].text",
    "undefined entity": "etree.fromstring('<r>&nope;</r>')",
    "parser error_log after recover": "p = etree.XMLParser(recover=True); etree.fromstring('<r><a></r>', p); len(p.error_log) > 0",
}

STYLE = ("def style(body, output=''):\n"
         "    return etree.XML('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">'\n"
         "                     + output + '<xsl:template match=\"/\">' + body + '</xsl:template></xsl:stylesheet>')\n")

TRANSFORMS = {
    "message in error_log": STYLE + "t = etree.XSLT(style('<xsl:message>note</xsl:message><o/>'))\nt(etree.XML('<r/>'))\n"
                            "[e.message for e in t.error_log]",
    "terminate message": STYLE + "t = etree.XSLT(style('<xsl:message terminate=\"yes\">stop</xsl:message>'))\n"
                         "try:\n    t(etree.XML('<r/>'))\nexcept etree.XSLTApplyError as e:\n"
                         "    result = ('stop' in str(e), [x.message for x in t.error_log])",
    "output encoding": STYLE + "res = etree.XSLT(style('<o>\u00e9</o>', '<xsl:output encoding=\"iso-8859-1\"/>'))(etree.XML('<r/>'))\n"
                       "bytes(res)",
    "output indent": STYLE + "str(etree.XSLT(style('<o><i/></o>', '<xsl:output indent=\"yes\"/>'))(etree.XML('<r/>')))",
    "output omit declaration": STYLE + "str(etree.XSLT(style('<o/>', '<xsl:output omit-xml-declaration=\"yes\"/>'))(etree.XML('<r/>')))",
    "output html": STYLE + "str(etree.XSLT(style('<html><br/></html>', '<xsl:output method=\"html\"/>'))(etree.XML('<r/>')))",
    "result getroot None for text": STYLE + "etree.XSLT(style('text', '<xsl:output method=\"text\"/>'))(etree.XML('<r/>')).getroot()",
    "result tree methods": STYLE + "res = etree.XSLT(style('<o><i>1</i></o>'))(etree.XML('<r/>'))\n"
                           "(res.getroot()[0].text, res.find('i').text, len(res.xpath('//i')))",
    "result docinfo": STYLE + "etree.XSLT(style('<o/>'))(etree.XML('<r/>')).docinfo.root_name",
    "strparam quotes": STYLE + "t = etree.XSLT(etree.XML('<xsl:stylesheet version=\"1.0\" "
                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:param name=\"p\"/>"
                       "<xsl:template match=\"/\"><o><xsl:value-of select=\"$p\"/></o></xsl:template></xsl:stylesheet>'))\n"
                       "str(t(etree.XML('<r/>'), p=etree.XSLT.strparam('a \"b\" \\'c\\'')))",
    "bad parameter": STYLE + "etree.XSLT(style('<o/>'))(etree.XML('<r/>'), p='1 +')",
    "xslt from parsed file with include": "p = os.path.join(folder, 'inc.xsl')\n"
                                          "open(p, 'w').write('<xsl:stylesheet version=\"1.0\" "
                                          "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template name=\"t\">"
                                          "<i/></xsl:template></xsl:stylesheet>')\n"
                                          "m = os.path.join(folder, 'main.xsl')\n"
                                          "open(m, 'w').write('<xsl:stylesheet version=\"1.0\" "
                                          "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:include href=\"inc.xsl\"/>"
                                          "<xsl:template match=\"/\"><o><xsl:call-template name=\"t\"/></o></xsl:template>"
                                          "</xsl:stylesheet>')\n"
                                          "str(etree.XSLT(etree.parse(m))(etree.XML('<r/>')))",
    "set_global_max_depth": "etree.XSLT.set_global_max_depth(5000)",
    "profile_run": STYLE + "res = etree.XSLT(style('<o/>'))(etree.XML('<r/>'), profile_run=True)\n"
                   "res.xslt_profile.getroot().tag",
}

PATH_DOC = "r = etree.fromstring('<r xmlns:p=\"urn:p\" a=\"1\"><p:x>1</p:x><y k=\"v\">2<z/>t</y><!--c--></r>')\n"

EVALUATION = {
    "root parent": PATH_DOC + "r.xpath('..')",
    "document node": PATH_DOC + "[getattr(x, 'tag', x) for x in r.xpath('/')]",
    "absolute from child": PATH_DOC + "[e.tag for e in r[1].xpath('/r/y')]",
    "sum and number": PATH_DOC + "(r.xpath('sum(//text()[number(.) = number(.)])'), r.xpath('number(\"x\")') != "
                                 "r.xpath('number(\"x\")'))",
    "boolean of nodes": PATH_DOC + "(r.xpath('boolean(//z)'), r.xpath('boolean(//q)'))",
    "string of nodeset": PATH_DOC + "r.xpath('string(//y)')",
    "string of several": PATH_DOC + "r.xpath('string(*)')",
    "count type": PATH_DOC + "type(r.xpath('count(*)')).__name__",
    "local-name and name": PATH_DOC + "(r.xpath('local-name(*[1])'), r.xpath('name(*[1])'), r.xpath('namespace-uri(*[1])'))",
    "attribute strings": PATH_DOC + "[(str(a), a.attrname, a.is_attribute) for a in r.xpath('//@*')]",
    "text strings": PATH_DOC + "[(str(t), t.is_text, t.is_tail, t.getparent().tag) for t in r.xpath('//y//text()')]",
    "union order": PATH_DOC + "[getattr(e.tag, '__name__', e.tag) for e in r.xpath('//z | //p:x | //comment()', "
                              "namespaces={'p': 'urn:p'})]",
    "position predicates": PATH_DOC + "[e.tag for e in r.xpath('*[last()]')], [e.tag for e in r.xpath('*[position() < 2]')]",
    "variables of each type": PATH_DOC + "(r.xpath('$s', s='x'), r.xpath('$n + 1', n=1.5), r.xpath('$b', b=True), "
                                         "[e.tag for e in r.xpath('$e', e=r[1])])",
    "variable node list": PATH_DOC + "r.xpath('count($l)', l=[r[0], r[1]])",
    "evaluator evaluate": PATH_DOC + "e = etree.XPathEvaluator(r); e.register_namespaces({'q': 'urn:p'}); "
                                     "[x.text for x in e('//q:x')]",
    "XPath on ElementTree": PATH_DOC + "etree.XPath('count(/r/*)')(r.getroottree())",
    "XPath smart_strings off": PATH_DOC + "[type(x).__name__ for x in etree.XPath('//text()', smart_strings=False)(r)]",
    "XPath with non-element": "etree.XPath('1')('x')",
    "translate and concat": PATH_DOC + "r.xpath('concat(translate(\"abc\", \"ab\", \"AB\"), \"-\", substring(\"hello\", 2, 3))')",
    "exslt math": PATH_DOC + "r.xpath('math:max(//text()[number(.) = number(.)])', "
                             "namespaces={'math': 'http://exslt.org/math'})",
    "exslt set": PATH_DOC + "len(r.xpath('set:distinct(//*)', namespaces={'set': 'http://exslt.org/sets'}))",
    "regexp replace": PATH_DOC + "r.xpath('re:replace(\"abcabc\", \"b\", \"g\", \"X\")', "
                                 "namespaces={'re': 'http://exslt.org/regular-expressions'})",
    "id function": "r = etree.fromstring('<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED>]><r><a i=\"k\">v</a></r>'); "
                   "[e.text for e in r.xpath('id(\"k\")')]",
    "lang function": "r = etree.fromstring('<r xml:lang=\"en-GB\"><a/></r>'); r[0].xpath('lang(\"en\")')",
}

PAGES = {
    "HTML body content": "[e.tag for e in etree.HTML('<title>t</title><p>a<b>b</b>')[-1].iter()]",
    "HTML entities": "etree.HTML('<p>&eacute;&amp;&nbsp;</p>').find('.//p').text",
    "HTML attributes": "etree.HTML('<p id=x class=\"a b\" hidden>t</p>').find('.//p').items()",
    "HTML method output": "etree.tostring(etree.HTML('<p>a<br>b</p>'), method='html')",
    "HTML unclosed": "[e.tag for e in etree.HTML('<ul><li>a<li>b</ul>').iter('li')]",
    "HTML script text": "etree.HTML('<script>if (a < b) {}</script>').find('.//script').text",
    "parse with HTMLParser": "etree.parse(BytesIO(b'<p>x</p>'), etree.HTMLParser()).getroot().find('.//p').text",
    "HTMLParser target": "class T:\n    def __init__(self): self.seen = []\n"
                         "    def start(self, tag, attrib): self.seen.append(tag)\n"
                         "    def end(self, tag): pass\n    def close(self): return self.seen\n"
                         "etree.fromstring('<p>a<b>b</b></p>', etree.HTMLParser(target=T()))",
    "HTMLPullParser": "p = etree.HTMLPullParser(events=('end',)); p.feed('<p>a<b>b</b>'); p.feed('</p>')\n"
                      "[e.tag for ev, e in p.read_events()]",
    "HTML empty": "etree.HTML('')",
    "HTML comment kept": "etree.tostring(etree.HTML('<p>x<!--c--></p>').find('.//p'))",
    "HTML doctype": "etree.HTML('<!DOCTYPE html><p>x</p>').getroottree().docinfo.doctype",
    "HTML encoding bytes": "etree.HTML('<meta charset=\"iso-8859-1\"><p>\xe9</p>'.encode('latin-1')).find('.//p').text",
}

COMPAT_DOC = "r = etree.fromstring('<r><a>x<b/>y</a><!--c--><b>z</b></r>')\n"

COMPAT = {
    "ElementChildIterator": COMPAT_DOC + "[getattr(e.tag, '__name__', e.tag) for e in etree.ElementChildIterator(r)]",
    "ElementChildIterator reversed tag": COMPAT_DOC + "[e.tag for e in etree.ElementChildIterator(r, 'b', reversed=True)]",
    "SiblingsIterator": COMPAT_DOC + "[getattr(e.tag, '__name__', e.tag) for e in etree.SiblingsIterator(r[0])]",
    "AncestorsIterator": COMPAT_DOC + "[e.tag for e in etree.AncestorsIterator(r[0][0])]",
    "ElementDepthFirstIterator": COMPAT_DOC + "[getattr(e.tag, '__name__', e.tag) for e in etree.ElementDepthFirstIterator(r)]",
    "ElementDepthFirstIterator tag": COMPAT_DOC + "[e.text for e in etree.ElementDepthFirstIterator(r, 'b', inclusive=False)]",
    "ElementTextIterator": COMPAT_DOC + "(list(etree.ElementTextIterator(r)), list(etree.ElementTextIterator(r, 'b')))",
    "ETCompatXMLParser": "etree.tostring(etree.fromstring('<r><!--c--><?p?><a/></r>', etree.ETCompatXMLParser()))",
    "resolvers add": "p = etree.XMLParser()\nclass R(etree.Resolver):\n    pass\np.resolvers.add(R())\n"
                     "etree.fromstring('<r/>', p).tag",
    "FunctionNamespace registration": "ns = etree.FunctionNamespace('urn:fn-test')\ndef f(context):\n    return 1\n"
                                      "ns['g'] = f; ns['g'] is f",
    "Extension mapping": "import string\nsorted(k for k in etree.Extension(string, ['capwords'], ns='urn:s'))",
    "XInclude object": "p = os.path.join(folder, 'inc.xml')\nopen(p, 'w').write('<i/>')\n"
                       "t = etree.ElementTree(etree.fromstring('<r xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
                       "<xi:include href=\"' + p + '\"/></r>'))\netree.XInclude()(t.getroot())\n"
                       "etree.tostring(t).replace(folder.encode(), b'F')",
    "version tuples": "(len(etree.LIBXML_VERSION), len(etree.LXML_VERSION) >= 3)",
}

MISC = {
    "copy tree": "import copy\nt = etree.ElementTree(etree.fromstring('<r><a/></r>'))\n"
                 "(etree.tostring(copy.deepcopy(t)), etree.tostring(copy.copy(t)))",
    "write doctype": "f = BytesIO(); etree.ElementTree(etree.Element('r')).write(f, doctype='<!DOCTYPE r>'); f.getvalue()",
    "tostring c14n2": "etree.tostring(etree.fromstring('<r b=\"2\" a=\"1\"><!--c--></r>'), method='c14n2')",
    "syntax error attributes": "try:\n    etree.fromstring('<r>\\n</x>')\nexcept etree.XMLSyntaxError as e:\n"
                               "    result = (e.lineno, type(e.msg).__name__, type(e.position).__name__, e.filename is None "
                               "or isinstance(e.filename, str))",
    "parser feed_error_log": "p = etree.XMLParser(recover=True); etree.fromstring('<r><a></r>', p); "
                             "hasattr(p, 'feed_error_log')",
    "docinfo internalDTD": "t = etree.parse(BytesIO(b'<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>')); "
                           "(t.docinfo.internalDTD is not None, t.docinfo.externalDTD is None)",
    "element repr of comment": "repr(etree.Comment('x'))",
    "element repr of pi": "repr(etree.PI('t', 'd'))",
    "entity repr": "repr(etree.Entity('amp'))",
    "getroottree docinfo of new": "d = etree.Element('r').getroottree().docinfo; (d.encoding, d.xml_version, d.URL)",
    "iter comments and pis": "r = etree.fromstring('<r><!--c--><?p d?><a/></r>'); "
                             "[getattr(e.tag, '__name__', e.tag) for e in r.iter()]",
    "text of comment set": "c = etree.Comment('a'); c.text = 'b'; etree.tostring(c)",
    "iselement of tree": "etree.iselement(etree.ElementTree(etree.Element('a')))",
    "attrib on tail element set text None": "r = etree.fromstring('<r>t<a/></r>'); r.text = None; etree.tostring(r)",
    "index with negative start": "r = etree.fromstring('<r><a/><b/><c/></r>'); r.index(r[2], -2)",
    "fromstring bytes with encoding declaration": "etree.fromstring(b'<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>').tag",
    "tostring element in deep tree keeps ns": "r = etree.fromstring('<r xmlns:p=\"urn:p\"><a><p:b/></a></r>'); "
                                              "etree.tostring(r[0])",
    "nsmap of child with default": "r = etree.fromstring('<r xmlns=\"urn:d\"><a/></r>'); etree.tostring(r[0])",
}

DTD_TEXT = ("d = etree.DTD(StringIO('<!ELEMENT r (a|b)*><!ELEMENT a (#PCDATA|b)*><!ELEMENT b EMPTY><!ELEMENT c ANY>"
            "<!ATTLIST a k CDATA #REQUIRED e (x|y) \"x\" f CDATA #FIXED \"z\" i ID #IMPLIED>"
            "<!ENTITY ent \"val\"><!ENTITY ext SYSTEM \"file.xml\"><!ENTITY % pe \"p\">'))\n")

DECLARATIONS = {
    "DTD elements": DTD_TEXT + "[(e.name, e.type, e.prefix) for e in d.elements()]",
    "DTD attributes": DTD_TEXT + "sorted((a.name, a.elemname, a.type, a.default, a.default_value, a.values()) "
                                 "for a in d.elements()[1].attributes())",
    "DTD entities": DTD_TEXT + "[(e.name, e.orig, e.content, e.system_url) for e in d.entities()]",
    "DTD iterators": DTD_TEXT + "(len(list(d.iterelements())), len(list(d.iterentities())))",
}

def _xmlfile(body, options=""):
    return ("f = BytesIO()\nwith etree.xmlfile(f" + options + ") as xf:\n" + body + "\nf.getvalue()")


INCREMENTAL = {
    "default namespace": _xmlfile("    with xf.element('{urn:d}r', nsmap={None: 'urn:d'}):\n"
                                  "        with xf.element('{urn:d}a'):\n            xf.write('x')"),
    "prefixed namespace": _xmlfile("    with xf.element('{urn:p}r', nsmap={'p': 'urn:p'}):\n"
                                   "        xf.write(etree.Element('{urn:p}a'))"),
    "undeclared namespace": _xmlfile("    with xf.element('{urn:x}r'):\n        with xf.element('{urn:x}a'):\n"
                                     "            pass"),
    "attributes escaped": _xmlfile("    with xf.element('r', {'a': '<&\"'}):\n        pass"),
    "text escaped": _xmlfile("    with xf.element('r'):\n        xf.write('<&>')"),
    "encoding utf-8": _xmlfile("    with xf.element('r'):\n        xf.write('\u00e9')", ", encoding='utf-8'"),
    "ascii default": _xmlfile("    with xf.element('r'):\n        xf.write('\u00e9')"),
    "element with tail written": _xmlfile("    with xf.element('r'):\n        e = etree.Element('a'); e.tail = 't'\n"
                                          "        xf.write(e)\n        xf.write(e, with_tail=False)"),
    "pretty element": _xmlfile("    with xf.element('r'):\n        xf.write(etree.fromstring('<a><b/></a>'), pretty_print=True)"),
    "declaration standalone": _xmlfile("    xf.write_declaration(standalone=True)\n    with xf.element('r'):\n        pass",
                                       ", encoding='utf-8'"),
    "doctype": _xmlfile("    xf.write_doctype('<!DOCTYPE r>')\n    with xf.element('r'):\n        pass"),
    "comment and pi": _xmlfile("    with xf.element('r'):\n        xf.write(etree.Comment('c'), etree.PI('p', 'd'))"),
    "file name": "p = os.path.join(folder, 'x.xml')\nwith etree.xmlfile(p) as xf:\n    with xf.element('r'):\n"
                 "        xf.write('t')\nopen(p, 'rb').read()",
    "write bad type": _xmlfile("    with xf.element('r'):\n        xf.write(5)"),
    "html method element": "f = BytesIO()\nwith etree.htmlfile(f) as xf:\n    with xf.element('div'):\n"
                           "        xf.write(etree.Element('br'), etree.Element('p'))\nf.getvalue()",
}


class HabitApi(Comparison):
    KEPT = {
        "xpath namespace result": "namespace nodes are given as their URI, not (prefix, URI) pairs",
        "xpath on comment": "XPath with a comment or processing instruction as context node raises XPathEvalError",
        "XMLPullParser close": "close() answers None, as ElementTree's does (its suite checks it)",
        "dtd_validation parser": "XMLParser(dtd_validation=True) does not validate while reading; DTD() objects do",
        "profile_run": "profile_run gives no xslt_profile",
        "variables of each type": "XPath variables take strings, numbers and booleans, not elements",
        "variable node list": "XPath variables take strings, numbers and booleans, not elements",
        "id function": "id() finds no IDs a DTD declares: the tree's XPath copy has no DTD",
        "HTML method output": "HTML5's tree construction makes a head for every page",
        "HTML doctype": "docinfo does not keep a page's DOCTYPE",
        "HTMLParser target": "HTML5's tree construction makes a head for every page",
        "HTMLPullParser": "events are those of the page read so far, its open elements closed, head included",
        "docinfo internalDTD": "docinfo.internalDTD and externalDTD are None: the declarations are not kept",
        "module lookup": "_init() runs for each node as it is read, not when Python first reaches it",
        "surrogate text refused": "a lone surrogate is accepted as text, as the package always has",
    }

    def test_events(self):
        self.check(EVENTS)

    def test_unicode(self):
        self.check(UNICODE)

    def test_results(self):
        self.check(RESULTS)

    def test_edits(self):
        self.check(EDITS)

    def test_element_classes(self):
        self.check(CLASSES)

    def test_sax(self):
        self.check(SAX)

    def test_files(self):
        self.check(FILES)

    def test_transforms(self):
        self.check(TRANSFORMS)

    def test_evaluation(self):
        self.check(EVALUATION)

    def test_pages(self):
        self.check(PAGES)

    def test_compat_names(self):
        self.check(COMPAT)

    def test_misc(self):
        self.check(MISC)

    def test_declarations(self):
        self.check(DECLARATIONS)

    def test_incremental(self):
        self.check(INCREMENTAL)


if __name__ == "__main__":
    unittest.main()

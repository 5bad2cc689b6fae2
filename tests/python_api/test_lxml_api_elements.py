"""The element API compared with lxml.etree: factories, attributes,
namespaces, text and tail, slicing, iteration, paths, tree methods, the
strip and cleanup functions."""

import unittest

from lxml_diff import Comparison

DOC = ("root = etree.fromstring(b'<r xmlns:p=\"urn:p\" a=\"1\"><x id=\"1\">t<y/>u</x>v<p:z b=\"2\"/>"
       "<!--c--><?pi data?><x id=\"2\"/></r>')\n")

FACTORIES = {
    "Element with attrib and extra": "e = etree.Element('a', {'x': '1'}, y='2'); e",
    "Element nsmap": "e = etree.Element('{urn:a}a', nsmap={'p': 'urn:a', None: 'urn:d'}); (e.prefix, e.nsmap)",
    "Element bad name": "etree.Element('a b')",
    "Element empty name": "etree.Element('')",
    "Element name with colon": "etree.Element('a:b')",
    "Element empty namespace": "etree.Element('{}a').tag",
    "Element bad attribute name": "etree.Element('a', {'b c': '1'})",
    "Element attribute value not str": "etree.Element('a', x=1)",
    "Element attribute value None": "etree.Element('a', x=None)",
    "SubElement": "r = etree.Element('r'); s = etree.SubElement(r, 'c', {'k': 'v'}, z='1'); (r, s.getparent() is r)",
    "SubElement of a comment": "etree.SubElement(etree.Comment('x'), 'a')",
    "SubElement nsmap": "r = etree.Element('r'); etree.SubElement(r, '{urn:q}c', nsmap={'q': 'urn:q'}).prefix",
    "Comment": "c = etree.Comment('hi'); (c.text, c.tag is etree.Comment, etree.tostring(c))",
    "Comment with --": "etree.Comment('a--b')",
    "Comment ending with -": "etree.Comment('a-')",
    "Comment None": "etree.tostring(etree.Comment())",
    "Comment in tree": "r = etree.Element('r'); r.append(etree.Comment(' x ')); etree.tostring(r)",
    "PI": "p = etree.PI('target', 'data'); (p.target, p.text, etree.tostring(p), p.tag is etree.PI)",
    "PI no data": "etree.tostring(etree.ProcessingInstruction('t'))",
    "PI with ?>": "etree.PI('t', 'a?>b')",
    "PI xml target": "etree.PI('xml', 'x')",
    "PI get": "etree.PI('t', 'href=\"a\" type=\"b\"').get('href')",
    "PI set target": "p = etree.PI('t', 'd'); p.target = 'u'; etree.tostring(p)",
    "Entity": "e = etree.Entity('amp'); (e.name, e.text, etree.tostring(e), e.tag is etree.Entity)",
    "Entity numeric": "etree.tostring(etree.Entity('#123'))",
    "Entity bad name": "etree.Entity('a b')",
    "Entity in element": "r = etree.Element('r'); r.append(etree.Entity('nbsp')); etree.tostring(r)",
    "CDATA": "r = etree.Element('r'); r.text = etree.CDATA('a<b'); (etree.tostring(r), r.text)",
    "CDATA with ]]>": "etree.CDATA('a]]>b')",
    "CDATA as tail": "r = etree.Element('r'); s = etree.SubElement(r, 's'); s.tail = etree.CDATA('x')",
    "CDATA bytes": "r = etree.Element('r'); r.text = etree.CDATA(b'abc'); etree.tostring(r)",
    "QName text": "q = etree.QName('{urn:a}b'); (q.text, q.namespace, q.localname, str(q))",
    "QName two parts": "q = etree.QName('urn:a', 'b'); (q.text, q.namespace, q.localname)",
    "QName from element": "q = etree.QName(etree.Element('{urn:a}b')); q.text",
    "QName None namespace": "q = etree.QName(None, 'b'); (q.text, q.namespace)",
    "QName compare": "(etree.QName('{u}a') == etree.QName('u', 'a'), etree.QName('a') == 'a', "
                     "etree.QName('{u}a') < etree.QName('{u}b'), hash(etree.QName('a')) == hash('a'))",
    "QName as tag": "etree.Element(etree.QName('urn:x', 'y')).tag",
    "QName as attribute": "e = etree.Element('a'); e.set(etree.QName('urn:x', 'y'), etree.QName('v')); e.items()",
    "QName bad": "etree.QName('a b')",
    "QName empty": "etree.QName('')",
    "QName bytes": "etree.QName(b'{urn:a}b').text",
    "QName repr kind": "type(etree.QName('a').text)",
    "iselement": "(etree.iselement(etree.Element('a')), etree.iselement('a'), etree.iselement(etree.Comment('c')))",
}

ATTRIB = {
    "keys/values/items order": "e = etree.Element('a', z='1', a='2', m='3'); (e.keys(), e.values(), e.items())",
    "attrib order": "e = etree.Element('a', z='1', a='2'); (list(e.attrib), list(e.attrib.keys()), "
                    "list(e.attrib.values()), list(e.attrib.items()))",
    "attrib in": "e = etree.Element('a', z='1'); ('z' in e.attrib, 'q' in e.attrib, '{u}z' in e.attrib)",
    "attrib len and bool": "e = etree.Element('a'); b = bool(e.attrib); e.set('x', '1'); (b, len(e.attrib), bool(e.attrib))",
    "attrib getitem missing": "etree.Element('a').attrib['x']",
    "attrib delitem missing": "del etree.Element('a').attrib['x']",
    "attrib pop": "e = etree.Element('a', x='1'); (e.attrib.pop('x'), e.attrib.pop('y', 'd'), e.items())",
    "attrib pop missing": "etree.Element('a').attrib.pop('y')",
    "attrib pop too many": "etree.Element('a').attrib.pop('y', 1, 2)",
    "attrib update dict": "e = etree.Element('a', x='1'); e.attrib.update({'y': '2', 'x': '3'}); e.items()",
    "attrib update pairs": "e = etree.Element('a'); e.attrib.update([('y', '2'), ('x', '3')]); e.items()",
    "attrib update attrib": "e = etree.Element('a'); e.attrib.update(etree.Element('b', q='1').attrib); e.items()",
    "attrib get default": "etree.Element('a').attrib.get('x', 'd')",
    "attrib clear": "e = etree.Element('a', x='1'); e.attrib.clear(); e.items()",
    "attrib eq dict": "etree.Element('a', x='1').attrib == {'x': '1'}",
    "attrib repr": "repr(etree.Element('a', x='1').attrib)",
    "attrib iter ns": "e = etree.Element('a', {'{urn:q}x': '1', 'y': '2'}); list(e.attrib)",
    "attrib has_key": "hasattr(etree.Element('a').attrib, 'has_key')",
    "attrib set int": "e = etree.Element('a'); e.attrib['x'] = 5",
    "attrib set bad name": "e = etree.Element('a'); e.attrib['1x'] = '5'",
    "attrib of comment": "etree.Comment('c').attrib",
    "set None": "e = etree.Element('a'); e.set('x', None)",
    "get of comment": "etree.Comment('c').get('x')",
    "attrib is live": "e = etree.Element('a'); at = e.attrib; e.set('x', '1'); dict(at)",
    "attribute value control char": "e = etree.Element('a'); e.set('x', 'a\\x01b')",
    "text control char": "e = etree.Element('a'); e.text = 'a\\x01b'",
    "text bytes": "e = etree.Element('a'); e.text = b'abc'; (e.text, type(e.text))",
    "text non-ascii bytes": "e = etree.Element('a'); e.text = b'\\xc3\\xa4'",
    "tail None and empty": "r = etree.fromstring('<r><a/>x</r>'); a = r[0]; t1 = a.tail; a.tail = ''; "
                           "t2 = a.tail; a.tail = None; (t1, t2, a.tail, etree.tostring(r))",
    "text empty string": "e = etree.Element('a'); e.text = ''; (e.text, etree.tostring(e))",
    "text int": "e = etree.Element('a'); e.text = 5",
}

NAMESPACES = {
    "nsmap inherited": DOC + "(root[1].nsmap, root[0].nsmap, root[1].prefix, root[0].prefix)",
    "nsmap default": "r = etree.fromstring('<r xmlns=\"urn:d\"><a xmlns:q=\"urn:q\"/></r>'); (r.nsmap, r[0].nsmap, r[0].prefix)",
    "nsmap of comment": "etree.Comment('c').nsmap if hasattr(etree.Comment('c'), 'nsmap') else 'none'",
    "nsmap bad prefix": "etree.Element('a', nsmap={'1x': 'urn:a'})",
    "nsmap empty uri": "etree.Element('a', nsmap={'p': ''})",
    "nsmap xml prefix": "etree.tostring(etree.Element('{http://www.w3.org/XML/1998/namespace}a'))",
    "xml:lang attribute": "e = etree.Element('a'); e.set('{http://www.w3.org/XML/1998/namespace}lang', 'en'); etree.tostring(e)",
    "made prefix": "e = etree.Element('{urn:a}a'); etree.SubElement(e, '{urn:b}b'); (etree.tostring(e), e.prefix)",
    "attribute namespace": "e = etree.Element('a', {'{urn:x}k': 'v'}); etree.tostring(e)",
    "default ns and attribute": "e = etree.Element('{urn:d}a', {'{urn:d}k': 'v'}, nsmap={None: 'urn:d'}); etree.tostring(e)",
    "cleanup_namespaces": "r = etree.fromstring('<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:c/></r>'); "
                          "etree.cleanup_namespaces(r); etree.tostring(r)",
    "cleanup_namespaces top_nsmap": "r = etree.fromstring('<r><c xmlns:a=\"urn:a\"><a:d/></c><a:e xmlns:a=\"urn:a\"/></r>'); "
                                    "etree.cleanup_namespaces(r, top_nsmap={'a': 'urn:a'}); etree.tostring(r)",
    "cleanup_namespaces keep_ns_prefixes": "r = etree.fromstring('<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"/>'); "
                                           "etree.cleanup_namespaces(r, keep_ns_prefixes=['a']); etree.tostring(r)",
    "register_namespace": "etree.register_namespace('qq', 'urn:qq'); etree.tostring(etree.Element('{urn:qq}a'))",
    "register_namespace bad": "etree.register_namespace('1q', 'urn:qq')",
    "register_namespace reserved": "etree.register_namespace('xml', 'urn:qq')",
}

TEXT_AND_STRUCTURE = {
    "slice": DOC + "[e.tag if isinstance(e.tag, str) else 'other' for e in root[1:4]]",
    "slice step": DOC + "len(root[::2])",
    "negative index": DOC + "root[-1].get('id')",
    "index out of range": DOC + "root[10]",
    "slice assign": DOC + "root[1:3] = [etree.Element('n1'), etree.Element('n2')]; etree.tostring(root)",
    "slice assign extended": DOC + "root[::2] = [etree.Element('q')] * 3",
    "slice assign extended wrong length": DOC + "root[::2] = [etree.Element('q')]",
    "slice delete": DOC + "del root[1:]; etree.tostring(root)",
    "setitem": DOC + "root[0] = etree.Element('n'); etree.tostring(root)",
    "setitem non-element": DOC + "root[0] = 'x'",
    "append self": "r = etree.Element('r'); r.append(r)",
    "append ancestor": "r = etree.Element('r'); c = etree.SubElement(r, 'c'); c.append(r)",
    "append non-element": "etree.Element('r').append('x')",
    "insert": DOC + "root.insert(1, etree.Element('n')); [getattr(e.tag, '__name__', e.tag) for e in root]",
    "extend": "r = etree.Element('r'); r.extend([etree.Element('a'), etree.Element('b')]); etree.tostring(r)",
    "remove missing": DOC + "root.remove(etree.Element('x'))",
    "index": DOC + "(root.index(root[2]), root.index(root[2], 3) if False else 0)",
    "index missing": DOC + "root.index(etree.Element('x'))",
    "len and bool": DOC + "(len(root), len(root[1]))",
    "getnext/getprevious": DOC + "(root[0].getnext().tag, root[0].getprevious(), root[-1].getnext())",
    "addnext": DOC + "root[0].addnext(etree.Element('n')); etree.tostring(root)",
    "addprevious": DOC + "root[0].addprevious(etree.Element('n')); etree.tostring(root)",
    "addnext to root": DOC + "root.addnext(etree.Element('n'))",
    "addnext comment to root": DOC + "root.addnext(etree.Comment('after')); etree.tostring(root.getroottree())",
    "addprevious PI to root": DOC + "root.addprevious(etree.PI('p')); etree.tostring(root.getroottree())",
    "replace": DOC + "root.replace(root[0], etree.Element('n')); etree.tostring(root)",
    "replace missing": DOC + "root.replace(etree.Element('q'), etree.Element('n'))",
    "clear": DOC + "root.clear(); (etree.tostring(root), root.nsmap)",
    "makeelement": DOC + "e = root.makeelement('{urn:p}n', {'a': '1'}); (e.tag, e.items(), e.getparent())",
    "copy": "import copy\n" + DOC + "c = copy.deepcopy(root[0]); (etree.tostring(c), c.getparent(), c.tail)",
    "copy shallow": "import copy\n" + DOC + "c = copy.copy(root); (len(c), etree.tostring(c))",
    "__copy__ tail": "import copy\n" + DOC + "copy.copy(root[0]).tail",
    "bool of element": "import warnings\nwarnings.simplefilter('ignore')\nbool(etree.Element('a'))",
    "repr": "repr(etree.Element('a')).startswith('<Element a at ')",
    "tag set bad": "e = etree.Element('a'); e.tag = 'b c'",
    "text_content-like itertext": DOC + "list(root.itertext())",
    "itertext tag": DOC + "list(root.itertext('x'))",
    "itertext with_tail": DOC + "list(root.itertext(with_tail=False))",
    "findtext": DOC + "(root.findtext('x'), root.findtext('q'), root.findtext('q', 'd'), root.findtext('x/y'))",
    "find ns": DOC + "root.find('p:z', {'p': 'urn:p'}).get('b')",
    "find clark": DOC + "root.find('{urn:p}z').get('b')",
    "findall predicate": DOC + "[e.get('id') for e in root.findall('x[@id=\"2\"]')]",
    "findall bad path": DOC + "root.findall('x[')",
    "find empty prefix default": "r = etree.fromstring('<r xmlns=\"urn:d\"><a/></r>'); r.find('a', {None: 'urn:d'}) is not None",
    "iterfind": DOC + "[e.get('id') for e in root.iterfind('.//x')]",
    "find with / at start": DOC + "root.find('/x')",
    "find //": DOC + "root.findall('.//y')",
    "getroottree": DOC + "(root.getroottree().getroot() is root, root[0].getroottree().getroot() is root)",
    "base": "r = etree.fromstring('<r/>', base_url='http://x/y.xml'); (r.base, r.getroottree().docinfo.URL)",
    "base set": "r = etree.Element('r'); r.base = 'http://x/'; (r.base, r.items())",
    "sourceline": "r = etree.fromstring('<r>\\n<a/>\\n\\n<b/></r>'); [e.sourceline for e in r.iter()]",
    "sourceline new": "etree.Element('a').sourceline",
}

ITERATION = {
    "iter several tags": DOC + "[e.tag for e in root.iter('y', '{urn:p}z')]",
    "iter Comment": DOC + "[e.text for e in root.iter(etree.Comment)]",
    "iter PI": DOC + "[e.target for e in root.iter(etree.PI)]",
    "iter Element": DOC + "[e.tag for e in root.iter(etree.Element)]",
    "iter Element and Comment": DOC + "len(list(root.iter(etree.Element, etree.Comment)))",
    "iter star": DOC + "len(list(root.iter('*')))",
    "iter ns star": DOC + "[e.tag for e in root.iter('{urn:p}*')]",
    "iter any ns local": DOC + "[e.tag for e in root.iter('{*}z')]",
    "iter no ns": DOC + "[e.tag for e in root.iter('{}x')]",
    "iter list arg": DOC + "[e.tag for e in root.iter(['y', 'x'])]",
    "iter None": DOC + "len(list(root.iter(None)))",
    "iter tag keyword": DOC + "[e.tag for e in root.iter(tag='y')]",
    "iterchildren reversed": DOC + "[getattr(e.tag, '__name__', e.tag) for e in root.iterchildren(reversed=True)]",
    "iterchildren tag": DOC + "[e.get('id') for e in root.iterchildren('x')]",
    "iterancestors": DOC + "[e.tag for e in root[0][0].iterancestors()]",
    "iterancestors tag": DOC + "[e.tag for e in root[0][0].iterancestors('r')]",
    "iterdescendants": DOC + "[getattr(e.tag, '__name__', e.tag) for e in root.iterdescendants()]",
    "iterdescendants tags": DOC + "[e.tag for e in root.iterdescendants('y', 'x')]",
    "itersiblings": DOC + "[getattr(e.tag, '__name__', e.tag) for e in root[0].itersiblings()]",
    "itersiblings preceding": DOC + "[e.get('id') for e in root[-1].itersiblings('x', preceding=True)]",
    "getiterator": DOC + "len(list(root.getiterator()))",
    "getchildren": DOC + "len(root.getchildren())",
    "iterwalk": DOC + "[(ev, getattr(e.tag, '__name__', e.tag)) for ev, e in etree.iterwalk(root, events=('start', 'end'))]",
    "iterwalk tag": DOC + "[(ev, e.tag) for ev, e in etree.iterwalk(root, events=('start',), tag='x')]",
    "iterwalk ns events": DOC + "[ev for ev, e in etree.iterwalk(root, events=('start-ns', 'end-ns'))]",
    "iterwalk skip_subtree": DOC + "w = etree.iterwalk(root, events=('start',))\nout = []\n"
                                   "for ev, e in w:\n    out.append(e.tag)\n    if e.tag == 'x': w.skip_subtree()\nout",
    "iterwalk comment events": DOC + "[(ev, e.text) for ev, e in etree.iterwalk(root, events=('comment', 'pi'))]",
    "iterwalk tree": DOC + "[e.tag for ev, e in etree.iterwalk(root.getroottree())][-1]",
}

PATHS = {
    "getpath": DOC + "t = root.getroottree(); [t.getpath(e) for e in root.iter()]",
    "getpath ns": "r = etree.fromstring('<r xmlns=\"urn:d\"><a/><a/></r>'); r.getroottree().getpath(r[1])",
    "getpath foreign": DOC + "root.getroottree().getpath(etree.Element('x'))",
    "getelementpath": DOC + "t = root.getroottree(); [t.getelementpath(e) for e in root.iter(etree.Element)]",
    "getelementpath ns": "r = etree.fromstring('<r xmlns=\"urn:d\"><a/><a/><b/></r>'); "
                         "t = r.getroottree(); [t.getelementpath(e) for e in r.iter()]",
    "getelementpath comment": DOC + "root.getroottree().getelementpath(root[2])",
}

TREES = {
    "ElementTree()": "t = etree.ElementTree(); (t.getroot(),)",
    "ElementTree of element": DOC + "t = etree.ElementTree(root[0]); (t.getroot().tag, etree.tostring(t))",
    "ElementTree file": "import os\np = os.path.join(folder, 'a.xml')\nopen(p, 'wb').write(b'<a><b/></a>')\n"
                        "t = etree.ElementTree(file=p); t.getroot().tag",
    "ElementTree find absolute": DOC + "t = root.getroottree(); (t.find('x').get('id'), t.findall('//y'), "
                                       "t.findtext('x'))",
    "ElementTree iter": DOC + "len(list(root.getroottree().iter('x')))",
    "ElementTree iterfind": DOC + "len(list(root.getroottree().iterfind('x')))",
    "ElementTree write": DOC + "f = BytesIO(); root.getroottree().write(f, encoding='utf-8', xml_declaration=True); f.getvalue()",
    "ElementTree write_c14n": DOC + "f = BytesIO(); root.getroottree().write_c14n(f); f.getvalue()",
    "ElementTree write method text": DOC + "f = BytesIO(); root.getroottree().write(f, method='text'); f.getvalue()",
    "ElementTree docinfo": "t = etree.parse(BytesIO(b'<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
                           "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>')); d = t.docinfo; "
                           "(d.xml_version, d.encoding, d.standalone, d.doctype, d.root_name, d.system_url, d.public_id)",
    "ElementTree docinfo public": "t = etree.parse(BytesIO(b'<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html/>')); "
                                  "(t.docinfo.public_id, t.docinfo.system_url, t.docinfo.doctype)",
    "docinfo no doctype": "t = etree.parse(BytesIO(b'<r/>')); (t.docinfo.doctype, t.docinfo.encoding, t.docinfo.standalone)",
    "docinfo URL set": "t = etree.parse(BytesIO(b'<r/>')); t.docinfo.URL = 'http://a/b'; (t.docinfo.URL, t.getroot().base)",
    "_setroot": "t = etree.ElementTree(); t._setroot(etree.Element('q')); t.getroot().tag",
    "relaxng method": "t = etree.ElementTree(etree.Element('a')); hasattr(t, 'relaxng') and hasattr(t, 'xmlschema')",
    "xinclude method": "t = etree.parse(BytesIO(b'<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"nope.xml\"><xi:fallback>f</xi:fallback></xi:include></r>')); t.xinclude(); etree.tostring(t)",
}

STRIP = {
    "strip_tags": DOC + "etree.strip_tags(root, 'x'); etree.tostring(root)",
    "strip_tags several": DOC + "etree.strip_tags(root, 'y', '{urn:p}z', etree.Comment); etree.tostring(root)",
    "strip_tags wildcard": DOC + "etree.strip_tags(root, '{urn:p}*'); etree.tostring(root)",
    "strip_elements": DOC + "etree.strip_elements(root, 'x'); etree.tostring(root)",
    "strip_elements no tail": DOC + "etree.strip_elements(root, 'x', with_tail=False); etree.tostring(root)",
    "strip_elements PI": DOC + "etree.strip_elements(root, etree.PI, etree.Comment); etree.tostring(root)",
    "strip_attributes": "r = etree.fromstring('<r a=\"1\" b=\"2\"><c a=\"3\" xmlns:p=\"urn:p\" p:a=\"4\"/></r>'); "
                        "etree.strip_attributes(r, 'a', '{urn:p}a'); etree.tostring(r)",
    "strip_attributes wildcard": "r = etree.fromstring('<r xmlns:p=\"urn:p\" p:a=\"1\" p:b=\"2\" c=\"3\"/>'); "
                                 "etree.strip_attributes(r, '{urn:p}*'); etree.tostring(r)",
    "strip_tags on tree": DOC + "etree.strip_tags(root.getroottree(), 'x'); etree.tostring(root)",
}


# lxml's answers deliberately not copied (docs/python.md, "Porting lxml code").
KEPT = {
    "attrib of comment": "a comment's attrib is an empty dict, not an immutable mapping",
    "SubElement of a comment": "a comment takes no children (lxml's append refuses them, SubElement does not)",
}


class ElementApi(Comparison):
    KEPT = KEPT

    def test_factories(self):
        self.check(FACTORIES)

    def test_attributes_and_text(self):
        self.check(ATTRIB)

    def test_namespaces(self):
        self.check(NAMESPACES)

    def test_structure(self):
        self.check(TEXT_AND_STRUCTURE)

    def test_iteration(self):
        self.check(ITERATION)

    def test_paths(self):
        self.check(PATHS)

    def test_trees(self):
        self.check(TREES)

    def test_strip(self):
        self.check(STRIP)


if __name__ == "__main__":
    unittest.main()

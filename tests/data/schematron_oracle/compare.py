#!/usr/bin/python3
"""Schematron firings of the library beside lxml's ISO skeleton.

Usage: compare.py LIBRARY SCHEMA PHASE DOCUMENT...   (PHASE "-" for the default)
A firing is its kind, its test as the report shows it, its text and its
diagnostic references (id and text), white space collapsed. Prints one line
per firing found on one side only, then "same N only-lxml N only-library N".
Exit 77 when lxml is missing. Schemas in the Schematron 1.5 namespace are
given to lxml in the ISO namespace (the library reads both)."""
import collections, ctypes, sys
try:
    from lxml import etree, isoschematron
except ImportError:
    sys.exit(77)

SVRL = '{http://purl.oclc.org/dsdl/svrl}'


def squeeze(node):
    return ' '.join(''.join(node.itertext()).split()) if node is not None else ''


def firings(report):
    found = collections.Counter()
    for e in report.iter(SVRL + 'failed-assert', SVRL + 'successful-report'):
        diagnostics = tuple((d.get('diagnostic'), squeeze(d)) for d in e.findall(SVRL + 'diagnostic-reference'))
        found[(etree.QName(e).localname, e.get('test'), squeeze(e.find(SVRL + 'text')), diagnostics)] += 1
    return found


library, schema, phase, documents = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
phase = None if phase == '-' else phase
L = ctypes.CDLL(library)
P = ctypes.c_void_p
L.quorvel_schematron_parse_phase.restype = P
L.quorvel_schematron_parse_phase.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
L.quorvel_parse_file.restype = P
L.quorvel_parse_file.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
L.quorvel_schematron_validate.restype = P
L.quorvel_schematron_validate.argtypes = [P, P]
L.quorvel_document_serialize.restype = P
L.quorvel_document_serialize.argtypes = [P, P]
L.quorvel_free_string.argtypes = [P]
L.quorvel_document_free.argtypes = [P]
L.quorvel_schematron_free.argtypes = [P]

text = open(schema, 'rb').read()
status = ctypes.c_int(0)
compiled = L.quorvel_schematron_parse_phase(text, len(text), phase.encode() if phase else None, ctypes.byref(status))
if not compiled:
    sys.exit('the library refuses %s (status %d)' % (schema, status.value))
iso = text.replace(b'http://www.ascc.net/xml/schematron', b'http://purl.oclc.org/dsdl/schematron')
isoschematron.schematron_schema_valid = lambda tree: True   # Schematron 1.5 attributes pass
oracle = isoschematron.Schematron(etree.fromstring(iso), store_report=True, phase=phase)
same = only_lxml = only_library = 0
for path in documents:
    oracle.validate(etree.parse(path))
    theirs = firings(oracle.validation_report)
    doc = L.quorvel_parse_file(path.encode(), ctypes.byref(status))
    report = L.quorvel_schematron_validate(compiled, doc)
    raw = L.quorvel_document_serialize(report, None)
    ours = firings(etree.fromstring(ctypes.string_at(raw)))
    L.quorvel_free_string(raw)
    L.quorvel_document_free(report)
    L.quorvel_document_free(doc)
    same += sum((theirs & ours).values())
    for side, diff in (('only-lxml', theirs - ours), ('only-library', ours - theirs)):
        for firing, count in diff.items():
            print('%s %s %r x%d' % (side, path, firing, count))
    only_lxml += sum((theirs - ours).values())
    only_library += sum((ours - theirs).values())
L.quorvel_schematron_free(compiled)
print('same %d only-lxml %d only-library %d' % (same, only_lxml, only_library))

"""The module as the package sees it: attributes, docs, exported symbols,
bind() and the rules for calls made before bind()."""

import ctypes
import gc
import os
import subprocess
import sys
import textwrap
import unittest

import accel_support as s
from accel_support import acc

HERE = os.path.dirname(os.path.abspath(__file__))

FUNCTION_DOCS = {
    "create": "create(address, ptr, document) -> Element",
    "materialize": "materialize(ptrs, document, addresses) -> list[Element]",
    "bind": "bind(addresses_in_Fns_order, error_class) -> None",
    "serialize_elem": "serialize_elem(address, indent, declaration) -> bytes | None",
    "parse": "parse(data, recover, flags=0) -> (address|None, registry|None, status); flags: QUORVEL_PARSE_* bits",
    "parse_with_encoding": "parse_with_encoding(data, recover, flags=0) -> (address|None, registry|None, status)",
    "parse_inplace": "parse_inplace(address, length, recover, flags) -> (address|None, registry|None, status)",
    "parse_file": "parse_file(path_bytes) -> (address|None, registry|None, status)",
    "close_document": "close_document(address) -> None",
    "document_root": "document_root(address, document) -> Element | None",
    "serialize_doc": "serialize_doc(document_address) -> bytes | None",
    "new_registry": "new_registry() -> capsule tracking live elements of a document",
    "invalidate": "invalidate(capsule) -> poison all tracked elements (document closed)",
    "serialize_doc_opts": "serialize_doc_opts(address, indent, declaration, encoding|None) -> bytes | None",
    "serialize_elem_opts": "serialize_elem_opts(address, indent, declaration, encoding|None) -> bytes | None",
    "iterparse_next": "iterparse_next(iterator_address, sentinel) -> Element | None",
    "iterparse_step": "iterparse_step(iterator_address, document, local|None, namespace|None|'*') -> Element | None",
    "plan_shape_build": "plan_shape_build(plans, callback_type) -> capsule",
    "plan_convert": "plan_convert(result_address, shape_capsule) -> dict",
    "sax_drain": "sax_drain(recorder_address, handler) -> None",
    "attribute_pairs": "attribute_pairs(element, ns) -> [(name, value[, prefix, uri]), ...]",
    "nodeset": "nodeset(document_address, context_address, expression, document[, version]) -> "
               "list | scalar | None",
    "nodeset_ns": "nodeset_ns(document_address, context_address, expression, document, bindings[, version]) -> "
                  "list | scalar | None",
    "nodeset_vars": "nodeset_vars(document_address, context_address, expression, document, vars_flat"
                    "[, version]) -> list | scalar | None",
    "compiled_eval": "compiled_eval(compiled_address, document_address, context_address, document, bindings, "
                     "vars_flat) -> list | scalar | None",
    "xquery_eval": "xquery_eval(query_address, document_address, context_address, document) -> list | scalar | None",
    "stream_open": "stream_open(source_bytes, is_path, registry) -> (stream, document_address) | None",
    "stream_next": "stream_next(stream, document, mask, local|None, namespace|None|'*') -> [(event, value), ...]",
    "set_converter": "set_converter(callable(document, result_address) | None) -> None",
    "find_first": "find_first(address, name, document) -> Element | None",
    "find_path": "find_path(address, steps, document) -> Element | None",
    "subtree_iter": "subtree_iter(element, include_self, ns, local) -> SubtreeIterator",
    "children": "children(element) -> list[Element]",
    "registry_wrappers": "registry_wrappers(document) -> list[Element]",
    "rehome": "rehome(element, address, document) -> None",
    "etree_write": "etree_write(root, kinds, plan, charset, short_empty, empty_end, with_tail) -> bytes | None",
    "etree_build": "etree_build(data, kinds, comments=True, pis=True, blank_text=True, copy=None, events=0) "
                   "-> Element | None, "
                   "or (Element, document, registry, root_address) with a copy, or (Element, elements, names | None) "
                   "with events",
    "etree_claim": "etree_claim(root, cache, element_class, attrib_class, shared_attrib_class) -> (elements, watched)",
    "etree_pair": "etree_pair(elements, library_root_address) -> (tree_element, library_element) | None",
    "etree_replay": "etree_replay(data, calls, element_class, blank_text) -> True | None",
    "etree_pair_children": "etree_pair_children(parent, address, tree_element, library_element) -> bool",
    "etree_pair_up": "etree_pair_up(address, tree_element, library_element) -> Element | None",
}

# The package's method table, in its order.
METHOD_ORDER = [
    "attribute_pairs", "create", "materialize", "bind", "nodeset", "nodeset_ns", "find_first", "serialize_elem",
    "parse", "parse_with_encoding", "parse_inplace", "parse_file", "close_document", "document_root",
    "compiled_eval", "iterparse_next", "stream_open", "stream_next", "iterparse_step", "find_path", "subtree_iter", "children", "serialize_doc", "new_registry",
    "invalidate", "plan_shape_build", "plan_convert", "serialize_doc_opts", "serialize_elem_opts", "nodeset_vars",
    "sax_drain", "xquery_eval", "set_converter", "registry_wrappers", "rehome", "etree_write", "etree_build",
    "etree_claim", "etree_pair", "etree_replay", "etree_pair_children", "etree_pair_up",
]

ELEMENT_DOCS = {
    "_ptr": "cffi handle for the wrapped QuorvelElement.",
    "_raw": "Raw element pointer as an int (internal).",
    "_document": "Owning Document.",
    "tag": "Element name (Clark notation); assigning renames the element.",
    "text": "First-run text content (settable; libquorvel 1.9.216+).",
    "tail": "Trailing text run.",
    "namespace": "Namespace URI.",
    "prefix": "Namespace prefix.",
    "sourceline": "Source line.",
    "attrib": "Attributes as a dict.",
    "getparent": "Parent element or None.",
    "getnext": "Next element sibling or None.",
    "getprevious": "Previous element sibling or None.",
    "itertext": "Merged text runs of the subtree, document order.",
    "get": "get(name, default=None) -> attribute value.",
    "get_int": "get_int(name, default=0) -> strict int; default when missing/empty/unparseable.",
    "get_float": "get_float(name, default=0.0) -> strict float; default when missing/empty/unparseable.",
    "get_bool": "get_bool(name, default=False) -> true/1/yes truthy, false/0 falsy, default otherwise.",
    "keys": "Attribute names in document order.",
    "items": "(name, value) pairs in document order.",
    "values": "Attribute values in document order.",
}


def run_python(code):
    """Runs code in a fresh interpreter (so the module starts unbound)."""
    script = "import sys; sys.path.insert(0, %r)\n" % HERE + textwrap.dedent(code)
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ)


class ModuleSurface(unittest.TestCase):
    def test_name_doc_and_attributes(self):
        self.assertEqual(acc.__name__, "quorvel._quorvelaccel")
        self.assertEqual(acc.__doc__, "C-accelerated Element allocation and accessors for quorvel.")
        public = {n for n in dir(acc) if not n.startswith("__")}
        self.assertEqual(public, set(FUNCTION_DOCS) | {"Element", "SubtreeIterator", "DocumentLock"})
        for name, doc in FUNCTION_DOCS.items():
            self.assertEqual(getattr(acc, name).__doc__, doc, name)
        # Functions join the module's namespace in the order of its table.
        self.assertEqual([n for n in vars(acc) if n in FUNCTION_DOCS], METHOD_ORDER)

    def test_element_type(self):
        e = acc.Element
        self.assertEqual((e.__name__, e.__module__, e.__doc__),
                         ("Element", "quorvel._quorvelaccel", "Accelerated Element base type."))
        for name, doc in ELEMENT_DOCS.items():
            self.assertEqual(getattr(e, name).__doc__, doc, name)

        class Sub(acc.Element):
            pass
        self.assertIsInstance(Sub(), acc.Element)
        self.assertFalse(gc.is_tracked(acc.Element()))  # holds no references the collector must see

    def test_exports_only_the_init_function(self):
        path = acc.__file__
        defined = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True)
        names = [line.split()[-1] for line in defined.stdout.splitlines() if line.strip()]
        self.assertEqual(names, ["PyInit__quorvelaccel"])
        every = subprocess.run(["nm", "-D", path], capture_output=True, text=True, check=True)
        self.assertNotIn("quorvel_", every.stdout)


class BeforeBind(unittest.TestCase):
    def test_unbound_module(self):
        result = run_python("""
            from accel_support import acc, message
            for call in (lambda: acc.parse(b"<a/>", False), lambda: acc.parse_with_encoding(b"<a/>", True),
                         lambda: acc.parse_inplace(0, 0, False, 0), lambda: acc.parse_file(b"x.xml")):
                print(message(call))
            print(acc.document_root(1, None), acc.close_document(1), acc.serialize_doc(1),
                  acc.serialize_doc_opts(1, 0, 0, None), acc.serialize_elem(1, 0, 0),
                  acc.serialize_elem_opts(1, 0, 0, None))
            capsule = acc.new_registry()
            class D:
                _accel_registry = capsule
            e = acc.create(1, "handle", D())
            print(e._raw, e._ptr, e.tag, e.text, e.tail, len(e), e.getparent(), e.itertext())
            print(message(lambda: setattr(e, "text", "x")))
            print(acc.invalidate(capsule), e._raw)
        """)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "RuntimeError: accelerator is not bound",
        ] * 4 + [
            "None None None None None None",
            "1 handle None None None 0 None []",
            "RuntimeError: accelerator is not bound",
            "None 18446744073709551615",
        ])

    def test_queries_before_bind(self):
        result = run_python("""
            from accel_support import acc, message
            e = acc.create(1, None, None)
            print(acc.nodeset(1, None, "1", None), acc.nodeset_ns(1, None, "1", None, []),
                  acc.nodeset_vars(1, None, "1", None, None), acc.compiled_eval(1, 1, 0, None, None, None),
                  acc.xquery_eval(1, 1, 0, None))
            print(acc.find_first(1, "a", None), acc.find_path(1, ["a"], None), acc.children(e))
            print(e.attrib, e.get("a", 5), e.get_int("a", 7), e.get_float("a", 1.5), e.get_bool("a", True),
                  e.keys(), e.values(), e.items())
            print(message(lambda: acc.subtree_iter(e, True, None, None)))
            print(message(lambda: acc.attribute_pairs(e, False)))
            print(list(acc.SubtreeIterator()))
        """)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "None None None None None",
            "None None []",
            "None None 7 1.5 True [] [] []",
            "RuntimeError: accelerator is not bound",
            "RuntimeError: accelerator is not bound",
            "[]",
        ])

    def test_replay_and_plans_before_bind(self):
        result = run_python("""
            from accel_support import acc
            class Handler:
                def __getattr__(self, name):
                    print("looked up", name)
            shape = acc.plan_shape_build([(["id"], [("v", 1, -1, 0)])], None)
            try:
                acc.plan_convert(1, shape)
            except Exception as error:
                print(type(error).__name__, error)
            print(acc.sax_drain(1, Handler()), acc.iterparse_next(1, object()))
        """)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), ["RuntimeError accelerator not bound", "None None"])

    def test_first_bind_without_error_class_raises_runtime_error(self):
        result = run_python("""
            import accel_support as s
            s.acc.bind(s.ADDRESSES, None)
            e = s.acc.create(-1, None, None)
            try:
                e.tag
            except Exception as error:
                print(type(error).__name__, error)
            s.acc.bind(s.ADDRESSES, s.QuorvelError)
            s.acc.bind(s.ADDRESSES, None)  # None keeps the class handed before
            try:
                e.tag
            except Exception as error:
                print(type(error).__name__, error)
        """)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["RuntimeError operation on a closed document", "QuorvelError operation on a closed document"])


class Bind(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def tearDown(self):
        s.bind_library()

    def test_rejected_arguments(self):
        cases = [
            (s.ADDRESSES[:-1], ValueError, "bind: expected 122 function addresses in Fns declaration order, got 121"),
            (s.ADDRESSES + [0], ValueError, "bind: expected 122 function addresses in Fns declaration order, got 123"),
            (12, TypeError, "addresses must be a sequence"),
            (s.ADDRESSES[:10] + ["x"] + s.ADDRESSES[11:], TypeError, "addresses must be ints"),
            ([2 ** 64] + s.ADDRESSES[1:], OverflowError, None),
        ]
        for addresses, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    acc.bind(addresses, s.QuorvelError)
                if message is not None:
                    self.assertEqual(str(caught.exception), message)

    def test_any_iterable_and_int_subclasses(self):
        class Address(int):
            pass
        acc.bind(iter([Address(a) for a in s.ADDRESSES]), s.QuorvelError)
        doc = s.Doc(b"<a/>")
        self.assertEqual(doc.root().tag, "a")

    def test_failed_bind_keeps_the_slots_it_wrote(self):
        doc = s.Doc(b"<a/>")
        root = doc.root()
        text = ctypes.create_string_buffer(b"stub")
        name = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(lambda element: ctypes.addressof(text))
        addresses = list(s.ADDRESSES)
        addresses[0] = ctypes.cast(name, ctypes.c_void_p).value
        addresses[10] = "x"
        with self.assertRaises(TypeError):
            acc.bind(addresses, None)
        self.assertEqual(root.tag, "stub")            # slot 0 was overwritten
        self.assertEqual(acc.serialize_doc(doc.address), b"<a/>")  # later slots were not
        s.bind_library()


class SlotTable(unittest.TestCase):
    def test_slot_list_matches_the_binding_order(self):
        # The module's slot list (one X-macro line per slot) must name the
        # same functions, in the same order, as the list the binder uses.
        import re
        source = os.path.join(HERE, "..", "..", "python", "fns_list.h")
        with open(source) as header:
            text = header.read()
        entries = re.findall(r"\b(FN|NONE)\((\d+)(?:, (quorvel_\w+))?", text)
        self.assertEqual([int(slot) for _, slot, _ in entries], list(range(len(s.FNS))))
        self.assertEqual([name or None for _, _, name in entries], s.FNS)
        # Every slot is in use: the positions once left free now hold the
        # hinted append and the text setter of the iterparse builder.
        self.assertEqual([slot for kind, slot, _ in entries if kind == "NONE"], [])

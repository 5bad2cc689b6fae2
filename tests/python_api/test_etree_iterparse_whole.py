"""iterparse over an input it reads whole and builds natively, against the
streaming parser (iterparse with an explicit XMLParser): the same events in
the same order, the same elements at each event as far as the streaming
parser has them (tag, attributes, sourceline, nsmap), the same tree at the
end, clear() on every element, and errors raised as the parser raises them.

Kept difference: at an event, elements after the one handed out (its
following siblings and text) may already be built, as they may in lxml,
which parses in pieces too; what an event's element holds from before the
event is the same."""

import io
import unittest

import support  # noqa: F401
from quorvel import etree
from quorvel import _etree_parse

from test_etree_native_build import generated_inputs, shape

EVENT_SETS = (("end",), ("start",), ("start", "end"), ("start-ns", "start", "end", "end-ns"), ("end-ns",))


def describe(event, value):
    if hasattr(value, "tag"):
        return (event, value.tag if isinstance(value.tag, str) else value.tag.__name__, list(value.attrib.items()),
                value.sourceline, value._nsmap)
    return (event, value)


def streamed(data, events, clear=False):
    parser = _etree_parse.XMLParser()  # the default parser, through the Python path
    iterator = etree.iterparse(io.BytesIO(data), events, parser=parser)
    return run(iterator, clear)


def whole(data, events, clear=False):
    iterator = etree.iterparse(io.BytesIO(data), events)
    return run(iterator, clear)


def run(iterator, clear):
    seen = []
    for event, value in iterator:
        seen.append(describe(event, value))
        if clear and event == "end":
            value.clear()
    return seen, shape(iterator.root)[0]


class WholeInputMatchesStreaming(unittest.TestCase):
    def test_generated_documents(self):
        built = 0
        for text in generated_inputs(99, sizes=(0, 5, 40, 200)):
            data = text.encode("utf-8")
            built += _etree_parse.native_tree(data, False, False) is not None
            for events in EVENT_SETS:
                for clear in (False, True):
                    self.assertEqual(whole(data, events, clear), streamed(data, events, clear), (data, events, clear))
        self.assertEqual(built, 60)

    def test_next_and_a_loop_share_their_place(self):
        data = b"<r><a><b/>t<!--c--></a><?p x?><c k='v'/></r>"
        for events in (("end",), ("start", "end"), ("start",)):
            mine, theirs = etree.iterparse(io.BytesIO(data), events), \
                etree.iterparse(io.BytesIO(data), events, parser=_etree_parse.XMLParser())
            first = [describe(*next(mine)), describe(*next(mine))]
            self.assertEqual(first, [describe(*next(theirs)), describe(*next(theirs))])
            self.assertEqual(first + [describe(*item) for item in mine], first + [describe(*item) for item in theirs])
            self.assertEqual(shape(mine.root)[0], shape(theirs.root)[0])
            self.assertRaises(StopIteration, next, mine)
            self.assertIsNone(mine.root._xcache)  # a tree read to be taken apart keeps no library copy

    def test_file_names_and_filters(self):
        import tempfile
        data = b'<r xmlns:p="urn:p"><p:a k="1">x</p:a><b/><p:a/></r>'
        with tempfile.NamedTemporaryFile(suffix=".xml", delete=False) as handle:
            handle.write(data)
        iterator = etree.iterparse(handle.name, ("start", "end"), tag="{urn:p}a")
        self.assertEqual([(event, element.tag) for event, element in iterator],
                         [("start", "{urn:p}a"), ("end", "{urn:p}a"), ("start", "{urn:p}a"), ("end", "{urn:p}a")])
        self.assertEqual(iterator.root.tag, "r")

    def test_errors_come_from_the_parser(self):
        for data in (b"<r><a></r>", b"<r>", b"", b"<r/><s/>"):
            def events_until_error(make):
                seen = []
                try:
                    for event, element in make():
                        seen.append((event, element.tag))
                except etree.XMLSyntaxError as error:
                    return seen, str(error)
                return seen, None
            parser = _etree_parse.XMLParser()  # the default parser, through the Python path
            self.assertEqual(events_until_error(lambda: etree.iterparse(io.BytesIO(data), parser=parser)),
                             events_until_error(lambda: etree.iterparse(io.BytesIO(data))), data)

    def test_large_input_streams(self):
        """Beyond the size read whole, the parser streams: same events."""
        saved = _etree_parse._WHOLE_INPUT
        _etree_parse._WHOLE_INPUT = 2000
        try:
            data = b"<r>" + b"<item n='1'>x<!--c--></item>" * 300 + b"</r>"
            for events in EVENT_SETS:
                self.assertEqual(whole(data, events, True), streamed(data, events, True))
        finally:
            _etree_parse._WHOLE_INPUT = saved


if __name__ == "__main__":
    unittest.main()

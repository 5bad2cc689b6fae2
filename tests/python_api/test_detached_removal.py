"""Children taken out one by one, with lxml as the oracle: every order
over documents with tails, comments, processing instructions, CDATA and
namespaces leaves the same tree; the removed subtrees stay usable (read,
serialized, queried, put back under another parent, moved into another
document) as lxml's do. Then the document's lock, which the package's
calls share across threads."""

import random
import threading
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

from test_lxml_habits import tostring

COUNT = 400


def children_text(i):
    """One child of the root and what follows it, by position."""
    return [b"<e i='%d'><f>x</f></e>t%d" % (i, i),
            b"<e i='%d'/><!--c%d-->after" % (i, i),
            b"<p:a k='%d'><p:b/>in</p:a><?pi d%d?>" % (i, i),
            b"<e i='%d'>s<![CDATA[c]]></e><![CDATA[d]]>x" % i,
            b"<d:g xmlns:d='urn:d' n='%d'><h/></d:g>&amp;" % i][i % 5]


DOCUMENTS = {
    "tails, comments, PIs, CDATA, prefixes": b"<r xmlns:p='urn:p'>" + b"".join(children_text(i) for i in range(COUNT)) + b"</r>",
    "default namespace": b"<r xmlns='urn:default' xmlns:p='urn:p'>lead"
                         + b"".join(children_text(i) for i in range(COUNT)) + b"</r>",
}


def orders(n):
    middle = []
    for step in range(n):
        middle += [i for i in sorted({n // 2 + step, n // 2 - step}) if 0 <= i < n]
    return {"first to last": list(range(n)), "last to first": list(range(n))[::-1],
            "middle outwards": middle[:n], "shuffled": random.Random(11).sample(range(n), n)}


def parse_both(text):
    return quorvel.fromstring(text).getroot(), etree.fromstring(text)


def elements(root):
    """The element children. Kept difference: lxml's iteration includes
    comments and processing instructions, this package's elements only."""
    return list(root) if isinstance(root, quorvel.Element) else [c for c in root if isinstance(c.tag, str)]


def structure(element):
    """Expanded name and attributes of each element of the subtree."""
    nodes = element.iter() if isinstance(element, quorvel.Element) else element.iter(etree.Element)
    return [(e.tag, sorted(e.items())) for e in nodes]


def remove_both(ours, theirs, mine, lxmls):
    """Removes the child on both sides. Kept difference: lxml leaves the
    tail on the removed element, here it leaves with it and is dropped (a
    detached element has no siblings); lxml's copy is dropped too."""
    ours.remove(mine)
    theirs.remove(lxmls)
    lxmls.tail = None


class RemovalOrders(unittest.TestCase):
    def test_orders_over_documents_beside_lxml(self):
        for document, text in DOCUMENTS.items():
            for order_name, order in orders(COUNT).items():
                with self.subTest(document=document, order=order_name):
                    ours, theirs = parse_both(text)
                    our_children, their_children = elements(ours), elements(theirs)
                    for n, at in enumerate(order):
                        remove_both(ours, theirs, our_children[at], their_children[at])
                        if n % 97 == 0:
                            self.assertEqual(tostring(ours), tostring(theirs), f"after {n + 1} removals")
                    self.assertEqual(tostring(ours), tostring(theirs))
                    # Every removed subtree reads as lxml's, its tail gone with it.
                    for mine, lxmls in zip(our_children[::37], their_children[::37]):
                        self.assertIsNone(mine.getparent())
                        self.assertEqual((mine.tag, mine.items(), mine.text, mine.tail),
                                         (lxmls.tag, lxmls.items(), lxmls.text, lxmls.tail))
                        # Kept difference: lxml gives a removed element in a
                        # default namespace a made-up prefix (ns0); compared
                        # are the names, attributes and texts.
                        self.assertEqual(structure(mine), structure(lxmls))
                        # Kept difference: lxml's parser merges CDATA into
                        # the text around it, so nodes are counted as elements.
                        for query in ("count(descendant-or-self::*)", "string(.)", "count(.//@*)",
                                      "local-name(*[1])", "namespace-uri(*[1])"):
                            self.assertEqual(mine.xpath(query), lxmls.xpath(query), query)
                        self.assertEqual(mine.xpath("count(ancestor::node())"), 0)

    def test_what_leaves_with_the_element_beside_lxml(self):
        # The tail is the text and CDATA right after the element; a comment
        # or a processing instruction ends it, and text before the element
        # stays. Kept difference: lxml's parser merges CDATA into the text
        # around it; the canonical form compared reads both as text.
        cases = (
            (b"<r><a/>t<b/></r>", 0),
            (b"<r><a>in</a>t<![CDATA[c]]>u<b/></r>", 0),
            (b"<r><a/><![CDATA[c]]></r>", 0),
            (b"<r><a/><!--c-->t<b/></r>", 0),
            (b"<r><a/>t<!--c-->u</r>", 0),
            (b"<r><a/>t<?p d?>u</r>", 0),
            (b"<r><a/><b/>x</r>", 0),
            (b"<r>lead<a/>1<b k='v'>in<c/>deep</b>2<c/>3</r>", 0),
            (b"<r>lead<a/>1<b k='v'>in<c/>deep</b>2<c/>3</r>", 1),
            (b"<r>lead<a/>1<b k='v'>in<c/>deep</b>2<c/>3</r>", 2),
            (b"<r xmlns='urn:d'><a/>t<b/>u</r>", 1),
        )
        for text, at in cases:
            with self.subTest(document=text, child=at):
                ours, theirs = parse_both(text)
                mine, lxmls = elements(ours)[at], elements(theirs)[at]
                remove_both(ours, theirs, mine, lxmls)
                self.assertEqual(tostring(ours), tostring(theirs))
                self.assertEqual(len(ours), len(elements(theirs)))
                self.assertEqual((mine.tag, mine.text, mine.tail, mine.getparent()),
                                 (lxmls.tag, lxmls.text, lxmls.tail, None))
                # Kept difference: lxml gives a removed element in a default
                # namespace a made-up prefix (ns0); compared are the names,
                # attributes and texts of the subtree.
                self.assertEqual(structure(mine), structure(lxmls))
                self.assertEqual(mine.xpath("string(.)"), lxmls.xpath("string(.)"))
                # Removed already: refused as lxml refuses it.
                self.assertRaises(ValueError, ours.remove, mine)
                self.assertRaises(ValueError, theirs.remove, lxmls)

    def test_removed_subtrees_go_elsewhere_beside_lxml(self):
        for document, text in DOCUMENTS.items():
            with self.subTest(document=document):
                ours, theirs = parse_both(text)
                our_other, their_other = parse_both(b"<o xmlns:p='urn:elsewhere'><keep/></o>")
                our_children, their_children = elements(ours), elements(theirs)
                for at in range(COUNT - 1, -1, -1):
                    if at % 3:
                        remove_both(ours, theirs, our_children[at], their_children[at])
                # Back under another parent of the same document, and into
                # another document, in a shuffled order.
                shuffled = random.Random(3).sample([at for at in range(COUNT) if at % 3], COUNT * 2 // 3 - 1)
                for n, at in enumerate(shuffled):
                    if n % 2:
                        our_children[0].append(our_children[at])
                        their_children[0].append(their_children[at])
                    else:
                        our_other.insert(n % 5, our_children[at])
                        their_other.insert(n % 5, their_children[at])
                self.assertEqual(tostring(ours), tostring(theirs))
                # The made-up prefixes of lxml aside (see above), the same tree.
                self.assertEqual(structure(our_other), structure(their_other))
                self.assertEqual(our_other.xpath("string(.)"), their_other.xpath("string(.)"))
                self.assertEqual(len(our_other.xpath("//*")), len(their_other.xpath("//*")))
                self.assertEqual(our_other.findall(".//{urn:p}b") != [], their_other.findall(".//{urn:p}b") != [])

    def test_clear_and_delete_beside_lxml(self):
        for document, text in DOCUMENTS.items():
            for name, edit in (("clear", lambda r: r.clear()),
                               ("clear keep_tail", lambda r: r.clear(keep_tail=True))):
                with self.subTest(document=document, edit=name):
                    ours, theirs = parse_both(text)
                    our_children, their_children = elements(ours), elements(theirs)
                    edit(ours)
                    edit(theirs)
                    self.assertEqual(tostring(ours), tostring(theirs))
                    for mine, lxmls in zip(our_children[::41], their_children[::41]):
                        # Kept difference: lxml gives a cleared child in a
                        # default namespace a made-up prefix (ns0); the names
                        # are the same.
                        self.assertEqual(structure(mine), structure(lxmls))


class DocumentLock(unittest.TestCase):
    def test_reentrant_and_owned(self):
        document = quorvel.fromstring(b"<r><a/></r>")
        lock = document._lock
        with lock:
            with lock:  # one edit calls another under the same lock
                self.assertTrue(lock.acquire())
                lock.release()
            taken = []
            other = threading.Thread(target=lambda: taken.append(lock.acquire(blocking=False)))
            other.start()
            other.join()
            self.assertEqual(taken, [False])
            failures = []

            def release_foreign():
                try:
                    lock.release()
                except RuntimeError:
                    failures.append("refused")
            other = threading.Thread(target=release_foreign)
            other.start()
            other.join()
            self.assertEqual(failures, ["refused"])
        self.assertRaises(RuntimeError, lock.release)
        # Free again: another thread takes it at once.
        taken = []
        other = threading.Thread(target=lambda: (taken.append(lock.acquire(blocking=False)), lock.release()))
        other.start()
        other.join()
        self.assertEqual(taken, [True])

    def test_threads_removing_from_one_parent(self):
        # Each thread takes out its own children of one shared root, in its
        # own order, while the others read and clear elements of theirs.
        threads = 6
        per_thread = 300
        text = b"<r>" + b"".join(b"<t%d n='%d'><x/></t%d>tail" % (i % threads, i, i % threads)
                                 for i in range(threads * per_thread)) + b"</r>"
        document = quorvel.fromstring(text)
        root = document.getroot()
        mine = {t: root.findall("t%d" % t) for t in range(threads)}
        failures = []

        def work(t):
            try:
                children = mine[t]
                random.Random(t).shuffle(children)
                for n, child in enumerate(children):
                    if n % 3 == 0:
                        child.clear()
                    root.remove(child)
                    if child.getparent() is not None or child.tail is not None:
                        failures.append((t, n))
                    if n % 50 == 0:
                        document.xpath("count(//*)")
            except BaseException as error:  # reported by the main thread
                failures.append((t, repr(error)))

        workers = [threading.Thread(target=work, args=(t,)) for t in range(threads)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        self.assertEqual(failures, [])
        self.assertEqual(len(root), 0)
        self.assertEqual(quorvel.tostring(root), b"<r/>")
        for t in range(threads):
            for child in mine[t][::29]:
                self.assertEqual(child.tag, "t%d" % t)
                self.assertEqual(quorvel.tostring(child)[:3], b"<t%d" % t)


if __name__ == "__main__":
    unittest.main()

"""Events of HTML pages for quorvel.etree: a parser target fed from a page
(HTMLParser(target=...)), and HTMLPullParser."""

from ._etree_extras import iterwalk

__all__ = ["replay_to_target", "HTMLPullParser"]


def replay_to_target(root, target):
    """Makes target's start/data/end/comment/pi calls for the page under
    root; the answer of its close()."""
    start, end, data = (getattr(target, name, None) for name in ("start", "end", "data"))
    comment, pi = getattr(target, "comment", None), getattr(target, "pi", None)
    for event, node in iterwalk(root, events=("start", "end", "comment", "pi")):
        if event == "start":
            if start is not None:
                start(node.tag, dict(node.attrib))
            if node.text and data is not None:
                data(node.text)
            continue
        if event == "end" and end is not None:
            end(node.tag)
        elif event == "comment" and comment is not None:
            comment(node.text)
        elif event == "pi" and pi is not None:
            pi(node.target, node.text)
        if node.tail and data is not None and node is not root:
            data(node.tail)
    close = getattr(target, "close", None)
    return close() if close is not None else None


class HTMLPullParser:
    """feed() pieces of a page, then read_events() for (event, element)
    pairs of what has been read; close() gives the root."""

    def __init__(self, events=None, *, tag=None, **options):
        from ._etree_tree import HTMLParser
        self._events = tuple(events) if events is not None else ("end",)
        self._tag = tag
        self._parser = HTMLParser(**options)
        self._pieces = []
        self._reported = 0

    def feed(self, data):
        self._pieces.append(data.encode("utf-8") if isinstance(data, str) else bytes(data))

    def _pairs(self):
        from ._etree_tree import HTML
        root = HTML(b"".join(self._pieces), self._parser)
        return root, list(iterwalk(root, events=self._events, tag=self._tag)) if root is not None else []

    def read_events(self):
        """The events not read before, for the page as read so far."""
        pairs = self._pairs()[1]
        fresh = pairs[self._reported:]
        self._reported = len(pairs)
        return iter(fresh)

    def close(self):
        return self._pairs()[0]

// Turning a document parsed inside a wrapper element into the document of
// the wrapped fragment.
#pragma once

struct QuorvelDocument;

// The opening and closing wrapper a fragment is parsed in.
inline constexpr char kFragmentOpen[] = "<quorvel:frag xmlns:quorvel='urn:quorvel:frag'>";
inline constexpr char kFragmentClose[] = "</quorvel:frag>";

// Makes the children of the document's root element (the wrapper), in
// order, the document's top-level nodes, with the first element among them
// as its root; the wrapper drops out of the document. A fragment without
// children leaves the document empty, one without elements leaves it
// without root. The lifted nodes have no parent, as top-level nodes never
// do, and know their document.
void fragment_unwrap(QuorvelDocument *doc);

// The plain element writer against the general one: both write the
// subtree of an element under the plain settings (the XML method, nothing
// else asked for), and must agree byte for byte, failures included.
#pragma once

#include <string>

#include "quorvel.h"

namespace qvtest {

// Empty when both writers give the same text (or both fail) for the
// subtree of every element of the document, each taken as the start of a
// write; else a description of the first element where they differ.
std::string plain_writer_mismatch(QuorvelDocument *doc);

// The same for the subtree of one element.
std::string plain_writer_mismatch(QuorvelElement *element);

// The canonical writers: c14n_write_element (which takes its plain writer
// where that applies) against the general writer alone, inclusive and
// exclusive, with and without comments, for the subtree of every element.
// Empty when they agree everywhere.
std::string canonical_writer_mismatch(QuorvelDocument *doc);

}  // namespace qvtest

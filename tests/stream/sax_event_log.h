// Test helper: a SAX handler table that writes every event as a line of
// text, so that tests compare whole event sequences.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorvel.h"

namespace qvtest {

struct SaxLog {
  std::vector<std::string> events;
  // Adjacent characters events joined, for comparing documents fed in
  // pieces (text may arrive split).
  std::vector<std::string> merged() const;
};

// Handlers that append to the SaxLog given as user data. Lines:
// "start-document", "end-document", "start NAME [n1=v1 n2=v2]", "end NAME",
// "text T", "comment T", "cdata T", "pi TARGET|DATA", "map PREFIX=URI",
// "unmap PREFIX", "error MESSAGE @LINE:COLUMN".
const QuorvelSaxHandlers &sax_log_handlers();

// Feeds text through a fresh parser in pieces of the given sizes (the
// last piece final) and returns the log; `result` gets the last feed's
// result or the first failing one.
SaxLog sax_feed_pieces(std::string_view text, const std::vector<size_t> &cuts, int *result = nullptr,
                       unsigned skip_flags = 0);

}  // namespace qvtest

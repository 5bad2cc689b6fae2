// XQuery compilation: the query reader with its prolog and FLWOR clauses,
// and the rewrite of direct and string constructors into XPath text.
//
// Input: a mode byte, then the query text. Bit 0 also runs the rewrite on
// the whole text; bit 1 lowers the thread's nesting limit to 8; bits 2-7
// (when not 0) fail that allocation of a further compile.
#include <string>

#include "fuzz_check.h"
#include "support/alloc_failure.h"
#include "xquery/span.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned mode = in.byte();
  const std::string text(in.rest());

  const int saved_depth = quorvel_get_max_depth();
  if (mode & 2) quorvel_set_max_depth(8);

  QuorvelXQuery *query = quorvel_xquery_parse(text.data(), text.size());
  QuorvelXQuery *again = quorvel_xquery_parse(text.data(), text.size());
  if ((query == nullptr) != (again == nullptr)) qvfuzz::fail("compiling the same text twice differs", text);
  quorvel_xquery_free(again);
  quorvel_xquery_free(query);

  if (mode & 1) {
    XqBuffer out;
    if (xq_rewrite_span(text.data(), text.data() + text.size(), out) && out.failed)
      qvfuzz::fail("rewrite reported success with a failed buffer", text);
  }
  if (const long failing = mode >> 2) {
    qvtest::run_with_alloc_failure_at(failing, [&](long) {
      quorvel_xquery_free(quorvel_xquery_parse(text.data(), text.size()));
    });
  }
  quorvel_set_max_depth(saved_depth);
  return 0;
}

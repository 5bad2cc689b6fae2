// Compiling a query: the public entry.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xpath/front/source_chars.h"
#include "xquery/front_end.h"
#include "xquery/span.h"

namespace {

QuorvelXQuery *compile_query(const char *text, size_t length) {
  auto *query = static_cast<QuorvelXQuery *>(qv::rt_calloc(1, sizeof(QuorvelXQuery)));
  if (!query) return nullptr;
  XqCursor cursor{text, text + length};
  scan_ws(cursor);
  bool ok = read_prolog(cursor, query);
  if (ok) {
    query->return_expression = parse_expr_span(cursor.p, cursor.end);
    ok = query->return_expression != nullptr;
  }
  if (ok) return query;
  xq_free(query);
  return nullptr;
}

}  // namespace


// Every refusal leaves a message in the thread's last-error text: the
// reader's own when it gave one, else a general one. A query that compiles
// leaves the text as it was.
extern "C" QUORVEL_API QuorvelXQuery *quorvel_xquery_parse(const char *text, size_t length) {
  if (!text || length == 0) {
    qv::set_last_error_message("XQuery: %s", text ? "the query text is empty" : "no query text");
    return nullptr;
  }
  XPathSourceCharError bad{};
  if (!xpath_source_chars_ok(text, length, &bad)) {
    char message[256];
    xpath_source_char_message(bad, message, sizeof message);
    qv::set_last_error(bad.line, bad.column, "XQuery: %s", message);
    return nullptr;
  }
  qv::LastErrorSnapshot saved;
  qv::save_last_error(&saved);
  qv::set_last_error_message("%s", "");
  unsigned long failures_before = qv::failed_allocations();
  QuorvelXQuery *query = compile_query(text, length);
  if (query != nullptr) {
    qv::restore_last_error(saved);
  } else if (quorvel_last_error() == nullptr) {
    qv::set_last_error_message("%s", qv::failed_allocations() != failures_before
                                          ? "XQuery: out of memory"
                                          : "XQuery: the query uses a construct the query reader does not accept");
  }
  return query;
}

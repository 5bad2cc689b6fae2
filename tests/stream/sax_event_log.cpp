/*
 * Turns the push parser's callbacks into lines of text in a SaxLog. A feeding call creates a
 * parser with the handler table and a local log as user data, sends the text in pieces, frees the
 * parser and returns the log. During each feed the callbacks find the log again through the user
 * pointer. Text may be split differently by different cuts, so logs can be compared in merged
 * form.
 */
#include "stream/sax_event_log.h"

namespace qvtest {
namespace {

SaxLog &log_of(void *user) { return *static_cast<SaxLog *>(user); }

// Filled by position, so the order of the lambdas must match the order of the struct's fields.
const QuorvelSaxHandlers kHandlers = {
    [](void *u) { log_of(u).events.push_back("start-document"); },
    [](void *u) { log_of(u).events.push_back("end-document"); },
    [](void *u, const char *name, const char **attrs) {
      std::string line = std::string("start ") + name + " [";
      // The array holds names and values in turn and ends with a null name, hence the step of 2.
      for (size_t i = 0; attrs[i]; i += 2) {
        if (i) line += ' ';
        line += std::string(attrs[i]) + "=" + attrs[i + 1];
      }
      log_of(u).events.push_back(line + "]");
    },
    [](void *u, const char *name) { log_of(u).events.push_back(std::string("end ") + name); },
    [](void *u, const char *text, uint64_t length) {
      log_of(u).events.push_back("text " + std::string(text, length));
    },
    [](void *u, const char *text) { log_of(u).events.push_back(std::string("comment ") + text); },
    [](void *u, const char *text) { log_of(u).events.push_back(std::string("cdata ") + text); },
    [](void *u, const char *target, const char *data) {
      log_of(u).events.push_back(std::string("pi ") + target + "|" + data);
    },
    [](void *u, const char *prefix, const char *uri) {
      log_of(u).events.push_back(std::string("map ") + prefix + "=" + uri);
    },
    [](void *u, const char *prefix) { log_of(u).events.push_back(std::string("unmap ") + prefix); },
    [](void *u, const char *message, int32_t line, int32_t column) {
      log_of(u).events.push_back(std::string("error ") + message + " @" + std::to_string(line) + ":" +
                                 std::to_string(column));
    },
};

}  // namespace

// Joins neighbours only: "text a", "text b" become "text ab", but an event between them keeps them
// apart. The stored events stay unchanged.
std::vector<std::string> SaxLog::merged() const {
  std::vector<std::string> out;
  for (const std::string &event : events) {
    if (event.rfind("text ", 0) == 0 && !out.empty() && out.back().rfind("text ", 0) == 0)
      out.back() += event.substr(5);
    else
      out.push_back(event);
  }
  return out;
}

const QuorvelSaxHandlers &sax_log_handlers() { return kHandlers; }

SaxLog sax_feed_pieces(std::string_view text, const std::vector<size_t> &cuts, int *result, unsigned skip_flags) {
  SaxLog log;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&kHandlers, &log);
  quorvel_sax_parser_set_skip_flags(p, skip_flags);
  size_t at = 0;
  int r = 0;
  for (size_t cut : cuts) {
    // Cuts are offsets into the whole text, not piece sizes: {2, 5} on 8 bytes feeds 0-2, 2-5 and
    // 5-8. A cut that goes backwards or past the end is skipped.
    if (cut < at || cut > text.size()) continue;
    if (r == 0) r = quorvel_sax_parser_feed(p, text.data() + at, cut - at, 0);
    at = cut;
  }
  // Runs even after a failed piece, but the first failure stays the result.
  const int last = quorvel_sax_parser_feed(p, text.data() + at, text.size() - at, 1);
  if (r == 0) r = last;
  quorvel_sax_parser_free(p);
  if (result) *result = r;
  return log;
}

}  // namespace qvtest

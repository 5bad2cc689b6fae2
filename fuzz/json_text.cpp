// JSON text: the strict reader's events to the end (never past the input,
// containers balanced), then through parse-json, serialize and
// json-to-xml. A value that was read must serialize to text that reads
// back into the same value.
//
// Input: the JSON text up to the first 0x00 byte.
#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "fuzz_check.h"
#include "functions/json/json_pull.h"
#include "functions/json/json_text.h"
#include "quorvel.h"
#include "xpath/values/result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  std::string text(in.rest());
  text = text.substr(0, text.find('\0'));
  for (bool liberal : {false, true}) {
    JsonPull reader(text, liberal);
    long open = 0;
    JsonEvent event;
    std::string_view raw;
    while (reader.next(&event, &raw) == JsonStatus::Ok && event != JsonEvent::End) {
      if (event == JsonEvent::StartObject || event == JsonEvent::StartArray) ++open;
      if (event == JsonEvent::EndObject || event == JsonEvent::EndArray) --open;
      if (open < 0) qvfuzz::fail("json reader", "a container closed that was never opened");
      if (event == JsonEvent::String || event == JsonEvent::Key) {
        TextBuf plain;
        (void)json_unescape(raw, liberal, nullptr, nullptr, &plain);
      }
    }
    if (reader.offset() > text.size()) qvfuzz::fail("json reader", "read past the input");
  }

  // Through the public evaluator: parse-json, serialize and json-to-xml.
  static const char kDoc[] = "<r/>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(kDoc, sizeof kDoc - 1, &status);
  if (!doc) return 0;
  std::string literal;
  for (char c : text) {
    if (c == '\'') literal += "''";
    else literal += c;
  }
  const std::string exprs[] = {
      "serialize(parse-json('" + literal + "'), map{'method':'json'})",
      "count(json-to-xml('" + literal + "')//*)",
  };
  std::string first;
  for (const std::string &e : exprs) {
    QuorvelXPathResult *x = quorvel_xpath_eval(doc, nullptr, e.c_str());
    char *s = x ? quorvel_xpath_result_string(x) : nullptr;
    if (s && first.empty()) first = s;
    quorvel_free_string(s);
    quorvel_xpath_result_free(x);
  }
  // JSON written by serialize reads back and writes the same text again.
  if (!first.empty()) {
    std::string again_literal;
    for (char c : first) {
      if (c == '\'') again_literal += "''";
      else again_literal += c;
    }
    std::string e = "serialize(parse-json('" + again_literal + "'), map{'method':'json'})";
    QuorvelXPathResult *x = quorvel_xpath_eval(doc, nullptr, e.c_str());
    char *s = x ? quorvel_xpath_result_string(x) : nullptr;
    if (s && first != s) qvfuzz::fail("serialize round trip", first + " | " + s);
    quorvel_free_string(s);
    quorvel_xpath_result_free(x);
  }
  quorvel_document_free(doc);
  return 0;
}

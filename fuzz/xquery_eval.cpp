// XQuery evaluation: queries compiled and evaluated over a small document
// at its root element, with an external value, and read back through the
// result accessors. Evaluating the same query twice must give the same
// result, and a run with one allocation failing must give NULL or that
// same result.
//
// Input: a mode byte, then the query text. Bit 0 also evaluates at every
// element; bit 1 lowers the thread's nesting limit to 8; bits 2-7 (when
// not 0) fail that allocation of a further evaluation.
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "support/alloc_failure.h"
#include "xquery/query.h"

namespace {

constexpr char kDocument[] =
    "<d xmlns:p='urn:p'><a t='p' n='2'>x<!--c-->y</a><p:a t='q'>12.5</p:a><?pi data?>"
    "<b><c t='p'>text</c><c/></b>tail</d>";

// The items of a result as one text; reading each item exercises what the
// evaluator built.
std::string describe(QuorvelXPathResult *result) {
  if (!result) return "NULL";
  std::string out = std::to_string(quorvel_xpath_result_type(result)) + ":";
  if (char *text = quorvel_xpath_result_string(result)) {
    out += text;
    quorvel_free_string(text);
  }
  const size_t count = quorvel_xpath_result_count(result);
  for (size_t i = 0; i < count && i < 64; ++i) {
    out += "|";
    QuorvelNode *node = quorvel_xpath_result_get_node(result, i);
    if (quorvel_xpath_result_node_kind(result, i) == 0 && node) {
      if (char *markup = quorvel_element_serialize(reinterpret_cast<QuorvelElement *>(node), nullptr)) {
        out += markup;
        quorvel_free_string(markup);
      }
    } else if (const char *value = quorvel_xpath_result_node_value(result, i)) {
      out += value;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned mode = in.byte();
  const std::string text(in.rest());

  const int saved_depth = quorvel_get_max_depth();
  if (mode & 2) quorvel_set_max_depth(8);
  QuorvelXQuery *query = quorvel_xquery_parse(text.data(), text.size());
  QuorvelDocument *doc = quorvel_parse_string(kDocument, sizeof kDocument - 1, nullptr);
  if (!doc) qvfuzz::fail("fixture document did not parse");
  if (query) {
    const char *names[] = {"v", "w"};
    const char *values[] = {"(1, 'two', //a)", "1 +"};
    auto evaluate = [&] { return quorvel_xquery_eval_params(query, doc, nullptr, names, values, 2); };
    QuorvelXPathResult *first = evaluate();
    const std::string expected = describe(first);
    quorvel_xpath_result_free(first);
    QuorvelXPathResult *second = evaluate();
    if (describe(second) != expected) qvfuzz::fail("evaluating the same query twice differs", text);
    quorvel_xpath_result_free(second);
    if (mode & 1) {
      QuorvelXPathResult *elements = quorvel_xpath_eval(doc, nullptr, "//*");
      const size_t n = quorvel_xpath_result_count(elements);
      for (size_t i = 0; i < n && i < 16; ++i) {
        QuorvelXPathResult *r = quorvel_xquery_eval(query, doc, quorvel_xpath_result_get_node(elements, i));
        (void)describe(r);
        quorvel_xpath_result_free(r);
      }
      quorvel_xpath_result_free(elements);
    }
    if (const long failing = mode >> 2) {
      QuorvelXPathResult *result = nullptr;
      qvtest::run_with_alloc_failure_at(failing, [&](long) { result = evaluate(); });
      const std::string got = describe(result);
      quorvel_xpath_result_free(result);
      if (got != "NULL" && got != expected)
        qvfuzz::fail("an allocation failure changed the result", text);
    }
  }
  quorvel_document_free(doc);
  quorvel_xquery_free(query);
  quorvel_set_max_depth(saved_depth);
  return 0;
}

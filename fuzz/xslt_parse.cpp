// Stylesheet compilation: the stylesheet reader with its declarations,
// instruction compiler, match patterns and template indexes, the search
// for an embedded stylesheet, and the pattern matcher.
//
// Input: a mode byte, then the stylesheet text. Bit 0 also matches every
// template's patterns against every node of a small document; bit 1 lowers
// the thread's nesting limit to 8; bits 2-7 (when not 0) fail that
// allocation of a further compile.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "support/alloc_failure.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Every template with a pattern stands in the templates of at least one
// mode record, once in each (a mode attribute may name several modes),
// and in exactly one when its mode attribute names a single mode; a mode
// record holds only templates with patterns. The named-template hash finds
// every name.
bool names_one_mode(const char *modes) {
  if (!modes) return true;
  std::string_view rest(modes);
  const size_t start = rest.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return true;
  rest.remove_prefix(start);
  const size_t end = rest.find_first_of(" \t\r\n");
  return end == std::string_view::npos || rest.find_first_not_of(" \t\r\n", end) == std::string_view::npos;
}

void check_indexes(const XsltCompiledStylesheet *sheet, const std::string &text) {
  for (const XsltTemplate *t = sheet->templates; t; t = t->next) {
    if (t->name && !xslt_find_named_template(sheet, t->name)) qvfuzz::fail("a named template is not found", text);
    if (!t->patterns) continue;
    size_t records = 0;
    for (size_t m = 0; m < sheet->mode_count; ++m) {
      size_t here = 0;
      for (size_t i = 0; i < sheet->modes[m].template_count; ++i) here += sheet->modes[m].templates[i] == t;
      if (here > 1) qvfuzz::fail("a mode record holds a template twice", text);
      records += here;
    }
    if (records == 0) qvfuzz::fail("a matching template stands in no mode record", text);
    if (records != 1 && names_one_mode(t->mode)) qvfuzz::fail("a template of one mode stands in several", text);
  }
  for (size_t m = 0; m < sheet->mode_count; ++m)
    for (size_t i = 0; i < sheet->modes[m].template_count; ++i)
      if (!sheet->modes[m].templates[i]->patterns) qvfuzz::fail("a mode record holds a template without pattern", text);
}

void match_everything(const XsltCompiledStylesheet *sheet) {
  static const char kSource[] =
      "<?pi x?><doc xmlns:p='u'><item id='1' type='x'>t<![CDATA[c]]></item><p:item/><x><item/><!--c--></x></doc>";
  QuorvelDocument *doc = quorvel_parse_string(kSource, sizeof kSource - 1, nullptr);
  if (!doc) return;
  QuorvelXPathResult *nodes = quorvel_xpath_eval(doc, nullptr, "//node() | //@* | /");
  for (size_t i = 0; i < quorvel_xpath_result_count(nodes); ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(nodes, i);
    for (const XsltTemplate *t = sheet->templates; t; t = t->next)
      for (const XsltMatchPattern *p = t->patterns; p; p = p->next) {
        // The whole list answers 1 when any single alternative does.
        const XsltMatchPattern one = [&] {
          XsltMatchPattern copy = *p;
          copy.next = nullptr;
          return copy;
        }();
        int single = xslt_pattern_matches_ex(&one, node, doc, t->namespaces, nullptr, nullptr);
        if (single && !xslt_pattern_matches_ex(t->patterns, node, doc, t->namespaces, nullptr, nullptr))
          qvfuzz::fail("an alternative matches but its list does not");
      }
  }
  quorvel_xpath_result_free(nodes);
  quorvel_document_free(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned mode = in.byte();
  const std::string text(in.rest());

  const int saved_depth = quorvel_get_max_depth();
  if (mode & 2) quorvel_set_max_depth(8);

  QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
  QuorvelXslt *again = quorvel_xslt_parse(text.data(), text.size());
  if ((xslt == nullptr) != (again == nullptr)) qvfuzz::fail("compiling the same text twice differs", text);
  if (xslt && xslt->stylesheet->template_count != again->stylesheet->template_count)
    qvfuzz::fail("compiling the same text twice gives other templates", text);
  quorvel_xslt_free(again);
  if (xslt) {
    check_indexes(xslt->stylesheet, text);
    if (mode & 1) match_everything(xslt->stylesheet);
  }
  quorvel_xslt_free(xslt);

  if (const long failing = mode >> 2) {
    qvtest::run_with_alloc_failure_at(failing, [&](long) {
      quorvel_xslt_free(quorvel_xslt_parse(text.data(), text.size()));
    });
  }
  quorvel_set_max_depth(saved_depth);
  return 0;
}

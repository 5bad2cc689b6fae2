// The single-pass parser under allocation failures: whichever request
// fails, the parse either fails with status -2 or gives exactly the
// document of a parse without failures. Never half a record, never a
// malformed-reference fallback, never a recovery that hides lost content.
#include <gtest/gtest.h>

#include <string>

#include "core/records/overflow_table.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// A document with a DTD (entities, attribute defaults), namespaces on
// elements and attributes, decoded references in text and attribute
// values, and enough decoded text to run the document's arena full, so that
// later records land in blocks of their own: under ScopedFarHooks their
// links need the overflow table. (The arena is sized from a census that
// expects an attribute at each '=' before a quote; the attributes here are
// written with space around their '=', so their records do not fit it.) `broken` adds markup that only recovery
// mode repairs: a repeated attribute, an unescaped '<', an end tag that
// closes an inner element, a stray end tag and an element left open.
std::string far_records_document(int elements, bool broken = false) {
  std::string big(600, 'b');
  std::string text = "<?xml version='1.0'?>\n<!DOCTYPE r [\n<!ENTITY e 'E&#65;'>\n<!ENTITY big '" + big +
                     "'>\n<!ATTLIST i d CDATA 'dflt'>\n<!ATTLIST j n CDATA 'v&e;'>\n]>\n"
                     "<r xmlns='urn:d' xmlns:p='urn:p' a='&e;&amp;'>";
  for (int i = 0; i < 160; ++i) text += "&big;";
  text += "<!--c-->";
  for (int i = 0; i < 40; ++i) text += "&e;x";
  for (int i = 0; i < elements; ++i)
    text += "<p:i p:k = 'v&e;' l = 'w' m = 'w' n = 'w' o = 'w' q = 'w'>t&e;<p:j/></p:i>";
  if (broken) text += "<b x='1' x='2'>a < b<c><d></c></zz><open>";
  text += "<?pi data?></r>";
  return text;
}

TEST(ParseAllocFailure, FixtureNeedsOverflowLinks) {
  const std::string text = far_records_document(20);
  qvtest::ScopedFarHooks hooks;
  int status = -1;
  QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), 0, &status);
  ASSERT_NE(doc, nullptr);
  OverflowTable *table = overflow_table_current();
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->entry_count, 20u);
  quorvel_document_free(doc);
}

TEST(ParseAllocFailure, EveryFailedRequestFailsTheParseOrChangesNothing) {
  const std::string small_dtd = "<!DOCTYPE r [<!ENTITY e 'v&#65;'>]><r a='&e;&amp;' b='&#66;'>x&e;&lt;y</r>";
  // Enough repeated attributes that the diagnostics array grows twice.
  std::string small_recovery = "<r><b x='1' x='2'>a < b<c><d>t</c></zz><open>u</r>";
  for (int i = 0; i < 20; ++i) small_recovery.insert(3, "<e y='1' y='2'/>");
  // Undeclared references beside declared and predefined ones: text
  // whose decoding fails keeps its bytes, which memory running out must
  // never bring about.
  const std::string kept_in_recovery =
      "<!DOCTYPE r [<!ENTITY e 'v'>]><r a='&u;&e;'>x&e;&lt;y&u;z&amp;&e;<s>&#65;&u;&gt;</s></r>";
  const std::string far = far_records_document(12);
  const std::string far_broken = far_records_document(12, true);
  struct Case {
    const char *name;
    const std::string &text;
    unsigned flags;
  };
  const Case cases[] = {
      {"references decoded with a DTD", small_dtd, 0},
      {"references kept as nodes", small_dtd, QUORVEL_PARSE_KEEP_ENTITY_REFS},
      {"recovery diagnostics", small_recovery, QUORVEL_PARSE_RECOVER},
      {"references kept as nodes in recovery", kept_in_recovery, QUORVEL_PARSE_RECOVER | QUORVEL_PARSE_KEEP_ENTITY_REFS},
      {"references read in recovery", kept_in_recovery, QUORVEL_PARSE_RECOVER},
      {"far records", far, 0},
      {"far records, references kept as nodes", far, QUORVEL_PARSE_KEEP_ENTITY_REFS},
      {"far records, attribute defaults", far, QUORVEL_PARSE_DTD_DEFAULTS},
      {"far records, recovery", far_broken, QUORVEL_PARSE_RECOVER | QUORVEL_PARSE_KEEP_ENTITY_REFS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(qvtest::check_parse_under_alloc_failures(c.text, c.flags), 3);
  }
}

}  // namespace

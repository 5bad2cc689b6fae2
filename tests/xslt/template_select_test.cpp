// Template selection: conflict resolution, next-match, the on-no-match
// settings of the unnamed mode and the per-run selection marks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "core/records/element.h"
#include "engine_fixture.h"

namespace {

using namespace xslttest;

// Tests which template is selected by having each one log a short literal, so that the joined log
// spells out the templates that ran and their order. The string helpers build stylesheet text, the
// fixture runs it, and the log is compared with an expected string. Tests that need more than the
// log keep the run state and look at its failure, its result tree or its selection marks. The
// literal sits in single quotes inside a double-quoted attribute, so the text must contain neither
// kind of quote.
std::string value_of(const std::string &text) { return "<xsl:value-of select=\"'" + text + "'\"/>"; }

// The attributes are pasted into the start tag as they are, so the caller writes the names and the
// quotes.
std::string tmpl(const std::string &attributes, const std::string &body) {
  return "<xsl:template " + attributes + ">" + body + "</xsl:template>";
}

// Applies templates to each child of r and logs what ran.
const std::string kApplyToChildren = tmpl("match=\"/\"", "<xsl:apply-templates select=\"r/*\"/>");

struct ConflictCase {
  const char *name;
  std::string templates;
  const char *source;
  // The literals logged for the children of r, joined in document order.
  const char *expected;
};

TEST(TemplateSelect, ConflictResolution) {
  // An explicit 0.25 beats the alternative a of "b/c | a", which ranks 0 by itself; if the union
  // shared the 0.5 of b/c, the log would be U. The predicate pattern ranks 0.5 but matches only
  // type x, so the items with type y and with no type fall to the plain rule, giving XII. A NaN
  // priority compares false with everything, so the later template does not displace the first.
  const ConflictCase cases[] = {
      {"name beats star", tmpl("match=\"item\"", value_of("I")) + tmpl("match=\"*\"", value_of("S")),
       "<r><item/><other/></r>", "IS"},
      {"later of equal rank wins", tmpl("match=\"item\"", value_of("1")) + tmpl("match=\"item\"", value_of("2")),
       "<r><item/></r>", "2"},
      {"priority beats order",
       tmpl("match=\"item\" priority=\"1\"", value_of("1")) + tmpl("match=\"item\"", value_of("2")),
       "<r><item/></r>", "1"},
      {"union alternative keeps its own priority",
       tmpl("match=\"a\" priority=\"0.25\"", value_of("A")) + tmpl("match=\"b/c | a\"", value_of("U")),
       "<r><a/></r>", "A"},
      {"attribute predicate wins",
       tmpl("match=\"item[@type='x']\"", value_of("X")) + tmpl("match=\"item\"", value_of("I")),
       "<r><item type=\"x\"/><item type=\"y\"/><item/></r>", "XII"},
      {"namespaced element does not match a plain name",
       tmpl("match=\"item\"", value_of("I")) + tmpl("match=\"*\"", value_of("S")),
       "<r><item xmlns=\"u\"/></r>", "S"},
      {"NaN priority never replaces",
       tmpl("match=\"item\"", value_of("1")) + tmpl("match=\"item\" priority=\"NaN\"", value_of("2")),
       "<r><item/></r>", "1"},
  };
  // kApplyToChildren supplies the rule for the root, so a row should not match "/" itself.
  for (const ConflictCase &c : cases)
    EXPECT_EQ(logged(kApplyToChildren + c.templates, c.source), c.expected) << c.name;
}

// Uses 49 distinct names, e0 to e48, each with its own template, so a name that is lost or mixed
// up with another changes the list of numbers.
TEST(TemplateSelect, NamesBeyondTheSlotTableStillMatch) {
  std::string templates, source = "<r>";
  for (int i = 0; i < 49; ++i) {
    std::string number = std::to_string(i);
    std::string match = "match=\"e";
    match += number;
    match += '"';
    // The comma is added after the pattern has been built, so for 7 the match is e7 and the logged
    // text is "7,". It also keeps 1 followed by 0 distinct from 10.
    number += ',';
    templates += tmpl(match, value_of(number));
    source += "<e";
    // The number is formatted again because the variable now ends in a comma.
    source += std::to_string(i);
    source += "/>";
  }
  source += "</r>";
  std::string expected;
  for (int i = 0; i < 49; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(logged(kApplyToChildren + templates, source), expected);
}

TEST(TemplateSelect, ImportedTemplateLosesToTheImportingOne) {
  // mkstemp overwrites the six X characters in place, so the path has to be a writable array.
  char path[] = "/tmp/quorvel_import_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string imported = stylesheet(tmpl("match=\"item\" priority=\"5\"", value_of("imported")) +
                                    tmpl("match=\"other\"", value_of("O")));
  ASSERT_EQ(write(fd, imported.data(), imported.size()), static_cast<ssize_t>(imported.size()));
  close(fd);
  // xsl:import has to come before the other declarations of the stylesheet. Import precedence is
  // weighed before priority, so the main rule at 0 beats the imported one at 5, which then runs
  // through apply-imports. The other element has a rule only in the import and logs O.
  std::string main = "<xsl:import href=\"" + std::string(path) + "\"/>" + kApplyToChildren +
                     tmpl("match=\"item\"", value_of("main") + "<xsl:apply-imports/>");
  EXPECT_EQ(logged(main, "<r><item/><other/></r>"), "mainimportedO");
  // The file must exist until the stylesheet has been compiled, which happens inside logged.
  std::remove(path);
}

TEST(TemplateSelect, NextMatchRunsEachLowerTemplateOnce) {
  std::string chain = tmpl("match=\"item\" priority=\"3\"", value_of("3") + "<xsl:next-match/>") +
                      tmpl("match=\"item\" priority=\"2\"", value_of("2") + "<xsl:next-match/>") +
                      tmpl("match=\"item\" priority=\"1\"", value_of("1") + "<xsl:next-match/>") +
                      tmpl("match=\"text()\"", value_of("T"));
  // After priority 1 no rule is left, so the last next-match reaches the built-in rule, which goes
  // on to the text child and logs T.
  EXPECT_EQ(logged(kApplyToChildren + chain, "<r><item>x</item></r>"), "321T");
  std::string equal = tmpl("match=\"item\" priority=\"-1\"", value_of("a") + "<xsl:next-match/>") +
                      tmpl("match=\"item\" priority=\"-1\"", value_of("b") + "<xsl:next-match/>");
  // With equal priorities the later declaration runs first and next-match steps back to the
  // earlier one.
  EXPECT_EQ(logged(kApplyToChildren + equal, "<r><item/></r>"), "ba");
  // The only matching template falls back to the built-in rules.
  std::string only = tmpl("match=\"item\"", "<xsl:next-match/>") + tmpl("match=\"text()\"", value_of("T"));
  EXPECT_EQ(logged(kApplyToChildren + only, "<r><item>x</item></r>"), "T");
}

TEST(TemplateSelect, OnNoMatchFailNamesTheElement) {
  RecordingValueOf recording;
  TransformRun run = run_tree(stylesheet("<xsl:mode on-no-match=\"fail\"/>", "3.0"), "<e/>");
  // A failed run still returns its state, which holds the flag and the message.
  ASSERT_TRUE(run.state);
  EXPECT_TRUE(run.state->failed);
  EXPECT_EQ(run.message(), "XTDE0555: no template rule matches e in mode #unnamed (on-no-match=\"fail\")");
  // A named mode keeps the classic rules.
  std::string named = "<xsl:mode on-no-match=\"fail\"/>" +
                      tmpl("match=\"/\"", "<xsl:apply-templates select=\"r\" mode=\"m\"/>") +
                      tmpl("match=\"text()\" mode=\"m\"", value_of("T"));
  EXPECT_EQ(logged(named, "<r>x</r>", "3.0"), "T");
}

TEST(TemplateSelect, OnNoMatchSkipsAndClassicRules) {
  std::string text = tmpl("match=\"text()\"", value_of("T"));
  // r has no rule, so deep-skip drops it with its whole subtree and the text() template is never
  // reached.
  EXPECT_EQ(logged("<xsl:mode on-no-match=\"deep-skip\"/>" + text, "<r>x</r>", "3.0"), "");
  EXPECT_EQ(logged("<xsl:mode on-no-match=\"text-only-copy\"/>" + text, "<r>x</r>", "3.0"), "T");
  // shallow-skip hands each child, text too, to its template (XSLT 3.0;
  // Saxon-HE runs the text() template for both texts).
  EXPECT_EQ(logged("<xsl:mode on-no-match=\"shallow-skip\"/>" + text, "<r>x<c>y</c></r>", "3.0"), "TT");
  // r has no rule either, yet its children are still visited, so c logs C.
  EXPECT_EQ(logged("<xsl:mode on-no-match=\"shallow-skip\"/>" + tmpl("match=\"c\"", value_of("C")),
                   "<r>x<c>y</c></r>", "3.0"),
            "C");
}

TEST(TemplateSelect, ShallowCopyModeCopiesUnmatchedElements) {
  RecordingValueOf recording;
  std::string attribute = "<xsl:mode on-no-match=\"shallow-copy\"/>" + tmpl("match=\"@keep\"", value_of("K"));
  TransformRun run = run_tree(stylesheet(attribute, "3.0"), "<p:a xmlns:p=\"u\" drop=\"1\" keep=\"2\"><b/></p:a>");
  ASSERT_TRUE(run.ok()) << run.message();
  // Attributes of an element copied for lack of a rule go through template selection themselves,
  // which is how the @keep rule gets to run.
  EXPECT_EQ(value_log(), "K");
  QuorvelElement *root = quorvel_document_root(run.state->result_document);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(quorvel_element_get_name(root), "a");
  EXPECT_STREQ(quorvel_element_get_prefix(root), "p");
  EXPECT_STREQ(quorvel_element_get_namespace_uri(root), "u");
  // The copy must carry the declaration of p as well as its own namespace, so that the prefix can
  // be looked up in the result.
  EXPECT_STREQ(quorvel_element_lookup_namespace(root, "p"), "u");
  // The attribute without a rule is copied; the one with a rule gave text.
  EXPECT_EQ(quorvel_element_attribute_count(root), 1u);
  EXPECT_STREQ(quorvel_element_attribute(root, "drop"), "1");
  QuorvelElement *child = quorvel_element_first_child_any(root);
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(quorvel_element_get_name(child), "b");
}

// Each run keeps its own selection marks: concurrent runs of one compiled
// stylesheet select the same templates, and the stylesheet is not written.
TEST(TemplateSelect, ConcurrentRunsOfOneStylesheet) {
  std::string sheet = stylesheet(kApplyToChildren + tmpl("match=\"a\"", value_of("A")) +
                                 tmpl("match=\"*\"", value_of("S")) + tmpl("match=\"b | c\"", value_of("B")));
  XsltPtr xslt = parse(sheet);
  ASSERT_TRUE(xslt);
  std::string source = "<r>";
  for (int i = 0; i < 200; ++i) source += "<a/><b/><c/><d/>";
  source += "</r>";
  std::string expected;
  // Each group a, b, c, d logs A, B, B, S: the union serves both b and c, and d is left to the
  // star.
  for (int i = 0; i < 200; ++i) expected += "ABBS";
  // Sized before the threads start and not resized afterwards, because each thread holds a
  // reference to its own element.
  std::vector<std::string> logs(4);
  std::vector<std::thread> threads;
  // Declared outside the threads and alive until after the joins, so it covers all the runs.
  RecordingValueOf recording;
  for (auto &log : logs)
    threads.emplace_back([&] {
      // Each thread parses its own source, so the compiled stylesheet is what the runs share.
      DocumentPtr doc = parse_document(source);
      value_log().clear();
      StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
      log = value_log();
    });
  for (auto &t : threads) t.join();
  for (const auto &log : logs) EXPECT_EQ(log, expected);
  // Read only after the joins; a stamp other than 0 would mean that a run had written to the
  // shared templates.
  for (const XsltTemplate *t = xslt->stylesheet->templates; t; t = t->next) EXPECT_EQ(t->stamp, 0u);
}

TEST(TemplateSelect, WrappedMarkCounterTestsEveryTemplate) {
  XsltPtr xslt = compile(tmpl("match=\"a\"", "") + tmpl("match=\"*\"", ""));
  DocumentPtr doc = parse_document("<a/>");
  ASSERT_TRUE(xslt && doc);
  // A complete run comes first so that the state has its marks allocated before they are changed
  // by hand.
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  QuorvelNode *a = quorvel_element_as_node(quorvel_document_root(doc.get()));
  // Leave every mark at the value the counter takes after wrapping.
  for (size_t i = 0; i < state->selection_mark_count; ++i) state->selection_marks[i] = 1;
  // The next selection pushes the counter past its maximum. If the old marks were kept, each would
  // equal the new value, both templates would look already tested and nothing would be selected.
  state->selection_generation = UINT32_MAX;
  const XsltTemplate *selected = xslt_select_template(state.get(), a, nullptr, 0);
  ASSERT_NE(selected, nullptr);
  // Both templates match the element, and the name at priority 0 must beat the star at -0.5.
  EXPECT_STREQ(selected->patterns->simple_name, "a");
}

}  // namespace

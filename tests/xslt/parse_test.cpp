// Compiling stylesheets through the public interface: what gives a handle,
// what gives NULL, embedded stylesheets, and modules read from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "xpath/eval/binding_sets.h"
#include "xslt_fixture.h"

namespace {

using xslttest::compile;
using xslttest::parse;
using xslttest::stylesheet;

// Feeds stylesheets to the compiler as text and as files, then checks the handle and, for many of
// them, the records behind it: templates, modes, bodies, keys and globals. The text tests go
// through the parse and compile helpers, where compile gets only the declarations. The file tests
// run on the ModuleFiles fixture, whose temporary directory is made the working directory so that
// bare file names resolve. A failed compile gives NULL, and the tests that care about the reason
// read quorvel_last_error straight after the failing call, before anything else is compiled.
TEST(XsltParse, NullForMissingOrUnusableText) {
  // A null pointer with a non-zero length and a real pointer with length zero are separate cases;
  // each gives NULL.
  EXPECT_EQ(quorvel_xslt_parse(nullptr, 10), nullptr);
  EXPECT_EQ(quorvel_xslt_parse("<a/>", 0), nullptr);
  struct Case {
    const char *why;
    std::string text;
  } cases[] = {
      {"not well-formed", "<xsl:stylesheet"},
      {"root is a plain element", "<root/>"},
      {"literal result element without xsl:version",
       "<html version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><p/></html>"},
      {"xsl prefix bound to another namespace", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"urn:other\"/>"},
      {"empty match", stylesheet("<xsl:template match=\"\"/>")},
      {"catch outside try", stylesheet("<xsl:template match=\"/\"><xsl:catch/></xsl:template>")},
      {"match that does not compile", stylesheet("<xsl:template match=\"a[\"/>")},
      {"key use that does not compile", stylesheet("<xsl:key name=\"k\" match=\"a\" use=\"(\"/>")},
      {"sort select that does not compile",
       stylesheet("<xsl:template match=\"/\"><xsl:for-each select=\"a\"><xsl:sort select=\"+\"/></xsl:for-each>"
                  "</xsl:template>")},
  };
  // The reason is printed with a failure, since the texts alone do not show which rule a row is
  // there for.
  for (const Case &c : cases) EXPECT_EQ(parse(c.text), nullptr) << c.why;
}

TEST(XsltParse, StylesheetAndTransformRootsCompile) {
  // A stylesheet with no declarations at all is valid, so an empty result is not confused with a
  // failed compile.
  EXPECT_NE(parse(stylesheet("")), nullptr);
  EXPECT_NE(parse("<xsl:transform version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>"), nullptr);
  // Unprefixed in the XSLT namespace, and prefixed xsl without any binding.
  EXPECT_NE(parse("<stylesheet version=\"1.0\" xmlns=\"http://www.w3.org/1999/XSL/Transform\"/>"), nullptr);
}

TEST(XsltParse, ASyntaxErrorLeavesTheParserMessage) {
  // The whole message is compared: error code, line, the parser's own words, then the attribute
  // and the expression as written. A change to any of these parts breaks the test.
  auto xslt = compile("<xsl:template match=\"/\"><xsl:value-of select=\"1 +\"/></xsl:template>");
  EXPECT_EQ(xslt, nullptr);
  EXPECT_STREQ(quorvel_last_error(),
               "XPST0003: line 1: Unexpected EOF in primary expression in the select expression \"1 +\"");
}

TEST(XsltParse, CatchInsideTryCompiles) {
  auto xslt = compile("<xsl:template match=\"/\"><xsl:try><xsl:value-of select=\"1\"/><xsl:catch>c</xsl:catch>"
                      "</xsl:try></xsl:template>");
  ASSERT_NE(xslt, nullptr);
  // The catch is not held in a field of its own. It stays in the body list of the try, here as the
  // second entry after the value-of, so code that walks a try body meets it there.
  const XsltInstruction *try_instruction = xslttest::body_of(xslt);
  ASSERT_NE(try_instruction, nullptr);
  EXPECT_EQ(try_instruction->opcode, kXsltTry);
  ASSERT_NE(try_instruction->body, nullptr);
  ASSERT_NE(try_instruction->body->next, nullptr);
  EXPECT_EQ(try_instruction->body->next->opcode, kXsltCatch);
}

TEST(XsltParse, AMatchOfOnlySpacesKeepsNoPatternAndNoModeRecord) {
  // Three spaces are treated differently from match="", which is refused in the first test. Here
  // the template is kept, but its pattern list is null, so code that reads patterns must allow for
  // that.
  auto xslt = compile("<xsl:template match=\"   \"/>");
  ASSERT_NE(xslt, nullptr);
  ASSERT_NE(xslt->stylesheet->templates, nullptr);
  EXPECT_EQ(xslt->stylesheet->templates->patterns, nullptr);
  EXPECT_EQ(xslt->stylesheet->mode_count, 0u);
}

TEST(XsltParse, TemplatesWithoutMatchOrNameAreDropped) {
  // Three templates are declared and two are kept, the named one and the matching one. Only the
  // one with a pattern adds a mode record, hence a count of 2 templates but 1 mode.
  auto xslt = compile("<xsl:template/><xsl:template name=\"n\"/><xsl:template match=\"a\"/>");
  ASSERT_NE(xslt, nullptr);
  EXPECT_EQ(xslt->stylesheet->template_count, 2u);
  EXPECT_EQ(xslt->stylesheet->mode_count, 1u);
}

// The id is what href="#s1" in the rows below refers to. The text has no XML declaration, because
// it is placed inside other documents.
const char *const kEmbeddedSheet =
    "<xsl:stylesheet id=\"s1\" version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/\"/></xsl:stylesheet>";

TEST(XsltParse, EmbeddedStylesheetIsFoundAtAnyDepth) {
  struct Case {
    const char *why;
    std::string text;
    bool found;
  } cases[] = {
      {"child of the root", std::string("<?xml-stylesheet type=\"text/xsl\" href=\"#s1\"?><doc>") + kEmbeddedSheet +
                                "<data/></doc>",
       true},
      {"apostrophes", std::string("<?xml-stylesheet type='text/xsl' href='#s1'?><doc>") + kEmbeddedSheet + "</doc>",
       true},
      {"second instruction names it",
       std::string("<?xml-stylesheet type=\"text/xsl\" href=\"#none\"?>"
                   "<?xml-stylesheet type=\"text/xsl\" href=\"#s1\"?><doc>") +
           kEmbeddedSheet + "</doc>",
       true},
      {"three levels down",
       std::string("<?xml-stylesheet type=\"text/xsl\" href=\"#s1\"?><doc><a><b>") + kEmbeddedSheet + "</b></a></doc>",
       true},
      {"not text/xsl", std::string("<?xml-stylesheet type=\"text/css\" href=\"#s1\"?><doc>") + kEmbeddedSheet + "</doc>",
       false},
      {"not a fragment identifier",
       std::string("<?xml-stylesheet type=\"text/xsl\" href=\"s1\"?><doc>") + kEmbeddedSheet + "</doc>", false},
      {"instruction after the root",
       std::string("<doc>") + kEmbeddedSheet + "</doc><?xml-stylesheet type=\"text/xsl\" href=\"#s1\"?>", false},
  };
  // Each row that expects false still holds the same valid stylesheet and changes one thing about
  // the instruction: its type, the missing "#", or its place after the root element. A NULL there
  // therefore comes from the lookup and not from the stylesheet.
  for (const Case &c : cases) EXPECT_EQ(parse(c.text) != nullptr, c.found) << c.why;
}

TEST(XsltParse, AnEmbeddedStylesheetThatFailsGivesNull) {
  // The instruction is one that the test above shows to work, so the stylesheet is found; the
  // empty match inside it is what makes the result NULL.
  std::string text =
      "<?xml-stylesheet type=\"text/xsl\" href=\"#s1\"?><doc>"
      "<xsl:stylesheet id=\"s1\" version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"\"/></xsl:stylesheet></doc>";
  EXPECT_EQ(parse(text), nullptr);
}

// There is nothing to compare: the test passes if the call returns.
TEST(XsltParse, FreeIgnoresNull) { quorvel_xslt_free(nullptr); }

TEST(XsltParse, BodiesNestingTooDeeplyFailWithAMessage) {
  // The parser's nesting limit is raised so that the stylesheet's own
  // bound is the one met.
  const int saved = quorvel_get_max_depth();
  // The checks that follow are EXPECT and not ASSERT, so a failure does not leave the test before
  // the saved limit is put back for later tests.
  quorvel_set_max_depth(4000);
  // Builds the opening tags first and then as many closing ones, so nested(2) puts <e><e></e></e>
  // inside the template.
  auto nested = [](int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) body += "<e>";
    for (int i = 0; i < depth; ++i) body += "</e>";
    return "<xsl:template match=\"/\">" + body + "</xsl:template>";
  };
  // The two calls stand on either side of the bound: kXsltMaxBodyDepth - 1 nested elements compile
  // and one more fails. The parser limit of 4000 is well above the 1024 levels named in the
  // message, so the parser does not stop the text first.
  EXPECT_NE(compile(nested(kXsltMaxBodyDepth - 1)), nullptr);
  EXPECT_EQ(compile(nested(kXsltMaxBodyDepth)), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "stylesheet elements nest deeper than 1024 levels");
  quorvel_set_max_depth(saved);
}

// A temporary directory that the test works in; removed with its files.
class ModuleFiles : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body but still run TearDown. The pattern
  // is a writable array because mkdtemp replaces the X characters in place.
  void SetUp() override {
    char pattern[] = "/tmp/quorvel-xslt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_dir_ = cwd;
    // From here on relative paths resolve in the temporary directory, which lets the tests pass
    // names such as "main.xsl" both to the parser and in href.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // The order matters: the process first leaves the directory, then the recorded files go, and
  // rmdir comes last because it removes only an empty directory.
  void TearDown() override {
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    for (const std::string &file : files_) std::remove((dir_ + "/" + file).c_str());
    rmdir(dir_.c_str());
  }
  // Wraps the declarations in a complete stylesheet element, so callers pass only what goes inside
  // it. The temporary stream is destroyed at the end of its statement, which flushes and closes
  // the file before a test compiles it. The name is recorded for TearDown; a file created without
  // going through here would stay behind and keep the directory from being removed.
  void write(const std::string &name, const std::string &declarations) {
    std::ofstream(dir_ + "/" + name) << stylesheet(declarations);
    files_.push_back(name);
  }
  std::string dir_;
  // The working directory before the test, which TearDown returns to.
  std::string old_dir_;
  // Names relative to dir_, in the order written. A name written twice is listed twice, and the
  // second removal then finds nothing, which is ignored.
  std::vector<std::string> files_;
};

// The fixture's directory starts out empty, so "absent.xsl" is sure not to exist.
TEST_F(ModuleFiles, ParseFileRejectsMissingPaths) {
  EXPECT_EQ(quorvel_xslt_parse_file(nullptr), nullptr);
  EXPECT_EQ(quorvel_xslt_parse_file(""), nullptr);
  EXPECT_EQ(quorvel_xslt_parse_file("absent.xsl"), nullptr);
}

TEST_F(ModuleFiles, IncludedAndImportedModulesMergeWhereTheyStand) {
  write("inc.xsl", "<xsl:template match=\"b\" name=\"from-include\"/><xsl:variable name=\"v\" select=\"2\"/>");
  write("imp.xsl", "<xsl:template match=\"c\"/>");
  write("main.xsl",
        "<xsl:import href=\"imp.xsl\"/><xsl:template match=\"a\"/><xsl:include href=\"inc.xsl\"/>"
        "<xsl:template match=\"d\"/>");
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file("main.xsl"));
  ASSERT_NE(xslt, nullptr);
  // Each row is an element name and its import depth, in the expected list order. The imported
  // module comes first with depth 1. The included one has depth 0 like the main file, and its
  // template b stands between a and d, where the xsl:include is written.
  const char *expected[][2] = {{"c", "1"}, {"a", "0"}, {"b", "0"}, {"d", "0"}};
  const XsltTemplate *t = xslt->stylesheet->templates;
  // The declaration index runs from 0 to 3 across all three files and does not restart in each
  // module. The check for null after the loop shows that there is no fifth template.
  for (uint64_t i = 0; i < 4; ++i, t = t->next) {
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->patterns->simple_name, expected[i][0]);
    EXPECT_EQ(t->import_depth, std::atoi(expected[i][1]));
    EXPECT_EQ(t->declaration_index, i);
  }
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(xslt_find_named_template(xslt->stylesheet, "from-include"), nullptr);
  ASSERT_NE(xslt->stylesheet->globals, nullptr);
  EXPECT_STREQ(xslt->stylesheet->globals->name, "v");
}

// A module that includes or imports itself, directly or through other
// modules, is a static error (XTSE0180, XTSE0210); the file a stylesheet
// is compiled from is on the stack of modules being compiled from the
// start. A module met twice outside a cycle is compiled twice.
TEST_F(ModuleFiles, SelfInclusionAndImportCyclesAreStaticErrors) {
  write("self.xsl", "<xsl:include href=\"self.xsl\"/><xsl:template match=\"s\"/>");
  write("a.xsl", "<xsl:import href=\"b.xsl\"/><xsl:template match=\"a\"/>");
  write("b.xsl", "<xsl:import href=\"a.xsl\"/><xsl:template match=\"b\"/>");
  // The two kinds of link are mixed here: c includes d, and d imports c. The code reported is that
  // of the link which closes the cycle, an import, so XTSE0210 is expected although the first step
  // is an include.
  write("c.xsl", "<xsl:include href=\"d.xsl\"/><xsl:template match=\"c\"/>");
  write("d.xsl", "<xsl:import href=\"c.xsl\"/><xsl:template match=\"d\"/>");
  write("leaf.xsl", "<xsl:template match=\"leaf\"/>");
  // The leaf is finished, and so off the stack, before it is met again. Its single template then
  // counts twice, which gives the 2 checked below.
  write("twice.xsl", "<xsl:import href=\"leaf.xsl\"/><xsl:include href=\"leaf.xsl\"/>");
  struct Row {
    const char *file;
    const char *code;
  } rows[] = {{"self.xsl", "XTSE0180"}, {"a.xsl", "XTSE0210"}, {"c.xsl", "XTSE0210"}};
  for (const Row &row : rows) {
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(row.file));
    EXPECT_EQ(xslt, nullptr) << row.file;
    // The code is searched for within the message, so the rest of the wording is free to change.
    EXPECT_NE(std::string(quorvel_last_error()).find(row.code), std::string::npos) << quorvel_last_error();
  }
  xslttest::XsltPtr twice(quorvel_xslt_parse_file("twice.xsl"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->stylesheet->template_count, 2u);
}

TEST_F(ModuleFiles, AMissingOrBrokenModuleFailsTheStylesheet) {
  // This call puts the name on the removal list. The next line replaces the content with text that
  // is cut off inside the root tag, which write cannot produce because it adds the stylesheet
  // element itself.
  write("broken.xsl", "<xsl:template match=\"a\">");
  std::ofstream(dir_ + "/broken.xsl") << "<xsl:stylesheet";
  write("missing.xsl", "<xsl:include href=\"nowhere.xsl\"/>");
  write("uses-broken.xsl", "<xsl:import href=\"broken.xsl\"/>");
  write("bad-match.xsl", "<xsl:template match=\"\"/>");
  write("uses-bad-match.xsl", "<xsl:include href=\"bad-match.xsl\"/>");
  // Three stages can fail: finding the module, parsing it, and compiling its declarations. A
  // failure in any of them fails the including stylesheet as a whole, with no partial result.
  for (const char *file : {"missing.xsl", "uses-broken.xsl", "uses-bad-match.xsl"})
    EXPECT_EQ(xslttest::XsltPtr(quorvel_xslt_parse_file(file)), nullptr) << file;
}

// The module uses many kinds of declaration, each with strings that have to outlive its document.
// The main file declares nothing itself, so all strings compared below come from the module.
TEST_F(ModuleFiles, NothingCompiledPointsIntoAModuleDocument) {
  // The module's document is released after its declarations compile;
  // everything read from it must be a copy (the sanitizer build checks).
  write("mod.xsl",
        "<xsl:template match=\"item[@type='x'] | p\" name=\"t\" mode=\"m\" xmlns:p=\"urn:p\">"
        "<out a=\"{@b}\" xmlns:q=\"urn:q\"><xsl:value-of select=\"@id\"/></out></xsl:template>"
        "<xsl:key name=\"k\" match=\"a/b\" use=\"@c\"/>"
        "<xsl:attribute-set name=\"s\"><xsl:attribute name=\"x\">1</xsl:attribute></xsl:attribute-set>"
        "<xsl:decimal-format name=\"d\" decimal-separator=\",\" grouping-separator=\".\"/><xsl:output method=\"text\" encoding=\"UTF-8\"/>");
  write("main.xsl", "<xsl:include href=\"mod.xsl\"/>");
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file("main.xsl"));
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  const XsltTemplate *t = xslt_find_named_template(sheet, "t");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->mode, "m");
  // The match has two alternatives, item[...] and p; the first one written heads the list.
  EXPECT_STREQ(t->patterns->element_name, "item");
  ASSERT_NE(t->body, nullptr);
  EXPECT_STREQ(t->body->name, "out");
  EXPECT_STREQ(t->body->attributes->value, "{@b}");
  // The attribute name is kept without its "@", so select="@id" is stored as "id".
  EXPECT_STREQ(t->body->body->select_attribute, "id");
  EXPECT_STREQ(sheet->modes[0].mode, "m");
  EXPECT_STREQ(sheet->keys->name, "k");
  EXPECT_STREQ(sheet->attribute_sets->attributes->value, "1");
  // The format named d is the second record in the list, so its separator is read through next.
  EXPECT_STREQ(sheet->decimal_formats->next->decimal_separator, ",");
  EXPECT_STREQ(sheet->encoding, "UTF-8");
}

// Two modules of the same shape, one after the other, declare the same
// prefix for different namespaces: each module's records see its own
// binding, although the second document may take the first one's memory.
TEST_F(ModuleFiles, EachModuleKeepsItsOwnNamespaceBindings) {
  // The two files differ only in one digit, so their documents have the same shape and size.
  // Anything remembered by address from the first document could then be taken for part of the
  // second.
  for (const char *n : {"1", "2"})
    write(std::string("m") + n + ".xsl", std::string("<xsl:template match=\"x\" name=\"t") + n +
                                             "\" xmlns:a=\"urn:" + n + "\"><xsl:value-of select=\"a:v\"/>"
                                             "</xsl:template>");
  write("main.xsl", "<xsl:include href=\"m1.xsl\"/><xsl:include href=\"m2.xsl\"/>");
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file("main.xsl"));
  ASSERT_NE(xslt, nullptr);
  for (const char *n : {"1", "2"}) {
    const XsltTemplate *t = xslt_find_named_template(xslt->stylesheet, (std::string("t") + n).c_str());
    ASSERT_NE(t, nullptr) << n;
    ASSERT_NE(t->namespaces, nullptr) << n;
    ASSERT_NE(t->body, nullptr) << n;
    // The pointers themselves are compared: the value-of declares no namespaces of its own and
    // shares the record of its template.
    EXPECT_EQ(t->body->namespaces, t->namespaces) << n;
    // The same prefix has to give "urn:1" for t1 and "urn:2" for t2, even though both are compiled
    // into one stylesheet.
    EXPECT_STREQ(quorvel_xpath_ns_lookup(t->namespaces, "a", 1), (std::string("urn:") + n).c_str());
  }
}

TEST(XsltParse, SeveralThreadsCompileAtOnce) {
  std::string text = stylesheet(
      "<xsl:template match=\"a | b/c | @id\" name=\"t\"><r><xsl:value-of select=\"count(//x) + 1\"/></r>"
      "</xsl:template><xsl:template match=\"item[@type='x']\" mode=\"m\"/>");
  std::vector<std::thread> threads;
  // Sized before any thread starts, so the vector does not move, and each thread writes only its
  // own element. That is why plain ints are enough without a lock.
  std::vector<int> compiled(6, 0);
  for (int i = 0; i < 6; ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs;
    // the text is shared by reference and only read.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 40; ++round) {
        xslttest::XsltPtr xslt = parse(text);
        // The counts show that the result is complete and not merely non-null: two templates, and
        // two modes because one template has no mode and the other has mode "m".
        if (xslt && xslt->stylesheet->template_count == 2 && xslt->stylesheet->mode_count == 2) ++compiled[i];
      }
    });
  }
  // All threads are joined before the counts are read, and the expectations run on the main thread
  // alone.
  for (std::thread &thread : threads) thread.join();
  for (int count : compiled) EXPECT_EQ(count, 40);
}

}  // namespace

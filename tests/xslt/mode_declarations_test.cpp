// Modes as XSLT 3.0 declares them: on-no-match of the unnamed and of named
// modes (every node kind), and the default mode that [xsl:]default-mode
// sets for template rules, xsl:apply-templates and the start of the run.
// Expected outputs were taken from Saxon-HE on the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/transform_helpers.h"
#include "tests/xslt/xsltproc_oracle.h"

namespace {

// Runs small XSLT 3.0 stylesheets through the library to pin down what happens to nodes that no
// rule matches, and which mode a rule or an xsl:apply-templates belongs to. One table of rows
// feeds two tests: result_of turns a row into output, which one test compares with a fixed string
// and the other has xmllint parse again. The on-no-match value fail yields no output to compare,
// so a third test makes the library's C calls itself and looks at the last error.
struct ModeCase {
  const char *label;
  const char *attributes;  // on xsl:stylesheet
  // Top-level declarations only; the xsl:stylesheet element is put around them later, together
  // with the attributes above.
  const char *body;
  const char *source;
  // Compared as text, not as XML, so attribute order and the form of empty elements count. It has
  // no XML declaration and no outer whitespace.
  const char *expected;
};

// Several rows tell modes apart by what is absent. Under deep-copy and deep-skip the element a has
// no rule, so its whole subtree is settled there and the rule for b never runs; shallow-skip goes
// on into the children and gives two B elements. In the initial mode row both rules for the root
// are in m, one by name and one by default, and the later one wins, hence U; a start in the
// unnamed mode would find neither. In the last default-mode row the rules for b and c are unnamed
// while the walk runs in m, which leaves out empty.
constexpr ModeCase kCases[] = {
    {"no declaration copies text only",
     "",
     "<xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template>",
     "<a x=\"1\"><b>t</b><!--c--></a>",
     "<out>t</out>"},
    {"shallow-copy unnamed",
     "",
     "<xsl:mode on-no-match=\"shallow-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template><xsl:template match=\"b\"><B/></xsl:template>",
     "<a x=\"1\"><b>t</b><!--c--><?p d?><c y=\"2\">u</c></a>",
     "<out><a x=\"1\"><B/><!--c--><?p d?><c y=\"2\">u</c></a></out>"},
    {"deep-copy named",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"deep-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"m\"/></out></xsl:template><xsl:template match=\"b\" mode=\"m\"><B/></xsl:template>",
     "<a x=\"1\"><b>t</b><c><b/></c></a>",
     "<out><a x=\"1\"><b>t</b><c><b/></c></a></out>"},
    {"shallow-skip named",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"shallow-skip\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"m\"/></out></xsl:template><xsl:template match=\"b\" mode=\"m\"><B/></xsl:template>",
     "<a x=\"1\"><b>t</b><c>u<b/></c></a>",
     "<out><B/><B/></out>"},
    {"deep-skip named",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"deep-skip\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"m\"/></out></xsl:template><xsl:template match=\"b\" mode=\"m\"><B/></xsl:template>",
     "<a x=\"1\"><b>t</b><c><b/></c></a>",
     "<out/>"},
    {"text-only-copy named",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"text-only-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"m\"/></out></xsl:template>",
     "<a x=\"1\"><b>t</b><c>u</c></a>",
     "<out>tu</out>"},
    {"shallow-copy attributes by rule",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"shallow-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"m\"/></out></xsl:template><xsl:template match=\"@y\" mode=\"m\"><xsl:attribute name=\"z\" select=\".\"/></xsl:template>",
     "<a x=\"1\" y=\"2\"><b y=\"3\"/></a>",
     "<out><a x=\"1\" z=\"2\"><b z=\"3\"/></a></out>"},
    {"named mode of another name keeps classic rules",
     "",
     "<xsl:mode name=\"m\" on-no-match=\"deep-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"n\"/></out></xsl:template>",
     "<a x=\"1\"><b>t</b></a>",
     "<out>t</out>"},
    {"prefixed mode names compare by namespace",
     "",
     "<xsl:mode name=\"p:m\" on-no-match=\"deep-copy\" xmlns:p=\"urn:m\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"q:m\" xmlns:q=\"urn:m\"/></out></xsl:template>",
     "<a><b>t</b></a>",
     "<out><a><b>t</b></a></out>"},
    {"default-mode on the stylesheet sets the initial mode",
     "default-mode=\"m\"",
     "<xsl:template match=\"/\" mode=\"m\"><out>M<xsl:apply-templates/></out></xsl:template><xsl:template match=\"/\"><out>U</out></xsl:template><xsl:template match=\"b\" mode=\"m\">[b in m]</xsl:template>",
     "<a><b/></a>",
     "<out>U</out>"},
    {"template without mode joins the default mode",
     "default-mode=\"m\"",
     "<xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template><xsl:template match=\"b\">[b]</xsl:template><xsl:template match=\"b\" mode=\"#unnamed\">[unnamed]</xsl:template>",
     "<a><b/></a>",
     "<out>[b]</out>"},
    {"xsl:default-mode on a literal result element",
     "",
     "<xsl:template match=\"/\"><out xsl:default-mode=\"m\"><xsl:apply-templates select=\"a/b\"/><xsl:apply-templates select=\"a/b\" mode=\"#unnamed\"/></out></xsl:template><xsl:template match=\"b\" mode=\"m\">[m]</xsl:template><xsl:template match=\"b\">[u]</xsl:template>",
     "<a><b/></a>",
     "<out>[m][u]</out>"},
    {"default-mode on xsl:template and #default",
     "",
     "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"a/b\" mode=\"m\"/></out></xsl:template><xsl:template match=\"b\" default-mode=\"m\">[m<xsl:apply-templates select=\"c\"/><xsl:apply-templates select=\"c\" mode=\"#default\"/>]</xsl:template><xsl:template match=\"c\" mode=\"#default\">[c]</xsl:template>",
     "<a><b><c/></b></a>",
     "<out>[m]</out>"},
    {"#unnamed default-mode inside a named one",
     "default-mode=\"m\"",
     "<xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template><xsl:template match=\"b\" mode=\"#unnamed\"><x default-mode=\"ignored-on-lre\" xsl:default-mode=\"#unnamed\"><xsl:apply-templates/></x></xsl:template><xsl:template match=\"c\" mode=\"#unnamed\">[c]</xsl:template>",
     "<a><b><c/></b></a>",
     "<out/>"},
    {"Q{} mode names",
     "",
     "<xsl:mode name=\"Q{urn:m}m\" on-no-match=\"deep-copy\"/><xsl:template match=\"/\"><out><xsl:apply-templates mode=\"p:m\" xmlns:p=\"urn:m\"/></out></xsl:template>",
     "<a>t</a>",
     "<out><a>t</a></out>"},
};

// Gives the row's serialized result, or a marker when there is none. The marker is an unclosed
// tag, so a failed run can neither equal an expected string nor pass xmllint.
std::string result_of(const ModeCase &c) {
  std::string templates = std::string("<xsl:output omit-xml-declaration=\"yes\"/>") + c.body;
  return xslttest::run_templates(templates, c.source, "3.0", c.attributes).value_or("<failed>");
}

// Strips newlines and spaces from both ends and leaves inner whitespace alone, so a final newline
// from the serializer does not matter but added indentation would still show.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(0, 1);
  return text;
}

TEST(ModeDeclarations, OnNoMatchAndDefaultModes) {
  // EXPECT rather than ASSERT, so one bad row does not hide those after it; the label says which
  // row it was.
  for (const ModeCase &c : kCases) EXPECT_EQ(trimmed(result_of(c)), c.expected) << c.label;
}

TEST(ModeDeclarations, FailNamesTheModeAndTheCode) {
  // Both sheets have a rule for the root, so the run starts normally and fails only at the next
  // node: the text t in the unnamed mode, the element a in mode m.
  const char *sheets[] = {
      "<xsl:mode on-no-match=\"fail\"/><xsl:template match=\"/\"><xsl:apply-templates select=\"//text()\"/></xsl:template>",
      "<xsl:mode name=\"m\" on-no-match=\"fail\"/><xsl:template match=\"/\"><xsl:apply-templates mode=\"m\"/></xsl:template>",
  };
  for (const char *body : sheets) {
    xslttest::XsltPtr xslt = xslttest::parse(xslttest::stylesheet(body, "3.0"));
    xslttest::DocumentPtr doc = xslttest::parse_document("<a>t</a>");
    // Compiling has to succeed, because on-no-match="fail" is a legal declaration and the error
    // belongs to the run.
    ASSERT_TRUE(xslt && doc) << body;
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    EXPECT_EQ(text, nullptr) << body;
    // The check above does not end the test, so a string returned against expectation is still
    // released here.
    quorvel_free_string(text);
    // Searches for the code anywhere in the message, which leaves the wording around it free.
    EXPECT_NE(std::string(quorvel_last_error()).find("XTDE0555"), std::string::npos) << quorvel_last_error();
  }
}

// Every output of the table parses again with libxml2, namespaces checked.
TEST(ModeDeclarations, OutputsParseWithNamespaces) {
  // Without an executable xmllint at this path the test is skipped, not failed.
  if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  xslttest::ScratchFolder folder;
  for (const ModeCase &c : kCases) {
    // Writes the untrimmed result. Each row is checked before the next one is written under the
    // same name.
    std::string path = folder.write("out.xml", result_of(c));
    int status = 0;
    // The redirection brings xmllint's complaints into the captured text, which only explains a
    // failure; the exit status decides it.
    std::string errors = xslttest::command_output("/usr/bin/xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << c.label << ": " << errors;
  }
}

}  // namespace

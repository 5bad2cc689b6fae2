// XSLT 2.0 and 3.0 stylesheets whose serialized results this library writes
// byte for byte as Saxon-HE does: the layout of indented XML (three spaces a
// level, no indentation where text was met, long start tags one attribute to
// a line), the XML declaration running on into the markup and the document
// type declaration's lines; of a run of white-space-only text nodes written
// one after another only the last (the text of a source copied by the built-
// in rules, as in Schematron reports); suppress-indentation; the json and
// adaptive output methods; XHTML for HTML5 (the document type line running on
// into the root's start tag, empty tags closed by "/>", the Content-Type meta
// element beside one naming the character set); characters the output
// encoding cannot hold as hexadecimal references; the html method's no-break
// space as "&nbsp;"; a line break before a document type declaration that
// nothing precedes; sorting by a language's order of letters;
// exclude-result-prefixes="#all" leaving namespaces declared further in.
// Each case is NAME.xsl,
// NAME.xml and Saxon-HE's output NAME.out in tests/data/xslt/saxon_written;
// where Saxon-HE is installed it runs the same files and must still write
// NAME.out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xsltproc_oracle.h"

namespace {

constexpr const char *kSaxonJar = "/usr/share/java/Saxon-HE.jar";

std::string case_folder() { return std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/saxon_written"; }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool saxon_installed() { return std::filesystem::exists(kSaxonJar) && std::filesystem::exists("/usr/bin/java"); }

class SaxonWritten : public ::testing::TestWithParam<const char *> {};

TEST_P(SaxonWritten, ByteForByte) {
  const std::string name = GetParam();
  const std::string expected = read_file(case_folder() + "/" + name + ".out");
  ASSERT_FALSE(expected.empty()) << name;
  EXPECT_EQ(xslttest::library_result(name + ".xsl", name + ".xml", case_folder()), expected);
  if (!saxon_installed()) return;
  EXPECT_EQ(xslttest::command_output("cd '" + case_folder() + "' && java -cp " + kSaxonJar +
                                     " net.sf.saxon.Transform -s:" + name + ".xml -xsl:" + name + ".xsl 2>/dev/null"),
            expected)
      << "Saxon-HE no longer writes " << name << ".out";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaxonWritten,
                         ::testing::Values("layout_rules", "attribute_wrap", "declaration_line", "svrl_report",
                                           "junit_report", "grouped_orders", "suppressed_indentation", "text_first", "map_contents", "json_values",
                                           "adaptive_values", "schematron_text_runs", "csv_report",
                                           "xhtml5_empty_tags", "ascii_references", "latin1_references",
                                           "doctype_standalone", "character_maps", "tunnel_next_match",
                                           "namespace_copies", "html5_publishing", "number_formats",
                                           "regex_groups", "jats_xhtml_legacy_doctype", "jats_html5",
                                           "test_report_iterate", "business_rules", "topic_xhtml",
                                           "svrl_abstract_patterns", "tei_letter_html5", "identity_shallow_copy",
                                           "grouped_sections", "key_index_text", "cdata_sections", "xml_to_json",
                                           "grouping_all_modes", "functions_and_maps", "svrl_diagnostics",
                                           "fixed_width_latin1"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// The json method writes one item; a sequence of more has no JSON form.
TEST(SaxonWritten, JsonMethodRefusesSeveralItems) {
  xslttest::XsltPtr xslt = xslttest::parse(
      "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='json'/>"
      "<xsl:template match='/'><xsl:sequence select='1, 2'/></xsl:template></xsl:stylesheet>");
  ASSERT_TRUE(xslt);
  xslttest::DocumentPtr doc = xslttest::parse_document("<r/>");
  EXPECT_EQ(quorvel_xslt_apply_string(xslt.get(), doc.get()), nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("SERE0023"), std::string::npos) << quorvel_last_error();
}

}  // namespace

// Stylesheets of several modules run from files, as real XSLT 2.0 and 3.0
// applications are: base and document URIs reported as absolute "file:"
// URIs with their reserved characters escaped, whatever the folder is
// called; resources resolved against the module that names them; import
// precedence across includes; namespaces, URI attributes and the DTD's
// defaulted namespace declarations in the result. Each case is a folder of
// tests/data/xslt/applications with the expected output beside it; where
// Saxon-HE is installed it runs the same files and must agree, up to the
// differences listed with the case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

constexpr const char *kSaxonJar = "/usr/share/java/Saxon-HE.jar";

std::string data_folder(const std::string &name) {
  return std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/applications/" + name;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string without_final_newline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The folder's URI as a "file:" URI with a trailing slash: each byte
// beyond printable ASCII and each space or '%' escaped.
std::string folder_uri(const std::string &path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "/";
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Saxon's output and this library's brought to one form for comparison:
// no XML declaration, no white space between tags (indentation), no
// Content-Type meta element (Saxon adds one to an HTML head), and "file:/"
// spelt "file:///" as this library does.
std::string comparable(std::string text) {
  if (text.rfind("<?xml", 0) == 0) text.erase(0, text.find("?>") + 2);
  while (!text.empty() && text.front() == '\n') text.erase(0, 1);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '>') {
      out += '>';
      size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\n')) ++j;
      if (j < text.size() && text[j] == '<') i = j - 1;
      continue;
    }
    out += text[i];
  }
  for (size_t at = out.find("<meta http-equiv=\"Content-Type\""); at != std::string::npos;
       at = out.find("<meta http-equiv=\"Content-Type\""))
    out.erase(at, out.find('>', at) - at + 1);
  out = replace_all(out, "file:///", "file:/");
  return without_final_newline(replace_all(out, "file:/", "file:///"));
}

bool saxon_installed() { return std::filesystem::exists(kSaxonJar) && std::filesystem::exists("/usr/bin/java"); }

std::string saxon_result(const std::string &directory, const std::string &stylesheet, const std::string &source) {
  return xslttest::command_output("cd '" + directory + "' && java -cp " + kSaxonJar + " net.sf.saxon.Transform '-s:" +
                                  source + "' '-xsl:" + stylesheet + "' 2>/dev/null");
}

struct FileCase {
  const char *name;
  const char *folder;      // under tests/data/xslt/applications
  const char *stylesheet;  // relative to the folder
  const char *source;
  const char *expected;  // file of the expected output
  const char *saxon_differs;  // why Saxon-HE writes something else; NULL when it agrees
};

constexpr FileCase kCases[] = {
    // Templates, variables, parameters, functions, attribute sets, decimal
    // formats and character maps of the principal module outrank those of
    // a module an included module imports, the include standing last.
    {"ImportPrecedenceAcrossIncludes", "precedence", "main.xsl", "in.xml", "expected.out", nullptr},
    // Each include and import resolves against its own module; a document
    // named by a parameter of an included module against that module.
    {"ModulesResolveAgainstThemselves", "modules", "main.xsl", "in.xml", "expected.out", nullptr},
    // URI attributes of the html method: only bytes beyond printable ASCII
    // are escaped (a space stays), on the HTML 4.01 URI attributes only.
    {"HtmlUriAttributes", "output", "html_uris.xsl", "empty.xml", "html_uris.out", nullptr},
    {"XhtmlUriAttributes", "output", "xhtml_uris.xsl", "empty.xml", "xhtml_uris.out", nullptr},
    // xsl:copy copy-namespaces="no" keeps only the namespace the name needs.
    {"CopyWithoutNamespaces", "output", "copy_namespaces.xsl", "tei.xml", "copy_namespaces.out", nullptr},
    {"DateTimeStamp", "output", "date_time_stamp.xsl", "empty.xml", "date_time_stamp.out", nullptr},
    // A namespace declaration and an attribute in it, both defaulted by the
    // DTD (as DITA topics have them).
    {"DefaultedNamespaceBindsDefaultedAttribute", "output", "copy.xsl", "dita_topic.xml", "copy.out", nullptr},
    // An abstract Schematron pattern expanded by a template that finds
    // each parameter by its position, by xsl:iterate, by recursion over
    // following siblings and by a recursive function.
    // Documents read by document() and doc() get the attributes their DTD
    // defaults, from the external subset too.
    {"DtdDefaultsInReadDocuments", "defaults", "read.xsl", "start.xml", "expected.out", nullptr},
    {"AbstractPatternExpansion", "expansion", "expand.xsl", "abstract.sch", "expected.out", nullptr},
};

void PrintTo(const FileCase &c, std::ostream *out) { *out << c.name; }

class ApplicationFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(ApplicationFiles, AsExpectedAndAsSaxon) {
  const FileCase &c = GetParam();
  xslttest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  std::filesystem::copy(data_folder(c.folder), scratch.path(), std::filesystem::copy_options::recursive);
  const std::string expected = without_final_newline(read_file(data_folder(c.folder) + "/" + c.expected));
  EXPECT_EQ(without_final_newline(xslttest::library_result(c.stylesheet, c.source, scratch.path())), expected);
  if (!saxon_installed()) return;
  const std::string oracle = comparable(saxon_result(scratch.path(), c.stylesheet, c.source));
  if (c.saxon_differs)
    EXPECT_NE(oracle, comparable(expected)) << "Saxon-HE now agrees; drop the reason: " << c.saxon_differs;
  else
    EXPECT_EQ(oracle, comparable(expected)) << "Saxon-HE disagrees with the expected text";
}

INSTANTIATE_TEST_SUITE_P(Applications, ApplicationFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// The URI functions in folders of several names (a space, a non-ASCII
// letter, a '%'), the stylesheet and the source named by relative paths
// from the folder above: every URI comes out absolute and escaped, and the
// escaped URIs lead back to the files.
TEST(ApplicationFiles, UrisAreAbsoluteAndEscaped) {
  const std::string expected = without_final_newline(read_file(data_folder("uris") + "/expected.out"));
  for (const char *name : {"plain", "with space", "caf\xC3\xA9", "100%"}) {
    xslttest::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path() + "/" + name;
    std::filesystem::copy(data_folder("uris"), folder, std::filesystem::copy_options::recursive);
    const std::string sheet = std::string(name) + "/main.xsl", source = std::string(name) + "/in put.xml";
    const std::string want = replace_all(expected, "{dir}", folder_uri(folder));
    EXPECT_EQ(without_final_newline(xslttest::library_result(sheet, source, scratch.path())), want) << name;
    if (!saxon_installed()) continue;
    // Kept differences: Saxon writes a "%" and a non-ASCII letter of a
    // folder name as they stand (an IRI, not a URI); this library escapes
    // them (RFC 3986 §2.1), so those folders are left out of the comparison.
    if (std::string(name) != "plain" && std::string(name) != "with space") continue;
    EXPECT_EQ(comparable(saxon_result(scratch.path(), sheet, source)), comparable(want)) << name;
  }
}

}  // namespace

// Secondary results (exsl:document, xsl:result-document): written where the
// caller says — files resolved against a base or the principal output's
// location, or a writer that keeps them in memory — with their own output
// settings, compared file by file with what xsltproc writes; each one that
// cannot be written reported by name. And extension elements the library
// does not implement: an error once instantiated without xsl:fallback.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "markup_normalise.h"
#include "support/alloc_failure.h"
#include "peer_process.h"
#include "quorvel.h"
#include "transform_run.h"
#include "xslt_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;

// Every regular file under the directory, by path relative to it.
void collect_files(const std::string &root, const std::string &relative, Files *files) {
  DIR *dir = opendir((root + "/" + relative).c_str());
  if (!dir) return;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat info {};
    if (stat((root + "/" + path).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      collect_files(root, path, files);
    else
      (*files)[path] = xslttest::read_text_file(root + "/" + path);
  }
  closedir(dir);
}

Files files_under(const std::string &root) {
  Files files;
  collect_files(root, "", &files);
  return files;
}

constexpr const char *kExsltRoot =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">";

// One document per output method and setting.
const std::string kSettingsSheet = std::string(kExsltRoot) +
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\">"
    "<html><body>main <xsl:value-of select=\"element-available('exsl:document')\"/></body></html>"
    "<exsl:document href=\"sub/a.html\"><html><body>a \xC3\xA9</body></html></exsl:document>"
    "<exsl:document href=\"sub/b.xml\" indent=\"yes\"><r><s>b \xC3\xA9</s></r></exsl:document>"
    "<exsl:document href=\"sub/c.html\" method=\"html\" doctype-public=\"-//W3C//DTD HTML 4.01//EN\">"
    "<html><body>c<br/></body></html></exsl:document>"
    "<exsl:document href=\"sub/d.txt\" method=\"text\">d text &lt;<xsl:value-of select=\"/doc/@n\"/></exsl:document>"
    "<exsl:document href=\"sub/e.xml\" omit-xml-declaration=\"yes\" encoding=\"ISO-8859-1\">"
    "<e>\xC3\xA9</e></exsl:document>"
    "<exsl:document href=\"{concat('sub/f', /doc/@n, '.xml')}\" doctype-system=\"f.dtd\" encoding=\"ISO-8859-1\" "
    "standalone=\"yes\"><e>\xC3\xA9</e></exsl:document>"
    "</xsl:template></xsl:stylesheet>";

// A chunking stylesheet as the DocBook and Mallard ones are: a page per
// chapter and per section in a directory per chapter, each page linking to
// the others with relative hrefs, and an index written from inside another
// secondary result.
const std::string kChunkSheet = std::string(kExsltRoot) +
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\"><html><body><xsl:apply-templates select=\"book/chapter\" mode=\"toc\"/></body></html>"
    "<xsl:apply-templates select=\"book/chapter\"/></xsl:template>"
    "<xsl:template match=\"chapter\" mode=\"toc\"><a href=\"ch{position()}/index.html\"><xsl:value-of "
    "select=\"@title\"/></a></xsl:template>"
    "<xsl:template match=\"chapter\"><xsl:variable name=\"dir\" select=\"concat('ch', position(), '/')\"/>"
    "<exsl:document href=\"{$dir}index.html\" method=\"html\" encoding=\"UTF-8\" indent=\"no\">"
    "<html><head><title><xsl:value-of select=\"@title\"/></title></head><body>"
    "<xsl:for-each select=\"section\"><p><a href=\"s{position()}.html\"><xsl:value-of select=\".\"/></a></p>"
    "</xsl:for-each><a href=\"../index.html\">up</a></body></html>"
    "<exsl:document href=\"toc.xml\" indent=\"yes\"><toc><xsl:for-each select=\"section\">"
    "<entry n=\"{position()}\"><xsl:value-of select=\".\"/></entry></xsl:for-each></toc></exsl:document>"
    "</exsl:document>"
    "<xsl:for-each select=\"section\">"
    "<exsl:document href=\"{$dir}s{position()}.html\" method=\"xml\" omit-xml-declaration=\"yes\" "
    "doctype-public=\"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "doctype-system=\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><h1><xsl:value-of select=\".\"/></h1>"
    "<xsl:if test=\"following-sibling::section\"><a href=\"s{position() + 1}.html\">next</a></xsl:if>"
    "</body></html></exsl:document></xsl:for-each></xsl:template></xsl:stylesheet>";

std::string chunk_source() {
  std::string text = "<book>";
  for (int c = 1; c <= 6; ++c) {
    text += "<chapter title=\"Chapter " + std::to_string(c) + " &amp; more\">";
    for (int s = 1; s <= c + 1; ++s) text += "<section>Section " + std::to_string(c) + "." + std::to_string(s) + " \xE2\x80\x94 <b>x</b></section>";
    text += "</chapter>";
  }
  return text + "</book>";
}

// The files the library writes with quorvel_xslt_transform_file into
// dir/mine, and those xsltproc writes with -o into dir/peer.
struct BothRuns {
  Files mine;
  Files peer;
  QuorvelStatus status;
};

BothRuns run_both(const xslttest::ScratchDirectory &dir, const std::string &sheet, const std::string &source) {
  xslttest::write_text_file(dir.path() + "/t.xsl", sheet);
  xslttest::write_text_file(dir.path() + "/s.xml", source);
  BothRuns runs{};
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file((dir.path() + "/t.xsl").c_str()));
  EXPECT_NE(xslt, nullptr) << quorvel_last_error();
  if (!xslt) return runs;
  runs.status = quorvel_xslt_transform_file(xslt.get(), (dir.path() + "/s.xml").c_str(),
                                            (dir.path() + "/mine/main.html").c_str(), nullptr, 0);
  int status = 0;
  xslttest::command_output(std::string(xslttest::kXsltprocPath) + " --nonet -o '" + dir.path() + "/peer/main.html' '" +
                               dir.path() + "/t.xsl' '" + dir.path() + "/s.xml' 2>&1",
                           &status);
  EXPECT_EQ(status, 0);
  runs.mine = files_under(dir.path() + "/mine");
  runs.peer = files_under(dir.path() + "/peer");
  return runs;
}

std::set<std::string> names_of(const Files &files) {
  std::set<std::string> names;
  for (const auto &[name, content] : files) names.insert(name);
  return names;
}

// The same file names, and for each the same markup (parsed as its method
// wrote it) or the same text.
void expect_same_files(const Files &peer, const Files &mine, const std::set<std::string> &html_files,
                       const std::set<std::string> &exact_files = {}) {
  ASSERT_EQ(names_of(peer), names_of(mine));
  for (const auto &[name, expected] : peer) {
    const std::string &actual = mine.at(name);
    if (exact_files.count(name)) {
      EXPECT_EQ(expected, actual) << name;
      continue;
    }
#ifdef QUORVEL_HAVE_LIBXML2
    bool html = html_files.count(name) != 0;
    std::string error;
    std::vector<std::string> want = xslttest::normalised_markup(expected, html, &error);
    ASSERT_FALSE(want.empty()) << name << ": " << error;
    std::vector<std::string> got = xslttest::normalised_markup(actual, html, &error);
    ASSERT_FALSE(got.empty()) << name << ": " << error << "\n" << actual;
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << name << "\n" << actual;
#else
    (void)html_files;
#endif
    // The declaration, the document type and the encoding are the
    // settings' own, written as xsltproc writes them.
    auto first_line = [](const std::string &text) { return text.substr(0, text.find('\n')); };
    if (expected.rfind("<?xml", 0) == 0 || expected.rfind("<!DOCTYPE", 0) == 0)
      EXPECT_EQ(first_line(expected), first_line(actual)) << name;
    else
      EXPECT_NE(actual.rfind("<?xml", 0), 0u) << name << " has a declaration xsltproc does not write";
  }
}

TEST(SecondaryOutput, SettingsOfEachDocumentAsXsltproc) {
  if (!xslttest::xsltproc_available()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchDirectory dir;
  BothRuns runs = run_both(dir, kSettingsSheet, "<doc n=\"7\"/>");
  EXPECT_EQ(runs.status, QUORVEL_OK) << quorvel_last_error();
  EXPECT_EQ(runs.mine.count("sub/f7.xml"), 1u);
  // The ISO-8859-1 documents hold the byte E9.
  EXPECT_NE(runs.mine["sub/e.xml"].find("\xE9"), std::string::npos) << runs.mine["sub/e.xml"];
  // The text and the ISO-8859-1 document without declaration are compared
  // byte for byte.
  expect_same_files(runs.peer, runs.mine, {"main.html", "sub/a.html", "sub/c.html"}, {"sub/d.txt", "sub/e.xml"});
}

TEST(SecondaryOutput, ChunkedBookAsXsltproc) {
  if (!xslttest::xsltproc_available()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchDirectory dir;
  BothRuns runs = run_both(dir, kChunkSheet, chunk_source());
  EXPECT_EQ(runs.status, QUORVEL_OK) << quorvel_last_error();
  EXPECT_EQ(runs.mine.size(), 1u + 6 * 2 + (2 + 3 + 4 + 5 + 6 + 7));
  std::set<std::string> html{"main.html"};
  for (int c = 1; c <= 6; ++c) html.insert("ch" + std::to_string(c) + "/index.html");
  expect_same_files(runs.peer, runs.mine, html);
}

// Secondary results kept by a writer: each href resolved against the base,
// no file written.
struct Kept {
  Files results;
  std::string refuse;  // an href the writer refuses
};

int keep_result(const char *href, const char *data, size_t length, void *user_data) {
  auto *kept = static_cast<Kept *>(user_data);
  if (kept->refuse == href) return 1;
  kept->results[href] = std::string(data, length);
  return 0;
}

TEST(SecondaryOutput, WriterReceivesEveryResultAndItsBytes) {
  xslttest::ScratchDirectory dir;
  xslttest::XsltPtr xslt = xslttest::parse(kChunkSheet);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document(chunk_source());
  Kept kept;
  std::string base = dir.path() + "/out/main.html";
  QuorvelXsltOutput output{base.c_str(), keep_result, &kept};
  char *text = nullptr;
  ASSERT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text), QUORVEL_OK)
      << quorvel_last_error();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("ch6/index.html"), std::string::npos);
  quorvel_free_string(text);
  EXPECT_EQ(kept.results.size(), 6u * 2 + 27);
  std::string s2 = kept.results[dir.path() + "/out/ch2/s2.html"];
  EXPECT_EQ(s2.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"", 0), 0u) << s2;
  EXPECT_NE(s2.find("<h1>Section 2.2 \xE2\x80\x94 x</h1>"), std::string::npos) << s2;
  EXPECT_NE(kept.results[dir.path() + "/out/ch3/toc.xml"].find("<entry n=\"4\">Section 3.4"), std::string::npos);
  EXPECT_TRUE(files_under(dir.path()).empty());

  // The same results on disk under a directory given as the base.
  std::string directory = dir.path() + "/disk/";
  QuorvelXsltOutput to_disk{directory.c_str(), nullptr, nullptr};
  ASSERT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &to_disk, &text), QUORVEL_OK);
  quorvel_free_string(text);
  Files disk = files_under(dir.path() + "/disk");
  ASSERT_EQ(disk.size(), kept.results.size());
  for (const auto &[name, content] : disk) EXPECT_EQ(kept.results[dir.path() + "/out/" + name], content) << name;
}

TEST(SecondaryOutput, EachResultNotWrittenIsReportedByName) {
  xslttest::ScratchDirectory dir;
  xslttest::XsltPtr xslt = xslttest::parse(kChunkSheet);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document(chunk_source());
  Kept kept;
  kept.refuse = "out/ch4/s1.html";
  QuorvelXsltOutput output{"out/", keep_result, &kept};
  char *text = nullptr;
  EXPECT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text), QUORVEL_ERROR_IO);
  ASSERT_NE(text, nullptr) << "the principal result is kept";
  quorvel_free_string(text);
  EXPECT_NE(std::string(quorvel_last_error()).find("out/ch4/s1.html"), std::string::npos) << quorvel_last_error();
  EXPECT_EQ(kept.results.size(), 6u * 2 + 27 - 1);

  // On disk: a file where a directory should be stops two pages.
  xslttest::write_text_file(dir.path() + "/ch2", "in the way");
  std::string base = dir.path() + "/";
  QuorvelXsltOutput to_disk{base.c_str(), nullptr, nullptr};
  EXPECT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &to_disk, &text), QUORVEL_ERROR_IO);
  quorvel_free_string(text);
  std::string message = quorvel_last_error();
  EXPECT_NE(message.find(dir.path() + "/ch2/index.html"), std::string::npos) << message;
  EXPECT_NE(message.find(dir.path() + "/ch2/s3.html"), std::string::npos) << message;
  EXPECT_NE(xslttest::read_text_file(dir.path() + "/ch3/s1.html").find("Section 3.1"), std::string::npos);

  EXPECT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_xslt_transform_file(xslt.get(), (dir.path() + "/missing.xml").c_str(),
                                        (dir.path() + "/o.html").c_str(), nullptr, 0),
            QUORVEL_ERROR_PARSE);
}

TEST(SecondaryOutput, ResultDocumentHrefIsATemplateAndItsSettingsApply) {
  Kept kept;
  std::string sheet = xslttest::stylesheet(
      "<xsl:template match=\"/\"><main/><xsl:for-each select=\"r/p\">"
      "<xsl:result-document href=\"p{position()}.txt\" method=\"text\"><xsl:value-of select=\".\"/>"
      "</xsl:result-document></xsl:for-each>"
      "<xsl:result-document href=\"x.xml\" indent=\"yes\" omit-xml-declaration=\"yes\"><a><b/></a>"
      "</xsl:result-document></xsl:template>",
      "2.0");
  xslttest::XsltPtr xslt = xslttest::parse(sheet);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document("<r><p>one &lt;</p><p>two</p></r>");
  QuorvelXsltOutput output{nullptr, keep_result, &kept};
  char *text = nullptr;
  ASSERT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text), QUORVEL_OK);
  quorvel_free_string(text);
  EXPECT_EQ(kept.results["p1.txt"], "one <");
  EXPECT_EQ(kept.results["p2.txt"], "two");
  EXPECT_EQ(kept.results["x.xml"], "<a>\n   <b/>\n</a>\n");
}

// An extension element of a namespace the stylesheet declares as an
// extension namespace: its fallback runs in its place, and without one
// its instantiation fails the transform with its name and line.
TEST(ExtensionElements, UnknownOnesFailOnlyWhenInstantiatedWithoutFallback) {
  const std::string root =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:ext=\"urn:example:ext\" xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"ext\">\n";
  struct Case {
    std::string body;
    std::string expected;  // "" for a failed transform
  } cases[] = {
      {"<xsl:template match=\"/\"><out><ext:write/></out></xsl:template>", ""},
      {"<xsl:template match=\"/\"><out><ext:write><xsl:fallback>fb</xsl:fallback></ext:write></out></xsl:template>",
       "fb"},
      {"<xsl:template match=\"/\"><out><ext:write><xsl:fallback/></ext:write>x</out></xsl:template>", "x"},
      {"<xsl:template match=\"/\"><out>y</out></xsl:template><xsl:template match=\"nothing\"><ext:write/></xsl:template>",
       "y"},
      {"<xsl:template match=\"/\"><out><xsl:value-of select=\"concat(element-available('ext:write'), ' ', "
       "element-available('exsl:document'), ' ', element-available('xsl:for-each'), ' ', "
       "element-available('exsl:nothing'))\"/></out></xsl:template>",
       "false true true false"},
      // Not an extension namespace: a literal result element.
      {"<xsl:template match=\"/\"><out><exsl:other>z</exsl:other></out></xsl:template>", "<exsl:other"},
  };
  for (const Case &c : cases) {
    std::string text = xslttest::apply_text(root + c.body + "</xsl:stylesheet>", "<r/>");
    if (c.expected.empty()) {
      EXPECT_EQ(text, "<null>") << c.body;
      std::string message = quorvel_last_error();
      EXPECT_NE(message.find("ext:write"), std::string::npos) << message;
      EXPECT_NE(message.find("line 2"), std::string::npos) << message;
    } else {
      EXPECT_NE(text.find(c.expected), std::string::npos) << c.body << "\n" << text;
    }
  }
}

}  // namespace

namespace {

int discard_result(const char *, const char *, size_t, void *) { return 0; }

// Secondary results and the EXSLT functions with each allocation failing
// in turn: a status or NULL, never a crash or a leak.
TEST(SecondaryOutput, SurvivesAllocationFailures) {
  const std::string sheet = std::string(kExsltRoot) +
      "<xsl:template match=\"/\"><main/><exsl:document href=\"a/{name(*)}.xml\" indent=\"yes\" "
      "doctype-system=\"x.dtd\"><x><exsl:document href=\"n.txt\" method=\"text\">t&lt;</exsl:document>"
      "</x></exsl:document><e><xsl:value-of select=\"concat(date:add('2024-01-31T10:00:00Z', 'P1M'), "
      "date:difference('2024', '2026-05'), str:align('a', '---', 'center'), count(str:split('a b')), "
      "math:constant('PI', 5), count(set:distinct(//node())), count(dyn:map(//*, 'name()')))\" "
      "xmlns:date=\"http://exslt.org/dates-and-times\" xmlns:str=\"http://exslt.org/strings\" "
      "xmlns:math=\"http://exslt.org/math\" xmlns:set=\"http://exslt.org/sets\" "
      "xmlns:dyn=\"http://exslt.org/dynamic\"/></e></xsl:template></xsl:stylesheet>";
  xslttest::XsltPtr xslt = xslttest::parse(sheet);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document("<r><s/></r>");
  QuorvelXsltOutput output{"base/", discard_result, nullptr};
  long points = qvtest::run_with_alloc_failures([&](long) {
    char *text = nullptr;
    QuorvelStatus status = quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text);
    EXPECT_TRUE(status == QUORVEL_OK || status == QUORVEL_ERROR_INVALID || status == QUORVEL_ERROR_IO) << status;
    EXPECT_EQ(text != nullptr, status != QUORVEL_ERROR_INVALID);
    quorvel_free_string(text);
  });
  EXPECT_GT(points, 50);
}

}  // namespace

namespace {

// One secondary result per output attribute, each written over content
// that shows the attribute's effect: a head, an empty element and a
// non-ASCII character, under a root named html where the row says so.
struct SettingRow {
  const char *file;
  const char *attributes;
  bool html_root;
};

constexpr SettingRow kSettingRows[] = {
    {"none.out", "", false},
    {"root-html.out", "", true},
    {"html.out", "method=\"html\"", true},
    {"html-page.out", "method=\"html\"", false},
    {"xml.out", "method=\"xml\"", true},
    {"text.out", "method=\"text\"", false},
    {"text-latin1.out", "method=\"text\" encoding=\"ISO-8859-1\"", false},
    {"latin1.out", "encoding=\"ISO-8859-1\"", false},
    {"html-latin1.out", "method=\"html\" encoding=\"ISO-8859-1\"", true},
    {"indent.out", "indent=\"yes\"", false},
    {"html-indent.out", "method=\"html\" indent=\"yes\"", true},
    {"omit.out", "omit-xml-declaration=\"yes\"", false},
    {"public.out", "doctype-public=\"-//A//DTD B//EN\" doctype-system=\"b.dtd\"", false},
    {"system.out", "doctype-system=\"c.dtd\"", false},
    {"html-public.out", "method=\"html\" doctype-public=\"-//W3C//DTD HTML 4.01//EN\"", true},
    {"media.out", "method=\"html\" media-type=\"application/xhtml+xml\"", true},
    {"standalone.out", "standalone=\"yes\"", false},
};

std::string setting_content(bool html_root) {
  const char *root = html_root ? "html" : "page";
  return std::string("<") + root + "><head><title>t</title></head><body><p>caf\xC3\xA9 \xE2\x80\x94<br/></p><hr/></body></" +
         root + ">";
}

// The principal output's settings, which exsl:document does not take.
constexpr const char *kPrincipalOutput =
    "<xsl:output method=\"html\" encoding=\"ISO-8859-1\" indent=\"yes\" doctype-public=\"-//X//DTD Y//EN\" "
    "media-type=\"text/plain\"/>";

std::string exsl_settings_sheet() {
  std::string body;
  for (const SettingRow &row : kSettingRows)
    body += std::string("<exsl:document href=\"") + row.file + "\" " + row.attributes + ">" +
            setting_content(row.html_root) + "</exsl:document>";
  return std::string(kExsltRoot) + kPrincipalOutput + "<xsl:template match=\"/\"><main/>" + body +
         "</xsl:template></xsl:stylesheet>";
}

// Each attribute of exsl:document as xsltproc writes it, byte for byte: the
// attributes the element leaves out take their method's defaults, not the
// stylesheet's xsl:output.
TEST(SecondaryOutput, ExslDocumentAttributesAsXsltproc) {
  if (!xslttest::xsltproc_available()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchDirectory dir;
  BothRuns runs = run_both(dir, exsl_settings_sheet(), "<doc/>");
  EXPECT_EQ(runs.status, QUORVEL_OK) << quorvel_last_error();
  ASSERT_EQ(names_of(runs.peer), names_of(runs.mine));
  for (const auto &[name, expected] : runs.peer) {
    if (name == "main.html") continue;
    std::string mine = runs.mine[name];
    // Kept difference: the html method puts the content-type meta first in
    // any head (XSLT 1.0 section 16.2; Saxon does too); xsltproc only under
    // a root named html.
    if (name == "html-page.out") {
      const std::string meta = "\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n";
      const size_t at = mine.find(meta);
      ASSERT_NE(at, std::string::npos) << mine;
      mine.erase(at, meta.size());
      const size_t title_end = mine.find("</title>\n");
      if (title_end != std::string::npos) mine.erase(title_end + 8, 1);
    }
    // Kept difference: that meta names the media-type parameter's type
    // (XSLT and XQuery Serialization, html method); xsltproc always
    // writes text/html.
    if (name == "media.out") {
      const size_t at = mine.find("application/xhtml+xml; charset");
      ASSERT_NE(at, std::string::npos) << mine;
      mine.replace(at, std::strlen("application/xhtml+xml"), "text/html");
    }
    EXPECT_EQ(expected, mine) << name;
  }
}

}  // namespace

namespace {

// xsl:result-document takes the output definition its format names (by
// expanded name), else the unnamed one, and its own attributes over it; a
// named definition leaves the principal result alone.
constexpr const char *kDefinitions =
    "<xsl:output method=\"xml\" indent=\"yes\" encoding=\"ISO-8859-1\" doctype-system=\"u.dtd\"/>"
    "<xsl:output name=\"h\" method=\"html\" doctype-public=\"-//W3C//DTD HTML 4.01//EN\"/>"
    "<xsl:output name=\"t\" method=\"text\"/>"
    "<xsl:output name=\"f:x\" xmlns:f=\"urn:f\" omit-xml-declaration=\"yes\"/>";

struct DefinitionRow {
  const char *file;
  const char *attributes;
  const char *starts;    // the text begins so ("" for no check)
  const char *contains;  // and holds this
  const char *absent;    // and not this ("" for no check)
};

constexpr DefinitionRow kDefinitionRows[] = {
    {"none", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE page\n  SYSTEM \"u.dtd\">\n<page>\n",
     "\n   <head>", "<br>"},
    {"latin1", "", "", "<p>caf\xE9<br/>\n      </p>", "\xC3"},
    {"text", "method=\"text\"", "tcaf\xE9", "", "<"},
    {"utf8", "encoding=\"UTF-8\"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "caf\xC3\xA9", "\xE9<"},
    {"flat", "indent=\"no\"", "", "<page><head>", "\n  <"},
    {"omit", "omit-xml-declaration=\"yes\"", "\n<!DOCTYPE page\n  SYSTEM \"u.dtd\">\n<page>", "", "<?xml"},
    {"system", "doctype-system=\"v.dtd\"", "", "<!DOCTYPE page\n  SYSTEM \"v.dtd\">", "u.dtd"},
    {"public", "doctype-public=\"-//P//DTD Q//EN\"", "", "<!DOCTYPE page\n  PUBLIC \"-//P//DTD Q//EN\" \"u.dtd\">",
     ""},
    {"standalone", "standalone=\"yes\"", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>", "",
     ""},
    {"html", "format=\"h\"", "<!DOCTYPE page\n  PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "caf\xC3\xA9<br></p>",
     "<?xml"},
    {"html-avt", "format=\"{concat('', 'h')}\"", "<!DOCTYPE page\n  PUBLIC", "<br>", "u.dtd"},
    {"html-xml", "format=\"h\" method=\"xml\"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<br/>", "\n  <"},
    {"html-media", "format=\"h\" media-type=\"application/xhtml+xml\"", "",
     "content=\"application/xhtml+xml; charset=UTF-8\"", ""},
    {"text-named", "format=\"t\"", "tcaf\xC3\xA9", "", "<"},
    {"text-latin1", "format=\"t\" encoding=\"ISO-8859-1\"", "tcaf\xE9", "", "<"},
    {"prefixed", "format=\"g:x\" xmlns:g=\"urn:f\"", "<page xmlns:g=\"urn:f\"><head>", "caf\xC3\xA9", "<?xml"},
};

std::string definitions_sheet() {
  std::string body;
  for (const DefinitionRow &row : kDefinitionRows)
    body += std::string("<xsl:result-document href=\"") + row.file + ".out\" " + row.attributes +
            "><page><head><title>t</title></head><body><p>caf\xC3\xA9<br/></p></body></page></xsl:result-document>";
  return xslttest::stylesheet(std::string(kDefinitions) + "<xsl:template match=\"/\"><main/>" + body +
                                  "</xsl:template>",
                              "2.0");
}

TEST(SecondaryOutput, ResultDocumentTakesItsOutputDefinition) {
  xslttest::XsltPtr xslt = xslttest::parse(definitions_sheet());
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  xslttest::DocumentPtr doc = xslttest::parse_document("<r/>");
  Kept kept;
  QuorvelXsltOutput output{"out/", keep_result, &kept};
  char *text = nullptr;
  ASSERT_EQ(quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text), QUORVEL_OK)
      << quorvel_last_error();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text).rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE main\n  SYSTEM \"u.dtd\">", 0),
            0u)
      << text;
  quorvel_free_string(text);

  // The same bytes on disk.
  xslttest::ScratchDirectory dir;
  xslttest::write_text_file(dir.path() + "/s.xml", "<r/>");
  ASSERT_EQ(quorvel_xslt_transform_file(xslt.get(), (dir.path() + "/s.xml").c_str(),
                                        (dir.path() + "/main.xml").c_str(), nullptr, 0),
            QUORVEL_OK);
  Files disk = files_under(dir.path());
  EXPECT_EQ(disk.size(), std::size(kDefinitionRows) + 2);
  for (const DefinitionRow &row : kDefinitionRows) {
    const std::string file = std::string(row.file) + ".out";
    const std::string &got = kept.results["out/" + file];
    EXPECT_EQ(got.rfind(row.starts, 0), 0u) << file << "\n" << got;
    EXPECT_NE(got.find(row.contains), std::string::npos) << file << "\n" << got;
    if (*row.absent) {
      EXPECT_EQ(got.find(row.absent), std::string::npos) << file << "\n" << got;
    }
    EXPECT_EQ(disk[file], got) << file;
  }
}

TEST(SecondaryOutput, ResultDocumentFormatWithoutDefinitionFails) {
  const char *formats[] = {"nope", "f:x", "{'T'}"};
  for (const char *format : formats) {
    std::string sheet = xslttest::stylesheet(
        std::string(kDefinitions) + "<xsl:template match=\"/\"><main/><xsl:result-document href=\"a.xml\" format=\"" +
            format + "\"><a/></xsl:result-document></xsl:template>",
        "2.0");
    EXPECT_EQ(xslttest::apply_text(sheet, "<r/>"), "<null>") << format;
    EXPECT_NE(std::string(quorvel_last_error()).find("XTDE1460"), std::string::npos) << quorvel_last_error();
  }
}

}  // namespace

namespace {

// Compiling the output definitions and writing results through them with
// each allocation failing in turn: a status or NULL, never a crash or leak.
TEST(SecondaryOutput, OutputDefinitionsSurviveAllocationFailures) {
  const std::string sheet = definitions_sheet();
  xslttest::DocumentPtr doc = xslttest::parse_document("<r/>");
  QuorvelXsltOutput output{"base/", discard_result, nullptr};
  long points = qvtest::run_with_alloc_failures([&](long) {
    xslttest::XsltPtr xslt = xslttest::parse(sheet);
    if (!xslt) return;
    char *text = nullptr;
    QuorvelStatus status = quorvel_xslt_apply_output(xslt.get(), doc.get(), nullptr, 0, &output, &text);
    EXPECT_TRUE(status == QUORVEL_OK || status == QUORVEL_ERROR_INVALID || status == QUORVEL_ERROR_IO) << status;
    quorvel_free_string(text);
  });
  EXPECT_GT(points, 100);
}

}  // namespace

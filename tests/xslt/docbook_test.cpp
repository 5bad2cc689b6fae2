// The installed DocBook XSL stylesheets (html, xhtml and fo) compile from
// their files whatever the working directory, and transform DocBook 4
// documents of this repository into what xsltproc makes of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "markup_normalise.h"
#include "xslt_fixture.h"

namespace {

constexpr const char *kDocbookXsl = "/usr/share/xml/docbook/stylesheet/docbook-xsl";

std::string data_file(const char *name) { return std::string(QUORVEL_TEST_DATA_DIR) + "/docbook/" + name; }

bool installed() { return access((std::string(kDocbookXsl) + "/html/docbook.xsl").c_str(), R_OK) == 0; }

// Compiles the flavour's docbook.xsl with the working directory set to a
// folder that is not the stylesheet's.
xslttest::XsltPtr compile_flavour(const char *flavour) {
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(chdir("/"), 0);
  std::string path = std::string(kDocbookXsl) + "/" + flavour + "/docbook.xsl";
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
  EXPECT_EQ(chdir(cwd), 0);
  return xslt;
}

// The compiled stylesheet applied to the document.
std::string apply(const QuorvelXslt *xslt, const char *document) {
  if (!xslt) return std::string("<no stylesheet: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  xslttest::DocumentPtr doc(quorvel_parse_file(data_file(document).c_str(), nullptr));
  if (!doc) return "<no document>";
  char *text = quorvel_xslt_apply_string(xslt, doc.get());
  if (!text) return std::string("<null: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  std::string result(text);
  quorvel_free_string(text);
  return result;
}

std::string transform(const char *flavour, const char *document) {
  return apply(compile_flavour(flavour).get(), document);
}

bool well_formed(const std::string &text) {
  xslttest::DocumentPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  return doc != nullptr;
}

#define REQUIRE_DOCBOOK_XSL() \
  if (!installed()) GTEST_SKIP() << "the docbook-xsl package is not installed (" << kDocbookXsl << ")"

TEST(DocbookXsl, HtmlOfABookAndAnArticle) {
  REQUIRE_DOCBOOK_XSL();
  std::string book = transform("html", "book.xml");
  for (const char *part : {"<title>The Quorvel Manual</title>", "Table of Contents", "Getting Started",
                           "Sizes", "Glossary", "int main(void)", "href=\"#ch-start\""})
    EXPECT_NE(book.find(part), std::string::npos) << part << "\n" << book.substr(0, 2000);
  std::string article = transform("html", "article.xml");
  for (const char *part : {"<title>Inline Markup</title>", "Abstract", "<code class=\"literal\">literal</code>"})
    EXPECT_NE(article.find(part), std::string::npos) << part << "\n" << article.substr(0, 2000);
}

TEST(DocbookXsl, XhtmlAndFoOfABookAreWellFormed) {
  REQUIRE_DOCBOOK_XSL();
  std::string xhtml = transform("xhtml", "book.xml");
  EXPECT_TRUE(well_formed(xhtml)) << xhtml.substr(0, 2000);
  EXPECT_NE(xhtml.find("Getting Started"), std::string::npos);
  std::string fo = transform("fo", "book.xml");
  EXPECT_TRUE(well_formed(fo)) << fo.substr(0, 2000);
  EXPECT_NE(fo.find("<fo:root"), std::string::npos);
  EXPECT_NE(fo.find("Getting Started"), std::string::npos);
}

constexpr const char *kXsltproc = "/usr/bin/xsltproc";

// xsltproc's output for the same stylesheet and document.
std::string xsltproc_output(const char *flavour, const char *document) {
  std::string command = std::string(kXsltproc) + " --nonet '" + kDocbookXsl + "/" + flavour + "/docbook.xsl' '" +
                        data_file(document) + "' 2>/dev/null";
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// Where xsltproc's output differs from this library's and Saxon-HE's alike:
// xsltproc's normalised line, the line the other two write, and why. Each
// must still be found, so the list cannot outgrow what is real.
struct KnownDifference {
  const char *flavour;
  const char *document;
  const char *xsltproc_line;
  const char *line;
  const char *reason;
};

constexpr const char *kBookDivXsltproc =
    "<{http://www.w3.org/1999/xhtml}div class=\"book\" lang=\"en\" {http://www.w3.org/XML/1998/namespace}lang=\"en\">";
constexpr const char *kBookDiv =
    "<{http://www.w3.org/1999/xhtml}div class=\"book\" {http://www.w3.org/XML/1998/namespace}lang=\"en\">";
constexpr const char *kBookDivReason =
    "xsltproc puts a lang attribute on the book's div while it writes the title page into it, after the div's "
    "first children; Saxon-HE writes the div without it, as this library does";

constexpr KnownDifference kKnownDifferences[] = {
    {"xhtml", "book.xml", kBookDivXsltproc, kBookDiv, kBookDivReason},
    {"xhtml", "reference.xml", kBookDivXsltproc, kBookDiv, kBookDivReason},
    {"xhtml", "sections.xml",
     "<{http://www.w3.org/1999/xhtml}div class=\"article\" lang=\"de\" {http://www.w3.org/XML/1998/namespace}lang=\"de\">",
     "<{http://www.w3.org/1999/xhtml}div class=\"article\" {http://www.w3.org/XML/1998/namespace}lang=\"de\">",
     "the same for an article's div"},
};

// Texts within lines that differ wherever they occur.
struct KnownTextDifference {
  const char *flavour;
  const char *xsltproc_text;
  const char *text;
  const char *reason;
};

constexpr KnownTextDifference kKnownTextDifferences[] = {
    {"fo", "font-size=\"20.736pt\"", "font-size=\"20.735999999999997pt\"",
     "a 1.0 stylesheet writes a number with the digits that tell it from every other double (XPath 1.0, "
     "string()), as Saxon-HE does; xsltproc rounds to 15 significant digits"},
};

// Replaces each occurrence of `from` in the line by `to`.
void replace_all(std::string &line, const std::string &from, const std::string &to) {
  for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
    line.replace(at, from.size(), to);
}

// xsltproc's lines with the known differences put the other way.
void accept_known_differences(const char *flavour, const char *document, std::vector<std::string> &lines) {
  for (const KnownTextDifference &known : kKnownTextDifferences)
    if (std::string(flavour) == known.flavour)
      for (std::string &line : lines) replace_all(line, known.xsltproc_text, known.text);
  for (const KnownDifference &known : kKnownDifferences) {
    if (std::string(flavour) != known.flavour || std::string(document) != known.document) continue;
    bool found = false;
    for (std::string &line : lines)
      if (line == known.xsltproc_line) {
        line = known.line;
        found = true;
      }
    EXPECT_TRUE(found) << "no longer in xsltproc's output, drop it from the list: " << known.reason;
  }
}

// Both outputs, normalised; each flavour's output is parsed the way its
// method wrote it.
void expect_as_xsltproc(const char *flavour, const QuorvelXslt *xslt, const char *document) {
  const bool html = std::string(flavour) == "html";
  std::string expected_text = xsltproc_output(flavour, document);
  ASSERT_FALSE(expected_text.empty()) << "xsltproc gave nothing for " << flavour << " " << document;
  std::string actual_text = apply(xslt, document);
  std::string error;
  std::vector<std::string> expected = xslttest::normalised_markup(expected_text, html, &error);
  ASSERT_FALSE(expected.empty()) << "xsltproc's " << flavour << " output of " << document << ": " << error;
  accept_known_differences(flavour, document, expected);
  std::vector<std::string> actual = xslttest::normalised_markup(actual_text, html, &error);
  ASSERT_FALSE(actual.empty()) << flavour << " output of " << document << ": " << error << "\n"
                               << actual_text.substr(0, 2000);
  EXPECT_EQ(xslttest::markup_differences(expected, actual), "") << flavour << " " << document;
}

// The DocBook 4 documents of this repository: a book, an article with
// inline markup, a book with parts and reference material, and an article
// with sections, figures and a German index.
constexpr const char *kDocuments[] = {"book.xml", "article.xml", "reference.xml", "sections.xml"};

#ifdef QUORVEL_HAVE_LIBXML2
constexpr bool kNormaliser = true;
#else
constexpr bool kNormaliser = false;
#endif

#define REQUIRE_XSLTPROC()                                                                   \
  REQUIRE_DOCBOOK_XSL();                                                                     \
  if (access(kXsltproc, X_OK) != 0) GTEST_SKIP() << "xsltproc is not installed (" << kXsltproc << ")"; \
  if (!kNormaliser) GTEST_SKIP() << "libxml2's development files were not found when the tests were built"

TEST(DocbookXsl, HtmlAsXsltproc) {
  REQUIRE_XSLTPROC();
  xslttest::XsltPtr xslt = compile_flavour("html");
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  for (const char *document : kDocuments) expect_as_xsltproc("html", xslt.get(), document);
}

TEST(DocbookXsl, XhtmlAsXsltproc) {
  REQUIRE_XSLTPROC();
  xslttest::XsltPtr xslt = compile_flavour("xhtml");
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  for (const char *document : kDocuments) expect_as_xsltproc("xhtml", xslt.get(), document);
}

TEST(DocbookXsl, FoAsXsltproc) {
  REQUIRE_XSLTPROC();
  xslttest::XsltPtr xslt = compile_flavour("fo");
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  for (const char *document : kDocuments) expect_as_xsltproc("fo", xslt.get(), document);
}

}  // namespace

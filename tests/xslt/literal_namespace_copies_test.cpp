// The namespace nodes a literal result element copies into the result:
// none for a namespace designated as excluded or as an extension namespace,
// wherever the designation stands (the module's xsl:stylesheet, the
// element, an element around it), and none for a namespace an alias renames,
// whichever module declares the alias. Generated stylesheets are compared
// with xsltproc: each element's expanded name and the namespaces in scope
// on it (where a declaration is written, and which prefix an aliased name
// gets, are the serializer's choice).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

// Where a namespace is designated: on the module's stylesheet element, on
// the literal element itself, or on a literal element around it.
enum class Place { kNone, kModule, kElement, kOuter };

struct Designation {
  Place place;
  const char *attribute;  // without the xsl: prefix a literal element needs
  const char *prefixes;
  // Why xsltproc's answer is not taken here, or NULL.
  const char *kept_difference = nullptr;
};

// An extension namespace names no literal element here (b is only on an
// attribute), or the element would be an extension instruction.
constexpr Designation kDesignations[] = {
    {Place::kNone, "", ""},
    {Place::kModule, "exclude-result-prefixes", "a"},
    {Place::kModule, "exclude-result-prefixes", "#default b"},
    {Place::kModule, "extension-element-prefixes", "b"},
    {Place::kElement, "exclude-result-prefixes", "b"},
    {Place::kElement, "exclude-result-prefixes", "#default a"},
    {Place::kElement, "extension-element-prefixes", "b"},
    {Place::kOuter, "extension-element-prefixes", "b",
     "xsltproc copies an extension namespace onto the literal element whose xsl:extension-element-prefixes "
     "designates it (and onto its children); XSLT 1.0 section 7.1.1 copies no extension namespace within the "
     "subtree of the designating element, as Saxon-HE does"},
    {Place::kOuter, "exclude-result-prefixes", "#default"},
};

// The view with one namespace taken out of every element's scope line,
// where the element's own name does not use it.
std::string without_namespace(std::string view, const std::string &uri) {
  std::string out;
  size_t start = 0;
  while (start < view.size()) {
    size_t end = view.find('\n', start);
    std::string line = view.substr(start, end - start);
    if (line.rfind("{" + uri + "}", 0) != 0) {
      size_t at = line.find(" " + uri + " ");
      if (at != std::string::npos) line.erase(at, uri.size() + 1);
    }
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

// The alias the importing module declares for the imported module's
// namespaces.
constexpr const char *kAliases[] = {
    "",
    "<xsl:namespace-alias stylesheet-prefix=\"d\" result-prefix=\"#default\"/>",
    "<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"b\"/>",
    "<xsl:namespace-alias stylesheet-prefix=\"d\" result-prefix=\"b\"/>",
};

// One line per element: "{uri}local" and the namespace URIs in scope on it.
std::string namespace_view(const std::string &text) {
  xslttest::DocumentPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  if (!doc) return "<does not parse>: " + text;
  std::string view;
  std::vector<std::pair<QuorvelElement *, std::map<std::string, std::string>>> pending;
  if (QuorvelElement *root = quorvel_document_root(doc.get())) pending.push_back({root, {}});
  while (!pending.empty()) {
    auto [element, scope] = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < quorvel_element_namespace_count(element); ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(element, i);
      const char *uri = quorvel_element_namespace_decl_uri(element, i);
      scope[prefix ? prefix : ""] = uri ? uri : "";
    }
    const char *local = nullptr, *prefix = nullptr, *ns = nullptr;
    quorvel_element_expanded_name(element, &local, &prefix, &ns);
    std::set<std::string> uris;
    for (const auto &binding : scope)
      if (!binding.second.empty()) uris.insert(binding.second);
    view.append("{").append(ns ? ns : "").append("}").append(local ? local : "").append(" [");
    for (const std::string &uri : uris) view.append(uri).append(" ");
    view.append("]\n");
    std::vector<QuorvelElement *> children;
    for (QuorvelElement *c = quorvel_element_first_child_any(element); c; c = quorvel_element_next_sibling_any(c))
      children.push_back(c);
    for (size_t i = children.size(); i-- > 0;) pending.push_back({children[i], scope});
  }
  return view;
}

std::string attribute_on(const Designation &d, Place where) {
  if (d.place != where) return "";
  return std::string(" ") + (where == Place::kModule ? "" : "xsl:") + d.attribute + "=\"" + d.prefixes + "\"";
}

// The imported module: literal elements in the default namespace, with a
// prefixed one inside, under the designation.
std::string imported_module(const Designation &d) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns=\"urn:d\" "
         "xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"" +
         attribute_on(d, Place::kModule) +
         ">\n<xsl:template match=\"/\"><out" + attribute_on(d, Place::kOuter) + "><page" +
         attribute_on(d, Place::kElement) + "><a:item b:flag=\"1\"><leaf/></a:item></page></out></xsl:template>\n"
         "</xsl:stylesheet>\n";
}

std::string importing_module(const char *alias) {
  return std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                     "xmlns:d=\"urn:d\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" exclude-result-prefixes=\"d a b\">\n"
                     "<xsl:import href=\"imported.xsl\"/>\n") +
         alias + "\n</xsl:stylesheet>\n";
}

TEST(LiteralNamespaceCopies, DesignationsAndAliasesAcrossModulesAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string document = folder.write("in.xml", "<in/>");
  for (const Designation &d : kDesignations)
    for (const char *alias : kAliases) {
      folder.write("imported.xsl", imported_module(d));
      std::string sheet = folder.write("main.xsl", importing_module(alias));
      std::string expected = xslttest::xsltproc_result(sheet, document, folder.path());
      ASSERT_FALSE(expected.empty()) << imported_module(d) << alias;
      std::string expected_view = namespace_view(expected);
      std::string actual_view = namespace_view(xslttest::library_result(sheet, document, folder.path()));
      if (d.kept_difference) {
        // The designated namespace stays only where an element or attribute
        // name needs it.
        std::string out_line = actual_view.substr(0, actual_view.find('\n'));
        if (!*alias) {
          EXPECT_EQ(out_line.find("urn:b"), std::string::npos) << out_line << ": " << d.kept_difference;
        }
        expected_view = without_namespace(expected_view, "urn:b");
        actual_view = without_namespace(actual_view, "urn:b");
      }
      EXPECT_EQ(actual_view, expected_view)
          << imported_module(d) << importing_module(alias);
    }
}

// The html method writes no XML declaration, whatever standalone says, in
// the principal result and in a secondary one.
TEST(LiteralNamespaceCopies, HtmlMethodIgnoresStandalone) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string document = folder.write("in.xml", "<in/>");
  for (const char *standalone : {"yes", "no"}) {
    std::string sheet = folder.write(
        "html.xsl", std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                "<xsl:output method=\"html\" encoding=\"ISO-8859-1\" standalone=\"") +
                        standalone + "\"/><xsl:template match=\"/\"><html><body>x</body></html></xsl:template>"
                                     "</xsl:stylesheet>");
    EXPECT_EQ(xslttest::library_result(sheet, document, folder.path()),
              xslttest::xsltproc_result(sheet, document, folder.path()))
        << standalone;
  }
  std::string secondary = folder.write(
      "secondary.xsl",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"><xsl:template match=\"/\">"
      "<exsl:document href=\"page.html\" method=\"html\" standalone=\"no\"><html><body>x</body></html>"
      "</exsl:document></xsl:template></xsl:stylesheet>");
  xslttest::xsltproc_result(secondary, document, folder.path());
  std::string expected = xslttest::read_text_file(folder.path() + "/page.html");
  ASSERT_FALSE(expected.empty());
  std::remove((folder.path() + "/page.html").c_str());
  xslttest::library_result(secondary, document, folder.path());
  EXPECT_EQ(xslttest::read_text_file(folder.path() + "/page.html"), expected);
}

// xsl:extension-element-prefixes on a literal element designates extension
// namespaces within it (XSLT 1.0 section 14.1): exsl:document there writes
// its file, an unknown extension element runs its fallback, and neither
// namespace is copied. Kept difference: xsltproc ignores the attribute on
// literal elements and copies both elements as literals; Saxon-HE follows
// the recommendation as this library does.
TEST(LiteralNamespaceCopies, ExtensionPrefixesOnALiteralElement) {
  xslttest::ScratchFolder folder;
  std::string document = folder.write("in.xml", "<in/>");
  std::string sheet = folder.write(
      "style.xsl",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:exsl=\"http://exslt.org/common\" xmlns:q=\"urn:q\">\n<xsl:template match=\"/\">"
      "<out xsl:extension-element-prefixes=\"exsl q\"><exsl:document href=\"side.xml\"><s/></exsl:document>"
      "<q:thing><xsl:fallback><fb/></xsl:fallback></q:thing><in/></out></xsl:template>\n</xsl:stylesheet>\n");
  EXPECT_EQ(xslttest::library_result(sheet, document, folder.path()), "<?xml version=\"1.0\"?>\n<out><fb/><in/></out>");
  EXPECT_EQ(xslttest::read_text_file(folder.path() + "/side.xml"), "<?xml version=\"1.0\"?>\n<s/>\n");
}

}  // namespace

// A namespace declaration is an attribute: its value is normalised as any
// attribute value is (XML 1.0 section 3.3.3) before it names the namespace.
// A tab or line end written in it is a space, a reference to one is that
// character. The tree parser, the pull tree builder and the attribute of
// the same value on the same element must agree.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

std::string declared_uri(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
  if (!root || quorvel_element_namespace_count(root) != 1) return "<no declaration>";
  const char *uri = quorvel_element_namespace_decl_uri(root, 0);
  return uri ? uri : "<null>";
}

std::string parsed_uri(const std::string &xml) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), &status);
  std::string uri = status == QUORVEL_OK ? declared_uri(doc) : "<error>";
  quorvel_document_free(doc);
  return uri;
}

std::string built_uri(const std::string &xml) {
  QuorvelPull *pull = quorvel_pull_new_in_place(xml.data(), xml.size(), 0);
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelPullTree *tree = pull && doc ? quorvel_pull_tree_new(pull, doc) : nullptr;
  std::string uri = "<error>";
  QuorvelPullTreeStep step;
  if (tree && quorvel_pull_tree_filter(tree, 0, nullptr, nullptr, 0) == QUORVEL_OK &&
      quorvel_pull_tree_next(tree, &step) == QUORVEL_OK && step.kind == QUORVEL_PULL_TREE_END_DOCUMENT)
    uri = declared_uri(doc);
  quorvel_pull_tree_free(tree);
  quorvel_pull_free(pull);
  quorvel_document_free(doc);
  return uri;
}

// The value of attribute `a`, given the same text as the declaration.
std::string attribute_value(const std::string &xml) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), &status);
  QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
  const char *value = root ? quorvel_element_attribute(root, "a") : nullptr;
  std::string out = value ? value : "<none>";
  quorvel_document_free(doc);
  return out;
}

TEST(NamespaceDeclarationValues, NormalisedAsAttributeValues) {
  struct Case {
    const char *written, *uri;
  } cases[] = {
      {"urn:plain", "urn:plain"},
      {"urn:a\tb", "urn:a b"},
      {"urn:a\nb", "urn:a b"},
      {"urn:a\rb", "urn:a b"},
      {"urn:a\r\nb", "urn:a b"},
      {"urn:a\t\r\t\tb", "urn:a    b"},
      {"urn:a&#9;b", "urn:a\tb"},
      {"urn:a&#10;b&#13;c", "urn:a\nb\rc"},
      {"urn:a\t&#9;&amp;b", "urn:a \t&b"},
      {"\t", " "},
  };
  for (const Case &c : cases) {
    for (const char *prefix : {"xmlns:p", "xmlns"}) {
      const std::string xml = std::string("<r ") + prefix + "=\"" + c.written + "\" a=\"" + c.written + "\"/>";
      EXPECT_EQ(parsed_uri(xml), c.uri) << xml;
      EXPECT_EQ(built_uri(xml), c.uri) << xml;
      EXPECT_EQ(attribute_value(xml), c.uri) << xml;
    }
  }
}

// A character reference in an entity's value is expanded when the entity
// is declared, so its tab reaches the attribute as a written tab and
// becomes a space; "&#38;#9;" leaves a reference, which gives a tab.
TEST(NamespaceDeclarationValues, EntityReplacementTextIsNormalisedToo) {
  const std::string xml =
      "<!DOCTYPE r [<!ENTITY t 'x&#9;y'><!ENTITY u 'x&#38;#9;y'>]>"
      "<r xmlns:p=\"urn:&t;&u;\tz\" a=\"urn:&t;&u;\tz\"/>";
  EXPECT_EQ(parsed_uri(xml), "urn:x yx\ty z");
  EXPECT_EQ(attribute_value(xml), "urn:x yx\ty z");
}

}  // namespace

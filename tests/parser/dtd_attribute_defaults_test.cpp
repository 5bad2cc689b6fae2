// Applying declared attribute defaults to a document's tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/document.h"
#include "parser/dtd/dtd.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

// Reads declarations into the document's own DTD.
QuorvelDtd *declare(QuorvelDocument *doc, std::string_view text) {
  // The document creates its DTD on the first request and owns it, so callers must not free the
  // pointer. Null means the DTD could not be made, and nothing is read then. A non-null result
  // says nothing about the text: a fault there shows only in the malformed flag.
  QuorvelDtd *dtd = quorvel_document_get_dtd(doc);
  if (dtd) dtd_parse_into(dtd, text.data(), text.size(), 0);
  return dtd;
}

// The value stored under exactly this full name, "(none)" when absent.
const char *stored(QuorvelElement *element, const char *name) {
  // Absence gets its own text, so that an attribute stored with an empty value, which gives "",
  // can be told from one that is not there.
  QuorvelAttribute *attribute = quorvel_element_get_attribute_by_name(element, name);
  return attribute ? quorvel_attribute_get_value(element, attribute) : "(none)";
}

TEST(DtdAttributeDefaults, MissingDefaultsAreAddedPresentOnesKept) {
  QuorvelElement *root = nullptr;
  qvtest::DocPtr doc(qvtest::make_document("doc", &root));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(quorvel_element_set_attribute(root, "version", "2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "xlink", "http://www.w3.org/1999/xlink"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(root, "xlink:href", "#mine"), QUORVEL_OK);
  QuorvelElement *child = qvtest::add_element(doc.get(), root, "x:item");
  QuorvelElement *other = qvtest::add_element(doc.get(), root, "other");
  ASSERT_TRUE(child && other);
  // The list on doc mixes attributes the root already has (version, xlink:href) with ones it
  // lacks, and real defaults with #IMPLIED and #REQUIRED, which carry no value to apply.
  ASSERT_NE(declare(doc.get(), R"(
      <!ENTITY company "Example &amp; Sons">
      <!ATTLIST doc version CDATA "1.0" lang CDATA #FIXED "en" id ID #IMPLIED
                    need CDATA #REQUIRED empty CDATA "" owner CDATA "&company;"
                    xlink:href CDATA "#default" xmlns CDATA #FIXED "urn:example">
      <!ATTLIST item kind CDATA "plain">
      <!ATTLIST x:item prefixed CDATA "never">)"), nullptr);

  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(doc.get()), QUORVEL_OK);
  EXPECT_STREQ(stored(root, "version"), "2");
  EXPECT_STREQ(stored(root, "xlink:href"), "#mine");
  EXPECT_STREQ(stored(root, "lang"), "en");
  EXPECT_STREQ(stored(root, "owner"), "Example & Sons");  // references expanded
  EXPECT_STREQ(stored(root, "empty"), "");  // an empty default is a value (xmllint --dtdattr gives it too)
  // id and need have no default value. xmlns has a fixed one, yet it must not turn up as a stored
  // attribute.
  for (const char *absent : {"id", "need", "xmlns"}) EXPECT_STREQ(stored(root, absent), "(none)") << absent;
  // Declarations match the local name.
  EXPECT_STREQ(stored(child, "kind"), "plain");
  // The element x:item is looked up as item, so the list written for x:item does not reach it.
  EXPECT_STREQ(stored(child, "prefixed"), "(none)");
  EXPECT_STREQ(stored(other, "kind"), "(none)");

  // Applying again changes nothing.
  const size_t count = quorvel_element_attribute_count(root);
  // The first pass left its defaults as present attributes, so a second has nothing to add; a
  // duplicate would raise the count.
  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(doc.get()), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute_count(root), count);
}

TEST(DtdAttributeDefaults, WideAndDeepTreesAreCoveredWhole) {
  QuorvelElement *root = nullptr;
  qvtest::DocPtr doc(qvtest::make_document("list", &root));
  ASSERT_NE(doc, nullptr);
  std::vector<QuorvelElement *> items;
  for (int i = 0; i < 1000; ++i) {
    items.push_back(qvtest::add_element(doc.get(), root, "item"));
    ASSERT_NE(items.back(), nullptr);
  }
  // Each new element becomes the parent of the next, so a chain 5000 deep hangs from the last of
  // the 1000 siblings, and 6000 items in all must get the default.
  for (int i = 0; i < 5000; ++i) {
    items.push_back(qvtest::add_element(doc.get(), items.back(), "item"));
    ASSERT_NE(items.back(), nullptr);
  }
  ASSERT_NE(declare(doc.get(), "<!ATTLIST item state CDATA 'new'>"), nullptr);
  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(doc.get()), QUORVEL_OK);
  for (QuorvelElement *item : items) ASSERT_STREQ(stored(item, "state"), "new");
}

TEST(DtdAttributeDefaults, NothingToApply) {
  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(nullptr), QUORVEL_ERROR_NULL);
  qvtest::DocPtr empty(quorvel_document_create());
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(declare(empty.get(), "<!ATTLIST a b CDATA 'c'>"), nullptr);
  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(empty.get()), QUORVEL_OK);  // no root

  QuorvelElement *root = nullptr;
  qvtest::DocPtr doc(qvtest::make_document("a", &root));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(quorvel_dtd_apply_attribute_defaults(doc.get()), QUORVEL_OK);  // no DTD
  // Read from the field, because quorvel_document_get_dtd would create the very DTD whose absence
  // is checked here.
  EXPECT_EQ(doc->dtd, nullptr);
  EXPECT_EQ(quorvel_element_attribute_count(root), 0u);
}

// A prefix bound only by a namespace declaration the internal subset
// defaults is bound for the well-formedness checks of the parse, on the
// element and below it; a prefix no declaration binds still fails.
TEST(DtdAttributeDefaults, DefaultedDeclarationsBindPrefixesWhileParsing) {
  const std::string subset =
      "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA 'urn:p'> <!ATTLIST s xmlns:q CDATA #FIXED 'urn:q'>"
      " <!ATTLIST t xmlns:e CDATA '&#x75;rn:e'>]>";
  // A default binds its prefix from the element that carries it down to that element's end. In
  // <r><s/><c q:a='1'/></r> the q of s is out of scope again at c, so the parse fails.
  const struct {
    const char *body;
    bool parses;
  } cases[] = {
      {"<r p:a='1'/>", true},
      {"<r><c p:a='1'><p:d/></c></r>", true},
      {"<r><s q:a='1'/></r>", true},
      {"<r xmlns:p='urn:own' p:a='1'/>", true},
      {"<r><c q:a='1'/></r>", false},  // q is defaulted on s only
      {"<r><s/><c q:a='1'/></r>", false},
      {"<r><u:c/></r>", false},
  };
  for (const auto &c : cases) {
    const std::string text = subset + c.body;
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
    // The last error may be null, and streaming a null char pointer is not allowed, hence the
    // empty text.
    EXPECT_EQ(doc != nullptr, c.parses) << c.body << ": " << (quorvel_last_error() ? quorvel_last_error() : "");
    quorvel_document_free(doc);
  }
}

TEST(DtdAttributeDefaults, UnderAllocationFailures) {
  EXPECT_GT(qvtest::run_with_alloc_failures([](long failing) {
    QuorvelElement *root = nullptr;
    qvtest::DocPtr doc(qvtest::make_document("doc", &root));
    if (!doc) return;
    QuorvelDtd *dtd =
        declare(doc.get(), "<!ENTITY e 'expanded text'><!ATTLIST doc a CDATA '&e;' b CDATA 'plain text'>");
    // A malformed DTD may lack either default, so the expectations below would not hold for it.
    if (!dtd || dtd->malformed) return;
    const QuorvelStatus status = quorvel_dtd_apply_attribute_defaults(doc.get());
    // An error status is acceptable only when this run really had an allocation fail.
    if (status != QUORVEL_OK) {
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    }
    // Each default is there in full, or missing and reported.
    const char *a = stored(root, "a");
    const char *b = stored(root, "b");
    // The default of a needs its reference expanded, so it has one more accepted outcome than b:
    // the raw &e;, whatever the status. A missing value is accepted for both only along with an
    // error.
    EXPECT_TRUE(std::strcmp(a, "expanded text") == 0 || std::strcmp(a, "&e;") == 0 ||
                (status != QUORVEL_OK && std::strcmp(a, "(none)") == 0)) << a;
    EXPECT_TRUE(std::strcmp(b, "plain text") == 0 || (status != QUORVEL_OK && std::strcmp(b, "(none)") == 0)) << b;
  }), 0);
}

}  // namespace

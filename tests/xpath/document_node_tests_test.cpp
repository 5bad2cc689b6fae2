// Sequence types with a test inside: document-node(E) asks for a document
// whose only element E matches (comments and processing instructions may
// stand beside it, text may not), and the operator words are element and
// attribute names there. Expected values are Saxon-HE's.
#include <gtest/gtest.h>

#include "value_rows.h"

namespace {

TEST(DocumentNodeTests, TheElementDecides) {
  const valuerows::Row rows[] = {
      {"parse-xml('<d/>') instance of document-node(element(d))", "true"},
      {"parse-xml('<d/>') instance of document-node(element(e))", "false"},
      {"parse-xml('<d/>') instance of document-node(element(*))", "true"},
      {"parse-xml('<d/>') instance of document-node()", "true"},
      {"parse-xml('<!--c--><?p x?><d/>') instance of document-node(element(d))", "true"},
      {"parse-xml-fragment('<d/><d/>') instance of document-node(element(d))", "false"},
      {"parse-xml-fragment('text<d/>') instance of document-node(element(d))", "false"},
      {"parse-xml-fragment('') instance of document-node(element(*))", "false"},
      {"(parse-xml('<d/>'), parse-xml('<e/>')) instance of document-node(element(d))*", "false"},
      {"(parse-xml('<d/>'), parse-xml('<d/>')) instance of document-node(element(d))+", "true"},
      {"parse-xml('<d/>')/d instance of document-node(element(d))", "false"},
  };
  valuerows::expect_rows(rows);
}

TEST(DocumentNodeTests, OperatorWordsAreNamesInsideTests) {
  const valuerows::Row rows[] = {
      {"parse-xml('<div/>')/* instance of element(div)", "true"},
      {"parse-xml('<mod/>')/* instance of element(div)", "false"},
      {"parse-xml('<r><and/><or/></r>')/r/* instance of element(and)+", "false"},
      {"parse-xml('<x mod=\"1\"/>')/x/@mod instance of attribute(mod)", "true"},
      {"count(parse-xml('<r><div/><div/></r>')/r/div treat as element(div)+)", "2"},
      {"(4 div 2) instance of xs:decimal", "true"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace

// A document's DTD, and DTD construction under allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records/document.h"
#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd_test_support.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using dtdtest::DtdPtr;
using dtdtest::has_element;

TEST(DtdDocument, CreatedOnceInTheDocumentPool) {
  EXPECT_EQ(quorvel_document_get_dtd(nullptr), nullptr);
  qvtest::DocPtr doc(quorvel_document_create());
  ASSERT_NE(doc, nullptr);
  QuorvelDtd *dtd = quorvel_document_get_dtd(doc.get());
  ASSERT_NE(dtd, nullptr);
  EXPECT_EQ(quorvel_document_get_dtd(doc.get()), dtd);
  EXPECT_EQ(dtd->pool, doc->pool);
  EXPECT_EQ(dtd->owns_pool, 0);
  EXPECT_EQ(dtd->entity_count + dtd->element_count + dtd->attribute_count + dtd->notation_count, 0u);
  // Declarations read into it live as long as the document; its defaulted
  // list goes with the document's free (the leak check sees it).
  const char text[] = "<!ATTLIST root a CDATA 'x' b CDATA #FIXED 'y'><!ENTITY e 'text'>";
  dtd_parse_into(dtd, text, sizeof text - 1, 0);
  EXPECT_EQ(dtd->defaulted_count, 2u);
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd, "e"), "text");
}

// Text with something of every kind: parameter entities between and inside
// declarations, a section, and more defaults than the first list holds.
std::string everything() {
  std::string text = R"(
    <!ENTITY % attrs "id ID #IMPLIED class CDATA 'c'">
    <!ENTITY % decls "<!ELEMENT from-entity (a|b)*>">
    <!ENTITY general "text &amp; more">
    <!ENTITY unparsed SYSTEM "u.png" NDATA png>
    <!NOTATION png PUBLIC "-//PNG" "png.txt">
    <!ELEMENT root (a,b?)+>
    %decls;
    <![INCLUDE[ <!ELEMENT included EMPTY> ]]>
    <!ATTLIST root %attrs; fixed CDATA #FIXED "f">
  )";
  for (int i = 0; i < 20; ++i) text += dtdtest::cat({"<!ATTLIST e ", dtdtest::numbered("a", i), " CDATA 'v'>"});
  return text;
}

void expect_everything(const QuorvelDtd *dtd) {
  EXPECT_EQ(dtd->malformed, 0);
  EXPECT_TRUE(has_element(dtd, "root"));
  EXPECT_TRUE(has_element(dtd, "from-entity"));
  EXPECT_TRUE(has_element(dtd, "included"));
  EXPECT_NE(dtd_lookup_notation(dtd, "png"), nullptr);
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd, "general"), "text &amp; more");
  EXPECT_NE(dtd_lookup_entity_declaration(dtd, "unparsed"), nullptr);
  EXPECT_NE(ttdtd_lookup_attribute(dtd, "root", "class"), nullptr);
  EXPECT_NE(ttdtd_lookup_attribute(dtd, "root", "fixed"), nullptr);
  EXPECT_EQ(dtd->defaulted_count, 22u);
}

TEST(DtdDocument, ParseUnderAllocationFailures) {
  const std::string text = everything();
  {
    DtdPtr dtd = dtdtest::parse(text);
    ASSERT_NE(dtd, nullptr);
    expect_everything(dtd.get());
  }
  EXPECT_GT(qvtest::run_with_alloc_failures([&text](long failing) {
    DtdPtr dtd = dtdtest::parse(text);
    // Complete, or nothing at all: a failure never yields a DTD that
    // silently lacks a declaration.
    if (dtd)
      expect_everything(dtd.get());
    else
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
  }), 0);
}

TEST(DtdDocument, DocumentDtdUnderAllocationFailures) {
  const std::string text = everything();
  EXPECT_GT(qvtest::run_with_alloc_failures([&text](long failing) {
    qvtest::DocPtr doc(quorvel_document_create());
    if (!doc) return;
    QuorvelDtd *dtd = quorvel_document_get_dtd(doc.get());
    if (!dtd) {
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
      EXPECT_EQ(doc->dtd, nullptr);
      return;
    }
    dtd_parse_into(dtd, text.data(), text.size(), 0);
    if (dtd->malformed)
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    else
      expect_everything(dtd);
  }), 0);
}

}  // namespace

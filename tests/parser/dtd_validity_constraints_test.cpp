// DTD validation of whole documents against their own document type
// declaration, one small document per validity constraint of XML 1.0
// (tests/data/dtd_validity), with xmllint --valid as the oracle for the
// verdicts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "quorvel.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

std::string fixture(const char *name) { return std::string(QUORVEL_TEST_DATA_DIR) + "/dtd_validity/" + name; }

struct Verdict {
  int result;
  std::string message;
  std::string element;
};

Verdict validate_file(const std::string &path) {
  int status = 0;
  DocPtr doc(quorvel_parse_file(path.c_str(), &status));
  if (!doc) return {-2, "not parsed", ""};
  QuorvelDtdError error{};
  const int result = quorvel_dtd_validate(doc.get(), quorvel_document_get_dtd(doc.get()), &error);
  Verdict verdict{result, error.message ? error.message : "", error.element ? error.element : ""};
  quorvel_dtd_error_free(&error);
  return verdict;
}

struct Case {
  const char *file;
  int result;
  const char *message;  // "" when valid
  const char *element;
  bool libxml2_agrees;  // false: a kept difference, its reason beside the case
};

const Case kCases[] = {
    // IDs and references, enumerations written with white space, a NOTATION
    // attribute, an unparsed entity, prefixed names declared as written.
    {"valid-declarations.xml", 1, "", "", true},
    // Element Valid: every element is declared, under ANY too; a document
    // without a DTD declares none.
    {"invalid-undeclared-child.xml", 0, "Element Valid: no declaration for element 'b'", "b", true},
    {"invalid-undeclared-under-any.xml", 0, "Element Valid: no declaration for element 'x'", "x", true},
    {"invalid-no-dtd.xml", 0, "Element Valid: no declaration for element 'doc'", "doc", true},
    {"invalid-cdata-in-element-content.xml", 0,
     "Element Valid: element 'doc' has element content and holds a CDATA section", "doc", true},
    {"invalid-root-type.xml", 0, "Root Element Type: the root element 'animal' is not 'tiger', the document type's name",
     "animal", true},
    {"invalid-element-declared-twice.xml", 0,
     "Unique Element Type Declaration: element 'note' is declared more than once", "note", true},
    {"invalid-mixed-duplicate.xml", 0, "No Duplicate Types: 'a' appears more than once in the mixed content of 'doc'",
     "doc", true},
    {"invalid-id-default.xml", 0,
     "ID Attribute Default: ID attribute 'key' of element 'doc' is neither #IMPLIED nor #REQUIRED", "doc", true},
    {"invalid-id-fixed.xml", 0,
     "ID Attribute Default: ID attribute 'key' of element 'doc' is neither #IMPLIED nor #REQUIRED", "doc", true},
    {"invalid-two-ids.xml", 0, "One ID per Element Type: element 'doc' has attributes 'first' and 'second' of type ID",
     "doc", true},
    {"invalid-id-not-name.xml", 0, "Attribute 'key' of element 'doc': value '@999' is not a valid ID", "doc", true},
    {"invalid-idrefs-not-names.xml", 0, "Attribute 'refs' of element 'a': value 'k 2k' is not a valid IDREFS", "a",
     true},
    {"invalid-notation-value.xml", 0, "Notation Attributes: attribute 'kind' value 'jpeg' is not one of (gif | png)",
     "doc", true},
    {"invalid-notation-type-undeclared.xml", 0,
     "Notation Attributes: notation 'png' of attribute 'kind' is not declared", "doc", true},
    // libxml2 does not check One Notation Per Element Type.
    {"invalid-two-notations.xml", 0,
     "One NOTATION per Element Type: element 'doc' has attributes 'kind' and 'other' of type NOTATION", "doc", false},
    {"invalid-notation-on-empty.xml", 0, "No Notation on Empty Element: element 'doc' is declared EMPTY", "doc", true},
    {"invalid-fixed-namespace.xml", 0,
     "Attribute 'xmlns' has #FIXED value 'urn:example:fixed' but document has 'urn:example:other'", "doc", true},
    {"invalid-default-enumeration.xml", 0,
     "Attribute Default Legal: default 'medium' of attribute 'size' of element 'doc' does not fit its type", "doc",
     true},
    {"invalid-default-nmtoken.xml", 0,
     "Attribute Default Legal: default '@#$' of attribute 'token' of element 'doc' does not fit its type", "doc", true},
    {"invalid-default-entity.xml", 0,
     "Attribute Default Legal: default '2logo' of attribute 'src' of element 'doc' does not fit its type", "doc", true},
    {"invalid-enumeration-value.xml", 0, "Attribute 'answer' value 'no' is not in enumerated type yes", "doc", true},
    {"invalid-entity-notation-undeclared.xml", 0, "Notation Declared: notation 'jpeg' of entity 'logo' is not declared",
     "doc", true},
};

TEST(DtdValidityConstraints, EachConstraintOnItsOwnDocument) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.file);
    const Verdict verdict = validate_file(fixture(c.file));
    EXPECT_EQ(verdict.result, c.result);
    EXPECT_EQ(verdict.message, c.message);
    EXPECT_EQ(verdict.element, c.element);
  }
}

// A DTD given apart from the document names no root: only the document's
// own declaration asks for one.
TEST(DtdValidityConstraints, RootTypeComesFromTheDocumentsOwnDeclaration) {
  static const char kDtd[] = "<!ELEMENT tiger EMPTY><!ELEMENT animal EMPTY>";
  QuorvelDtd *dtd = quorvel_dtd_parse(kDtd, sizeof kDtd - 1);
  ASSERT_NE(dtd, nullptr);
  int status = 0;
  DocPtr doc(quorvel_parse_file(fixture("invalid-root-type.xml").c_str(), &status));
  ASSERT_NE(doc, nullptr);
  QuorvelDtdError error{};
  EXPECT_EQ(quorvel_dtd_validate(doc.get(), dtd, &error), 1) << (error.message ? error.message : "");
  quorvel_dtd_error_free(&error);
  quorvel_dtd_free(dtd);
}

// xmllint --valid --noout exits 0 for a valid document, 3 or 4 for an
// invalid one.
TEST(DtdValidityConstraints, VerdictsAgreeWithXmllint) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string command = "xmllint --valid --noout '" + fixture(c.file) + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    const int libxml2 = status == 0 ? 1 : 0;
    if (c.libxml2_agrees)
      EXPECT_EQ(libxml2, c.result);
    else
      EXPECT_NE(libxml2, c.result);
  }
}

}  // namespace

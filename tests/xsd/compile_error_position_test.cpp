// The position of a compile error, read through its own calls: the line and
// column of the component at fault (of the fault itself for a schema that is
// not well-formed), the same figures the message ends with, and 0 where
// nothing failed or no position is known.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

// " (line L, column C)" at the end of the message, as numbers.
bool position_in_text(const std::string &error, int *line, int *column) {
  size_t at = error.rfind(" (line ");
  return at != std::string::npos && std::sscanf(error.c_str() + at, " (line %d, column %d)", line, column) == 2;
}

TEST(XsdCompileErrorPosition, EachKindOfFaultGivesItsLineAndColumn) {
  struct Case {
    const char *label;
    std::string text;
    int line;
  };
  const std::string head = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n";
  const Case cases[] = {
      {"unresolved type", head + "<xs:element name='a' type='xs:int'/>\n  <xs:element name='b' type='gone'/>\n</xs:schema>",
       3},
      {"required with default",
       head + "<xs:complexType name='t'>\n<xs:attribute name='a' use='required' default='1'/>\n</xs:complexType>"
              "</xs:schema>",
       3},
      {"enumeration outside the base",
       head + "<xs:simpleType name='s'><xs:restriction base='xs:int'>\n\n\n    <xs:enumeration value='x'/>"
              "</xs:restriction></xs:simpleType></xs:schema>",
       0},  // at the restriction or the facet
      {"root is not a schema", "\n\n<xs:element xmlns:xs='http://www.w3.org/2001/XMLSchema' name='a'/>", 3},
      {"not well-formed", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:element name='a'>\n</xs:schema>",
       3},
  };
  for (const Case &c : cases) {
    auto r = compile(c.text);
    ASSERT_NE(r.xsd, nullptr) << c.label;
    ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.label;
    int line = quorvel_xsd_compile_error_line(r.xsd.get());
    int column = quorvel_xsd_compile_error_column(r.xsd.get());
    EXPECT_GT(line, 0) << c.label << ": " << r.error();
    EXPECT_GT(column, 0) << c.label << ": " << r.error();
    if (c.line) {
      EXPECT_EQ(line, c.line) << c.label << ": " << r.error();
    }
    int text_line = 0, text_column = 0;
    ASSERT_TRUE(position_in_text(r.error(), &text_line, &text_column)) << c.label << ": " << r.error();
    EXPECT_EQ(text_line, line) << c.label;
    EXPECT_EQ(text_column, column) << c.label;
  }
}

TEST(XsdCompileErrorPosition, NothingFailedOrNoPositionGivesZero) {
  EXPECT_EQ(quorvel_xsd_compile_error_line(nullptr), 0);
  EXPECT_EQ(quorvel_xsd_compile_error_column(nullptr), 0);
  auto good = compile(schema("<xs:element name='a'/>"));
  ASSERT_EQ(good.status, QUORVEL_OK);
  EXPECT_EQ(quorvel_xsd_compile_error_line(good.xsd.get()), 0);
  EXPECT_EQ(quorvel_xsd_compile_error_column(good.xsd.get()), 0);
}

TEST(XsdCompileErrorPosition, AFaultInAnIncludedDocumentIsPlacedInThatDocument) {
  ScratchDir dir;
  dir.write("inc.xsd", schema("\n\n\n<xs:element name='i' type='missing'/>"));
  dir.write("main.xsd", schema("<xs:include schemaLocation='inc.xsd'/>"));
  auto r = compile_file(dir.path() + "/main.xsd");
  ASSERT_NE(r.xsd, nullptr);
  ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(quorvel_xsd_compile_error_line(r.xsd.get()), 4) << r.error();
  EXPECT_GT(quorvel_xsd_compile_error_column(r.xsd.get()), 0) << r.error();
}

}  // namespace

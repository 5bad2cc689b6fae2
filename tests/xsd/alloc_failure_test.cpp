// Compiling under allocation failures: every failing allocation gives
// either no handle (status -1) or a schema that answers exactly like the
// one compiled without failures, and nothing leaks.
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_failure.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::schema;
using xsdtest::ScratchDir;
using xsdtest::XsdPtr;

const char *kBody =
    "<xs:include schemaLocation='inc.xsd'/>"
    "<xs:simpleType name='code'><xs:restriction base='xs:string'><xs:pattern value='[A-Z]{2}\\d+'/>"
    "<xs:maxLength value='6'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='codes'><xs:list itemType='code'/></xs:simpleType>"
    "<xs:simpleType name='either'><xs:union memberTypes='xs:int'><xs:simpleType><xs:restriction "
    "base='xs:boolean'/></xs:simpleType></xs:union></xs:simpleType>"
    "<xs:attributeGroup name='ag'><xs:attribute name='x' type='xs:int'/></xs:attributeGroup>"
    "<xs:attributeGroup name='wg'><xs:anyAttribute namespace='urn:a urn:b ##local'/></xs:attributeGroup>"
    "<xs:group name='g'><xs:sequence><xs:element name='gx'/><xs:element name='gy' minOccurs='0'/></xs:sequence>"
    "</xs:group>"
    "<xs:complexType name='base'><xs:sequence><xs:element name='a' type='code'/></xs:sequence>"
    "<xs:attributeGroup ref='ag'/><xs:attributeGroup ref='wg'/><xs:anyAttribute namespace='##other'/>"
    "</xs:complexType>"
    "<xs:complexType name='narrow'><xs:complexContent><xs:restriction base='base'><xs:sequence>"
    "<xs:element name='a' type='code'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>"
    "<xs:complexType name='derived'><xs:complexContent><xs:extension base='base'><xs:sequence>"
    "<xs:group ref='g' maxOccurs='3'/><xs:any namespace='##other' minOccurs='0'/></xs:sequence>"
    "</xs:extension></xs:complexContent></xs:complexType>"
    "<xs:element name='root' type='derived'><xs:key name='k'><xs:selector xpath='a'/><xs:field xpath='.'/>"
    "</xs:key></xs:element>"
    "<xs:element name='inline'><xs:complexType><xs:all><xs:element name='p'/><xs:element name='q' "
    "minOccurs='0'/></xs:all></xs:complexType></xs:element>"
    "<xs:element name='sub' type='xs:string' substitutionGroup='gx'/><xs:element name='gx' type='xs:string'/>";

// The answers that tell two compiled schemas apart.
std::string answers(QuorvelXsd *xsd, int status) {
  std::string out = std::to_string(status);
  out += "|";
  if (!xsd) return out + "null";
  const char *error = quorvel_xsd_error(xsd);
  out += error ? error : "-";
  out += "|";
  out += std::to_string(quorvel_xsd_declaration_count(xsd));
  for (const char *value : {"AB12", "ab", "AB1234567"}) out += std::to_string(quorvel_xsd_simple_valid(xsd, "code", value));
  out += std::to_string(quorvel_xsd_simple_valid(xsd, "codes", "AB1 CD2"));
  out += std::to_string(quorvel_xsd_simple_valid(xsd, "either", "true"));
  out += std::to_string(quorvel_xsd_simple_valid(xsd, "included", "x"));
  const char *children[] = {"a", "gx", "sub", "gy", "gx"};
  for (size_t n = 0; n <= 5; ++n) out += std::to_string(quorvel_xsd_content_valid(xsd, "root", children, nullptr, n));
  const char *all[] = {"q", "p"};
  out += std::to_string(quorvel_xsd_content_valid(xsd, "inline", all, nullptr, 2));
  return out;
}

// `alternative` is what the schema answers when its included document
// cannot be read: the parser reports exhausted memory as a parse failure,
// which capture cannot tell from a malformed file and passes over.
void check_under_failures(const std::function<QuorvelXsd *(int *)> &compile, const std::string &alternative = "") {
  int status = 99;
  XsdPtr reference(compile(&status));
  ASSERT_EQ(status, QUORVEL_OK);
  const std::string expected = answers(reference.get(), status);
  long points = qvtest::run_with_alloc_failures([&](long n) {
    int failed_status = 99;
    XsdPtr xsd(compile(&failed_status));
    // Only the n-th request fails: when it was made while compiling, the
    // queries below run without failures.
    if (n == 0 || !qvtest::alloc_failure_fired()) return;
    if (!xsd) {
      // -2: the schema file itself could not be loaded.
      EXPECT_TRUE(failed_status == QUORVEL_ERROR_MEMORY || failed_status == QUORVEL_ERROR_PARSE)
          << "failure " << n << ": " << failed_status;
      return;
    }
    std::string got = answers(xsd.get(), failed_status);
    // The parser's failure, with or without the position it stopped at.
    if (got.rfind("-2|schema document is not well-formed XML", 0) == 0) return;
    if (!alternative.empty() && got == alternative) return;
    EXPECT_EQ(got, expected) << "failure " << n;
  });
  EXPECT_GT(points, 50);
}

TEST(XsdAllocFailure, CompileFromText) {
  const std::string text = schema(kBody, "targetNamespace='urn:t' xmlns:t='urn:t' xmlns='urn:t'");
  check_under_failures([&](int *status) { return quorvel_xsd_compile(text.data(), text.size(), status); });
}

TEST(XsdAllocFailure, CompileFromFileWithIncludes) {
  ScratchDir dir;
  std::string path =
      dir.write("main.xsd", schema(kBody, "targetNamespace='urn:t' xmlns:t='urn:t' xmlns='urn:t'"));
  int status = 99;
  XsdPtr without(quorvel_xsd_compile_file(path.c_str(), &status));
  std::string alternative = answers(without.get(), status);
  dir.write("inc.xsd", schema("<xs:simpleType name='included'><xs:restriction base='xs:string'/></xs:simpleType>"));
  check_under_failures([&](int *st) { return quorvel_xsd_compile_file(path.c_str(), st); }, alternative);
}

TEST(XsdAllocFailure, CompileFromFileWithRedefine) {
  ScratchDir dir;
  std::string path = dir.write(
      "main.xsd", schema("<xs:redefine schemaLocation='base.xsd'><xs:simpleType name='T'><xs:restriction base='T'>"
                         "<xs:maxLength value='3'/></xs:restriction></xs:simpleType><xs:attributeGroup name='AG'>"
                         "<xs:attributeGroup ref='AG'/><xs:attribute name='b'/></xs:attributeGroup></xs:redefine>"));
  int status = 99;
  XsdPtr without(quorvel_xsd_compile_file(path.c_str(), &status));
  std::string alternative = answers(without.get(), status);
  dir.write("base.xsd", schema("<xs:simpleType name='T'><xs:restriction base='xs:string'/></xs:simpleType>"
                               "<xs:attributeGroup name='AG'><xs:attribute name='a' type='T'/></xs:attributeGroup>"
                               "<xs:element name='r'><xs:complexType><xs:attributeGroup ref='AG'/></xs:complexType>"
                               "</xs:element>"));
  check_under_failures([&](int *st) { return quorvel_xsd_compile_file(path.c_str(), st); }, alternative);
}

}  // namespace

namespace {

// Validation under allocation failures: every run gives -1 (memory ran
// out) or exactly the verdict and messages of a run without failures, and a
// failed run does not spoil the next (the assertion facet compiled on first
// use is tried again).
TEST(XsdAllocFailure, Validate) {
  const std::string text = schema(
      "<xs:simpleType name='even'><xs:restriction base='xs:integer'><xs:assertion test='$value mod 2 = 0'/>"
      "</xs:restriction></xs:simpleType>"
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='item' type='even' "
      "maxOccurs='unbounded'/><xs:element name='ref' type='xs:string' minOccurs='0' maxOccurs='unbounded'/>"
      "</xs:sequence><xs:attribute name='id' type='xs:int' use='required'/><xs:assert test='count(item) &gt; 5'/>"
      "</xs:complexType><xs:key name='k'><xs:selector xpath='item'/><xs:field xpath='.'/></xs:key>"
      "<xs:keyref name='kr' refer='k'><xs:selector xpath='ref'/><xs:field xpath='.'/></xs:keyref></xs:element>",
      "version='1.1'");
  const std::string document =
      "<r id='x'><item>2</item><item>2</item><item>3</item><item>x</item><ref>2</ref><ref>4</ref><z/></r>";
  int status = 99;
  XsdPtr xsd(quorvel_xsd_compile(text.data(), text.size(), &status));
  ASSERT_EQ(status, QUORVEL_OK);
  QuorvelDocument *doc = quorvel_parse_string(document.data(), document.size(), nullptr);
  ASSERT_TRUE(doc);
  auto answers = [](const QuorvelXsd *x, int result) {
    std::string out = std::to_string(result);
    for (uint64_t i = 0; i < quorvel_xsd_error_count(x); ++i) out += std::string("|") + quorvel_xsd_error_at(x, i);
    return out;
  };
  const std::string expected = answers(xsd.get(), quorvel_xsd_validate(xsd.get(), doc));
  ASSERT_EQ(expected.substr(0, 2), "0|");
  EXPECT_NE(expected.find("assertion failed"), std::string::npos);
  // Each failure point on a fresh schema, whose facet is compiled during
  // the failing run; the run after it must answer in full.
  long n = 1;
  for (;; ++n) {
    XsdPtr fresh(quorvel_xsd_compile(text.data(), text.size(), &status));
    bool fired = qvtest::run_with_alloc_failure_at(n, [&](long) {
      int first = quorvel_xsd_validate(fresh.get(), doc);
      if (first != -1) {
        EXPECT_EQ(answers(fresh.get(), first), expected) << "failure " << n;
      }
      bool in_first = qvtest::alloc_failure_fired();
      int second = quorvel_xsd_validate(fresh.get(), doc);
      if (in_first || second != -1) {
        EXPECT_EQ(answers(fresh.get(), second), expected) << "after failure " << n;
      }
    });
    if (!fired) break;
  }
  EXPECT_GT(n, 50);
  quorvel_document_free(doc);
}

}  // namespace

// Variables and parameters of XSLT 2.0+ stylesheets keep the type of an
// atomic value (a QName with its namespace, a float, a date, an integer...)
// and numbers become text in XPath 3.1's cast form; a 1.0 stylesheet keeps
// its plain numbers. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *version;
  const char *declarations;  // top-level, before the template
  const char *body;
  const char *expected;  // content of <out>
};

void run_cases(const Case *cases, size_t count) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc><f>12.78e-2</f><u/></doc>");
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"") + c.version +
                         "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
                         " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs pre\""
                         " xmlns:pre=\"http://example.com/pre\">" +
                         c.declarations + "<xsl:template match=\"/\"><out>" + c.body +
                         "</out></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    std::string expected = *c.expected ? std::string("<out>") + c.expected + "</out>" : "<out/>";
    EXPECT_NE(result.find(expected), std::string::npos) << c.declarations << c.body << "\n got: " << result;
  }
}

TEST(TypedVariables, KeepTheirAtomicType) {
  const Case cases[] = {
      // A QName keeps its namespace through a local and a global variable.
      {"3.0", "", "<xsl:variable name=\"q\" select=\"xs:QName('pre:thing')\"/>"
                  "<xsl:value-of select=\"namespace-uri-from-QName($q), local-name-from-QName($q)\"/>",
       "http://example.com/pre thing"},
      {"3.0", "<xsl:variable name=\"g\" select=\"QName('urn:x', 'p:n')\"/>",
       "<xsl:value-of select=\"namespace-uri-from-QName($g)\"/>", "urn:x"},
      {"2.0", "<xsl:param name=\"p\" select=\"xs:date('2020-02-29')\"/>",
       "<xsl:value-of select=\"$p instance of xs:date, $p + xs:dayTimeDuration('P1D')\"/>", "true 2020-03-01"},
      {"2.0", "", "<xsl:variable name=\"d\" select=\"xs:decimal('1.50')\"/>"
                  "<xsl:value-of select=\"$d instance of xs:decimal, $d\"/>",
       "true 1.5"},
      // A float read from the source casts to an integer as a number does.
      {"2.0", "", "<xsl:variable name=\"f\" select=\"//f cast as xs:float\"/>"
                  "<xsl:value-of select=\"$f castable as xs:integer, $f cast as xs:integer, $f instance of xs:float\"/>",
       "true 0 true"},
      // An empty untyped value is false, as an empty string is.
      {"2.0", "<xsl:variable name=\"u\" as=\"xs:untypedAtomic\" select=\"xs:untypedAtomic('')\"/>",
       "<xsl:value-of select=\"boolean($u), boolean(xs:untypedAtomic('x'))\"/>", "false true"},
      // Atomic values copied with xsl:copy-of are text, a space apart.
      {"2.0", "", "<xsl:variable name=\"n\" select=\"10 + 7\"/><xsl:copy-of select=\"$n\"/>", "17"},
      {"2.0", "", "<xsl:copy-of select=\"(1, 'a', xs:date('2001-01-01'))\"/>", "1 a 2001-01-01"},
      {"2.0", "", "<xsl:variable name=\"m\" select=\"3\"/>"
                  "<xsl:value-of select=\"$m * 1000000000000, $m instance of xs:integer\"/>",
       "3000000000000 true"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(TypedVariables, NumbersAsTheVersionWritesThem) {
  const Case cases[] = {
      {"2.0", "", "<xsl:value-of select=\"3 * 1000000000000\"/>", "3000000000000"},
      {"2.0", "", "<xsl:value-of select=\"xs:double(3e12), 1e-7, xs:double('1e6')\"/>", "3.0E12 1.0E-7 1.0E6"},
      {"2.0", "", "<xsl:value-of select=\"1 div 4, 0.1 + 0.2\"/>", "0.25 0.3"},
      {"1.0", "", "<xsl:value-of select=\"3 * 1000000000000\"/>", "3000000000000"},
      {"1.0", "", "<xsl:value-of select=\"1 div 4\"/>", "0.25"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

TEST(TypedVariables, ResolveQNameChecksItsName) {
  const Case cases[] = {
      {"2.0", "<xsl:variable name=\"e\"><e xmlns:pre=\"urn:e\"/></xsl:variable>",
       "<xsl:value-of select=\"namespace-uri-from-QName(resolve-QName('pre:x', $e/e)),"
       " namespace-uri-from-QName(resolve-QName('xml:lang', $e/e)), count(resolve-QName((), $e/e))\"/>",
       "urn:e http://www.w3.org/XML/1998/namespace 0"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc/>");
  const char *bad[] = {"'pre:+x'", "'nope:x'", "'a b'"};
  for (const char *name : bad) {
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:variable name=\"e\"><e xmlns:pre=\"urn:e\"/></xsl:variable>"
                                 "<xsl:template match=\"/\"><out><xsl:value-of select=\"resolve-QName(") +
                         name + ", $e/e)\"/></out></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    EXPECT_EQ(result.find("<out"), std::string::npos) << name << ": " << result;
  }
}

}  // namespace

namespace {

// The clock functions report one instant for the whole transform, however
// long it runs and however many evaluations read them.
TEST(TransformClock, OneInstantForTheWholeRun) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc/>");
  std::string path = folder.write(
      "style.xsl",
      "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:variable name=\"start\" select=\"current-dateTime()\"/>"
      "<xsl:template match=\"/\"><xsl:variable name=\"now\" select=\"current-dateTime()\"/>"
      // Long enough to cross a second boundary on any machine.
      "<xsl:variable name=\"busy\" select=\"sum(for $i in 1 to 1500000 return $i mod 7)\"/>"
      "<out><xsl:value-of select=\"$busy > 0, current-dateTime() = $now, $start = $now,"
      " current-date() = xs:date($now), current-time() = xs:time($now)\""
      " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/></out></xsl:template></xsl:stylesheet>");
  std::string result = xslttest::library_result(path, source, folder.path());
  EXPECT_NE(result.find("<out>true true true true true</out>"), std::string::npos) << result;
}

}  // namespace

// Stylesheet parameters given as plain strings: each value arrives exactly
// as given, whatever quotes it holds, through both string-parameter entry
// points; the XPath-valued entry points keep taking expressions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "quorvel.h"

namespace {

// Runs transforms that print parameters p and q between brackets and compares the output with the
// values passed in. Transform owns two compiled stylesheets and a source document, and offers one
// method per string-parameter call: text() reads the output string, via_document() the text of the
// result tree's root. The tests send both fixed and generated values, then the cases where a value
// is null, omitted or evaluated as an expression.
constexpr char kStylesheet[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/><xsl:param name='p' select='\"default\"'/><xsl:param name='q'/>"
    "<xsl:template match='/'>[<xsl:value-of select='$p'/>|<xsl:value-of select='$q'/>]</xsl:template>"
    "</xsl:stylesheet>";

// The same as an element of a result document.
constexpr char kTreeStylesheet[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:param name='p'/><xsl:param name='q'/>"
    "<xsl:template match='/'><out>[<xsl:value-of select='$p'/>|<xsl:value-of select='$q'/>]</out></xsl:template>"
    "</xsl:stylesheet>";

struct Transform {
  QuorvelXslt *xslt = quorvel_xslt_parse(kStylesheet, sizeof kStylesheet - 1);
  QuorvelXslt *tree_xslt = quorvel_xslt_parse(kTreeStylesheet, sizeof kTreeStylesheet - 1);
  QuorvelDocument *source = nullptr;
  Transform() {
    int status = 0;
    source = quorvel_parse_string("<r/>", 4, &status);
  }
  ~Transform() {
    quorvel_document_free(source);
    quorvel_xslt_free(xslt);
    quorvel_xslt_free(tree_xslt);
  }
  std::string text(const char *const *params, size_t count) {
    char *out = quorvel_xslt_apply_string_stringparams(xslt, source, params, count);
    // A failed transform becomes "<null>", which has no brackets and so matches no expected
    // output. The text is copied before the buffer is freed.
    std::string value = out ? out : "<null>";
    quorvel_free_string(out);
    return value;
  }
  std::string via_document(const char *const *params, size_t count) {
    QuorvelDocument *result = quorvel_xslt_apply_stringparams(tree_xslt, source, params, count);
    if (result == nullptr) return "<null>";
    // Copies the text, since the document it is read from is freed on the next line.
    std::string text = quorvel_element_text(quorvel_document_root(result));
    quorvel_document_free(result);
    return text;
  }
};

TEST(StringParams, ValuesArriveAsGiven) {
  const char *values[] = {"fr", "", "it's", "say \"hi\"", "both ' and \"", "a'b'c\"d\"", "''", "\"",
                          "1 + 1", "/r", "$p", "caf\xc3\xa9 <&>", "concat('a', 'b')"};
  Transform run;
  ASSERT_NE(run.xslt, nullptr);
  for (const char *value : values) {
    SCOPED_TRACE(value);
    // Names and values alternate, and the count passed below is of pairs: four entries make 2.
    const char *params[] = {"p", value, "q", "second"};
    std::string expected = std::string("[") + value + "|second]";
    EXPECT_EQ(run.text(params, 2), expected);
    EXPECT_EQ(run.via_document(params, 2), expected);
  }
}

TEST(StringParams, GeneratedValuesOfQuotesAndText) {
  // The fixed seed repeats the same 300 values on each run, so a failure can be reproduced.
  std::mt19937 random(66);
  const char alphabet[] = "'\"ab ,()$";
  Transform run;
  for (int i = 0; i < 300; ++i) {
    std::string value;
    // Lengths run from 0 to 11, so empty values occur too. The - 1 keeps the terminating null out
    // of the choice.
    for (size_t n = random() % 12; n > 0; --n) value += alphabet[random() % (sizeof alphabet - 1)];
    const char *params[] = {"p", value.c_str()};
    ASSERT_EQ(run.text(params, 1), "[" + value + "|]") << value;
  }
}

TEST(StringParams, ExpressionEntryPointsAndEdgeArguments) {
  Transform run;
  // The expression form evaluates: a bare name selects nothing.
  const char *expression[] = {"p", "fr"};
  char *out = quorvel_xslt_apply_string_params(run.xslt, run.source, expression, 1);
  ASSERT_NE(out, nullptr);
  // As an expression, fr selects child elements of that name; the source has none, so p is empty.
  // The default does not return, because a value was supplied.
  EXPECT_STREQ(out, "[|]");
  quorvel_free_string(out);
  EXPECT_EQ(run.text(nullptr, 0), "[default|]");
  EXPECT_EQ(quorvel_xslt_apply_string_stringparams(run.xslt, run.source, nullptr, 1), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_stringparams(nullptr, run.source, expression, 1), nullptr);
  const char *null_value[] = {"p", nullptr};
  // A null value counts as an empty string, not as a missing parameter, which would have printed
  // "default".
  EXPECT_EQ(run.text(null_value, 1), "[|]");
}

}  // namespace

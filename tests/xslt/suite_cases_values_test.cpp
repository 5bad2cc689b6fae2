// Copies of cases of the W3C XSLT test suite about XPath values and
// functions that once failed: each folder entry is a stylesheet, its source
// document and the expected result (the suite's, or Saxon-HE's where the
// suite asserts on it).
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesValues, GiveTheExpectedResults) {
  const char *cases[] = {
      "math-2611",          // round(), floor() and ceiling() of a double answer a double (1.2345678901234E13)
      "math-3318",          // a decimal of 18 digits casts to xs:integer exactly
      "math-3401",          // sum() of floats and of doubles keeps their type
      "math-3701",          // round() of a double rounds the exact value it holds
      "date-081",           // sum((), $zero) keeps the yearMonthDuration type of a zero in a variable
      "expression-1201",    // min() of xs:string items compares them as strings
      "expression-1301",    // max() of xs:string items compares them as strings
      "backwards-036",      // xsl:value-of in a version 1.0 simplified stylesheet takes the first item of 1 to 5
      "backwards-037",      // the same under a version between 1.0 and 2.0
      "xpath-compat-0101",  // backwards-compatible negation of an integer gives the double -0
      "boolean-066",        // >= and <= of untyped node values compare them as strings
      "boolean-073",        // > of untyped node values compares them as strings
      "axes-061",           // except finds attribute nodes by identity
      "function-0302b",     // element-available() is true of declarations such as xsl:key
      "function-1601",      // environment-variable() of an unset name is the empty sequence
      "function-2001",      // every XSLT 3.0 function is available, stream-available() and snapshot#0 too
      "boolean-069",        // a 1.0 stylesheet compares sequences of strings and numbers pair by pair, as numbers
      "type-0129",          // QNames held in a variable compare by namespace and local name, not by prefix
      "key-002",            // key() as the last step of a path over a temporary tree searches that tree
      "analyze-string-076", // regex-group() in a group-starting-with pattern gives the empty string
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace

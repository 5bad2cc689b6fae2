// Typed attribute getters and setters, and their independence of the
// process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "attr_fixture.h"
#include "support/comma_locale.h"

namespace {

using qvtest::AttrDoc;

// No text in the tables spells -99, so a getter that returns it has fallen back to the default and
// has not parsed a number.
constexpr int kDefault = -99;

// Gives the element the attribute with the text, or none for NULL.
void put(AttrDoc &t, const char *name, const char *text) {
  // One document serves all rows of a table, so the old attribute goes first; otherwise a nullptr
  // row would still see the text of the row before it.
  quorvel_element_remove_attribute(t.element, name);
  if (text) quorvel_element_set_attribute(t.element, name, text);
}

struct IntCase {
  const char *text;  // nullptr = attribute absent
  int expected;
};

TEST(AttributeTyped, IntegersAllowWhiteSpaceAroundTheNumberOnly) {
  // A text of nothing but spaces counts as 0, while the empty text gives the default. 4294967297
  // is 2^32 + 1, so cutting it to 32 bits leaves 1.
  const IntCase cases[] = {
      {" 42 ", 42},          {"42", 42},          {"-7", -7},           {"+7", 7},        {"42x", kDefault},
      {"", kDefault},        {"0x10", kDefault},  {"   ", 0},           {"\t12\n", 12},   {"4 2", kDefault},
      {"+-1", kDefault},     {"-", kDefault},     {"1.5", kDefault},    {nullptr, kDefault},
      {"4294967297", 1},     // the low 32 bits of the 64-bit number
      {"-2147483648", INT32_MIN},
      {"99999999999999999999", kDefault},  // beyond 64 bits
  };
  AttrDoc t;
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(absent)");
    put(t, "n", c.text);
    EXPECT_EQ(quorvel_element_attribute_int(t.element, "n", kDefault), c.expected);
  }
  // A null element gives the default too, so callers may chain a failed lookup into the getter.
  EXPECT_EQ(quorvel_element_attribute_int(nullptr, "n", kDefault), kDefault);
}

// The default 7 differs from what the texts could wrap or cut to: "-1" must not come back as
// 4294967295, while 4294967296, which is 2^32, does lose its high bits and reads as 0.
TEST(AttributeTyped, UnsignedIntegersRefuseASign) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "big", " 4294967295 ");
  quorvel_element_set_attribute(t.element, "negative", "-1");
  quorvel_element_set_attribute(t.element, "wide", "4294967296");
  EXPECT_EQ(quorvel_element_attribute_uint(t.element, "big", 7), 4294967295u);
  EXPECT_EQ(quorvel_element_attribute_uint(t.element, "negative", 7), 7u);
  EXPECT_EQ(quorvel_element_attribute_uint(t.element, "wide", 7), 0u);
}

struct RealCase {
  const char *text;
  double expected;
};

TEST(AttributeTyped, FloatingPointNumbersReadTheCForms) {
  // -1.25 is exact in binary, as are the finite values expected below, so the double and float
  // results can be compared for equality without a tolerance.
  const double fallback = -1.25;
  // Hexadecimal is accepted here, unlike in the integer getter: 0x1p3 is 1 times 2 to the power 3,
  // so 8.
  const RealCase cases[] = {
      {" 2.5 ", 2.5}, {"-1e3", -1000}, {"+.5", 0.5},      {"0x1p3", 8},          {"1,5", fallback},
      {"   ", 0},     {"", fallback},  {"2.5kg", fallback}, {"INF", INFINITY},   {"-infinity", -INFINITY},
  };
  AttrDoc t;
  for (const RealCase &c : cases) {
    SCOPED_TRACE(c.text);
    quorvel_element_set_attribute(t.element, "x", c.text);
    EXPECT_EQ(quorvel_element_attribute_double(t.element, "x", fallback), c.expected);
    EXPECT_EQ(quorvel_element_attribute_float(t.element, "x", static_cast<float>(fallback)),
              static_cast<float>(c.expected));
  }
  // NaN is unequal to itself and would fail the table's EXPECT_EQ, so it is checked apart, with a
  // default of 0 that cannot pass for it.
  quorvel_element_set_attribute(t.element, "x", "nan");
  EXPECT_TRUE(std::isnan(quorvel_element_attribute_double(t.element, "x", 0)));
}

TEST(AttributeTyped, BooleansAreWordsWithoutWhiteSpace) {
  // The getter returns an int, which lets the default stay distinct from both 0 and 1. Letter case
  // is ignored, but a leading space is not, unlike in the number getters.
  const IntCase cases[] = {
      {"TRUE", 1}, {"On", 1},  {"1", 1},          {"yes", 1},        {"false", 0},      {"OFF", 0},
      {"No", 0},   {"0", 0},   {" true", kDefault}, {"2", kDefault}, {"", kDefault},   {"truth", kDefault},
      {nullptr, kDefault},
  };
  AttrDoc t;
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(absent)");
    put(t, "b", c.text);
    EXPECT_EQ(quorvel_element_attribute_bool(t.element, "b", kDefault), c.expected);
  }
}

TEST(AttributeTyped, StringGetterGivesTheDefaultOnlyWhenAbsent) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "empty", "");
  EXPECT_STREQ(quorvel_element_attribute_string(t.element, "empty", "dflt"), "");
  EXPECT_STREQ(quorvel_element_attribute_string(t.element, "absent", "dflt"), "dflt");
  // The same empty attribute that the string getter returns as it stands holds no number, so the
  // integer getter falls back.
  EXPECT_EQ(quorvel_element_attribute_int(t.element, "empty", 5), 5);
}

// Reads back what the typed setters wrote.
std::string written(AttrDoc &t, QuorvelStatus status) {
  // The setter call is the argument for status, so it has already run when the attribute is read
  // here.
  EXPECT_EQ(status, QUORVEL_OK);
  const char *value = quorvel_element_attribute(t.element, "v");
  return value ? value : "<absent>";
}

void expect_setter_texts() {
  AttrDoc t;
  QuorvelElement *e = t.element;
  // Doubles are written with up to 17 significant digits and no trailing zeros, hence the final 1
  // for 0.1 but a plain 2.5.
  EXPECT_EQ(written(t, quorvel_element_set_attribute_double(e, "v", 0.1)), "0.10000000000000001");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_double(e, "v", 2.5)), "2.5");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_double(e, "v", 1e100)), "1e+100");
  // Floats get six significant digits, which hides the binary error of 0.1f but rounds 1234567 to
  // 1.23457e+06.
  EXPECT_EQ(written(t, quorvel_element_set_attribute_float(e, "v", 0.1f)), "0.1");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_float(e, "v", 1234567.0f)), "1.23457e+06");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_int(e, "v", INT32_MIN)), "-2147483648");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_uint(e, "v", 4294967295u)), "4294967295");
  // The number 2 becomes a word that the boolean getter can read; the text "2" would be refused.
  EXPECT_EQ(written(t, quorvel_element_set_attribute_bool(e, "v", 2)), "true");
  EXPECT_EQ(written(t, quorvel_element_set_attribute_bool(e, "v", 0)), "false");
  // Each setter replaced the same attribute.
  EXPECT_EQ(quorvel_element_attribute_count(e), 1u);
  EXPECT_EQ(quorvel_element_set_attribute_int(nullptr, "v", 1), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_set_attribute_double(e, nullptr, 1), QUORVEL_ERROR_NULL);
  // Round trip through the getter.
  quorvel_element_set_attribute_double(e, "v", 0.1);
  // Seventeen significant digits identify a double uniquely, so equality must be exact.
  EXPECT_EQ(quorvel_element_attribute_double(e, "v", 0), 0.1);
}

TEST(AttributeTyped, SettersWriteTheCFormatTexts) { expect_setter_texts(); }

TEST(AttributeTyped, NumberTextsDoNotFollowTheLocale) {
  if (!qvtest::enter_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  expect_setter_texts();
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "x", "2.5");
  EXPECT_EQ(quorvel_element_attribute_double(t.element, "x", 0), 2.5);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one. The checks above are non-fatal, so a failure among them still reaches this line.
  std::setlocale(LC_ALL, "C");
}

}  // namespace

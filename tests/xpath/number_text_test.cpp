// Number forms: the XPath 1.0 form, the canonical XSD form and reading
// numbers, also under a locale whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "forms_fixture.h"
#include "support/comma_locale.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"
#include "xpath_fixture.h"

namespace {

using xptest::take;

// Infinity compares equal to itself, so EXPECT_EQ can check it, but NaN differs from every value
// including itself, so the number checks below go through std::isnan.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormCase {
  double value;
  const char *text;
};

// The XPath 1.0 form carries at most 15 significant digits, so 1/3 ends after fifteen 3s, and it
// drops the sign of zero. Large whole numbers turn to an exponent of at least two digits: 1e9 is
// still written out, 2147483647 is not.
const FormCase kXPathForms[] = {
    {1, "1"}, {-0.0, "0"}, {0, "0"}, {-7, "-7"}, {1.0 / 3, "0.333333333333333"},
    {3000000000.0, "3e+09"}, {2147483647.0, "2.147483647e+09"}, {-2147483648.0, "-2.147483648e+09"},
    {1e-6, "1e-06"}, {1.5e-7, "1.5e-07"}, {0.5, "0.5"}, {0.1, "0.1"}, {123.456, "123.456"}, {2.5, "2.5"},
    {-0.25, "-0.25"}, {1e9, "1000000000"}, {kInf, "Infinity"}, {-kInf, "-Infinity"}, {kNaN, "NaN"},
    {1e300, "1e+300"}, {2.0 / 3 * 100, "66.6666666666667"},
};

// The canonical form keeps the sign of zero, writes INF, and uses an upper-case E with no plus
// sign or padding. It gives enough digits to read the same double back: 1/3 needs sixteen, and
// 12345678901234567 has no double of its own, so the neighbour ending in 8 is printed.
const FormCase kCanonicalDoubles[] = {
    {1e300, "1E300"}, {-0.0, "-0"}, {0, "0"}, {123.0, "123"}, {0.1, "0.1"}, {1e20, "1E20"},
    {1.5e-20, "1.5E-20"}, {1e18, "1000000000000000000"}, {kInf, "INF"}, {-kInf, "-INF"}, {kNaN, "NaN"},
    {-2.5, "-2.5"}, {1.0 / 3, "0.3333333333333333"}, {12345678901234567.0, "12345678901234568"},
};

// Runs under whatever locale the caller has already set; the flag only words a failure message and
// switches nothing.
void check_forms(bool comma_locale) {
  for (const FormCase &c : kXPathForms) EXPECT_EQ(xptest::take(xpath_number_to_string(c.value)), c.text) << c.text;
  for (const FormCase &c : kCanonicalDoubles)
    EXPECT_EQ(take(xpath_number_to_string_xq_typed(0, c.value)), c.text) << c.text;
  // A first argument of 1 formats at single precision, where 0 above means double. 1/3 becomes the
  // nearest float, about 0.33333334327, and eight digits identify it; 0.1 must not show the
  // widened float's extra digits, 0.10000000149.
  EXPECT_EQ(take(xpath_number_to_string_xq_typed(1, 0.1)), "0.1");
  EXPECT_EQ(take(xpath_number_to_string_xq_typed(1, 1.0 / 3)), "0.33333334");
  EXPECT_EQ(take(xpath_number_to_string_xq_typed(1, 1e20)), "1E20");
  EXPECT_EQ(xpath_text_to_number("2.5", true), 2.5) << (comma_locale ? "comma locale" : "C locale");
}

TEST(NumberText, FormsInTheCLocale) { check_forms(false); }

TEST(NumberText, ReadingTexts) {
  struct Case {
    const char *text;
    double loose;   // white space allowed on both sides
    double strict;  // leading white space only
  } cases[] = {
      // An XPath Number with XML white space around it and an optional
      // exponent; a sign '+', hexadecimal digits, "inf" and "Infinity", and
      // the white space \v and \f, are NaN (strtod once read them all).
      {" 12 ", 12, kNaN}, {"12a", kNaN, kNaN}, {"", kNaN, kNaN}, {"  ", kNaN, kNaN}, {"\t\n\r 42", 42, 42},
      {"\v42", kNaN, kNaN}, {"\f42", kNaN, kNaN},
      {"42 ", 42, kNaN}, {"-1.5e3", -1500, -1500}, {"+3", kNaN, kNaN}, {".5", 0.5, 0.5}, {"5.", 5, 5},
      {"-.5", -0.5, -0.5}, {".", kNaN, kNaN}, {"-", kNaN, kNaN}, {"1E2", 100, 100}, {"1e+2", 100, 100},
      {"inf", kNaN, kNaN}, {"-Infinity", kNaN, kNaN}, {"0x10", kNaN, kNaN}, {"0x1p4", kNaN, kNaN},
      {"1e400", kInf, kInf}, {"-1e400", -kInf, -kInf}, {"1e-400", 0, 0}, {"1,5", kNaN, kNaN}, {"1e", 1, 1},
      {"- 1", kNaN, kNaN}, {"0.1", 0.1, 0.1}, {"00012.50", 12.5, 12.5},
  };
  // NaN-ness is compared first and the value only where a number is expected, because EXPECT_EQ on
  // two NaNs fails. For " 12 " the loose reading must equal 12, while the strict one need only be
  // NaN.
  for (const Case &c : cases) {
    double loose = xpath_text_to_number(c.text, true);
    double strict = xpath_text_to_number(c.text, false);
    EXPECT_EQ(std::isnan(loose), std::isnan(c.loose)) << c.text;
    EXPECT_EQ(std::isnan(strict), std::isnan(c.strict)) << c.text;
    if (!std::isnan(c.loose)) {
      EXPECT_EQ(loose, c.loose) << c.text;
    }
    if (!std::isnan(c.strict)) {
      EXPECT_EQ(strict, c.strict) << c.text;
    }
  }
  EXPECT_TRUE(std::isnan(xpath_text_to_number("nan", true)));
  // -0 equals 0, so only the sign bit can show that the minus survived.
  EXPECT_TRUE(std::signbit(xpath_text_to_number("-0", true)));
  // Typed numeric items keep the forms of their type.
  EXPECT_EQ(xpath_typed_number_text("INF"), kInf);
  // The typed reader accepts the XSD spellings, including a leading plus, which
  // xpath_text_to_number turns into NaN.
  EXPECT_EQ(xpath_typed_number_text("-INF"), -kInf);
  EXPECT_EQ(xpath_typed_number_text("+1.5"), 1.5);
  EXPECT_TRUE(std::isnan(xpath_typed_number_text("NaN")));
}

TEST(NumberText, ResultConversions) {
  auto number = [](double v, bool integer = false) {
    QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NUMBER);
    r->value.number = v;
    r->integer_flag = integer;
    r->exact_integer = static_cast<int64_t>(v);
    return xptest::ResultPtr(r);
  };
  // The text is duplicated so that the result holds its own copy; a null argument stays null, to
  // test a string result without text. The ResultPtr temporaries in the calls below live until the
  // end of the full expression, so the pointer from get() stays valid during the conversion.
  auto string = [](const char *s) {
    QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_STRING);
    r->value.string = s ? qv::rt_strdup(s) : nullptr;
    return xptest::ResultPtr(r);
  };
  EXPECT_EQ(xpath_to_number(string(" 12 ").get()), 12);
  EXPECT_TRUE(std::isnan(xpath_to_number(string("12a").get())));
  EXPECT_TRUE(std::isnan(xpath_to_number(string(nullptr).get())));
  QuorvelXPathResult *t = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  t->value.boolean = 1;
  xptest::ResultPtr truth(t);
  EXPECT_EQ(xpath_to_number(truth.get()), 1);
  EXPECT_EQ(take(xpath_to_string(truth.get())), "true");
  // 2^53 + 1 has no double, so the literal is already 9007199254740992 before the helper casts it.
  // With integer_flag set, all sixteen digits must appear, one more than the XPath number form
  // keeps.
  EXPECT_EQ(take(xpath_to_string(number(9007199254740993.0, true).get())), "9007199254740992");
  EXPECT_EQ(take(xpath_to_string(number(0.5).get())), "0.5");
  EXPECT_EQ(take(xpath_to_string(string(nullptr).get())), "");
  EXPECT_EQ(take(xpath_to_string(nullptr)), "");
  EXPECT_TRUE(std::isnan(xpath_to_number(nullptr)));
  EXPECT_EQ(xpath_to_boolean(number(kNaN).get()), 0);
  EXPECT_EQ(xpath_to_boolean(number(-0.0).get()), 0);
  // A fraction below 1 is still true, so the value must not be truncated to an integer before the
  // test.
  EXPECT_EQ(xpath_to_boolean(number(0.1).get()), 1);
  EXPECT_EQ(xpath_to_boolean(string("").get()), 0);
  // A string is judged by its length and not by its numeric value, so "0" is true although the
  // number 0 is false.
  EXPECT_EQ(xpath_to_boolean(string("0").get()), 1);
  EXPECT_EQ(xpath_to_boolean(nullptr), 0);
}

// Typed numbers used as predicates: the position they stand for is read
// from the number's text, which must not follow the locale ("2.5" is no
// position, not 2).
const formstest::Case kTypedPredicates[] = {
    {"count(/r/a[(2.5, 'x')[1]])", "0"},
    {"count(/r/a[(2.0, 'x')[1]])", "1"},
    {"count(/r/a[(xs:float('2.5'), 1)[1]])", "0"},
    {"string-join((10, 20, 30)[(1.5, 'x')[1]], ',')", ""},
    {"string-join((10, 20, 30)[(3.0, 'x')[1]], ',')", "30"},
    // Every numeric type stands for a position: doubles, and the types
    // derived from integer and decimal, as XPath 3.1 section 3.3.2 says.
    {"count(/r/a[(2.5e0, 1)[1]])", "0"},
    {"count(/r/a[(2e0, 'x')[1]])", "1"},
    {"string-join((10, 20, 30)[(xs:double('3'), 'x')[1]], ',')", "30"},
    {"string-join((10, 20, 30)[(xs:int('2'), 'x')[1]], ',')", "20"},
    {"string-join((10, 20, 30)[(xs:positiveInteger('3'), 'x')[1]], ',')", "30"},
    {"string-join((10, 20, 30)[(xs:unsignedByte('1'), 'x')[1]], ',')", "10"},
};

void check_typed_predicates(const char *where) {
  xptest::DocPtr doc = xptest::parse("<r><a/><a/><a/></r>");
  for (const formstest::Case &c : kTypedPredicates)
    EXPECT_EQ(formstest::eval(doc.get(), c.expression), c.expected) << c.expression << " in " << where;
}

TEST(NumberText, TypedPredicatesInTheCLocale) { check_typed_predicates("the C locale"); }

TEST(NumberText, NoConversionDependsOnTheLocale) {
  // The locale has to change before any check runs; where none with a decimal comma exists, the
  // test is skipped, since the checks would prove nothing new.
  if (!qvtest::enter_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  check_forms(true);
  // The comma must stay a foreign character even where the locale uses it as the separator.
  EXPECT_TRUE(std::isnan(xpath_text_to_number("2,5", true)));
  check_typed_predicates("a comma locale");
  // The locale belongs to the whole process, so later tests would inherit it without this reset.
  // The EXPECT checks above carry on after a failure and still reach this line; a failing ASSERT
  // in this body would return before it.
  std::setlocale(LC_ALL, "C");
}

}  // namespace

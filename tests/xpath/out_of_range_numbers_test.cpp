// Numbers too large or too small for a double: an overflow reads as an
// infinity and an underflow as zero, whatever the digits before the point
// or the exponent's sign alone suggest ("5.4321E-1001" is tiny, "0.001e310"
// large). The C library's strtod, in the "C" locale, is the oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "xpath/values/number_text.h"

namespace {

double oracle(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

TEST(OutOfRangeNumbers, ReadLikeStrtod) {
  const char *texts[] = {
      "5.4321E-1001", "54321E-1005", "0.00054321E-997", "1e-400",    "9.9e-325",   "123e306",   "0.001e310",
      "1000e-330",    "0.1e309",     "12345.678e305",   "1e400",     "99999e-330", "-5.4e-1001", "-7e400",
      "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000001",
  };
  for (const char *text : texts) {
    size_t consumed = 0;
    EXPECT_EQ(xpath_read_double(text, &consumed), oracle(text)) << text;
    EXPECT_EQ(xpath_text_to_number(text, true), oracle(text)) << text;
    EXPECT_EQ(std::signbit(xpath_text_to_number(text, true)), std::signbit(oracle(text))) << text;
  }
}

TEST(OutOfRangeNumbers, GeneratedMantissasAndExponents) {
  // Mantissas with the first significant digit at several places, with
  // exponents on both sides of the range: every reading matches strtod.
  const char *mantissas[] = {"7", "70", "7000", "0.7", "0.007", "12.5", "0.000031", "4.9", "999.999"};
  for (const char *mantissa : mantissas) {
    for (int exponent = -1100; exponent <= 1100; exponent += 37) {
      std::string text = std::string(mantissa) + "e" + std::to_string(exponent);
      size_t consumed = 0;
      EXPECT_EQ(xpath_read_double(text, &consumed), oracle(text)) << text;
      EXPECT_EQ(consumed, text.size()) << text;
      EXPECT_EQ(xpath_text_to_number(text, false), oracle(text)) << text;
    }
  }
}

TEST(OutOfRangeNumbers, HexadecimalReadsByItsBinaryExponent) {
  const char *texts[] = {"0x1p-1100", "0x0.001p-1070", "0x10p1030", "0xfp1021"};
  for (const char *text : texts) {
    size_t consumed = 0;
    EXPECT_EQ(xpath_read_double(text, &consumed), oracle(text)) << text;
  }
}

}  // namespace

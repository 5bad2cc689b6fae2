// Comparisons of xs:hexBinary and xs:base64Binary values: octet order,
// whatever the letter case or padding of the lexical forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;
using Bytes = std::vector<unsigned char>;

// Writes the high four bits of an octet before the low four, so 0x0A becomes "0a" or "0A"
// depending on lower.
std::string hex_form(const Bytes &b, bool lower) {
  std::string out;
  const char *digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes three octets at a time as four 6-bit digits. At the end, absent octets count as zero bits
// and their digits become '='. The single octet 0xFF gives the digits 63 and 48, hence "/w==".
std::string base64_form(const Bytes &b) {
  const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    unsigned group = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += i + 1 < b.size() ? digits[group >> 6 & 63] : '=';
    out += i + 2 < b.size() ? digits[group & 63] : '=';
  }
  return out;
}

// Some rows are picked so that comparing the texts would mislead. '/' sorts before 'q', yet "/w=="
// is the octet FF and "qg==" is AA, so the first is greater. Octets are compared before length: FF
// is not less than 0000, but 01 is less than 0100, which it begins.
TEST(BinaryCompare, Table) {
  EvalDoc d("<r/>");
  const Case cases[] = {
      {"xs:hexBinary('0a') eq xs:hexBinary('0A')", "untyped:true"},
      {"xs:hexBinary('') lt xs:hexBinary('00')", "untyped:true"},
      {"xs:hexBinary('') le xs:hexBinary('')", "untyped:true"},
      {"xs:hexBinary('FF') lt xs:hexBinary('0000')", "untyped:false"},
      {"xs:base64Binary('/w==') gt xs:base64Binary('qg==')", "untyped:true"},
      {"xs:base64Binary('') ge xs:base64Binary('')", "untyped:true"},
      {"xs:hexBinary('01') < xs:hexBinary('0100')", "untyped:true"},
      {"(xs:hexBinary('01'), xs:hexBinary('02'))[2] > xs:hexBinary('01')", "untyped:true"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
  // Neither strings nor the other binary type are converted for a comparison, even when the octets
  // are the same, as with '00' and 'AA=='.
  for (const char *e : {"'' lt xs:hexBinary('0002')", "xs:hexBinary('00') lt xs:base64Binary('AA==')",
                        "xs:base64Binary('AA==') eq 'AA=='"})
    EXPECT_NE(items(d, e).find("XPTY0004"), std::string::npos) << e;
}

// Random octet strings, written in both forms: every operator answers as
// the octets order.
TEST(BinaryCompare, GeneratedOctetsOrderAsBytes) {
  EvalDoc d("<r/>");
  std::mt19937 rng(11);
  const char *ops[] = {"eq", "ne", "lt", "le", "gt", "ge"};
  for (int round = 0; round < 150; ++round) {
    Bytes a(rng() % 5), b(rng() % 5);
    // Few distinct values make shared prefixes common, and 0xFF would sort below 0 if octets were
    // compared as signed characters.
    for (auto &c : a) c = static_cast<unsigned char>(rng() % 3 == 0 ? 0xFF : rng() % 4);
    for (auto &c : b) c = static_cast<unsigned char>(rng() % 3 == 0 ? 0xFF : rng() % 4);
    // Copying a in one round out of four makes sure that equality is tested, also between longer
    // strings.
    if (round % 4 == 0) b = a;
    // Vectors compare element by element as unsigned char, with a prefix before the longer string,
    // which is the octet order wanted here.
    int order = a < b ? -1 : (a == b ? 0 : 1);
    // The answers stand in the same order as ops, because one index reads both arrays.
    bool expected[] = {order == 0, order != 0, order < 0, order <= 0, order > 0, order >= 0};
    for (int op = 0; op < 6; ++op) {
      std::string want = expected[op] ? "untyped:true" : "untyped:false";
      // The left side is in lower case and the right side in upper case, so equal octets still
      // differ as text whenever they contain a letter digit.
      std::string hex = "xs:hexBinary('" + hex_form(a, true) + "') " + ops[op] + " xs:hexBinary('" +
                        hex_form(b, false) + "')";
      EXPECT_EQ(items(d, hex.c_str()), want) << hex;
      std::string b64 = "xs:base64Binary('" + base64_form(a) + "') " + ops[op] + " xs:base64Binary('" +
                        base64_form(b) + "')";
      EXPECT_EQ(items(d, b64.c_str()), want) << b64;
    }
  }
}

}  // namespace

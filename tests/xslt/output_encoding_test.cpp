// The output encodings on byte sequences a serialized result can hold,
// malformed ones included: nothing is lost and no markup byte is swallowed.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/alloc.h"
#include "xslt/output/result_serialize.h"

namespace {

std::string take(char *text) {
  std::string s = text ? text : "<null>";
  qv::rt_free(text);
  return s;
}

TEST(XsltOutputEncoding, Latin1KeepsWhatItCanAndReferencesTheRest) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"a\xC3\xA9z", "a\xE9z"},
      {"\xE2\x82\xAC", "&#8364;"},            // above U+00FF: a reference, not "?"
      {"\xF0\x9F\x98\x80", "&#128512;"},
      {"\xC3<", "\xC3<"},                     // cut short: the lead byte stands for itself
      {"\xE2\x82<x>", "\xE2\x82<x>"},
      {"", ""},
  };
  for (const Case &c : cases) {
    size_t length = 99;
    EXPECT_EQ(take(latin1_from_utf8("latin-1", c.in, &length)), c.out) << c.in;
    EXPECT_EQ(length, std::string(c.out).size());
  }
  EXPECT_EQ(latin1_from_utf8("windows-1252", "x", nullptr), nullptr);
}

TEST(XsltOutputEncoding, AsciiReferencesEveryMultiByteSequence) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"caf\xC3\xA9", "caf&#233;"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "&#8364;&#128512;"},
      {"\xE2\x82<b>", "&#130;<b>"},  // a sequence ends at a byte that does not continue it
      {"\xC3", "&#3;"},
  };
  for (const Case &c : cases) EXPECT_EQ(take(ascii_from_utf8(c.in)), c.out) << c.in;
}

TEST(XsltOutputEncoding, LabelsChooseTheConversion) {
  EXPECT_EQ(take(xslt_encode_output("US-ASCII", "\xC3\xA9")), "&#233;");
  EXPECT_EQ(take(xslt_encode_output("iso8859-1", "\xC3\xA9")), "\xE9");
  EXPECT_EQ(xslt_encode_output("UTF8", "\xC3\xA9"), nullptr);
  EXPECT_EQ(xslt_encode_output(nullptr, "\xC3\xA9"), nullptr);
  EXPECT_EQ(xslt_encode_output("UTF-16", "\xC3\xA9"), nullptr);
  EXPECT_EQ(xslt_encode_output("IBM037", "\xC3\xA9"), nullptr);
  // The hexadecimal form, inside a CDATA section too.
  EXPECT_EQ(take(xslt_encode_output("US-ASCII", "\xC3\xA9\xF0\x9F\x98\x80", ReferenceForm::kHexadecimal)),
            "&#xe9;&#x1f600;");
  EXPECT_EQ(take(xslt_encode_output("latin1", "<![CDATA[a\xE2\x80\x94" "b]]>", ReferenceForm::kHexadecimal)),
            "<![CDATA[a]]>&#x2014;<![CDATA[b]]>");
}

// The text "€ é ž Ж 日" written as xsltproc writes it in each encoding,
// except that encodings of more than one byte a character (Shift_JIS)
// are written as US-ASCII with references, which reads back the same.
TEST(XsltOutputEncoding, SingleByteEncodingsWriteTheirBytes) {
  const char *text = "\xE2\x82\xAC \xC3\xA9 \xC5\xBE \xD0\x96 \xE6\x97\xA5";
  const struct {
    const char *label;
    const char *out;
  } cases[] = {
      {"windows-1252", "\x80 \xE9 \x9E &#1046; &#26085;"},
      {"ISO-8859-15", "\xA4 \xE9 \xB8 &#1046; &#26085;"},
      {"iso-8859-2", "&#8364; \xE9 \xBE &#1046; &#26085;"},
      {"KOI8-R", "&#8364; &#233; &#382; \xF6 &#26085;"},
      {"windows-1251", "\x88 &#233; &#382; \xC6 &#26085;"},
      {"Shift_JIS", "&#8364; &#233; &#382; &#1046; &#26085;"},
  };
  for (const auto &c : cases) EXPECT_EQ(take(xslt_encode_output(c.label, text)), c.out) << c.label;
}

}  // namespace

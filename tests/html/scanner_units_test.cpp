// The scanner's own routines: the type=hidden test, the end of script data,
// attribute stashes, and DOCTYPE identifiers read through the public
// getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "html/scanner.h"
#include "html_context_fixture.h"

namespace {

// Feeds small inputs straight to the scanner's routines and compares what they return. The
// attribute and script routines take a begin and an end pointer, so the tests compute the end
// themselves and can stop an input in the middle of a tag. Stashed attributes travel in a flat
// slot array, filled by one call and applied to an element by another. DOCTYPE handling is checked
// on whole documents instead, through a helper that copies the record into plain strings.
TEST(HtmlScannerUnits, InputTypeHidden) {
  struct Case {
    const char *attributes;
    int hidden;
  };
  // Name and value match in any case, spaces around the equals sign are allowed, and a missing '>'
  // does no harm. The first type attribute decides, so "type=text type=hidden" gives 0, and the
  // value must match whole, so "hiddenx" fails. A '>' inside an earlier quoted value also leads to
  // 0.
  const Case cases[] = {
      {" type=hidden>", 1},     {" TYPE='HIDDEN'>", 1},  {" name=a type=\"Hidden\">", 1},
      {" type=hiddenx>", 0},    {" type=text>", 0},      {" type>", 0},
      {" type=text type=hidden>", 0}, {"/type=hidden>", 0}, {" value='a>b' type=hidden>", 0},
      {" typo=hidden>", 0},     {"", 0},                 {" type = hidden", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(h_input_type_hidden(c.attributes, c.attributes + std::strlen(c.attributes)), c.hidden)
        << c.attributes;
}

TEST(HtmlScannerUnits, EndOfScriptData) {
  struct Case {
    const char *content;
    const char *content_kept;
  };
  // The scan returns the start of the closing tag, or the end of the input when there is none.
  // After "<!--<script>", a "</script>" closes only the inner script, so
  // "<!--<script></script>x</script>" is kept up to the x. A "-->" ends that state, and then the
  // next "</script>" counts.
  const Case cases[] = {
      {"a</script>", "a"},
      {"a</scripty>b</SCRIPT >", "a</scripty>b"},
      {"<!--<script></script>x</script>", "<!--<script></script>x"},
      {"<!-- x --></script>", "<!-- x -->"},
      {"<!--<script>--></script>", "<!--<script>-->"},
      {"<!--<script>a</script>b-->c</script>", "<!--<script>a</script>b-->c"},
      {"<!-x</script>", "<!-x"},
      {"a</script", "a</script"},
      {"no end", "no end"},
  };
  for (const Case &c : cases) {
    const char *end = c.content + std::strlen(c.content);
    const char *found = h_script_scan(c.content, end);
    EXPECT_EQ(std::string(c.content, found), c.content_kept) << c.content;
  }
}

TEST(HtmlScannerUnits, StashKeepsSixteenPairsFirstValueWins) {
  qvtest::HtmlContextFixture f(true);
  // Id repeats id in another case, so its value b is lost. With id and class taken, n0 to n13 fill
  // the sixteen pairs and n14 to n19 are dropped.
  std::string attributes = " id=A Id=b class='x&amp;y' /";
  for (int i = 0; i < 20; ++i) attributes += " n" + std::to_string(i) + "=v";
  attributes += ">";
  char *slots[kHtmlStashSlots] = {};
  int32_t count = 0;
  h_stash_attrs(&f.ctx(), attributes.data(), attributes.data() + attributes.size(), slots, &count);
  // The count is in slots, not pairs: names sit at even indexes and their values right after them,
  // so 16 pairs make 32.
  ASSERT_EQ(count, 32);
  EXPECT_STREQ(slots[0], "id");
  EXPECT_STREQ(slots[1], "A");
  EXPECT_STREQ(slots[2], "class");
  EXPECT_STREQ(slots[3], "x&y");
  EXPECT_STREQ(slots[4], "n0");
  EXPECT_STREQ(slots[31], "v");
  EXPECT_STREQ(slots[30], "n13");
  // A stash applied to an element adds only names it does not carry.
  QuorvelElement *e = f.open("body");
  h_apply_attrs(&f.ctx(), e, slots, 4);
  // Offers class a second time; the element already has it, so the total stays at 2.
  h_apply_attrs(&f.ctx(), e, slots + 2, 2);
  EXPECT_EQ(quorvel_element_attribute_count(e), 2u);
}

struct Doctype {
  std::string name, public_id, system_id;
  bool present = false;
};

Doctype doctype_of(const std::string &input, bool html5) {
  Doctype d;
  QuorvelDocument *doc = html5 ? quorvel_parse_html_string(input.data(), input.size(), nullptr)
                               : quorvel_parse_html4_string(input.data(), input.size(), nullptr);
  // Without a record, present stays false. A record lacking an identifier shows "-", which keeps
  // it apart from an empty one.
  if (QuorvelDoctypeRecord *record = quorvel_document_internal_subset(doc)) {
    d.present = true;
    d.name = quorvel_doctype_get_name(record);
    const char *p = quorvel_doctype_get_public_id(record);
    const char *s = quorvel_doctype_get_system_id(record);
    d.public_id = p ? p : "-";
    d.system_id = s ? s : "-";
  }
  quorvel_document_free(doc);
  return d;
}

TEST(HtmlScannerUnits, DoctypeNamesAndIdentifiers) {
  Doctype d = doctype_of("<!DOCTYPE HTML>", true);
  EXPECT_EQ(d.name, "html");
  EXPECT_EQ(doctype_of("<!DOCTYPE HTML>", false).name, "HTML");
  d = doctype_of("<!DOCTYPE html PUBLIC 'a' 'b'>", true);
  EXPECT_EQ(d.public_id, "a");
  EXPECT_EQ(d.system_id, "b");
  d = doctype_of("<!doctype html system \"s\" 'ignored'>", false);
  EXPECT_EQ(d.public_id, "-");
  EXPECT_EQ(d.system_id, "s");
  std::string long_id(256, 'i');
  d = doctype_of("<!DOCTYPE html PUBLIC '" + long_id + "' 'b'>", true);
  // An identifier of 256 characters is given up, yet the system identifier after it is still read.
  // One of 255, tested next, is kept whole.
  EXPECT_EQ(d.public_id, "-");
  EXPECT_EQ(d.system_id, "b");
  d = doctype_of("<!DOCTYPE html PUBLIC '" + long_id.substr(1) + "'>", true);
  EXPECT_EQ(d.public_id, long_id.substr(1));
  std::string long_name(70, 'N');
  EXPECT_EQ(doctype_of("<!DOCTYPE " + long_name + ">", true).name, std::string(70, 'n'));  // lowered, whole
  EXPECT_EQ(doctype_of("<!DOCTYPE " + long_name + ">", false).name, long_name);
  for (bool html5 : {true, false}) {
    // Text, a start tag or even a stray end tag before the DOCTYPE makes it too late. A comment
    // and a line feed, tested below, do not.
    EXPECT_FALSE(doctype_of("x<!DOCTYPE html>", html5).present);
    EXPECT_FALSE(doctype_of("<p><!DOCTYPE html>", html5).present);
    EXPECT_FALSE(doctype_of("</p><!DOCTYPE html>", html5).present);
  }
  EXPECT_TRUE(doctype_of("<!--c-->\n<!DOCTYPE html>", true).present);
  EXPECT_TRUE(doctype_of("<!DOCTYPE>", true).present);
  EXPECT_FALSE(doctype_of("<!DOCTYPE>", false).present);
}

}  // namespace

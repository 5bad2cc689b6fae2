// The XPath text written for XQuery constructors.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xquery/rewrite.h"
#include "xquery/span.h"

namespace {

// The rewritten text, or "<failed>".
std::string rewrite(const std::string &text) {
  XqBuffer out;
  // The rewriter takes a begin and an end pointer and reports failure by returning false; whatever
  // the buffer then holds is ignored.
  if (!xq_rewrite_span(text.data(), text.data() + text.size(), out)) return "<failed>";
  return std::string(out.view());
}

// The expected side is compared byte for byte, spacing included: an element without content is
// written with two spaces between its braces.
struct RewriteCase {
  const char *query;
  const char *xpath;
};

TEST(XQueryRewrite, DirectAndStringConstructors) {
  // Whitespace-only text beside an enclosed expression is dropped, while " x " keeps its spaces.
  // An empty text node goes between {1} and {2}, since adjacent atomic values would otherwise be
  // joined with a space. Text with both kinds of quote becomes a concat whose pieces each use the
  // other delimiter. "text {1}" is a computed constructor, but "context {1}" is plain text
  // followed by an expression. Neighbouring constructors gain a comma unless one is there.
  // Unclosed tags pass through for the XPath parser to refuse, and quoted literals are copied
  // untouched.
  const RewriteCase cases[] = {
      {"<a/>", "(element a {  })"},
      {"<a x=\"1\" y=\"\"/>", "(element a { attribute x { '1' }, attribute y { '' } })"},
      {"<a x='it\"s'/>", "(element a { attribute x { 'it\"s' } })"},
      {"<a>{1}{2}</a>", "(element a { (1), text { '' }, (2) })"},
      {"<a> {1} </a>", "(element a { (1) })"},
      {"<a> x </a>", "(element a { text { ' x ' } })"},
      {"<a>   </a>", "(element a {  })"},
      {"<a>it's \"q\"</a>",
       "(element a { text { concat('i', 't', \"'\", 's', ' ', '\"', 'q', '\"') } })"},
      {"<p class=\"x{$n}\">Hi {$n}</p>",
       "(element p { attribute class { concat('x', ($n), '') }, text { 'Hi ' }, ($n) })"},
      {"<a x=\"{$v}\"/>", "(element a { attribute x { ($v) } })"},
      {"<a>{<b/>}</a>", "(element a { ((element b {  })) })"},
      {"<a>&amp;</a>", "(element a { text { '&amp;' } })"},
      {"<a x=\"&amp;\"/>", "(element a { attribute x { '&amp;' } })"},
      {"<a>{{</a>", "(<a>{{</a>)"},
      {"<a>{'</a>'}</a>", "(element a { ('</a>') })"},
      {"<a><b x='</a>'/></a>", "(element a { element b { attribute x { '</a>' } } })"},
      {"<a>text {1}</a>", "(element a { text { text { '1' } } })"},
      {"<a>context {1}</a>", "(element a { text { 'context ' }, (1) })"},
      {"<a><b>t</b><!-- c --><?pi d?></a>",
       "(element a { element b { text { 't' } }, comment { ' c ' }, processing-instruction pi { 'd' } })"},
      {"<a/><b/>", "(element a {  }), (element b {  })"},
      {"<a/> <b/>", "(element a {  }) , (element b {  })"},
      {"<a/>, <b/>", "(element a {  }), (element b {  })"},
      {"<!-- c -->", "(comment { ' c ' })"},
      {"<!---->", "(comment { '' })"},
      {"<?pi?>", "(processing-instruction pi { \"\" })"},
      {"<?pi  data here ?>", "(processing-instruction pi { 'data here ' })"},
      {"'<a/>' || \"<b/>\"", "'<a/>' || \"<b/>\""},
      {"$a < b", "$a < b"},
      {"$a<b", "$a(<b)"},
      {"<a>", "(<a>)"},
      {"<a><b></a>", "(element a { <b> })"},
      {"`Hi {$n}!`", "concat(\"Hi \", string($n), \"!\")"},
      {"`abc`", "\"abc\""},
      {"``", "\"\""},
      {"`{{x}}`", "\"{x}\""},
      {"`a\"b`", "concat(\"a\", '\"', \"b\")"},
      {"`{}`", "\"\""},
      {"`{`in`}`", "string(\"in\")"},
      {"'`' || `x`", "'`' || \"x\""},
      {"`open", "`open"},
      {"``[x]``", "\"\"[x]\"\""},
      {"ordered { 1 }", "( 1 )"},
      {"unordered{ (2, 1) } || 'ordered {'", "( (2, 1) ) || 'ordered {'"},
      {"map { 1 : ordered { 2 } }", "map { 1 : ( 2 ) }"},
  };
  for (const RewriteCase &c : cases) EXPECT_EQ(rewrite(c.query), c.xpath) << c.query;
}

TEST(XQueryRewrite, SelfClosingTagOfTheSameNameOpensNothing) {
  // If <a/> counted as an opening tag, the single </a> would close it and the outer element would
  // have no end.
  EXPECT_EQ(rewrite("<a><a/></a>"), "(element a { element a {  } })");
  // The space before the slash must not hide that the first inner tag closes itself; the second
  // inner tag does open and needs its own </a>.
  EXPECT_EQ(rewrite("<a><a x='1' /><a>t</a></a>"),
            "(element a { element a { attribute x { '1' } }, element a { text { 't' } } })");
  // A '/' inside a quoted value does not close the tag.
  EXPECT_EQ(rewrite("<a><a x='/'>t</a></a>"), "(element a { element a { attribute x { '/' }, text { 't' } } })");
}

TEST(XQueryRewrite, UnreadableAttributeFailsInsteadOfLooping) {
  // In turn: a quoted string where a name belongs, a value without a name, a braced value without
  // quotes, and a quoted value whose brace is never closed. Each must end in failure, since a
  // reader that consumed nothing would stay at the same place.
  const char *cases[] = {"<a \"x\">t</a>", "<a =\"1\"/>", "<a x={1}>t</a>", "<a x=\"{1\"/>"};
  for (const char *text : cases) EXPECT_EQ(rewrite(text), "<failed>") << text;
  // Attributes the reader skips: a name without a value, and a value
  // without quotes whose bytes read as the next name.
  EXPECT_EQ(rewrite("<a x y=\"2\"/>"), "(element a { attribute y { '2' } })");
  EXPECT_EQ(rewrite("<a x=1 y='2'/>"), "(element a { attribute y { '2' } })");
}

// Constructors nested `depth` deep: `<a>` elements, `{`-enclosed elements,
// string constructors, computed text constructors.
std::string nested(const std::string &open, const std::string &middle, const std::string &close, int depth) {
  // For example, open "<a>{", middle "1", close "}</a>" and depth 2 give "<a>{<a>{1}</a>}</a>".
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += middle;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(XQueryRewrite, NestingStopsAtTheThreadLimit) {
  // The limit outlives this test, so the old value is put back at the end; otherwise later tests
  // on this thread would run with 16.
  int saved = quorvel_get_max_depth();
  quorvel_set_max_depth(16);
  const struct {
    const char *open, *middle, *close;
  } shapes[] = {
      {"<a>", "x", "</a>"},
      {"<a>{", "1", "}</a>"},
      {"`{", "1", "}`"},
      {"<a>text {", "x", "}</a>"},
  };
  // Depths 4 and 40 lie well to either side of 16, so the test does not fix the exact level at
  // which a shape fails. The checks are EXPECT, not ASSERT, so a mismatch still reaches the line
  // that restores the limit.
  for (const auto &shape : shapes) {
    EXPECT_NE(rewrite(nested(shape.open, shape.middle, shape.close, 4)), "<failed>") << shape.open;
    EXPECT_EQ(rewrite(nested(shape.open, shape.middle, shape.close, 40)), "<failed>") << shape.open;
  }
  quorvel_set_max_depth(saved);
}

TEST(XQueryEndFinders, FindTheEndsOfConstructors) {
  XqNesting nesting;
  // A '>' inside an attribute value and a '}' inside a string literal end nothing, and a quote in
  // element content is ordinary text. An unclosed '{' swallows the end tag, so "<a>{</a>" has no
  // end.
  const struct {
    const char *text;
    int end;  // offset after the constructor, -1 for none
  } elements[] = {
      {"<a/> rest", 4},         {"<a x='>'/>", 10},       {"<a>{'}'}</a>!", 12},
      {"<a><b/>x</a>", 12},     {"<a></b>", -1},           {"<a/x>", -1},
      {"<a><a></a></a>.", 14},  {"<a>\"</a>", 8},          {"<a>{</a>", -1},
  };
  for (const auto &c : elements) {
    const char *end = c.text + std::char_traits<char>::length(c.text);
    const char *found = xq_elem_ctor_end(c.text, end, nesting);
    // A null result means no end was found and is mapped to -1, since subtracting from a null
    // pointer would give no usable offset.
    EXPECT_EQ(found ? found - c.text : -1, c.end) << c.text;
  }
  // A lone "--" does not end a comment, only "-->" does, and a processing instruction needs its
  // name directly after "<?".
  const struct {
    const char *text;
    int end;
  } others[] = {{"<!---->", 7}, {"<!-- a -- b -->x", 15}, {"<!-- a", -1}, {"<?pi x?>", 8}, {"<? x?>", -1}, {"<!x>", -1}};
  for (const auto &c : others) {
    const char *end = c.text + std::char_traits<char>::length(c.text);
    const char *found = xq_pi_comment_end(c.text, end);
    EXPECT_EQ(found ? found - c.text : -1, c.end) << c.text;
  }
  // The braces in the string, the comment and the element content must be skipped, and the inner
  // pair must balance, before the brace ahead of 'x' counts as the end.
  const char *enclosed = "{ '}' (: } :) <a>}</a> { } }x";
  const char *enclosed_end = xq_enclosed_end(enclosed, enclosed + std::char_traits<char>::length(enclosed), nesting);
  ASSERT_NE(enclosed_end, nullptr);
  // Offset 27 is the closing brace itself, not the place after it, unlike the element and comment
  // finders above, which return one past the constructor.
  EXPECT_EQ(enclosed_end - enclosed, 27);
  // The same nesting object served every call above, including the elements without an end:
  // finding no end returns null but does not set this flag.
  EXPECT_FALSE(nesting.failed);
}

}  // namespace

// parse-json, json-to-xml, xml-to-json and serialize.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(JsonFunctions, ParseJsonTable) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"map:get(parse-json('{\"a\": 1, \"b\": \"x\"}'), 'a')", "1"},
      {"map:get(parse-json('{\"a\": 1, \"b\": \"x\"}'), 'b')", "x"},
      // A repeated key keeps its first value unless the options say otherwise.
      {"map:size(parse-json('{\"a\":1,\"a\":2}'))", "1"},
      {"map:get(parse-json('{\"a\":1,\"a\":2}'), 'a')", "1"},
      {"map:get(parse-json('{\"a\":1,\"a\":2}', map{'duplicates':'use-last'}), 'a')", "2"},
      {"array:get(parse-json('[10, \"x\"]'), 2)", "x"},
      {"array:get(parse-json('[10, \"x\"]'), 1)", "10"},
      // Numbers are doubles, literals booleans, null the empty sequence.
      {"parse-json('12.50')", "12.5"},
      {"parse-json('1e2') instance of xs:double", "true"},
      {"parse-json(' true ') instance of xs:boolean", "true"},
      {"count(parse-json('null'))", "0"},
      {"count(parse-json('[null, 1]')?*)", "1"},
      {"count(parse-json(()))", "0"},
      {"string-length(parse-json('\"a\\tb\"'))", "3"},
      // \u escapes are decoded, surrogate pairs joined; a lone surrogate
      // becomes U+FFFD.
      {"parse-json('\"\\u0041\\u00e9\"')", "A\xC3\xA9"},
      {"parse-json('\"\\ud83d\\ude00\"')", "\xF0\x9F\x98\x80"},
      {"parse-json('\"\\ud83d!\"')", "\xEF\xBF\xBD!"},
      // Keys are kept whole, however long.
      {"map:keys(parse-json('{\"abcdefghijabcdefghijabcdefghijabcdefghij\":1}'))",
       "abcdefghijabcdefghijabcdefghijabcdefghij"},
      // A nested map read back from a map is a map again (it used to read "").
      {"map:get(map:get(parse-json('{\"o\":{\"p\":\"q\"}}'), 'o'), 'p')", "q"},
      {"map:size(parse-json('{\"o\":{\"p\":\"q\"}, \"r\": [1, 2]}'))", "2"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// What strict JSON refuses fails with FOJS0001; options outside their
// range or of the wrong type fail with their own codes.
TEST(JsonFunctions, ErrorsCarryTheirCodes) {
  EvalDoc d("<r/>");
  struct Case {
    const char *expr;
    const char *code;
  };
  const Case cases[] = {
      {"parse-json('')", "FOJS0001"},
      {"parse-json(',')", "FOJS0001"},
      {"parse-json('nonsense')", "FOJS0001"},
      {"parse-json('{\"a\" 1}')", "FOJS0001"},
      {"parse-json('{\"a\":1 \"b\":2}')", "FOJS0001"},
      {"parse-json('[1,,2]')", "FOJS0001"},
      {"parse-json('[1,2,]')", "FOJS0001"},
      {"parse-json('[01]')", "FOJS0001"},
      {"parse-json('[.5]')", "FOJS0001"},
      {"parse-json('[1.e5]')", "FOJS0001"},
      {"parse-json('[truex]')", "FOJS0001"},
      {"parse-json('23 24')", "FOJS0001"},
      {"parse-json('\"\\u00zz\"')", "FOJS0001"},
      {"parse-json('\"\\x\"')", "FOJS0001"},
      {"parse-json('{\"a\":1}}')", "FOJS0001"},
      {"parse-json('[1}')", "FOJS0001"},
      {"json-to-xml('')", "FOJS0001"},
      {"json-to-xml('[1')", "FOJS0001"},
      {"parse-json('{\"a\":1,\"a\":2}', map{'duplicates':'reject'})", "FOJS0003"},
      {"json-to-xml('{\"a\":1,\"a\":2}', map{'duplicates':'reject'})", "FOJS0003"},
      {"parse-json('1', map{'duplicates':'retain'})", "FOJS0005"},
      {"parse-json('1', map{'escape':true(), 'fallback':function($s){'x'}})", "FOJS0005"},
      {"parse-json('1', map{'liberal':'yes'})", "XPTY0004"},
      {"parse-json('1', map{'fallback':'f'})", "XPTY0004"},
      {"json-to-xml('1', map{'validate':true()})", "FOJS0004"},
  };
  for (const auto &c : cases) EXPECT_NE(d.failure(c.expr).find(c.code), std::string::npos) << c.expr << ": " << d.failure(c.expr);
}

TEST(JsonFunctions, CharactersXmlCannotHold) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"parse-json('\"a\\u0000b\\uFFFF\"')", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"parse-json('\"a\\u0000b\"', map{'fallback': function($s) {'[' || $s || ']'}})", "a[\\u0000]b"},
      {"parse-json('\"a\\b\\\\\\/\\u00e9\\u0080\"', map{'escape': true()})", "a\\b\\\\/\xC3\xA9\\u0080"},
      {"map:keys(parse-json('{\"\\t\":1}', map{'escape': true()}))", "\\t"},
      {"parse-json('\"a\\uD800\"', map{'escape': true()})", "a\\uD800"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(JsonFunctions, DeepNestingIsRefusedWithAMessage) {
  EvalDoc d("<r/>");
  std::string deep(5000, '[');
  std::string expr("parse-json('");
  expr.append(deep).append("')");
  std::string message = d.failure(expr.c_str());
  EXPECT_NE(message.find("nested deeper than"), std::string::npos) << message;
  expr.assign("json-to-xml('").append(deep).append("')");
  message = d.failure(expr.c_str());
  EXPECT_NE(message.find("nested deeper than"), std::string::npos) << message;
  std::string fine(100, '[');
  fine.append(100, ']');
  expr.assign("array:size(parse-json('").append(fine).append("'))");
  EXPECT_EQ(d.str(expr.c_str()), "1");
}

TEST(JsonFunctions, JsonToXml) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"count(json-to-xml('[1]'))", "1"},
      {"json-to-xml('[1]') instance of document-node()", "true"},
      {"local-name(json-to-xml('[1]')/*)", "array"},
      {"local-name(json-to-xml('[1]')/*/*)", "number"},
      {"count(json-to-xml('[1]')/*/*/@key)", "0"},
      {"namespace-uri(json-to-xml('[1]')/*)", "http://www.w3.org/2005/xpath-functions"},
      {"string-join(for $c in json-to-xml('{\"n\":1,\"s\":\"x\",\"t\":true,\"z\":null,\"e\":\"\"}')/*/* "
       "return local-name($c), ',')",
       "number,string,boolean,null,string"},
      {"json-to-xml('{\"k\":\"a<b\"}')/*", "a<b"},
      {"local-name(json-to-xml('5')/*)", "number"},
      {"local-name(json-to-xml('\"inf\"')/*)", "string"},
      {"local-name(json-to-xml('{\"o\":{\"p\":\"q\"}}')/*/*)", "map"},
      {"json-to-xml('{\"o\":{\"p\":\"q\"}}')/*/*/*/@key", "p"},
      {"count(json-to-xml(()))", "0"},
      // Keys repeat unless the options say otherwise.
      {"count(json-to-xml('{\"a\":1,\"a\":[2]}')/*/*)", "2"},
      {"count(json-to-xml('{\"a\":1,\"a\":[2]}', map{'duplicates':'use-first'})/*/*)", "1"},
      // Escapes stay written, and are marked, under the escape option.
      {"json-to-xml('{\"k\\\\\":\"a\\\\nb\"}', map{'escape':true()})/*/*/@escaped-key", "true"},
      {"string(json-to-xml('\"a\\\\nb\\u0001\"', map{'escape':true()}))", "a\\\\nb\\u0001"},
      {"string(json-to-xml('\"a\\u0001\"'))", "a\xEF\xBF\xBD"},
      {"string(json-to-xml('\"a\\r\"'))", "a\r"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// xml-to-json writes JSON text; elements outside the representation, or in
// the wrong place, fail with FOJS0006, bad escapes with FOJS0007.
TEST(JsonFunctions, XmlToJson) {
  EvalDoc d("<r xmlns:j='http://www.w3.org/2005/xpath-functions'>"
            "<j:map><j:string key='k'>v</j:string><j:map key='m'><j:number key='n'> 1.50 </j:number></j:map>"
            "<j:array key='a'>  <j:boolean>1</j:boolean><j:null/><!-- c --></j:array></j:map>"
            "<j:string key='x'>a\"/\\b</j:string><j:string escaped='true'>\\u00e9\\n\"/</j:string>"
            "<j:number>NaN</j:number><j:map><j:null/></j:map><j:map><j:null key='a'/><j:null key='a'/></j:map>"
            "<j:string escaped='true'>\\q</j:string><j:array>text</j:array><j:string><j:null/></j:string>"
            "<map/><j:null key='k' foo='1'/><j:map><j:null key='\\u0041' escaped-key='1'/><j:null key='A'/></j:map>"
            "</r>");
  const TextCase cases[] = {
      {"xml-to-json(/r/*[1])", "{\"k\":\"v\",\"m\":{\"n\":1.5},\"a\":[true,null]}"},
      {"count(xml-to-json(()))", "0"},
      {"xml-to-json(/r/*[2])", "\"a\\\"\\/\\\\b\""},
      {"xml-to-json(/r/*[3])", "\"\\u00e9\\n\\\"\\/\""},
      {"xml-to-json(json-to-xml('{\"a\":[1,\"x\",{\"b\":null}]}'))", "{\"a\":[1,\"x\",{\"b\":null}]}"},
      {"xml-to-json(json-to-xml('\"a\\u0001b\"', map{'escape':true()}))", "\"a\\u0001b\""},
      {"xml-to-json(json-to-xml('\"a\\\\u0001b\"', map{'escape':true()}))", "\"a\\\\u0001b\""},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  struct Fails {
    const char *expr;
    const char *code;
  };
  const Fails failures[] = {
      {"xml-to-json(/r/*[4])", "FOJS0006"},   // NaN
      {"xml-to-json(/r/*[5])", "FOJS0006"},   // a map member without a key
      {"xml-to-json(/r/*[6])", "FOJS0006"},   // a repeated key
      {"xml-to-json(/r/*[7])", "FOJS0007"},   // a bad escape
      {"xml-to-json(/r/*[8])", "FOJS0006"},   // text in an array
      {"xml-to-json(/r/*[9])", "FOJS0006"},   // an element in a string
      {"xml-to-json(/r/*[10])", "FOJS0006"},  // no namespace
      {"xml-to-json(/r/*[11])", "FOJS0006"},  // an unknown attribute
      {"xml-to-json(/r/*[12])", "FOJS0006"},  // keys equal once unescaped
      {"xml-to-json(/r)", "FOJS0006"},
      {"xml-to-json(/r/*[11]/@foo)", "FOJS0006"},
      {"xml-to-json(1)", "XPTY0004"},
  };
  for (const auto &f : failures) EXPECT_NE(d.failure(f.expr).find(f.code), std::string::npos) << f.expr << ": " << d.failure(f.expr);
}

TEST(JsonFunctions, SerializeWritesValidJson) {
  EvalDoc d("<r><e>text</e></r>");
  const TextCase cases[] = {
      // Every value is written by its kind: a string stays a string whatever
      // it looks like (texts that read as numbers, booleans or null used to
      // be written bare), and any item may be serialized, not only a map.
      {"serialize(map{'a':'1','b':'x'}, map{'method':'json'})", "{\"a\":\"1\",\"b\":\"x\"}"},
      {"serialize(map{}, map{'method':'json'})", "{}"},
      {"serialize('abc', map{'method':'json'})", "\"abc\""},
      // A node is written as markup by the default (xml) method.
      {"serialize(/r/e)", "<e>text</e>"},
      {"serialize(map{'a':'inf','b':'0x10','c':1e5,'d':-0.5,'e':'01'}, map{'method':'json'})",
       "{\"a\":\"inf\",\"b\":\"0x10\",\"c\":100000,\"d\":-0.5,\"e\":\"01\"}"},
      {"serialize(map{'t':true(),'n':(),'s':''}, map{'method':'json'})", "{\"n\":null,\"s\":\"\",\"t\":true}"},
      {"serialize(map{'t':'true','n':'null'}, map{'method':'json'})", "{\"n\":\"null\",\"t\":\"true\"}"},
      {"serialize([1, [2, 'x'], map{'k': xs:date('2020-01-02')}], map{'method':'json'})",
       "[1,[2,\"x\"],{\"k\":\"2020-01-02\"}]"},
      {"serialize(map{'a': codepoints-to-string((9, 127, 128, 159, 160))}, map{'method':'json'})",
       "{\"a\":\"\\t\\u007F\\u0080\\u009F\u00a0\"}"},
      // The solidus is escaped, as in "<\/e>".
      {"serialize(map{'e': /r/e}, map{'method':'json'})", "{\"e\":\"<e>text<\\/e>\"}"},
      // A control character XML cannot hold is read as U+FFFD.
      {"serialize(parse-json('{\"q\":\"a\\\"b\\\\c\\u0001\\n\"}'), map{'method':'json'})",
       "{\"q\":\"a\\\"b\\\\c\xEF\xBF\xBD\\n\"}"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  EXPECT_NE(d.failure("serialize($missing)"), "<succeeded>");
  EXPECT_NE(d.failure("serialize((1, 2), map{'method':'json'})"), "<succeeded>");
  EXPECT_NE(d.failure("serialize(map{'a': xs:double('NaN')}, map{'method':'json'})"), "<succeeded>");
}

// The parameters map: methods, the item separator, and the type and range
// of every parameter checked.
TEST(JsonFunctions, SerializeParameters) {
  EvalDoc d("<r a='1'><e>text</e></r>");
  const TextCase cases[] = {
      {"serialize((1, 2, 3))", "1 2 3"},
      {"serialize((1, 2, 3), map{'method':'adaptive', 'item-separator':';'})", "1;2;3"},
      {"serialize((/r/e, /r/e), map{'item-separator':'|'})", "<e>text</e>|<e>text</e>"},
      {"serialize(/r/@a, map{'method':'adaptive'})", "a=\"1\""},
      {"serialize(('a', /r/e, 'b'), map{'method':'text'})", "a<e>text</e>b"},
      {"serialize(map{'u': xs:anyURI('http://x/')}, map{'method':'json', 'indent':true()})", "{\"u\":\"http:\\/\\/x\\/\"}"},
      {"serialize('a', map{'use-character-maps': map{'a': 'b'}})", "a"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  struct Fails {
    const char *expr;
    const char *code;
  };
  const Fails failures[] = {
      {"serialize(1, map{'method':'nope'})", "SEPM0016"},
      {"serialize(1, map{'indent':'yes'})", "XPTY0004"},
      {"serialize(1, map{'omit-xml-declaration':(true(), false())})", "XPTY0004"},
      {"serialize(1, map{'use-character-maps': map{'ab': 'c'}})", "SEPM0016"},
      {"serialize(1, map{'use-character-maps': map{'a': 1}})", "XPTY0004"},
      {"serialize(map{xs:QName('foo'): 1, 'foo': 2}, map{'method':'json'})", "SERE0022"},
      {"serialize(concat#2, map{'method':'json'})", "SERE0021"},
  };
  for (const auto &f : failures) EXPECT_NE(d.failure(f.expr).find(f.code), std::string::npos) << f.expr << ": " << d.failure(f.expr);
}

// The parameters as an output:serialization-parameters element: each
// element a known parameter, once, with a value attribute of its type.
TEST(JsonFunctions, SerializeParameterElements) {
  EvalDoc d("<r xmlns:o='http://www.w3.org/2010/xslt-xquery-serialization' xmlns:v='http://example.com/v'>"
            "<o:serialization-parameters><o:method value='text'/><o:item-separator value='-'/>"
            "<o:indent value=' yes '/><v:own value='1'/></o:serialization-parameters>"
            "<o:serialization-parameters><o:indent value='maybe'/></o:serialization-parameters>"
            "<o:serialization-parameters><o:xindent value='yes'/></o:serialization-parameters>"
            "<o:serialization-parameters><o:indent value='yes' other='no'/></o:serialization-parameters>"
            "<o:serialization-parameters><o:indent value='yes'/><o:indent value='no'/></o:serialization-parameters>"
            "<o:serialization-parameters><indent value='yes'/></o:serialization-parameters>"
            "<o:serialization-parameters><o:use-character-maps><o:character-map character='$' map-string='x'/>"
            "<o:character-map character='$' map-string='y'/></o:use-character-maps></o:serialization-parameters>"
            "<o:serialization-parameters><o:use-character-maps><o:character-map character='ab' map-string='x'/>"
            "</o:use-character-maps></o:serialization-parameters>"
            "<o:parameters/>"
            "</r>");
  EXPECT_EQ(d.str("serialize((1, 2), /r/*[1])"), "1-2");
  struct Fails {
    const char *expr;
    const char *code;
  };
  const Fails failures[] = {
      {"serialize(1, /r/*[2])", "SEPM0017"},  // not a boolean
      {"serialize(1, /r/*[3])", "SEPM0017"},  // no such parameter
      {"serialize(1, /r/*[4])", "SEPM0017"},  // an attribute besides value
      {"serialize(1, /r/*[5])", "SEPM0019"},  // given twice
      {"serialize(1, /r/*[6])", "SEPM0017"},  // in no namespace
      {"serialize(1, /r/*[7])", "SEPM0018"},  // a character mapped twice
      {"serialize(1, /r/*[8])", "SEPM0017"},  // not one character
      {"serialize(1, /r/*[9])", "XPTY0004"},  // another element
      {"serialize(1, 'method=text')", "XPTY0004"},
  };
  for (const auto &f : failures) EXPECT_NE(d.failure(f.expr).find(f.code), std::string::npos) << f.expr << ": " << d.failure(f.expr);
}

// The element json-to-xml makes stays readable after the evaluation.
TEST(JsonFunctions, JsonToXmlNodesOutliveTheEvaluation) {
  EvalDoc d("<r/>");
  QuorvelXPathResult *r = quorvel_xpath_eval(d.doc(), nullptr, "json-to-xml('{\"k\":\"value\"}')/*");
  ASSERT_NE(r, nullptr) << d.error();
  QuorvelXPathResult *again = quorvel_xpath_eval(d.doc(), nullptr, "1");  // a second evaluation in between
  quorvel_xpath_result_free(again);
  char *text = quorvel_xpath_result_string(r);
  EXPECT_STREQ(text, "value");
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
}

TEST(JsonFunctions, AllocationFailuresLoseNothing) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "map:keys(parse-json('{\"a\":1,\"b\":[1,{\"c\":\"\\u00e9\"}]}'))",
      "serialize(parse-json('{\"a\":1,\"b\":[1,{\"c\":\"x\"}]}'), map{'method':'json'})",
      "json-to-xml('{\"a\":1,\"b\":[1,{\"c\":\"x\"}]}')/*/@key",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace

// serialize(parse-json(T)) is a fixed point after one round for strings
// with characters the writer escapes (controls, DEL, the C1 range,
// backslashes, solidus) and characters XML cannot hold (replaced by
// U+FFFD): the second round writes the text of the first.
TEST(JsonFunctions, SerializedStringsReadBackToTheSameText) {
  EvalDoc d("<r/>");
  const char *const texts[] = {
      "\"\\u007F\"",        "\"\x7F\"",           "\"a\\u0000b\"",   "\"\\\\u0000\"",      "\"\\\\\\u007F\"",
      "\"\\u0085\\u009F\"", "\"\xC2\x85\"",       "\"\\/\\\"\\\\\"", "\"\\uD800x\"",       "\"\\b\\f\\n\\r\\t\"",
      "{\"\\u007F\":\"\\\\\"}", "[\"\\u0001\",\"\\\\u0001\"]",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    std::string literal;
    for (const char *p = text; *p; ++p) literal += *p == '\'' ? std::string("''") : std::string(1, *p);
    const std::string first = d.str(("serialize(parse-json('" + literal + "'), map{'method':'json'})").c_str());
    ASSERT_FALSE(first.empty());
    std::string again;
    for (char c : first) again += c == '\'' ? std::string("''") : std::string(1, c);
    EXPECT_EQ(d.str(("serialize(parse-json('" + again + "'), map{'method':'json'})").c_str()), first);
  }
}

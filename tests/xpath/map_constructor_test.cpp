// Maps, arrays, lookups and node constructors.
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "core/memory/alloc.h"
#include "support/alloc_failure.h"
#include "xpath/front/ast.h"
#include "xpath/entry/eval_pipeline.h"

namespace {

using formstest::Case;
using formstest::eval;

const char *kDoc = "<r><a>1</a><a>2</a><b y='q'/></r>";

// The carrier text of the single item of a result.
std::string carrier_of(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc, nullptr, expression, 31, nullptr);
  std::string text = "NULL";
  if (r != nullptr && quorvel_xpath_result_count(r) == 1) text = xptest::take(op_node_raw_text(r->value.nodes->items[0]));
  quorvel_xpath_result_free(r);
  return text;
}

std::string serialized(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc, nullptr, expression, 31, nullptr);
  std::string text = "NULL";
  if (r != nullptr) {
    QuorvelElement *e = quorvel_xpath_result_get(r, 0);
    text = e != nullptr ? xptest::take(quorvel_element_serialize(e, nullptr)) : "not an element";
  }
  quorvel_xpath_result_free(r);
  return text;
}

// Values and members are item texts: numbers keep their kind ("\x03N"), the
// empty sequence is "\x03E" (they used to be stored as string values).
TEST(Maps, CarrierTexts) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  EXPECT_EQ(carrier_of(doc.get(), "map{\"b\": 1, \"a\": 2}"),
            std::string("\x03MAP\x02" "a\x01\x03N2\x02" "b\x01\x03N1"));
  EXPECT_EQ(carrier_of(doc.get(), "map{}"), "\x03MAP");
  EXPECT_EQ(carrier_of(doc.get(), "map{'ab': 1, 'a': 2, 'b': 3}"),
            std::string("\x03MAP\x02" "a\x01\x03N2\x02" "ab\x01\x03N1\x02" "b\x01\x03N3"));
  // Two entries with one key are an error (XQDY0137): numbers of any type
  // with equal values, NaN with NaN, times of one instant. Equal texts of
  // types that never compare are two keys; a key is one atomic value.
  for (const char *same : {"map{'ab': 1, 'a': 2, 'a': 3}", "map{2 + 2: 'a', 5 - 1: 'b'}",
                           "map{xs:integer(2): 5, xs:float('2.0'): 8}", "map{xs:double('NaN'): 1, xs:float('NaN'): 2}",
                           "map{xs:time('24:00:00'): 1, xs:time('00:00:00'): 2}", "map{(1, 2): 3}",
                           // One instant written in two timezones.
                           "map{xs:time('17:00:00Z'): 1, xs:time('12:00:00-05:00'): 2}",
                           "map{xs:time('05:00:00+05:00'): true(), xs:time('00:00:00Z'): false()}",
                           "map{xs:dateTime('2000-01-01T00:00:00Z'): 1, xs:dateTime('2000-01-01T02:00:00+02:00'): 2}",
                           "map{xs:date('2000-01-02+12:00'): 1, xs:date('2000-01-01-12:00'): 2}"})
    EXPECT_EQ(carrier_of(doc.get(), same), "NULL") << same;
  // A key with a timezone and one without are two keys, as are two instants.
  for (const char *two : {"map{xs:time('12:00:00Z'): 1, xs:time('12:00:00'): 2}",
                          "map{xs:date('2000-01-01'): 1, xs:date('2000-01-01Z'): 2}",
                          "map{xs:time('00:30:00+01:00'): 1, xs:time('23:30:00Z'): 2}",
                          "map{xs:dateTime('2000-01-01T00:00:00Z'): 1, xs:date('2000-01-01Z'): 2}"})
    EXPECT_EQ(eval(doc.get(), (std::string("map:size(") + two + ")").c_str()), "2") << two;
  EXPECT_EQ(eval(doc.get(), "map:size(map{1: 'n', '1': 's', xs:date('2000-01-01'): 'd'})"), "3");
  EXPECT_EQ(carrier_of(doc.get(), "[1, 'x', ()]"),
            std::string("\x03MAR\x02" "1\x01\x03N1\x02" "2\x01" "x\x02" "3\x01\x03" "E"));
  EXPECT_EQ(carrier_of(doc.get(), "array{(1, 2), 3}"),
            std::string("\x03MAR\x02" "1\x01\x03N1\x02" "2\x01\x03N2\x02" "3\x01\x03N3"));
}

TEST(Maps, Lookups) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  const Case cases[] = {
      {"[1, 'x', ()]?2", "x"},
      {"[1, 'x', ()]?3", ""},
      {"[1, 'x', ()]?9", "NULL: FOAY0001: array position 9 is out of bounds"},
      {"map{'a': 1}?b", ""},
      {"map{'a': 1, 'b': //b/@y}?b", "q"},
      {"map{'k': map{'in': 'deep'}}?k?in", "deep"},
      // Members and values keep their kind and nodes (a number used to read
      // back as its text, an element as its markup).
      {"[[1, 2], [3, 4]]?2?1", "N3"},
      {"map{'e': //b}?e", "<b>"},
      {"map{'s': (1, 'a', //b)}?s", "N1|a|<b>"},
      // A lookup on an item that is neither a map nor an array is a type error.
      {"'text'?a", "NULL: XPTY0004: the operand of a lookup is neither a map nor an array"},
      {"$missing?a", "NULL: Variable 'missing' not found (no variable set provided)"},
      // Operator, axis and node-type words are key names after '?'.
      {"map{'div': 18}?div", "N18"},
      {"map{'or': 1, 'child': 2}?child", "N2"},
      {"map{'text': 'x'}?text", "x"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
  // A nested map comes back as the map it was.
  EXPECT_EQ(carrier_of(doc.get(), "map{'k': map{'x': 1, 'y': 2}}?k"), carrier_of(doc.get(), "map{'x': 1, 'y': 2}"));
}

TEST(Constructors, Table) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  const Case cases[] = {
      {"element x {attribute y {'a\"b'}, text {'1<2'}}", "<x y=\"a&quot;b\">1&lt;2</x>"},
      // Content from any expression is text, never markup.
      {"element x {\"</x><y/>\"}", "<x>&lt;/x&gt;&lt;y/&gt;</x>"},
      {"element x {attribute y {'\"/><z a=\"'}}", "<x y=\"&quot;/&gt;&lt;z a=&quot;\"/>"},
      {"element x {//a}", "<x><a>1</a><a>2</a></x>"},
      {"element x {element y {'&'}, 'tail'}", "<x><y>&amp;</y>tail</x>"},
      {"element x {()}", "<x/>"},
      {"element x {comment {'c'}, processing-instruction p {'d'}}", "<x><!--c--><?p d?></x>"},
      {"element x {comment {'a--b'}}", "<x>&lt;!--a--b--&gt;</x>"},
      {"element x {attribute n {(//a/text())}}", "<x n=\"1 2\"/>"},
      {"element x {$missing}", "NULL"},
  };
  for (const Case &c : cases) EXPECT_EQ(serialized(doc.get(), c.expression), c.expected) << c.expression;
}

TEST(Constructors, NamesMustBeNames) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, "element x {attribute {'1'}}", 31, nullptr), nullptr);  // syntax
  // The parser reads names as name tokens; trees made by other producers
  // (the XQuery rewriting) may carry anything and are refused.
  struct Refused {
    XPathOperatorKind code;
    const char *element;
    const char *attribute;
    const char *message;
  } refused[] = {
      {XPATH_OP_ELEMENT_CONSTRUCTOR, "x y", nullptr, "Invalid element name in constructor: 'x y'"},
      {XPATH_OP_ELEMENT_CONSTRUCTOR, "1x", nullptr, "Invalid element name in constructor: '1x'"},
      {XPATH_OP_ELEMENT_CONSTRUCTOR, "x></x><y", nullptr, "Invalid element name in constructor: 'x></x><y'"},
      {XPATH_OP_ELEMENT_CONSTRUCTOR, "x", "a=\"\" b", "Invalid attribute name in constructor: 'a=\"\" b'"},
      {XPATH_OP_ELEMENT_CONSTRUCTOR, "p:x:y", nullptr, "Invalid element name in constructor: 'p:x:y'"},
  };
  for (const Refused &r : refused) {
    XPathAstNode *element = ast_operator_new(r.code);
    element->text = qv::rt_strdup(r.element);
    if (r.attribute != nullptr) {
      XPathAstNode *attribute = ast_operator_new(XPATH_OP_ATTRIBUTE_CONSTRUCTOR);
      attribute->text = qv::rt_strdup(r.attribute);
      ast_node_add_child(element, attribute);
    }
    XPathEvalContext ctx;
    ASSERT_TRUE(xpath_context_build(&ctx, doc.get(), nullptr));
    EXPECT_EQ(evaluate_expr(&ctx, element), nullptr) << r.element;
    EXPECT_STREQ(ctx.message, r.message);
    xpath_context_cleanup(&ctx);
    ast_node_free(element);
  }
  const Case cases[] = {
      {"attribute a {'v'}", "Aa\x01v"},
      {"text {'1<2'}", "1<2"},
      {"comment {'c'}", "<!--c-->"},
      {"processing-instruction t {''}", "<?t?>"},
      {"count(document {element d {'x'}}/d)", "1"},
      {"string(document {element d {'x'}})", "x"},
      {"document {'just text'}", "just text"},
      // Values keep their white space and markup characters through parsing.
      {"string((element x {attribute y {'a\n\tb<'}})/@y)", "a\n\tb<"},
      {"string(element x {'a\r\nb'})", "a\r\nb"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

TEST(Constructors, SameConstructorSameMarkupSameElement) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  EXPECT_EQ(eval(doc.get(), "count(for $i in (1, 1, 2) return element x {$i})"), "3");
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc.get(), nullptr, "for $i in (1, 1) return element x {'same'}", 31, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(quorvel_xpath_result_count(r), 2u);
  EXPECT_EQ(quorvel_xpath_result_get(r, 0), quorvel_xpath_result_get(r, 1));
  quorvel_xpath_result_free(r);
}

// The document a document constructor builds outlives the evaluation: it
// belongs to the context document, like a constructed element's.
TEST(Constructors, DocumentNodeOutlivesTheEvaluation) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc.get(), nullptr, "document {element d {'x'}}", 31, nullptr);
  ASSERT_NE(r, nullptr);
  QuorvelNode *node = quorvel_xpath_result_get_node(r, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, QUORVEL_NODE_DOCUMENT);
  EXPECT_EQ(xptest::take(get_node_text(node)), "x");  // read after the evaluation ended
  quorvel_xpath_result_free(r);
}

TEST(ConstructorsAllocFailure, MapsArraysAndElements) {
  long points = qvtest::run_with_alloc_failures([](long) {
    QuorvelDocument *doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr);
    if (doc == nullptr) return;
    for (const char *text : {"map{'b': 1, 'a': [1, 2]}?a?2", "element x {attribute y {'v'}, //a, 't'}",
                             "document {element d {}}", "array{(1, 2)}"}) {
      QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc, nullptr, text, 31, nullptr);
      quorvel_xpath_result_free(r);
    }
    quorvel_document_free(doc);
  });
  EXPECT_GT(points, 20);
}

}  // namespace

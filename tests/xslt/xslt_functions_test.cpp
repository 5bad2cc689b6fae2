// The XSLT functions of a transform's registry, evaluated on a source
// document linked to a hand-made transform state: identifiers, properties,
// availability, number formatting, documents, the EXSLT regular-expression
// and date functions, and the registrations themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/exslt/exslt_functions.h"
#include "support/alloc_failure.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "xpath/eval/user_functions.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"
#include "xslt_fixture.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

// A source document under a transform state that runs nothing: only the
// function registry sees the state.
class LinkedState {
 public:
  // Builds the pair that the tests evaluate against: a compiled stylesheet and a parsed source,
  // joined by the state. With no declarations the stylesheet is an empty 1.0 one. If either half
  // fails to build, its state pointers stay null and the object can still be destroyed.
  LinkedState(const std::string &source, const std::string &declarations = "")
      : xslt_(xslttest::compile(declarations)), doc_(xslttest::parse_document(source)) {
    state_.stylesheet = xslt_ ? xslt_->stylesheet : nullptr;
    state_.stylesheet_document = xslt_ ? xslt_->document : nullptr;
    state_.source_document = doc_.get();
    if (doc_) {
      // A function registry made before the link would know nothing of the state, so it is dropped
      // first; the next evaluation then makes one with the state attached.
      xpath_document_drop_registry(doc_.get());
      doc_->transform_state = &state_;
    }
  }
  // Undoes the link before the state dies. Registry entries hold the address of state_ as user
  // data, so the registry has to go while that address is still valid.
  ~LinkedState() {
    if (doc_) {
      doc_->transform_state = nullptr;
      xpath_document_drop_registry(doc_.get());
    }
    xslt_release_run_records(&state_);
    // The state owns these cells and the document in each. The list head moves on to the next cell
    // before the current one is freed, because cell->next can't be read afterwards.
    while (XsltDocumentCell *cell = state_.scratch_documents) {
      state_.scratch_documents = cell->next;
      quorvel_document_free(cell->document);
      qv::rt_free(cell);
    }
  }
  XsltTransformState *state() { return &state_; }
  QuorvelDocument *doc() { return doc_.get(); }

  // The string value of the expression, or "<fail: message>".
  std::string eval(const std::string &expression, QuorvelNode *context = nullptr) {
    // A null context is passed on as it is; the table tests use absolute paths and so don't depend
    // on it.
    QuorvelXPathResult *result = quorvel_xpath_eval(doc_.get(), context, expression.c_str());
    // A failed evaluation becomes ordinary text, so a test can expect an error with the same
    // EXPECT_EQ it uses for a value.
    if (result == nullptr) return "<fail: " + std::string(quorvel_document_last_error(doc_.get())) + ">";
    char *text = quorvel_xpath_result_string(result);
    // A null text is kept apart from an empty string, which is a valid answer for many rows. The
    // characters are copied before both the text and the result are released.
    std::string out = text != nullptr ? text : "<no memory>";
    quorvel_free_string(text);
    quorvel_xpath_result_free(result);
    return out;
  }

 private:
  XsltPtr xslt_;
  DocumentPtr doc_;
  // Declared last, so it is destroyed first: it borrows pointers from xslt_ and doc_. The braces
  // zero it, which gives null lists, a null current node and failed = 0.
  XsltTransformState state_{};
};

// All rows run in order on one state, and the order matters for the identifiers: x is asked first
// and gets id1, y gets id2, and x asked again is still id1. Moving a generate-id row changes the
// expected numbers.
TEST(XsltFunctions, AnswersTable) {
  LinkedState linked("<r a='1' b='2'><x>one</x><y>two</y></r>",
                     "<xsl:decimal-format name='eu' decimal-separator=',' grouping-separator='.'/>");
  // Expected values are string values, so booleans read "true" or "false" and an empty node-set
  // reads "". Worked date row: 2023-03-01 plus P1Y2M gives 2024-05-01, then 10 days give 05-11 and
  // 5 hours give T05:00:00Z. Worked replacement: in '$9$1' group 9 doesn't exist and adds nothing,
  // group 1 is "b", so "abc" comes back unchanged.
  struct Case {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"generate-id(/r/x)", "id1"},
      {"generate-id(/r/x) = generate-id(/r/x)", "true"},
      {"generate-id(/r/y)", "id2"},
      {"generate-id(/r/x)", "id1"},
      {"generate-id(/..)", ""},
      {"generate-id(/r/@a) = generate-id(/r/@a)", "true"},
      {"generate-id(/r/@a) = generate-id(/r/@b)", "false"},
      {"system-property('xsl:version')", "3.0"},
      {"system-property('xsl:vendor')", "quorvel"},
      {"system-property('version')", ""},
      {"format-number(1234.5, '#,##0.00')", "1,234.50"},
      {"format-number(1234.5, '#.##0,00', 'eu')", "1.234,50"},
      {"format-number(1234.5, '#,##0.00', 'nosuch')", "1,234.50"},
      {"element-available('xsl:if')", "true"},
      {"element-available('if')", "true"},
      {"element-available('xsl:for-each-group')", "true"},
      {"element-available('xsl:stylesheet')", "true"},  // XSLT 3.0: declarations too
      {"element-available('xsl:no-such')", "false"},
      {"function-available('concat')", "true"},
      // fn is among the statically known prefixes of an XPath evaluation.
      {"function-available('fn:concat')", "true"},
      {"function-available('regexp:test')", "true"},
      {"function-available('no-such')", "false"},
      {"regexp:test('abc', 'b+')", "true"},
      {"regexp:test('abc', '(')", "false"},
      {"regexp:match('abbbc', 'b+')", "bbb"},
      {"count(regexp:match('abc', 'z'))", "0"},
      {"regexp:replace('abcXYZdef', 'XYZ', '-')", "abc-def"},
      {"regexp:replace('abc', '(b)', '[$1$1]')", "a[bb]c"},
      {"regexp:replace('abc', 'z', '-')", "abc"},
      {"regexp:replace('abc', '(', '-')", ""},
      {"regexp:replace('abc', 'b', '$x$')", "a$x$c"},
      {"regexp:replace('abc', '(b)', '$9$1')", "abc"},
      // With flags, the EXSLT forms: match gives the groups, or every
      // match with "g", as text nodes; replace takes "\\N" groups.
      {"regexp:test('ABC', 'b', 'i')", "true"},
      {"string-join(regexp:match('abc', '(b)(c)', ''), '|')", "bc|b|c"},
      {"string-join(regexp:match('aBcb', 'b', 'gi'), '|')", "B|b"},
      {"count(regexp:match('abc', 'b', 'g')[self::text()])", "1"},
      {"regexp:replace('abcbc', '(b)', 'g', '[\\1]')", "a[b]c[b]c"},
      {"date:add('2024-01-31', 'P1M')", "2024-02-29"},
      {"date:add('2024-01', 'P1M')", "2024-02"},
      {"date:add('2024-01-15', '-P1D')", "2024-01-14"},
      {"date:add('2024-12-31', 'P1D')", "2025-01-01"},
      {"date:add('2024-02-28', 'P1W')", ""},
      {"date:add('2023-03-01', 'P1Y2M10DT5H')", "2024-05-11T05:00:00Z"},
      {"date:add('99999999999999999999-01-01', 'P1D')", ""},
      {"date:add('2024-01-01', 'P99999999999999999999D')", ""},
      {"date:add('2024-01-01', 'P9223372036854775807Y')", ""},
      {"date:add('999999999999-12-31', 'P1D')", ""},  // beyond the twelve year digits kept
      {"date:add('2024-01-01', 'X')", ""},
      {"current-grouping-key()", ""},
      {"regex-group(1)", ""},
      {"current-merge-key()", ""},
      {"count(current-group())", "0"},
      {"count(exslt:node-set(/r/*))", "2"},
      {"count(node-set('text'))", "0"},
      {"unparsed-entity-uri('none')", ""},
      {"str:concat(/r/*)", "onetwo"},
  };
  for (const Case &c : cases) EXPECT_EQ(linked.eval(c.expression), c.expected) << c.expression;
  // The clock's value can't be fixed, so the length is checked: YYYY-MM-DDThh:mm:ss is 19
  // characters and the closing Z makes 20. A numeric offset such as +02:00 would make 25.
  EXPECT_EQ(linked.eval("string-length(date:date-time())"), "20");
}

// Numbers belong to the state, not to a document: a takes 1, the root of the other document takes
// 2, and b, first seen after that, takes 3.
TEST(XsltFunctions, GeneratedIdsDifferAcrossDocumentsAndStayStable) {
  LinkedState linked("<r><a/><b/></r>");
  DocumentPtr other = xslttest::parse_document("<o/>");
  ASSERT_EQ(linked.eval("generate-id(/r/a)"), "id1");
  // Many nodes keep their numbers while the table grows.
  for (int i = 0; i < 100; ++i) {
    // Asks the numbering function directly, past XPath, because the node lies in a document the
    // expressions can't reach. Repeating the request must not use up numbers, or b would not get
    // id3 below.
    size_t id = xslt_generated_id(linked.state(), quorvel_element_as_node(quorvel_document_root(other.get())));
    ASSERT_EQ(id, 2u);
  }
  EXPECT_EQ(linked.eval("generate-id(/r/b)"), "id3");
  EXPECT_EQ(linked.eval("generate-id(/r/a)"), "id1");
  EXPECT_EQ(linked.eval("generate-id() = generate-id(.)"), "true") << "no argument: the context node";
  EXPECT_EQ(linked.eval("local-name(/r/*[generate-id() = generate-id(/r/b)])"), "b")
      << "inside a predicate: the node the predicate tests";
  // The namespace axis is walked twice here, and both walks must lead to the same identifier.
  EXPECT_EQ(linked.eval("generate-id(/r/a/namespace::xml) = generate-id(/r/a/namespace::xml)"), "true");
}

// Only an entity declared with NDATA has an unparsed URI. The internal entity and the empty name
// give an empty string, not an error.
TEST(XsltFunctions, UnparsedEntityUriReadsTheSourceDtd) {
  LinkedState linked(
      "<!DOCTYPE r [<!NOTATION gif SYSTEM 'image/gif'><!ENTITY pic SYSTEM 'pic.gif' NDATA gif>"
      "<!ENTITY inner 'text'>]><r/>");
  EXPECT_EQ(linked.eval("unparsed-entity-uri('pic')"), "pic.gif");
  EXPECT_EQ(linked.eval("unparsed-entity-uri('inner')"), "");
  EXPECT_EQ(linked.eval("unparsed-entity-uri('')"), "");
}

TEST(XsltFunctions, DocumentReadsEachPathOnce) {
  char path[] = "/tmp/quorvel_document_fn_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp made the file and its descriptor is closed, so the text is written by name. The
  // temporary stream ends with this statement, which flushes the file before document() reads it.
  std::ofstream(path) << "<loaded><v>7</v></loaded>";
  LinkedState linked("<r/>", "<xsl:template match='/'/>");
  std::string call = std::string("document('") + path + "')";
  EXPECT_EQ(linked.eval(call + "/loaded/v"), "7");
  // A union drops duplicates by node identity, so two separate parses of the file would count 2.
  EXPECT_EQ(linked.eval("count(" + call + " | " + call + ")"), "1") << "one node for one path";
  std::remove(path);
  EXPECT_EQ(linked.eval(call + "/loaded/v"), "7") << "kept for the run after the file is gone";
  // A file that can't be read gives an empty node-set and the evaluation goes on.
  EXPECT_EQ(linked.eval("count(document('/nonexistent/missing.xml'))"), "0");
  // The empty path names the stylesheet itself, found through the stylesheet_document pointer that
  // LinkedState sets.
  EXPECT_EQ(linked.eval("local-name(document('')/*)"), "stylesheet");
}

TEST(XsltFunctions, ErrorFailsTheEvaluationAndRecordsTheMessage) {
  LinkedState linked("<r/>");
  // The message carries the local part of the QName: app:STOP1 is reported as STOP1, without its
  // prefix. The same text reaches both the document's last error and the state.
  EXPECT_EQ(linked.eval("error(QName('urn:app', 'app:STOP1'), 'stop here')"), "<fail: STOP1: stop here>");
  EXPECT_EQ(linked.state()->failed, 1);
  EXPECT_STREQ(linked.state()->message, "STOP1: stop here");
  // The failure flag outlasts the evaluation, so the test clears it by hand before the next call.
  linked.state()->failed = 0;
  EXPECT_EQ(linked.eval("error()"), "<fail: FOER0000: error() called>");
  EXPECT_STREQ(linked.state()->message, "FOER0000: error() called");
  linked.state()->failed = 0;
  EXPECT_EQ(linked.eval("error(())"), "<fail: FOER0000: error() called>");
  // The code must be an xs:QName: a string or a node is a type error.
  for (const char *call : {"error('stop here')", "error(/r)", "error('x', 'why')"}) {
    linked.state()->failed = 0;
    EXPECT_EQ(linked.eval(call), "<fail: XPTY0004: the first argument of error() is no xs:QName>") << call;
  }
}

TEST(XsltFunctions, CurrentReadsTheStateNotThePredicateContext) {
  LinkedState linked("<r><a n='1'/><a n='2'/></r>");
  QuorvelElement *root = quorvel_document_root(linked.doc());
  QuorvelElement *second = quorvel_element_child(root, 1);
  linked.state()->current_node = quorvel_element_as_node(second);
  // The predicate moves the context over both elements while current() stays on the second. If it
  // followed the context, both would match and the string value would be the first one's, "1".
  EXPECT_EQ(linked.eval("/r/a[@n = current()/@n]/@n"), "2");
  linked.state()->current_node = nullptr;
  EXPECT_EQ(linked.eval("count(current())"), "0");
}

TEST(XsltFunctions, RegistrationsGiveTheStateAndKeepOtherEntries) {
  XsltTransformState state{};
  XPathRegistry *registry = xpath_registry_copy(nullptr, 0);
  ASSERT_NE(registry, nullptr);
  // Puts str:replace in beforehand with null user data, so the registration below meets a name
  // that is already taken. math:power is not there yet and shows the other path, where the new
  // entry receives the state.
  xpath_function_registry_register_ud(registry, "str:replace", xslt_fn_error, 1, 1, nullptr);
  xslt_register_bridge_static(registry, &state);
  const XPathFunctionEntry *current = xpath_function_registry_get(registry, "current");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->user_data, &state);
  const XPathFunctionEntry *replaced = xpath_function_registry_get(registry, "str:replace");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->user_data, nullptr) << "replaced in place keeps its user data";
  const XPathFunctionEntry *appended = xpath_function_registry_get(registry, "math:power");
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(appended->user_data, &state);
  const XPathFunctionEntry *format = xpath_function_registry_get(registry, "format-number");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->handler, xslt_fn_format_number);
  // These calls have no expectation of their own: a null registry or null source of functions must
  // be accepted, and reaching the end of the test is the check.
  xslt_register_bridge_static(nullptr, &state);
  xslt_register_ufn_handlers(registry, nullptr);
  xslt_register_bridge_handlers(nullptr, &state);
  xpath_function_registry_free(registry);
}

TEST(XsltFunctions, AfterUnlinkingTheSourceNoLongerKnowsCurrent) {
  DocumentPtr doc = xslttest::parse_document("<r/>");
  {
    LinkedState linked("<r/>");
    EXPECT_EQ(linked.eval("count(current())"), "0");
  }
  // This document has no transform state, so current() is an unknown function: the result is null
  // and the reason is read from the document.
  QuorvelXPathResult *result = quorvel_xpath_eval(doc.get(), nullptr, "current()");
  EXPECT_EQ(result, nullptr);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "XPST0017: Unknown function current#0");
}

// Calls the date arithmetic without XPath. A missing part counts as the first: 2024 plus P1M is
// 2024-02, and plus P1D is 2024-01-02. A time without a zone comes back with Z, while a given
// offset is kept. The minus sign belongs before the P, so P-1M gives an empty string.
TEST(XsltFunctions, DateAddText) {
  struct Case {
    const char *date, *duration, *expected;
  } cases[] = {
      {"2024-01-31", "P1M", "2024-02-29"},
      {"2024-03-31", "P-1M", ""},
      {"-0001-12-31", "P1D", "0001-01-01"},  // no year zero
      {"2024", "P1Y", "2025"},
      {"2024", "P1M", "2024-02"},
      {"2024", "P1D", "2024-01-02"},
      {"2024-01-01T10:00:00", "P1D", "2024-01-02T10:00:00Z"},
      {"2024-01-15T10:00:00+02:00", "PT30M", "2024-01-15T10:30:00+02:00"},
      {"x", "P1D", ""},
  };
  for (const Case &c : cases) {
    char *text = exslt_date_add_text(c.date, c.duration);
    // Unusable input is answered with an empty string, so null is not an accepted outcome here.
    // The caller owns the text and returns it with rt_free.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.expected) << c.date << " + " << c.duration;
    qv::rt_free(text);
  }
}

TEST(XsltFunctions, GeneratedIdTableUnderAllocationFailure) {
  DocumentPtr doc = xslttest::parse_document("<r a='1'><x/><y/></r>");
  QuorvelElement *root = quorvel_document_root(doc.get());
  // The document is parsed outside the lambda, so the failures strike the identifier table and not
  // the parser. A fresh state in each run starts with an empty table.
  qvtest::run_with_alloc_failures([&](long) {
    XsltTransformState state{};
    size_t first = xslt_generated_id(&state, quorvel_element_as_node(root));
    size_t again = xslt_generated_id(&state, quorvel_element_as_node(root));
    // Zero means no number could be given. Once a number was given, asking again must return the
    // same one even if allocation fails in between; after a zero the second call may go either
    // way.
    if (first != 0) {
      EXPECT_EQ(again, first);
    }
    xslt_release_run_records(&state);
  });
}

}  // namespace

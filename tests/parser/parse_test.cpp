/*
 * Checks the parser mostly through its public entry points, by flattening each resulting tree into
 * a short string and comparing it with the one expected. Most tests are tables of input and
 * expected outcome run through a few shared helpers, which own the document and turn a failure
 * into comparable text. Many inputs are read twice, once by the default parse, which must refuse
 * them, and once in recovery mode, which must give a repaired tree and list diagnostics. Later
 * groups cover the internal DTD subset, fragments parsed into an existing document, allocation
 * failures and parsing on several threads.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/records/overflow_table.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

// Compact text form of a subtree: elements as name[attr=value](children),
// text in quotes, comments as <!c>, PIs as <?t d>, references as &n;.
std::string dump(QuorvelNode *node) {
  // Recursion follows the element depth, so a tree nested very deeply costs one stack frame per
  // level here. An input such as <a x="1"><b/>t</a> comes out as a[x=1](b,"t").
  std::string out;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: {
      auto *e = reinterpret_cast<QuorvelElement *>(node);
      // The prefix is null for an unprefixed name. Namespace declarations do not show up among the
      // attributes, so <a:b xmlns:a='u'/> dumps as a:b alone.
      if (const char *prefix = quorvel_element_get_prefix(e)) out += std::string(prefix) + ":";
      out += quorvel_element_get_name(e);
      // Walks the attribute records directly instead of looking values up by name, so a repeated
      // attribute that the parser was told to keep appears twice in the dump.
      for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
        out += "[";
        out += a->name;
        out += "=";
        // The value has to be read with its document: a record may still hold undecoded
        // references, and this call returns the decoded text.
        out += attribute_value(a, node_public_document(node));
        out += "]";
      }
      // An element without children gets no parentheses, which keeps an empty element apart from
      // one holding an empty text: the latter would print as a("").
      QuorvelNode *child = quorvel_node_first_child(node);
      if (child) {
        out += "(";
        for (bool first = true; child; child = quorvel_node_next_sibling(child), first = false) {
          if (!first) out += ",";
          out += dump(child);
        }
        out += ")";
      }
      break;
    }
    case QUORVEL_NODE_TEXT:
      out += "\"";
      out += quorvel_text_node_get_content(node);
      out += "\"";
      break;
    case QUORVEL_NODE_CDATA:
      out += "<[";
      out += quorvel_cdata_node_get_content(node);
      out += "]>";
      break;
    case QUORVEL_NODE_COMMENT:
      out += "<!";
      out += quorvel_comment_node_get_content(node);
      out += ">";
      break;
    case QUORVEL_NODE_PI:
      out += "<?";
      out += quorvel_pi_node_get_target(node);
      // A null data pointer means the instruction has a target only, so <?p?> prints as <?p> with
      // no trailing space.
      if (const char *data = quorvel_pi_node_get_data(node)) out += std::string(" ") + data;
      out += ">";
      break;
    case QUORVEL_NODE_ENTITY_REF:
      out += "&";
      out += quorvel_entity_ref_node_name(node);
      out += ";";
      break;
    // An unexpected node kind shows as a question mark, which makes the comparison fail visibly
    // instead of dropping the node.
    default:
      out += "?";
  }
  return out;
}

// The document's top-level content, comma-separated.
std::string dump_document(QuorvelDocument *doc) {
  std::string out;
  // Comments, instructions and any text kept beside the root are siblings of the root element, so
  // they are listed here in document order, as in <!c>,"\n",a.
  for (QuorvelNode *n = quorvel_document_first_child(doc); n; n = quorvel_node_next_sibling(n)) {
    if (!out.empty()) out += ",";
    out += dump(n);
  }
  return out;
}

// The returned pointer owns the document, so a test can drop the result or return early from an
// ASSERT without freeing anything by hand. A refused input gives an empty pointer.
DocPtr parse(const std::string &text, int *status = nullptr) {
  return DocPtr(quorvel_parse_string(text.data(), text.size(), status));
}

// Puts success and failure into one string, so a single table column can hold either a tree or an
// error. Status starts at 99 so that a parse that fails without setting it is noticed, and the
// error text is tested for null before it is appended.
std::string parse_dump(const std::string &text) {
  int status = 99;
  DocPtr doc = parse(text, &status);
  if (!doc) return "ERROR " + std::to_string(status) + ": " + (quorvel_last_error() ? quorvel_last_error() : "");
  return dump_document(doc.get());
}

// Expected errors are compared in full, byte offset and wording included, so rewording a parser
// message means changing this table too.
TEST(Parse, TreesOfEveryNodeKind) {
  const struct {
    const char *input;
    const char *tree;
  } cases[] = {
      {"<a/>", "a"},
      {"  \n<a>t</a>", "a(\"t\")"},
      {"<a x=\"1\" y='two'><b/>text<c>in</c></a>", "a[x=1][y=two](b,\"text\",c(\"in\"))"},
      {"<r><!--c--><?p d?><![CDATA[<z>]]>&lt;&amp;</r>", "r(<!c>,<?p d>,<[<z>]>,\"<&\")"},
      {"<r><?p?></r>", "r(<?p>)"},
      {"<?xml version=\"1.0\"?><a/>", "a"},
      {"\xEF\xBB\xBF<a/>", "a"},
      {"<a:b xmlns:a='u'/>", "a:b"},
      {"<a:/>", "ERROR -2: XML parse error at byte 1: Failed to parse QName 'a:'"},
      {"<x:a></y:a>", "ERROR -2: XML parse error at byte 1: Namespace prefix x on a is not defined"},
      {"<!--c-->\n<a/>\n", "<!c>,\"\n\",a"},
      {"<?p1?> <?p2?><a/>", "<?p1>,<?p2>,a"},
      {"<a/><!--after-->", "a,<!after>"},
      {"<a>x&#65;&#x42;&unknown;y</a>", "ERROR -2: XML parse error at byte 15: Entity 'unknown' not defined"},
      {"<a>1\r\n2\r3</a>", "a(\"1\n2\n3\")"},
      {"<a v=\"1\t2\n3\r\n4\"/>", "a[v=1 2 3 4]"},
      {"<a><!DOCTYPE x><b/></a>", "ERROR -2: XML parse error at byte 3: Misplaced DOCTYPE declaration"},
      {"<!ELEMENT x ANY><a/>", "ERROR -2: XML parse error at byte 0: start tag: invalid element name"},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_dump(c.input), c.tree) << c.input;
  // Recovery reads the same texts leniently.
  const struct {
    const char *input;
    const char *tree;
  } lenient[] = {
      {"<a:/>", "a:"},  // two bytes: never split
      {"<x:a></y:a>", "x:a"},
      {"<a>x&#65;&#x42;&unknown;y</a>", "a(\"xAB&unknown;y\")"},
      {"<a><!DOCTYPE x><b/></a>", "a(b)"},
      {"<!ELEMENT x ANY><a/>", "a"},
  };
  // The tree alone is not enough here: a recovering parse must also leave at least one diagnostic,
  // or a caller could not tell the input was repaired.
  for (const auto &c : lenient) {
    DocPtr doc(quorvel_parse_string_flags(c.input, std::strlen(c.input), QUORVEL_PARSE_RECOVER, nullptr));
    ASSERT_NE(doc, nullptr) << c.input;
    EXPECT_EQ(dump_document(doc.get()), c.tree) << c.input;
    EXPECT_GE(quorvel_document_parse_diag_count(doc.get()), 1) << c.input;
  }
}

// The data of a processing instruction runs to the first "?>", whatever
// '?' and '>' it holds apart; the same inside an internal DTD subset.
TEST(Parse, ProcessingInstructionDataRunsToTheFirstClose) {
  const struct {
    const char *input;
    const char *tree;
  } cases[] = {
      {"<?pi some data ? > <?\?><r/>", "<?pi some data ? > <?>,r"},
      {"<r><?MyInstruct AVOID ? BEFORE > IN PI ?></r>", "r(<?MyInstruct AVOID ? BEFORE > IN PI >)"},
      {"<r><?p a?b?\?></r>", "r(<?p a?b?>)"},
      {"<r/><?p ?x?>", "r,<?p ?x>"},
      {"<!DOCTYPE r [<?pi it's ] ? > \"?><!ENTITY e 'v'>]><r>&e;</r>", "r(\"v\")"},
      {"<r><?p a ? ></r>", "ERROR -2"},
      {"<r/><?p a?", "ERROR -2"},
  };
  // Only as many characters as the expected text has are compared, so the error rows check the
  // status and leave the message open.
  for (const auto &c : cases) {
    const std::string got = parse_dump(c.input);
    EXPECT_EQ(got.substr(0, std::string(c.tree).size()), c.tree) << c.input;
  }
}

TEST(Parse, ErrorsPinOffsetLineAndColumn) {
  const struct {
    const char *input;
    long byte;
    int line;
    int column;
  } cases[] = {
      {"<a>", 3, 1, 4},
      {"<!--c-->", 8, 1, 9},           // no root element
      {"<a/><b/>", 4, 1, 5},           // two roots
      {"x<a/>", 0, 1, 1},              // text before the root
      {"<a/>\n x", 6, 2, 2},           // text after the root
      {"<", 0, 1, 1},
      {"<a b></a>", 4, 1, 5},          // attribute without '='
      {"<a b=1></a>", 5, 1, 6},        // unquoted value
      {"<a></a", 3, 1, 4},
      {"<a><?p d?x ?</a>", 3, 1, 4},   // instruction never closed
      {"<a>\n<!-- open</a>", 4, 2, 1},
      {"<a b='x></a>", 8, 1, 9},
      {"<a\n>\n</b>", 5, 3, 1},
      {"<1/>", 0, 1, 1},
  };
  // The output variables are declared inside the loop, so a position left over from the case
  // before cannot satisfy the next one.
  for (const auto &c : cases) {
    int status = 0;
    DocPtr doc = parse(c.input, &status);
    EXPECT_EQ(doc, nullptr) << c.input;
    EXPECT_EQ(status, QUORVEL_ERROR_PARSE) << c.input;
    std::string prefix = "XML parse error at byte " + std::to_string(c.byte) + ": ";
    // Has to stop the test on null, since the next line builds a string from this pointer.
    ASSERT_NE(quorvel_last_error(), nullptr);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the offset, whatever explanation follows.
    EXPECT_EQ(std::string(quorvel_last_error()).rfind(prefix, 0), 0u) << c.input << " -> " << quorvel_last_error();
    int line = 0, column = 0;
    quorvel_last_error_position(&line, &column);
    EXPECT_EQ(line, c.line) << c.input;
    EXPECT_EQ(column, c.column) << c.input;
  }
  // The name of the element left open is part of the message, which the prefix check above would
  // not notice.
  DocPtr doc = parse("<a>");
  EXPECT_STREQ(quorvel_last_error(), "XML parse error at byte 3: input ends inside element a");
}

TEST(Parse, TagMismatchNamesBothTags) {
  int status = 0;
  DocPtr doc = parse("<a>\n<b>\n</c>\n</a>", &status);
  EXPECT_EQ(doc, nullptr);
  std::string message = quorvel_last_error();
  std::string expected = "end tag does not match: expected </b>, got </c>";
  // Compares the tail only, because the message opens with the byte offset, which this test does
  // not care about.
  EXPECT_EQ(message.substr(message.size() - expected.size()), expected);
  int line = 0;
  quorvel_last_error_position(&line, nullptr);
  EXPECT_EQ(line, 3);
  // Names with two colons or a leading colon are no qualified names; read
  // leniently, start and end tags split them by the same rule (at the last
  // colon, unless it is the first byte), so they close with their own end
  // tag.
  EXPECT_EQ(parse("<a:b:c></a:b:c>"), nullptr);
  EXPECT_EQ(parse("<:ab></:ab>"), nullptr);
  auto lenient = [](const char *text) {
    return DocPtr(quorvel_parse_string_flags(text, std::strlen(text), QUORVEL_PARSE_RECOVER, nullptr));
  };
  DocPtr two = lenient("<a:b:c></a:b:c>");
  ASSERT_NE(two, nullptr);
  // The last colon of a:b:c is the split point, which leaves a:b as the prefix and c as the name.
  EXPECT_STREQ(quorvel_element_get_name(quorvel_document_root(two.get())), "c");
  EXPECT_STREQ(quorvel_element_get_prefix(quorvel_document_root(two.get())), "a:b");
  DocPtr leading = lenient("<:ab></:ab>");
  ASSERT_NE(leading, nullptr);
  // The only colon is the first byte, so nothing is split off and the colon stays in the name.
  EXPECT_STREQ(quorvel_element_get_name(quorvel_document_root(leading.get())), ":ab");
  EXPECT_EQ(parse("<:ab></ab>"), nullptr);
}

// References in a declaration's value are resolved before it names the namespace: &amp; becomes &
// and &#x2F; becomes a slash. Otherwise two spellings of one URI would count as different
// namespaces.
TEST(Parse, NamespaceUrisAreDecoded) {
  DocPtr doc = parse("<p:a xmlns:p='urn:a&amp;b&#x2F;c'/>");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(quorvel_element_get_namespace_uri(quorvel_document_root(doc.get())), "urn:a&b/c");
}

TEST(Parse, EmptyAndNullInput) {
  int status = 0;
  // A null text must be refused whatever length comes with it, so the 5 here must not lead to a
  // read.
  EXPECT_EQ(quorvel_parse_string(nullptr, 5, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(quorvel_parse_string("", 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  // White space alone has no root element and fails in the same way as an empty input.
  EXPECT_EQ(quorvel_parse_string("   ", 3, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
}

// Covers the three ways a repeated attribute is treated: refused by default, dropped with a
// diagnostic in recovery, and kept when the duplicate check is switched off.
TEST(Parse, DuplicateAttributesKeepTheFirst) {
  EXPECT_EQ(parse("<a x='1' y='2' x='3'/>"), nullptr);
  auto lenient = [](const std::string &text) {
    return DocPtr(quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_RECOVER, nullptr));
  };
  DocPtr doc = lenient("<a x='1' y='2' x='3'/>");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(dump_document(doc.get()), "a[x=1][y=2]");
  // Stops the test unless exactly one diagnostic exists, since the code and message are read from
  // index 0.
  ASSERT_EQ(quorvel_document_parse_diag_count(doc.get()), 1);
  int code = 0;
  char message[64];
  quorvel_document_parse_diag(doc.get(), 0, &code, message, sizeof message);
  EXPECT_EQ(code, 9);
  EXPECT_STREQ(message, "Attribute x redefined");
  // The length 16 is that of the literal and must change with it. Without the check both records
  // stay on the element, and the count of 2 confirms that no diagnostic step removed one.
  DocPtr unchecked(quorvel_parse_string_flags("<a x='1' x='3'/>", 16,
                                              QUORVEL_PARSE_RECOVER | QUORVEL_PARSE_NO_DUP_ATTR_CHECK, nullptr));
  ASSERT_NE(unchecked, nullptr);
  EXPECT_EQ(dump_document(unchecked.get()), "a[x=1][x=3]");
  EXPECT_EQ(quorvel_document_root(unchecked.get())->attribute_count, 2u);
  // Many attributes: the duplicate table grows and still finds the repeat.
  std::string many = "<a";
  // Writes n0 to n299 and then n7 once more. Recovery must drop only that last one, which leaves
  // 300 attributes and a single diagnostic.
  for (int i = 0; i < 300; ++i) many += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  many += " n7='again'/>";
  EXPECT_EQ(parse(many), nullptr);
  DocPtr wide = lenient(many);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(quorvel_document_root(wide.get())->attribute_count, 300u);
  EXPECT_EQ(quorvel_document_parse_diag_count(wide.get()), 1);
}

// Shows that decoding happens at two different times. Without a DTD the parse stores the raw value
// and sets a flag bit in the hash field; with a DTD the value is decoded during the parse and the
// flag stays clear. Code that reads a stored value directly must therefore look at the flag first.
TEST(Parse, PendingReferencesDecodeOnRead) {
  DocPtr plain = parse("<a v='x&amp;y'/>");
  QuorvelAttribute *a = attribute_first(quorvel_document_root(plain.get()));
  EXPECT_TRUE(a->hash & kAttributePending);
  // Reading through the document decodes the pending x&amp;y to x&y.
  EXPECT_STREQ(attribute_value(a, plain.get()), "x&y");
  DocPtr with_dtd = parse("<!DOCTYPE a [<!ENTITY e 'E'>]><a v='x&amp;&e;'/>");
  ASSERT_NE(with_dtd, nullptr);
  a = attribute_first(quorvel_document_root(with_dtd.get()));
  EXPECT_FALSE(a->hash & kAttributePending);
  // No document is passed because the stored text is already final: the predefined &amp; and the
  // declared entity were both replaced.
  EXPECT_STREQ(attribute_stored_value(a), "x&E");
}

TEST(Parse, NestingLimit) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  // Pins the default limit from both sides: 256 open elements pass and 257 fail.
  EXPECT_NE(parse(nested(256)), nullptr);
  EXPECT_EQ(parse(nested(257)), nullptr);
  // The limit is process-wide state, so the calls below see the new value until it is set again.
  quorvel_set_max_depth(1000);
  EXPECT_NE(parse(nested(1000)), nullptr);
  EXPECT_EQ(parse(nested(1001)), nullptr);
  // Zero restores the default of 256. Leaving 1000 in place would upset the rest of this test and
  // any later one that relies on the default, such as the check of quorvel_get_max_depth.
  quorvel_set_max_depth(0);
  // Empty-element tags at the limit do not count as an open level.
  std::string at_limit;
  for (int i = 0; i < 256; ++i) at_limit += "<e>";
  // The leaf sits at level 257 but opens and closes in one tag, so it must still be accepted.
  at_limit += "<leaf/>";
  for (int i = 0; i < 256; ++i) at_limit += "</e>";
  EXPECT_NE(parse(at_limit), nullptr);
}

// Renders each diagnostic as its code, a space and its message, in the order the parser recorded
// them, which is the form the tables below are written in.
std::vector<std::string> diagnostics(QuorvelDocument *doc) {
  std::vector<std::string> out;
  for (long i = 0; i < quorvel_document_parse_diag_count(doc); ++i) {
    int code = 0;
    char message[256];
    quorvel_document_parse_diag(doc, static_cast<size_t>(i), &code, message, sizeof message);
    out.push_back(std::to_string(code) + " " + message);
  }
  return out;
}

// The document a recovering parse makes of the input, checked for status 0
// and the tree given.
DocPtr recovered(const char *input, const char *tree) {
  // The last value switches recovery on; it is the only difference from the strict_fail options
  // used further down.
  QuorvelParseOptions recover = {0, -1, 0, 1};
  int status = 99;
  DocPtr doc(quorvel_parse_string_ex(input, std::strlen(input), &recover, &status));
  // ASSERT macros return without a value and cannot be used in a function that returns a pointer.
  // The result is therefore tested again before the dump, and callers assert on it themselves.
  EXPECT_NE(doc, nullptr) << input;
  EXPECT_EQ(status, QUORVEL_OK) << input;
  if (doc) {
    EXPECT_EQ(dump_document(doc.get()), tree) << input;
  }
  return doc;
}

TEST(Parse, RecoveryRepairsAndReports) {
  QuorvelParseOptions recover = {0, -1, 0, 1};
  // The diagnostics are compared as a whole list, so their order counts: elements left open at the
  // end are reported from the innermost outwards, b before a.
  const struct {
    const char *input;
    const char *tree;
    std::vector<std::string> diags;
  } cases[] = {
      {"<a><b></a>", "a(b)", {"10 Element b closed implicitly by </a>"}},
      {"<a></x></a>", "a", {"10 Stray close tag </x> dropped"}},
      {"<a><b>", "a(b)", {"11 Element b still open at end of document", "11 Element a still open at end of document"}},
      {"<a>a < b</a>", "a(\"a < b\")", {"12 Unescaped < not allowed in a text node"}},
  };
  for (const auto &c : cases) {
    DocPtr doc = recovered(c.input, c.tree);
    ASSERT_NE(doc, nullptr) << c.input;
    EXPECT_EQ(diagnostics(doc.get()), c.diags) << c.input;
  }
  // A text without a root element to keep gives an empty document with -2.
  int status = 0;
  // Recovery hands back a document even when nothing could be kept, so a caller must look at the
  // status and not only test the pointer.
  DocPtr failed(quorvel_parse_string_ex("< b><a/>", 8, &recover, &status));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(quorvel_document_root(failed.get()), nullptr);
  DocPtr empty(quorvel_parse_string_ex("", 0, &recover, &status));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  QuorvelParseOptions strict_fail = {0, -1, 0, 0};
  // With recovery off the same empty input gives no document at all.
  EXPECT_EQ(quorvel_parse_string_ex("", 0, &strict_fail, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(quorvel_parse_string_ex("<a><b></a>", 10, &strict_fail, &status), nullptr);
}

// What a recovering parse keeps where it cannot read on, as libxml2
// recovers: a start tag it cannot read to its end leaves its element, empty,
// with the attributes read before, and the rest of the tag is read as text;
// text it cannot read at all ends the reading, keeping the tree before it.
// Either way the place is listed (codes 16 and 15).
TEST(Parse, RecoveryKeepsWhatItRead) {
  // Columns count from 1 and name the place where reading stopped. In <r><a b=c/>t</r> the
  // unquoted c is the ninth character, so a stays without attributes and the text resumes at that
  // c, giving "c/>t". When the broken tag is the root's own, as in the first row, the rest is not
  // kept in the tree.
  const struct {
    const char *input;
    const char *tree;
    int code;  // the diagnostic that marks the place
    int column;
  } cases[] = {
      {"<r a=b>x</r>", "r", 16, 6},
      {"<r>x</r>junk", "r(\"x\")", 15, 9},
      {"<r>x</r><s/>", "r(\"x\")", 15, 9},
      {"<r><a b=c/>t</r>", "r(a,\"c/>t\")", 16, 9},
      {"<r><a k=\"1\" b=c/>t</r>", "r(a[k=1],\"c/>t\")", 16, 15},
      {"<r><a b c=\"d\">t</a></r>", "r(a,\"c=\"d\">t\")", 16, 9},
      {"<r><a b=\"open>t</a></r>", "r(a,\"\"open>t\")", 16, 9},
      {"<r><p>one</p>< two</r>", "r(p(\"one\"))", 15, 14},
      {"<r><p>one</p><", "r(p(\"one\"))", 15, 14},
  };
  for (const auto &c : cases) {
    DocPtr doc = recovered(c.input, c.tree);
    ASSERT_NE(doc, nullptr) << c.input;
    // The repair may produce further diagnostics, such as an element closed implicitly, so the
    // expected one is looked for anywhere in the list. Code, line and column must all match in the
    // same entry.
    bool listed = false;
    for (long i = 0; i < quorvel_document_parse_diag_count(doc.get()); ++i) {
      int code = 0, line = 0, column = 0;
      // A null buffer of size 0 asks for the code alone.
      quorvel_document_parse_diag(doc.get(), static_cast<size_t>(i), &code, nullptr, 0);
      quorvel_document_parse_diag_position(doc.get(), static_cast<size_t>(i), &line, &column);
      listed |= code == c.code && line == 1 && column == c.column;
    }
    EXPECT_TRUE(listed) << c.input << ": " << testing::PrintToString(diagnostics(doc.get()));
  }
  // The parse that does not recover refuses each of them, as before.
  for (const auto &c : cases) {
    int status = 0;
    EXPECT_EQ(quorvel_parse_string(c.input, std::strlen(c.input), &status), nullptr) << c.input;
    EXPECT_EQ(status, QUORVEL_ERROR_PARSE) << c.input;
  }
}

TEST(Parse, OptionsApplyForTheCallOnly) {
  // The third value limits the depth to 3 for these calls. The first text passes because <d/>
  // never stays open; the second writes the same element as a start and end tag and so opens a
  // fourth level.
  QuorvelParseOptions options = {0, 1, 3, 0};
  const char *three = "<a><b><c><d/></c></b></a>";
  const char *four = "<a><b><c><d></d></c></b></a>";
  DocPtr shallow(quorvel_parse_string_ex(three, std::strlen(three), &options, nullptr));
  EXPECT_NE(shallow, nullptr);
  EXPECT_EQ(quorvel_parse_string_ex(four, std::strlen(four), &options, nullptr), nullptr);
  // The process-wide settings must read as before, even though the options passed a different
  // depth and mode.
  EXPECT_EQ(quorvel_get_max_depth(), 256);
  EXPECT_EQ(quorvel_get_strict_mode(), 0);
}

TEST(Parse, FlagsShapeTheTree) {
  const char *text = "<a> <b>x&amp;y&foo;z</b> </a>";
  const unsigned recover = QUORVEL_PARSE_RECOVER;  // &foo; is declared nowhere
  // Only text consisting entirely of white space is dropped, so the two spaces around b vanish.
  // The undeclared reference is kept as written inside the surrounding text, not as a node of its
  // own.
  DocPtr blank(quorvel_parse_string_flags(text, std::strlen(text), recover | QUORVEL_PARSE_DROP_BLANK_TEXT, nullptr));
  EXPECT_EQ(dump_document(blank.get()), "a(b(\"x&y&foo;z\"))");
  // With this flag even the predefined &amp; becomes a reference node and splits the text around
  // it.
  DocPtr refs(quorvel_parse_string_flags(text, std::strlen(text), recover | QUORVEL_PARSE_KEEP_ENTITY_REFS, nullptr));
  EXPECT_EQ(dump_document(refs.get()), "a(\" \",b(\"x\",&amp;,\"y\",&foo;,\"z\"),\" \")");
  // A name of 65 letters does not become a reference node even with the flag set; it stays in one
  // text node with its neighbours.
  std::string long_name = "<a>x&" + std::string(65, 'n') + ";y</a>";
  DocPtr long_ref(
      quorvel_parse_string_flags(long_name.data(), long_name.size(), recover | QUORVEL_PARSE_KEEP_ENTITY_REFS, nullptr));
  EXPECT_EQ(dump_document(long_ref.get()), "a(\"x&" + std::string(65, 'n') + ";y\")");
}

TEST(Parse, DeclarationAndDoctype) {
  // Both a quoted entity value and a comment in the subset contain a closing bracket, and the
  // value a '>' too. None of them may end the declaration early, or the entity and the root would
  // be misread.
  DocPtr doc = parse(
      "<?xml version='1.0' encoding=\"UTF-8\" standalone='yes'?>"
      "<!DOCTYPE r PUBLIC \"-//p\" 's.dtd' [<!ENTITY e 'x>y]'><!-- ] -->]><r>&e;</r>");
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(quorvel_document_version(doc.get()), "1.0");
  EXPECT_STREQ(quorvel_document_encoding(doc.get()), "UTF-8");
  EXPECT_EQ(quorvel_document_standalone(doc.get()), 1);
  QuorvelDoctypeRecord *doctype = quorvel_document_internal_subset(doc.get());
  ASSERT_NE(doctype, nullptr);
  EXPECT_STREQ(quorvel_doctype_get_name(doctype), "r");
  EXPECT_STREQ(quorvel_doctype_get_public_id(doctype), "-//p");
  EXPECT_STREQ(quorvel_doctype_get_system_id(doctype), "s.dtd");
  EXPECT_EQ(dump_document(doc.get()), "r(\"x>y]\")");
  // Not well-formed: read leniently only.
  auto lenient = [](const char *text) {
    return DocPtr(quorvel_parse_string_flags(text, std::strlen(text), QUORVEL_PARSE_RECOVER, nullptr));
  };
  EXPECT_EQ(parse("<?xml version='1.0' standalone='maybe'?><a/>"), nullptr);
  DocPtr odd = lenient("<?xml version='1.0' standalone='maybe'?><a/>");
  // A standalone value that is neither yes nor no reads as -1, which keeps it apart from a real
  // answer.
  EXPECT_EQ(quorvel_document_standalone(odd.get()), -1);
  const char *two_doctypes = "<!DOCTYPE a [<!ENTITY e 'one'>]><!DOCTYPE b [<!ENTITY e 'two'>]><a>&e;</a>";
  EXPECT_EQ(parse(two_doctypes), nullptr);
  DocPtr two = lenient(two_doctypes);
  ASSERT_NE(two, nullptr);
  // The two results come from different declarations: the document reports the second doctype's
  // name, while the first declaration of entity e stays in force, as XML rules for repeated
  // entities.
  EXPECT_STREQ(quorvel_doctype_get_name(quorvel_document_internal_subset(two.get())), "b");
  EXPECT_EQ(dump_document(two.get()), "a(\"one\")");
}

TEST(Parse, Utf16AndLatin1Inputs) {
  // Widens each ASCII character to two bytes by adding a zero byte, after it for little-endian and
  // before it for big-endian, with the byte order mark in front on request.
  auto utf16 = [](const std::string &ascii, bool little, bool mark) {
    std::string out;
    if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
      if (little) {
        out += c;
        out += '\0';
      } else {
        out += '\0';
        out += c;
      }
    }
    return out;
  };
  for (bool little : {true, false}) {
    // Without a byte order mark only an XML declaration tells UTF-16
    // (XML 1.0 section 4.3.3 and appendix F): text that looks like it is refused.
    std::string unmarked = utf16("<doc><item>text</item></doc>", little, false);
    int unmarked_status = 0;
    EXPECT_EQ(DocPtr(quorvel_parse_string(unmarked.data(), unmarked.size(), &unmarked_status)), nullptr) << little;
    EXPECT_EQ(unmarked_status, QUORVEL_ERROR_PARSE);
    for (bool mark : {true, false}) {
      // The unmarked variant needs the XML declaration, since its first characters are all that
      // reveals the encoding.
      std::string text = utf16(mark ? "<doc><item>text</item></doc>" : "<?xml version='1.0'?><doc><item>text</item></doc>",
                               little, mark);
      int status = 0;
      DocPtr doc(quorvel_parse_string(text.data(), text.size(), &status));
      ASSERT_NE(doc, nullptr) << little << mark;
      // The byte order found is reported as the encoding, although neither text names one.
      EXPECT_STREQ(quorvel_document_encoding(doc.get()), little ? "UTF-16LE" : "UTF-16BE");
      EXPECT_EQ(dump_document(doc.get()), "doc(item(\"text\"))");
    }
  }
  // An unpaired surrogate is an error in the input.
  std::string broken = utf16("<a>x", true, true) + std::string("\x00\xD8", 2) + utf16("</a>", true, false);
  int status = 0;
  // The stray unit is U+D800, stored as 00 D8 in little-endian order. A low surrogate would have
  // to follow it, but '<' does.
  EXPECT_EQ(quorvel_parse_string(broken.data(), broken.size(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);

  std::string latin = "<?xml version='1.0' encoding=\"latin1\"?><a>caf\xE9</a>";
  // This entry point honours the declared encoding: the single byte E9 becomes the UTF-8 pair C3
  // A9, and the alias latin1 is reported under its standard name.
  DocPtr latin_doc(quorvel_parse_string_with_encoding(latin.data(), latin.size(), &status));
  ASSERT_NE(latin_doc, nullptr);
  EXPECT_STREQ(quorvel_document_encoding(latin_doc.get()), "ISO-8859-1");
  EXPECT_EQ(dump_document(latin_doc.get()), "a(\"caf\xC3\xA9\")");
  // White space around '=' is part of the declaration's grammar.
  std::string spaced = "<?xml version='1.0' encoding=\n\"latin1\"?><a>\xE9</a>";
  DocPtr spaced_doc(quorvel_parse_string_with_encoding(spaced.data(), spaced.size(), &status));
  ASSERT_NE(spaced_doc, nullptr);
  EXPECT_STREQ(quorvel_document_encoding(spaced_doc.get()), "ISO-8859-1");
  EXPECT_EQ(dump_document(spaced_doc.get()), "a(\"\xC3\xA9\")");
}

TEST(Parse, InPlaceMakesTheCallersBufferTheSource) {
  char buffer[] = "<a>\n<b/></a>X";
  // The array's size counts the X and the terminating zero, so subtracting 2 leaves the 12 bytes
  // of markup.
  size_t len = sizeof buffer - 2;  // the tag only
  int status = 0;
  DocPtr doc(quorvel_parse_string_inplace(buffer, len, &status));
  ASSERT_NE(doc, nullptr);
  // The parser writes a terminator just past the given length, here over the X. A caller must own
  // that extra byte and must not need its content.
  EXPECT_EQ(buffer[len], '\0');
  // The document points into the caller's memory instead of a copy, so the buffer has to outlive
  // it. Here it does: it is declared first and therefore destroyed last.
  EXPECT_EQ(doc->source_text, buffer);
  QuorvelNode *newline = quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc.get())));
  EXPECT_EQ(quorvel_node_line(quorvel_node_next_sibling(newline)), 2);
}

TEST(Parse, PositionsOfElementsAndText) {
  DocPtr doc = parse("<r>\n  <item>t</item>\n</r>");
  QuorvelElement *r = quorvel_document_root(doc.get());
  // The first child is the line feed with its indentation, so the element is the sibling after it.
  QuorvelNode *item = quorvel_node_next_sibling(quorvel_node_first_child(&r->header));
  QuorvelSourcePosition pos;
  quorvel_node_source_position(item, &pos);
  EXPECT_EQ(pos.line, 2u);
  // Two spaces and the six characters of <item> fill columns 1 to 8, so the start tag ends before
  // column 9; the t and the seven characters of </item> then lead to column 17.
  EXPECT_EQ(pos.column, 9u);   // just past <item>
  EXPECT_EQ(pos.column2, 17u); // just past </item>
  // The byte offset names the opening '<' instead: three bytes of <r>, a line feed and two spaces
  // precede it.
  EXPECT_EQ(quorvel_node_byte_offset(item), 6);
  EXPECT_EQ(quorvel_node_line(quorvel_node_first_child(item)), 2);
  EXPECT_EQ(quorvel_document_is_frozen(doc.get()), 1);
  DocPtr none(quorvel_parse_string_flags("<r><i/></r>", 11, QUORVEL_PARSE_NO_POSITIONS, nullptr));
  quorvel_node_source_position(quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(none.get()))),
                               &pos);
  // The structure still holds 9 from the query above, so a zero proves that the call writes the
  // column even when positions were not recorded.
  EXPECT_EQ(pos.column, 0u);
}

TEST(Parse, Files) {
  int status = 0;
  EXPECT_EQ(quorvel_parse_file("/nonexistent/dir/file.xml", &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_parse_file(nullptr, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  // mkstemp replaces the trailing X characters in place, so the path must be a writable array and
  // not a pointer to a literal.
  char path[] = "/tmp/quorvel_parse_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The new file is still empty. It exists and can be read, so the failure is a parse error and
  // not a missing file.
  EXPECT_EQ(quorvel_parse_file(path, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  FILE *f = std::fopen(path, "wb");
  std::fputs("<doc><x/></doc>", f);
  // Closing flushes the buffered text; parsing before this could still find the file empty.
  std::fclose(f);
  DocPtr doc(quorvel_parse_file(path, &status));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(dump_document(doc.get()), "doc(x)");
  // Starts at a value no result here has, so the later checks for 15 and for 0 after a failed load
  // show that the call sets it each time.
  size_t len = 99;
  char *bytes = quorvel_load_file(path, &len);
  EXPECT_EQ(len, 15u);
  quorvel_free_string(bytes);
  std::remove(path);
  EXPECT_EQ(quorvel_load_file("/nonexistent", &len), nullptr);
  EXPECT_EQ(len, 0u);
}

TEST(Parse, CorpusDocumentsParse) {
  size_t len = 0;
  char *text = quorvel_load_file(QUORVEL_CORPUS_DIR "/xmark-1mb.xml", &len);
  ASSERT_NE(text, nullptr) << "missing: " QUORVEL_CORPUS_DIR "/xmark-1mb.xml";
  int status = 0;
  // The table may not exist yet, and if it does it may hold entries from other documents, so the
  // count is taken before the parse and compared with the count afterwards.
  OverflowTable *before = overflow_table_current();
  uint64_t entries_before = before ? before->entry_count : 0;
  DocPtr doc(quorvel_parse_string(text, len, &status));
  // The loaded text is released while the document is still in use, which works because this parse
  // reads from its own copy.
  quorvel_free_string(text);
  ASSERT_NE(doc, nullptr) << quorvel_last_error();
  EXPECT_STREQ(quorvel_element_get_name(quorvel_document_root(doc.get())), "site");
  // Every record lies in the document's arena, near the text it points
  // into: no link needs the (slow) overflow table.
  OverflowTable *after = overflow_table_current();
  EXPECT_EQ(after ? after->entry_count : 0, entries_before);
}

TEST(Parse, AllocationFailuresLeaveNothingBehind) {
  const std::string text =
      "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'v'>]><!--c--><r a='1' b='x&amp;&e;'>"
      "<p:x xmlns:p='u'>t&e;<![CDATA[c]]></p:x><?pi d?></r>";
  qvtest::run_with_alloc_failures([&](long n) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
    // Run 0 is the one without failures and must succeed, which proves that the input itself is
    // good and that later refusals come from the allocator.
    if (n == 0) {
      ASSERT_NE(doc, nullptr);
    }
    if (doc) {
      // A decoding that runs out of memory keeps the raw text, so only the
      // run without failures has a fixed outcome.
      if (n == 0) {
        EXPECT_EQ(dump_document(doc), "<!c>,r[a=1][b=x&v](p:x(\"tv\",<[c]>),<?pi d>)");
      }
      // Whichever request failed, a document that is returned must have its root in place.
      EXPECT_STREQ(quorvel_element_get_name(quorvel_document_root(doc)), "r");
      quorvel_document_free(doc);
    } else {
      // A missing document must come with a reason; a null result reported as success would
      // mislead callers that check only the status.
      EXPECT_NE(status, QUORVEL_OK);
    }
  });
}

}  // namespace

namespace {

TEST(ParseDtd, InternalSubsetFeedsEntitiesAndDefaults) {
  // The entity greeting uses who before it is declared. That works because a general entity's
  // references are resolved when it is used in content, not when it is declared.
  const std::string text =
      "<!DOCTYPE r [\n"
      "  <!ENTITY % kind 'CDATA'>\n"
      "  <!ENTITY greeting 'hello &who;'>\n"
      "  <!ENTITY who 'world'>\n"
      "  <!ATTLIST r lang %kind; 'en'>\n"
      "]><r>&greeting;</r>";
  // A parameter entity inside a declaration of the internal subset is not
  // well-formed: the default parse refuses it, recovery reads it.
  EXPECT_EQ(quorvel_parse_string(text.data(), text.size(), nullptr), nullptr);
  const unsigned recover = QUORVEL_PARSE_RECOVER;
  DocPtr plain(quorvel_parse_string_flags(text.data(), text.size(), recover, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dump_document(plain.get()), "r(\"hello world\")");
  // The default reaches the tree only with this flag: the same input dumps as a bare r without it
  // and as r[lang=en] with it.
  DocPtr defaults(quorvel_parse_string_flags(text.data(), text.size(), recover | QUORVEL_PARSE_DTD_DEFAULTS, nullptr));
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(dump_document(defaults.get()), "r[lang=en](\"hello world\")");
  DocPtr refs(quorvel_parse_string_flags(text.data(), text.size(), recover | QUORVEL_PARSE_KEEP_ENTITY_REFS, nullptr));
  // The reference stays one node and its replacement text is not put into the tree.
  EXPECT_EQ(dump_document(refs.get()), "r(&greeting;)");
  // An explicit attribute wins over its declared default.
  const std::string given = "<!DOCTYPE r [<!ATTLIST r lang CDATA 'en'>]><r lang='fr'/>";
  DocPtr kept(quorvel_parse_string_flags(given.data(), given.size(), QUORVEL_PARSE_DTD_DEFAULTS, nullptr));
  EXPECT_EQ(dump_document(kept.get()), "r[lang=fr]");
}

// A default of a type other than CDATA is normalised as a value of that type
// written in the document would be: spaces trimmed and collapsed (what
// libxml2 and expat give); a CDATA default keeps its spaces.
TEST(ParseDtd, TokenizedDefaultsCollapseTheirSpaces) {
  // Each attribute tests one case. The fixed value f goes through an entity whose spaces must
  // collapse as well: "  v  w " becomes "v w". Only c, declared CDATA, keeps its spaces unchanged.
  const std::string text =
      "<!DOCTYPE r [<!ENTITY sp '  v  w '><!ATTLIST r t NMTOKENS '  p   q  ' e (x|y) ' y ' c CDATA ' a  b '"
      " f NMTOKENS #FIXED '&sp;' i ID ' id1'>]><r/>";
  DocPtr doc(quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_DTD_DEFAULTS, nullptr));
  ASSERT_NE(doc, nullptr);
  QuorvelElement *root = quorvel_document_root(doc.get());
  const struct {
    const char *name, *value;
  } kExpected[] = {{"t", "p q"}, {"e", "y"}, {"c", " a  b "}, {"f", "v w"}, {"i", "id1"}};
  for (const auto &expected : kExpected) {
    const char *value = quorvel_element_attribute(root, expected.name);
    ASSERT_NE(value, nullptr) << expected.name;
    EXPECT_STREQ(value, expected.value) << expected.name;
  }
}

TEST(ParseDtd, ExternalSubsetsAreNeverFetched) {
  // A system identifier naming a real file is not read: the entity stays
  // an unknown reference.
  char path[] = "/tmp/quorvel_ext_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char decl[] = "<!ENTITY leaked 'secret'>";
  ASSERT_EQ(write(fd, decl, sizeof decl - 1), static_cast<ssize_t>(sizeof decl - 1));
  close(fd);
  // The file is offered in two ways, as the doctype's external subset and through a parameter
  // entity, and neither may lead to a read. An undeclared reference is an error in a document
  // without external parts, but here the parse succeeds, since an unread part might have declared
  // it; the reference stays as text.
  const std::string text = std::string("<!DOCTYPE r SYSTEM '") + path + "' [<!ENTITY % ext SYSTEM '" + path +
                           "'> %ext;]><r>&leaked;</r>";
  DocPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(dump_document(doc.get()), "r(\"&leaked;\")");
  std::remove(path);
}

// Nested entities that would expand to gigabytes fail the parse with a
// clear message, both as one huge reference and as many smaller ones.
TEST(ParseDtd, ExpansionBombsFailTheParse) {
  // Each level repeats the one below it ten times, so level n expands to 3 times 10 to the power n
  // bytes: l3 gives 3000, l6 three million and l9 three thousand million.
  std::string dtd = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 9; ++i) {
    dtd += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
    dtd += "'>";
  }
  dtd += "]>";
  const std::string one = dtd + "<r>&l9;</r>";
  int status = 0;
  EXPECT_EQ(quorvel_parse_string(one.data(), one.size(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  // Looks for the fixed part of the message only, so the limit itself can change without touching
  // this test.
  EXPECT_NE(std::string(quorvel_last_error()).find("Entity expansion exceeds the limit of"), std::string::npos);
  // Each &l6; stays under the limit of one expansion, together they do not.
  std::string many = dtd + "<r>";
  // Every round adds 300,000 bytes in the attribute and 3,000,000 in the text, about 330 million
  // in all. This catches a limit that is applied to each reference but not to their sum.
  for (int i = 0; i < 100; ++i) many += "<x a='&l5;'>&l6;</x>";
  many += "</r>";
  EXPECT_EQ(quorvel_parse_string(many.data(), many.size(), &status), nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("Entity expansion exceeds the limit of"), std::string::npos);
  // A moderate expansion is fine.
  const std::string fine = dtd + "<r>&l3;</r>";
  DocPtr doc(quorvel_parse_string(fine.data(), fine.size(), &status));
  ASSERT_NE(doc, nullptr);
  // Three bytes of "lol" times ten cubed, showing that the limit does not cut a harmless expansion
  // short.
  EXPECT_EQ(std::strlen(quorvel_text_node_get_content(
                quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc.get()))))),
            3000u);
}

}  // namespace

namespace {

TEST(ParseFragment, ContentBecomesAFragmentOfTheTarget) {
  DocPtr target(quorvel_document_create());
  int status = 99;
  // Text at the top level is allowed in a fragment, unlike in a document, where text before the
  // root is an error.
  const char *text = "text<b x='1'><c/></b>more<!--n--><?p d?><![CDATA[z]]>";
  QuorvelElement *fragment = quorvel_parse_fragment(text, std::strlen(text), target.get(), &status);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(status, QUORVEL_OK);
  EXPECT_EQ(dump(&fragment->header), "#document-fragment(\"text\",b[x=1](c),\"more\",<!n>,<?p d>,<[z]>)");
  // The fragment belongs to the target but hangs nowhere in its tree: it has no parent until a
  // caller inserts it.
  EXPECT_EQ(quorvel_node_parent(&fragment->header), nullptr);
  EXPECT_EQ(quorvel_element_get_document(fragment), target.get());

  // An empty text is reported with the same status as a missing target, not as a parse error.
  EXPECT_EQ(quorvel_parse_fragment("", 0, target.get(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_parse_fragment("x", 1, nullptr, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_parse_fragment("<open>", 6, target.get(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
}

TEST(ParseFragment, SurvivesTheParsedDocumentAndAllocationFailures) {
  const char *text = "<a k='v'>t<b/></a>tail";
  qvtest::run_with_alloc_failures([&](long n) {
    QuorvelDocument *target = quorvel_document_create();
    // Creating the target also allocates, so it may be the request that fails; such a run has
    // nothing to check.
    if (!target) return;
    int status = 0;
    QuorvelElement *fragment = quorvel_parse_fragment(text, std::strlen(text), target, &status);
    if (fragment) {
      // Whenever a fragment is returned it must be complete, in the failing runs too. The input
      // holds no references, so there is no undecoded text to allow for.
      EXPECT_EQ(dump(&fragment->header), "#document-fragment(a[k=v](\"t\",b),\"tail\")");
    } else {
      // Run 0 has no failures, so reaching this branch in it is an error.
      EXPECT_NE(n, 0);
      EXPECT_NE(status, QUORVEL_OK);
    }
    quorvel_document_free(target);
  });
}

}  // namespace

namespace {

// Threads parse, query and free their own documents at the same time; the
// shared registry and block cache keep them apart.
TEST(ParseThreads, IndependentDocumentsOnManyThreads) {
  // Built once and only read by the workers, so it needs no lock. The items are numbered 0 to
  // 1999.
  std::string text = "<root>";
  for (int i = 0; i < 2000; ++i) text += "<item n='" + std::to_string(i) + "'>v</item>";
  text += "</root>";
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 25; ++round) {
        QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
        // No assertion is made on the worker; a failed parse just leaves the counter short, and
        // the total checked after the joins exposes it.
        if (!doc) return;
        QuorvelElement *root = quorvel_document_root(doc);
        QuorvelNode *last = quorvel_node_last_child(quorvel_element_as_node(root));
        // Finding the owning document from an element uses state shared between threads, so a
        // mix-up would show here, or as a last item other than 1999.
        bool ok = quorvel_element_get_document(root) == doc && last &&
                  std::string(quorvel_element_attribute(quorvel_node_as_element(last), "n")) == "1999";
        quorvel_document_free(doc);
        if (ok) ++good;
      }
      // Must run on the worker itself, after its last document is freed, because it concerns the
      // calling thread.
      quorvel_thread_cleanup();
    });
  }
  // All threads are joined before the total is read; they also use text and good by reference, so
  // both must outlive them.
  for (auto &thread : threads) thread.join();
  // Four threads of 25 rounds each, so one bad round anywhere makes the count fall short.
  EXPECT_EQ(good.load(), 100);
}

}  // namespace

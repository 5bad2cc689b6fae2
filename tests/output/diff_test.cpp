// Tree diff: operations and their text form for the main kinds of change,
// long child lists, very deep trees, escaping, and allocation failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "output/deep_tree.h"
#include "output/serialize_support.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::take_string;

// Diffs pairs of small documents and checks the operations, their order and their text form. Most
// tests go through diff_texts, which parses two strings and hands them to diff_docs, which checks
// the status and returns the serialized diff. Tests of status codes, accessors, null arguments or
// failed allocations call quorvel_diff themselves and hold the result in a DiffPtr, which releases
// it with quorvel_diff_free. An empty text means no differences, while a failed call gives a null
// diff.
struct DiffFree {
  void operator()(QuorvelDiff *d) const { quorvel_diff_free(d); }
};
using DiffPtr = std::unique_ptr<QuorvelDiff, DiffFree>;

// Returns "<null>" when no diff came back, so that a failure cannot be mistaken for the empty text
// of two equal trees.
std::string diff_docs(QuorvelDocument *a, QuorvelDocument *b, unsigned flags = 0) {
  // A start value other than the expected code exposes a call that leaves status unwritten.
  int status = 99;
  DiffPtr diff(quorvel_diff(a, b, flags, &status));
  EXPECT_EQ(status, QUORVEL_OK);
  return diff ? take_string(quorvel_diff_serialize(diff.get())) : "<null>";
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The early return keeps
// null documents out of diff_docs.
std::string diff_texts(const std::string &a, const std::string &b, unsigned flags = 0) {
  DocPtr old_doc = parse_text(a), new_doc = parse_text(b);
  EXPECT_TRUE(old_doc && new_doc) << a << " / " << b;
  if (!old_doc || !new_doc) return "<parse error>";
  return diff_docs(old_doc.get(), new_doc.get(), flags);
}

TEST(Diff, IdenticalDocumentsGiveNothing) {
  DocPtr a = parse_text("<a k='1'><b>t</b><!--c--></a>"), b = parse_text("<a k='1'><b>t</b><!--c--></a>");
  int status = 99;
  DiffPtr diff(quorvel_diff(a.get(), b.get(), 0, &status));
  ASSERT_TRUE(diff);
  EXPECT_EQ(status, QUORVEL_OK);
  EXPECT_EQ(quorvel_diff_op_count(diff.get()), 0u);
  EXPECT_EQ(take_string(quorvel_diff_serialize(diff.get())), "");
}

TEST(Diff, NullArgumentsAndAccessors) {
  DocPtr a = parse_text("<a/>");
  int status = 0;
  EXPECT_EQ(quorvel_diff(a.get(), nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  // Reset so that the code left by the call above cannot satisfy the next check.
  status = 0;
  EXPECT_EQ(quorvel_diff(nullptr, a.get(), 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_diff_op_count(nullptr), 0u);
  EXPECT_EQ(quorvel_diff_op_type(nullptr, 0), 0);
  EXPECT_EQ(quorvel_diff_op_path(nullptr, 0), nullptr);
  EXPECT_EQ(take_string(quorvel_diff_serialize(nullptr)), "");
  quorvel_diff_free(nullptr);

  DocPtr b = parse_text("<b/>");
  // The status pointer may be null. The count check that follows also covers a null diff, whose
  // count is 0, before the operations are read.
  DiffPtr diff(quorvel_diff(a.get(), b.get(), 0, nullptr));
  ASSERT_EQ(quorvel_diff_op_count(diff.get()), 2u);
  EXPECT_EQ(quorvel_diff_op_type(diff.get(), 0), QUORVEL_DIFF_DELETE);
  EXPECT_STREQ(quorvel_diff_op_path(diff.get(), 0), "/");
  EXPECT_STREQ(quorvel_diff_op_name(diff.get(), 0), "a");
  EXPECT_STREQ(quorvel_diff_op_before(diff.get(), 0), "");
  EXPECT_STREQ(quorvel_diff_op_after(diff.get(), 0), "");
  EXPECT_EQ(quorvel_diff_op_type(diff.get(), 1), QUORVEL_DIFF_INSERT);
  EXPECT_STREQ(quorvel_diff_op_name(diff.get(), 1), "b");
  // Two operations have indexes 0 and 1, so 2 is the first index past the end: type 0 and null
  // strings, with no failure.
  EXPECT_EQ(quorvel_diff_op_type(diff.get(), 2), 0);
  EXPECT_EQ(quorvel_diff_op_name(diff.get(), 2), nullptr);
}

TEST(Diff, RootsPresentOnOneSideOnly) {
  // A freshly created document has no root, which counts as an empty side and not as an error.
  DocPtr a = parse_text("<a/>"), empty(quorvel_document_create());
  EXPECT_EQ(diff_docs(a.get(), empty.get()), "x / <a>\n");
  EXPECT_EQ(diff_docs(empty.get(), a.get()), "+ / <a>\n");
  EXPECT_EQ(diff_docs(empty.get(), empty.get()), "");
}

// The line marks are x for a deletion, + for an insertion, - for an attribute or namespace
// declaration and ~ for text; a missing value is written as "". Element indexes count siblings of
// the same name from 1, so the c between b and d is c[1], though it is the second child. Other
// nodes have no name and count from 0, as in /a/[0]. Removing text gives both a ~ line and the
// deletion of its node, while adding text gives the ~ line alone.
TEST(Diff, TextFormOfChanges) {
  struct Case {
    const char *old_xml, *new_xml, *expected;
  } cases[] = {
      {"<a/>", "<b/>", "x / <a>\n+ / <b>\n"},
      {"<a k='1'/>", "<a k='2'/>", "- /a @k \"1\" -> \"2\"\n"},
      {"<a k='1' j='0'/>", "<a j='0'/>", "- /a @k \"1\" -> \"\"\n"},
      {"<a/>", "<a k='1'/>", "- /a @k \"\" -> \"1\"\n"},
      {"<a><c/><c/></a>", "<a><c/><b/><c/></a>", "+ /a/b[1] <b>\n"},
      {"<a><b/><c/><d/></a>", "<a><b/><d/></a>", "x /a/c[1] <c>\n"},
      {"<a>x</a>", "<a>y</a>", "~ /a \"x\" -> \"y\"\n"},
      {"<a>x</a>", "<a/>", "~ /a \"x\" -> \"\"\nx /a/[0] <#node>\n"},
      {"<a/>", "<a>y</a>", "~ /a \"\" -> \"y\"\n"},
      {"<a><!--c--></a>", "<a><!--d--></a>", "x /a/[0] <#node>\n+ /a/[0] <#node>\n"},
      {"<a><b k='1'/></a>", "<a><b k='2'/></a>", "- /a/b @k \"1\" -> \"2\"\n"},
      {"<a><b/><b k='1'/></a>", "<a><b/><b k='2'/></a>", "- /a/b[2] @k \"1\" -> \"2\"\n"},
      {"<a><b>1</b></a>", "<a><b>2</b><c/></a>", "~ /a/b \"1\" -> \"2\"\n+ /a/c[1] <c>\n"},
      {"<a xmlns:p='u'/>", "<a xmlns:p='v' xmlns='d'/>",
       "- /a @xmlns:p \"u\" -> \"v\"\n- /a @xmlns \"\" -> \"d\"\n"},
      {"<a xmlns:p='u' xmlns='d'/>", "<a/>", "- /a @xmlns:p \"u\" -> \"\"\n- /a @xmlns \"d\" -> \"\"\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(diff_texts(c.old_xml, c.new_xml), c.expected) << c.old_xml << " -> " << c.new_xml;
}

TEST(Diff, BlankTextIgnoredUnderFlag) {
  // The new text differs by two whitespace-only text nodes, one after b and one after c.
  const char *old_xml = "<a><b/><c/></a>", *new_xml = "<a><b/>\n  <c/>\n</a>";
  EXPECT_EQ(diff_texts(old_xml, new_xml, QUORVEL_DIGEST_SKIP_BLANK_TEXT), "");
  EXPECT_NE(diff_texts(old_xml, new_xml), "");
}

// Values are compared as readers see them, decoded.
TEST(Diff, AttributeValuesComparedDecoded) {
  DocPtr a = parse_text("<a k='x&amp;y'/>"), b = parse_text("<a/>");
  // Stores the plain characters, whereas the other document got them from a reference in its
  // source.
  ASSERT_EQ(quorvel_element_set_attribute(quorvel_document_root(b.get()), "k", "x&y"), QUORVEL_OK);
  EXPECT_EQ(diff_docs(a.get(), b.get()), "");
}

// An attribute whose prefix is bound nowhere still takes part.
TEST(Diff, UnboundPrefixedAttributeChangeIsSeen) {
  // Set on detached roots: a placed element refuses a prefix bound nowhere.
  DocPtr a(quorvel_document_create()), b(quorvel_document_create());
  QuorvelElement *ra = quorvel_element_create(a.get(), "a"), *rb = quorvel_element_create(b.get(), "a");
  ASSERT_EQ(quorvel_element_set_attribute(ra, "u:k", "1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(rb, "u:k", "2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_document_set_root(a.get(), ra), QUORVEL_OK);
  ASSERT_EQ(quorvel_document_set_root(b.get(), rb), QUORVEL_OK);
  EXPECT_EQ(diff_docs(a.get(), b.get()), "- /a @u:k \"1\" -> \"2\"\n");
}

TEST(Diff, QuotedValuesAreEscaped) {
  DocPtr a = parse_text("<a/>"), b = parse_text("<a/>");
  QuorvelElement *ra = quorvel_document_root(a.get()), *rb = quorvel_document_root(b.get());
  // Set directly, since XML attribute normalization turns literal line breaks and tabs into spaces
  // during parsing.
  ASSERT_EQ(quorvel_element_set_attribute(ra, "k", "say \"hi\"\\"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(rb, "k", "two\nlines\r\tend<"), QUORVEL_OK);
  // Quotes, backslashes and control characters get a backslash, so a value cannot end its quotes
  // or its line early; < stays as it is.
  EXPECT_EQ(diff_docs(a.get(), b.get()), "- /a @k \"say \\\"hi\\\"\\\\\" -> \"two\\nlines\\r\\tend<\"\n");
}

// Children past any table limit are still compared: a change in the last
// of 9,000 children is reported.
TEST(Diff, LongChildListsAreComparedToTheEnd) {
  std::string old_xml = "<r>", new_xml = "<r>";
  // 8,999 equal children here plus the one added below make the changed child c[9000].
  for (int i = 0; i < 8999; ++i) old_xml += "<c/>", new_xml += "<c/>";
  old_xml += "<c>x</c></r>";
  new_xml += "<c>y</c></r>";
  EXPECT_EQ(diff_texts(old_xml, new_xml), "~ /r/c[9000] \"x\" -> \"y\"\n");
  // Many changes in the middle of long lists: every one is reported.
  std::string a = "<r>", b = "<r>";
  for (int i = 0; i < 5000; ++i) {
    a += "<c>" + std::to_string(i) + "</c>";
    // Multiples of 7 change sign: 14 becomes -14, while 0 stays "0" because -0 is 0 for an int.
    b += "<c>" + std::to_string(i % 7 ? i : -i) + "</c>";
  }
  a += "</r>";
  b += "</r>";
  const std::string text = diff_texts(a, b);
  size_t lines = 0;
  // An operation takes one line and line breaks inside values are escaped, so newlines count
  // operations.
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 714u);  // i = 7, 14, ..., 4998 (0 is unchanged)
}

TEST(Diff, VeryDeepTrees) {
  constexpr int kDepth = 100000;
  // The trees a and b are equal but separately built; c differs in its innermost text alone, so
  // the walk has to reach the bottom to see it.
  DocPtr a = qvtest::deep_chain(kDepth, "x"), b = qvtest::deep_chain(kDepth, "x"), c = qvtest::deep_chain(kDepth, "y");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(diff_docs(a.get(), b.get()), "");
  DiffPtr diff(quorvel_diff(a.get(), c.get(), 0, nullptr));
  ASSERT_EQ(quorvel_diff_op_count(diff.get()), 1u);
  EXPECT_EQ(quorvel_diff_op_type(diff.get(), 0), QUORVEL_DIFF_TEXT);
  // The full path would be 100,001 steps of "/d", or 200,002 characters. It is cut to 511, while
  // the operation and its values stay intact.
  EXPECT_EQ(std::string(quorvel_diff_op_path(diff.get(), 0)).size(), 511u);
  EXPECT_STREQ(quorvel_diff_op_after(diff.get(), 0), "y");
}

// A failed allocation fails the whole call; it never yields a diff that
// lacks operations.
TEST(Diff, AllocationFailures) {
  DocPtr a = parse_text("<a k='1' xmlns:p='u'><b>x</b><c/><c j='2'/>t<!--m--></a>");
  DocPtr b = parse_text("<a k='2' xmlns:p='v'><b>y</b><c/><d/>u<c j='3'/></a>");
  ASSERT_TRUE(a && b);
  const std::string expected = diff_docs(a.get(), b.get());
  ASSERT_NE(expected, "");
  long points = qvtest::run_with_alloc_failures([&](long n) {
    int status = 99;
    DiffPtr diff(quorvel_diff(a.get(), b.get(), 0, &status));
    if (!diff) {
      // Run 0 has to succeed, so a null diff is acceptable in the other runs alone.
      EXPECT_NE(n, 0);
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      return;
    }
    EXPECT_EQ(status, QUORVEL_OK);
    char *text = quorvel_diff_serialize(diff.get());
    // The failure may also strike while the text is written, giving null. That is accepted if a
    // failure really fired; otherwise null goes on to the comparison and fails it. Any text that
    // does come back must be complete.
    if (text || !qvtest::alloc_failure_fired()) {
      EXPECT_EQ(take_string(text), expected) << "failure " << n;
    }
  });
  // Guards against a harness that hardly injects anything, which would let the checks above pass
  // without testing much.
  EXPECT_GT(points, 5);
}

}  // namespace

// Plan results built from caller items, written as XML text and made into
// documents; allocation failures of every plan constructor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/plan_fixture.h"
#include "output/serialize_support.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::plan_text;
using qvtest::PlanPtr;
using qvtest::PlanSpecBuilder;
using qvtest::ResultPtr;

// Builds records from flat item lists and checks them as XML text and as documents, with malformed
// lists refused. Items nest like tags: an open, then attributes, texts and nested opens, then the
// matching close, tied to the plan by row and child row numbers. The last test repeats plan
// building, reading, writing, document making and result building under failing allocations, and
// accepts either the whole output or a null with an error status.
constexpr uint32_t kNoRow = 0xFFFFFFFFu;

// The length stops at the first NUL and is 0 for null bytes. The default child, kNoRow, suits the
// root's open and its attributes, which belong to no child row.
QuorvelPlanItem item(uint32_t type, uint32_t row = 0, uint32_t child = kNoRow, const char *name = nullptr,
                     const char *bytes = nullptr) {
  return {type, row, child, 0, name, bytes, bytes ? std::char_traits<char>::length(bytes) : 0};
}

// Row 0 "r" with child rows 0 "v" (plain) and 1 "t" (own text or plain).
PlanPtr two_row_plan(uint8_t second_kind) {
  PlanSpecBuilder b;
  b.element("r");
  b.child(0, "v", 0);
  b.child(0, "t", second_kind);
  // The builder ends here, so the plan is used after the rows it was built from are gone.
  return b.build();
}

TEST(PlanResult, BuiltFromItems) {
  for (uint8_t kind : {uint8_t{QUORVEL_PLAN_CHILD_OWN_TEXT}, uint8_t{0}}) {
    PlanPtr plan = two_row_plan(kind);
    std::vector<QuorvelPlanItem> items = {item(QUORVEL_PLAN_ITEM_OPEN), item(QUORVEL_PLAN_ITEM_ATTRIBUTE, 0, kNoRow, "id", "7"),
                                          item(QUORVEL_PLAN_ITEM_TEXT, 0, 1, nullptr, "x"), item(QUORVEL_PLAN_ITEM_CLOSE)};
    int status = 99;
    ResultPtr r(quorvel_plan_result_build(plan.get(), items.data(), items.size(), &status));
    ASSERT_TRUE(r);
    EXPECT_EQ(status, QUORVEL_OK);
    // The same text item for child row 1 lands straight in r when that row is own text, and inside
    // a t element when it is plain.
    EXPECT_EQ(plan_text(plan.get(), r.get()),
              kind == QUORVEL_PLAN_CHILD_OWN_TEXT ? "<r id=\"7\">x</r>" : "<r id=\"7\"><t>x</t></r>");
  }
}

TEST(PlanResult, MalformedItemLists) {
  PlanPtr plan = two_row_plan(0);
  // Item types also appear as numbers: 1 opens, 3 closes, 2 is an attribute and 0 a text. The plan
  // has only element row 0 with child rows 0 and 1, so item(1, 1) is one past the rows and item(1,
  // 0, 2) one past the child rows.
  struct Case {
    const char *label;
    std::vector<QuorvelPlanItem> items;
  } cases[] = {
      {"close first", {item(QUORVEL_PLAN_ITEM_CLOSE)}},
      {"text first", {item(QUORVEL_PLAN_ITEM_TEXT, 0, 0, nullptr, "x")}},
      {"attribute first", {item(QUORVEL_PLAN_ITEM_ATTRIBUTE, 0, kNoRow, "a", "1")}},
      {"second root", {item(1), item(3), item(1), item(3)}},
      {"left open", {item(1)}},
      {"row out of range", {item(1, 1), item(3)}},
      {"child row out of range", {item(1, 0, 2), item(3)}},
      {"attribute without name", {item(1), item(2), item(3)}},
      {"no root", {item(7)}},
  };
  for (const Case &c : cases) {
    int status = 0;
    EXPECT_EQ(quorvel_plan_result_build(plan.get(), c.items.data(), c.items.size(), &status), nullptr) << c.label;
    EXPECT_EQ(status, QUORVEL_ERROR_INVALID) << c.label;
  }
  QuorvelPlanItem one = item(1);
  int status = 0;
  EXPECT_EQ(quorvel_plan_result_build(plan.get(), &one, 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_plan_result_build(nullptr, &one, 1, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
}

TEST(PlanResult, SerializationForms) {
  PlanPtr plan = two_row_plan(0);
  // Two texts for child row 0 give two v elements. The attribute follows them in the list but is
  // still written in the start tag.
  std::vector<QuorvelPlanItem> items = {item(1), item(0, 0, 0, nullptr, "a<b&c"), item(0, 0, 0, nullptr, "d>"),
                                        item(2, 0, kNoRow, "q", "say \"x\""), item(3)};
  ResultPtr r(quorvel_plan_result_build(plan.get(), items.data(), items.size(), nullptr));
  ASSERT_TRUE(r);
  EXPECT_EQ(plan_text(plan.get(), r.get()), "<r q=\"say &quot;x&quot;\"><v>a&lt;b&amp;c</v><v>d&gt;</v></r>");
  // With a null indent string, 2 is the number of spaces for a level; the tab set below is written
  // once for a level, not twice. Both indented forms end in a line feed.
  QuorvelPlanSerializeOptions options{2, 0, nullptr};
  EXPECT_EQ(plan_text(plan.get(), r.get(), &options),
            "<r q=\"say &quot;x&quot;\">\n  <v>a&lt;b&amp;c</v>\n  <v>d&gt;</v>\n</r>\n");
  options.indent_string = "\t";
  EXPECT_EQ(plan_text(plan.get(), r.get(), &options),
            "<r q=\"say &quot;x&quot;\">\n\t<v>a&lt;b&amp;c</v>\n\t<v>d&gt;</v>\n</r>\n");
  int status = 0;
  // plan_text passes the full size of the options; a stated size of 8 is refused.
  EXPECT_EQ(quorvel_plan_serialize_ext(plan.get(), r.get(), &options, 8, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_plan_serialize(nullptr, r.get(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);

  std::vector<QuorvelPlanItem> empty = {item(1), item(3)};
  ResultPtr bare(quorvel_plan_result_build(plan.get(), empty.data(), empty.size(), nullptr));
  EXPECT_EQ(plan_text(plan.get(), bare.get()), "<r/>");
}

// Declarations come from the values' output prefixes; the first met for a
// prefix wins, and URIs are escaped like attribute values.
TEST(PlanResult, NamespaceDeclarations) {
  PlanSpecBuilder b;
  b.element("r");
  b.element("s");
  // The fields of one are set before child() runs again, since that push_back may move row 0's
  // list and leave the reference dangling.
  QuorvelPlanChildRow &one = b.child(0, "s", QUORVEL_PLAN_CHILD_RECORD, 0, 1);
  one.output_prefix = "p";
  one.namespace_uri = "urn:a?\"<&>";
  QuorvelPlanChildRow &two = b.child(0, "s", QUORVEL_PLAN_CHILD_RECORD, 0, 1);
  two.output_prefix = "p";
  two.namespace_uri = "urn:b";
  PlanPtr plan = b.build();
  ASSERT_TRUE(plan);
  // The nested opens give the parent's row 0 and child row 0, then 1; element row 1 is reached
  // through element_row.
  std::vector<QuorvelPlanItem> items = {item(1), item(1, 0, 0), item(3), item(1, 0, 1), item(3), item(3)};
  ResultPtr r(quorvel_plan_result_build(plan.get(), items.data(), items.size(), nullptr));
  ASSERT_TRUE(r);
  const std::string text = plan_text(plan.get(), r.get());
  EXPECT_EQ(text, "<r xmlns:p=\"urn:a?&quot;&lt;&amp;&gt;\"><p:s/><p:s/></r>");
  qvtest::DocPtr parsed = qvtest::parse_text(text);
  ASSERT_TRUE(parsed) << text;

  int status = 99;
  qvtest::DocPtr doc(quorvel_document_from_plan_result(plan.get(), r.get(), &status));
  ASSERT_TRUE(doc);
  EXPECT_EQ(status, QUORVEL_OK);
  // EXPECT_STREQ against nullptr passes only for a null pointer: the declaration is not found as
  // an attribute.
  EXPECT_STREQ(quorvel_element_attribute(quorvel_document_root(doc.get()), "xmlns:p"), nullptr);
  EXPECT_EQ(quorvel_element_child_count(quorvel_document_root(doc.get())), 2);
}

TEST(PlanResult, DocumentFromRecord) {
  PlanPtr plan = two_row_plan(QUORVEL_PLAN_CHILD_OWN_TEXT);
  std::vector<QuorvelPlanItem> items = {item(1), item(2, 0, kNoRow, "id", "7"), item(0, 0, 0, nullptr, "a&b"),
                                        item(0, 0, 1, nullptr, "tail"), item(3)};
  ResultPtr r(quorvel_plan_result_build(plan.get(), items.data(), items.size(), nullptr));
  ASSERT_TRUE(r);
  int status = 99;
  qvtest::DocPtr doc(quorvel_document_from_plan_result(plan.get(), r.get(), &status));
  ASSERT_TRUE(doc);
  // A document made straight from the record must equal one parsed from the record's text, so the
  // escaping of a&b may leave no trace.
  EXPECT_EQ(qvtest::serialized(doc.get()), qvtest::serialized(qvtest::parse_text(plan_text(plan.get(), r.get())).get()));
  EXPECT_EQ(quorvel_document_from_plan_result(plan.get(), quorvel_plan_value_at(r.get(), 0), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
}

TEST(PlanAllocFailure, EveryConstructor) {
  PlanSpecBuilder b;
  b.element("r", QUORVEL_PLAN_ALL_TEXT);
  b.element("s");
  b.attr(0, "id");
  b.attr(1, "k").output_prefix = "p";
  b.attrs[1][0].namespace_uri = "urn:p";
  b.attrs[1][0].namespace_mode = 1;
  // predicate() uses s at once, before the next child() on row 0 can move it.
  QuorvelPlanChildRow &s = b.child(0, "s", QUORVEL_PLAN_CHILD_RECORD, QUORVEL_PLAN_TYPE_NONE, 1);
  b.predicate(s, "k", "1");
  b.child(0, "v", 0, QUORVEL_PLAN_TYPE_INT);
  b.child(0, "rest", QUORVEL_PLAN_CHILD_REMAINING, 0, -1);
  b.child(1, "x", QUORVEL_PLAN_CHILD_XML);
  QuorvelPlanSpec plan_spec = b.plan_spec();
  // The prefix q differs from the plan's p, but both stand for urn:p, so q:k fits the attribute
  // row, while the plain k='1' meets the predicate. No child row names w.
  const std::string text = "<r id='1'>t<s k='1' xmlns:q='urn:p' q:k='2'><x>y</x></s><v>5</v><w/></r>";
  // The spec points into b, which therefore has to stay alive and unchanged through all the runs.
  qvtest::run_with_alloc_failures([&](long) {
    int status = 99;
    PlanPtr plan(quorvel_plan_build(&plan_spec, &status));
    EXPECT_EQ(plan != nullptr, status == QUORVEL_OK);
    if (!plan) {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
    }
  });
  // This plan and the expected strings are made outside the failure runs and serve as their
  // reference.
  PlanPtr plan(quorvel_plan_build(&plan_spec, nullptr));
  ASSERT_TRUE(plan);
  ResultPtr full = qvtest::materialize(plan.get(), text);
  ASSERT_TRUE(full);
  const std::string expected = plan_text(plan.get(), full.get());
  qvtest::DocPtr made(quorvel_document_from_plan_result(plan.get(), full.get(), nullptr));
  const std::string expected_doc = qvtest::serialized(made.get());
  ASSERT_NE(expected.find("xmlns:p=\"urn:p\""), std::string::npos) << expected;
  long points = qvtest::run_with_alloc_failures([&](long n) {
    int status = 99;
    ResultPtr r = qvtest::materialize(plan.get(), text, &status);
    if (!r) {
      EXPECT_TRUE(status == QUORVEL_ERROR_MEMORY || status == QUORVEL_ERROR_PARSE) << n << " " << status;
      return;
    }
    // The text must be whole or absent. A null does not end the run, because the document is then
    // tried from the same record.
    char *out = quorvel_plan_serialize(plan.get(), r.get(), &status);
    if (out) {
      EXPECT_EQ(qvtest::take_string(out), expected) << n;
    } else {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
    }
    qvtest::DocPtr doc(quorvel_document_from_plan_result(plan.get(), r.get(), &status));
    if (doc) {
      // Serializing may itself meet the failing allocation.
      const std::string got = qvtest::serialized(doc.get());
      // A null text is excused only if an injected failure has fired; any other difference is an
      // error.
      if (got != "<null>" || !qvtest::alloc_failure_fired()) {
        EXPECT_EQ(got, expected_doc) << n;
      }
    } else {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
    }
  });
  // Guards against runs that pass because they hardly reached an allocation.
  EXPECT_GT(points, 10);
  std::vector<QuorvelPlanItem> items = {item(1), item(2, 0, kNoRow, "a", "1"), item(0, 0, 1, nullptr, "x"), item(3)};
  // This list is well formed, so memory is the only error allowed when the build returns null.
  qvtest::run_with_alloc_failures([&](long) {
    int status = 99;
    ResultPtr r(quorvel_plan_result_build(plan.get(), items.data(), items.size(), &status));
    EXPECT_EQ(r != nullptr, status == QUORVEL_OK);
    if (!r) {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
    }
  });
}

}  // namespace

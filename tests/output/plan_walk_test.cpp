// Binding plans: row layout, building and its checks, walking documents
// into records, typed values, snapshots and very deep self-nesting plans.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "output/deep_tree.h"
#include "output/plan_fixture.h"
#include "output/serialize_support.h"

namespace {

using qvtest::materialize;
using qvtest::PlanPtr;
using qvtest::PlanSpecBuilder;
using qvtest::ResultPtr;

// Runs binding plans from row layout to written-back text. Most tests fill a PlanSpecBuilder with
// element rows and hang attribute and child rows on them by row index, build a plan, and run a
// small document through it. The result is a tree of values, read by index, kind, name and typed
// reader, and in several tests turned back into text to show what the plan kept. Row 0 describes
// the root element of the documents used here.
TEST(PlanRows, SizesOfTheRowInterface) {
  // The row sizes are asked from the library at run time, while QuorvelPlanItem is measured from
  // the header this test is compiled with. A field added to a row changes these numbers, so
  // callers that fill rows themselves would then disagree with the library.
  EXPECT_EQ(quorvel_plan_abi_version(), 1u);
  EXPECT_EQ(quorvel_plan_spec_struct_size(), 16u);
  EXPECT_EQ(quorvel_plan_element_row_size(), 64u);
  EXPECT_EQ(quorvel_plan_child_row_size(), 56u);
  EXPECT_EQ(quorvel_plan_attr_row_size(), 48u);
  EXPECT_EQ(quorvel_plan_predicate_row_size(), 16u);
  EXPECT_EQ(sizeof(QuorvelPlanItem), 40u);
}

TEST(PlanBuild, ChecksAndStatuses) {
  int status = 0;
  // A null spec gives no plan, but the status is still written, so callers can tell why.
  EXPECT_EQ(quorvel_plan_build(nullptr, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);

  struct Case {
    const char *label;
    // An edit gets both the builder and the finished spec, since some cases break a spec field and
    // others a single row. Row edits come after plan_spec() has run, so they count only because
    // the spec refers to the builder's own rows.
    void (*edit)(PlanSpecBuilder &, QuorvelPlanSpec &);
    int expected;
  } cases[] = {
      {"valid", [](PlanSpecBuilder &, QuorvelPlanSpec &) {}, QUORVEL_OK},
      {"version 2", [](PlanSpecBuilder &, QuorvelPlanSpec &s) { s.abi_version = 2; }, QUORVEL_ERROR_INVALID},
      {"no rows", [](PlanSpecBuilder &, QuorvelPlanSpec &s) { s.element_row_count = 0; }, QUORVEL_ERROR_NULL},
      {"null rows", [](PlanSpecBuilder &, QuorvelPlanSpec &s) { s.element_rows = nullptr; }, QUORVEL_ERROR_NULL},
      {"record index = count", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.children[0][0].element_row = 2; },
       QUORVEL_ERROR_INVALID},
      {"record index -1", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.children[0][0].element_row = -1; },
       QUORVEL_ERROR_INVALID},
      {"remaining -1", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.children[0][1].element_row = -1; }, QUORVEL_OK},
      {"remaining 5", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.children[0][1].element_row = 5; },
       QUORVEL_ERROR_INVALID},
      {"child count, no array", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.rows[1].child_row_count = 3; },
       QUORVEL_ERROR_INVALID},
      {"attr mode 1 without URI", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.attrs[0][0].namespace_mode = 1; },
       QUORVEL_ERROR_INVALID},
      {"predicates without array", [](PlanSpecBuilder &b, QuorvelPlanSpec &) { b.children[0][0].predicate_count = 2; },
       QUORVEL_ERROR_MEMORY},
  };
  // Each case starts from the same valid two-row spec and applies one edit, so a refusal can come
  // only from that edit. With rows 0 and 1 present, a record child may name either; index 2 equals
  // the count and is refused. A record child needs a real row, so -1 is refused there, while a
  // remaining child accepts -1 as "no row".
  for (const Case &c : cases) {
    PlanSpecBuilder b;
    b.element("r");
    b.element("s");
    b.attr(0, "id");
    b.child(0, "s", QUORVEL_PLAN_CHILD_RECORD, 0, 1);
    b.child(0, "rest", QUORVEL_PLAN_CHILD_REMAINING, 0, 1);
    QuorvelPlanSpec plan_spec = b.plan_spec();
    c.edit(b, plan_spec);
    // 99 replaces the code left by the case before, so a build that forgot to write its status
    // could not pass by luck.
    status = 99;
    PlanPtr plan(quorvel_plan_build(&plan_spec, &status));
    EXPECT_EQ(status, c.expected) << c.label;
    // A plan comes back exactly when the status is QUORVEL_OK; no failure hands out a half-built
    // one.
    EXPECT_EQ(plan != nullptr, c.expected == QUORVEL_OK) << c.label;
  }
}

TEST(PlanWalk, RecordWithTypedTextsAndAttribute) {
  PlanSpecBuilder b;
  b.element("r");
  b.attr(0, "id");
  // Kind 0 makes one text value for each matching child, so the two v elements give two values
  // from this single row. The INT tag only says how the text may be read.
  b.child(0, "v", 0, QUORVEL_PLAN_TYPE_INT);
  PlanPtr plan = b.build();
  ASSERT_TRUE(plan);
  int status = 99;
  ResultPtr r = materialize(plan.get(), "<r id=\"7\"><v>42</v><v>x</v></r>", &status);
  ASSERT_TRUE(r);
  EXPECT_EQ(status, QUORVEL_OK);
  EXPECT_EQ(quorvel_plan_value_kind(r.get()), QUORVEL_PLAN_VALUE_RECORD);
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 2u);
  const QuorvelPlanValue *first = quorvel_plan_value_at(r.get(), 0), *second = quorvel_plan_value_at(r.get(), 1);
  EXPECT_EQ(quorvel_plan_value_kind(first), QUORVEL_PLAN_VALUE_TEXT);
  EXPECT_STREQ(quorvel_plan_value_name(first), "v");
  int64_t number = 0;
  EXPECT_EQ(quorvel_plan_value_int(first, &number), 0);
  EXPECT_EQ(number, 42);
  // "x" is no integer, so the typed reader returns 1, yet the value stays in the result and its
  // text can still be read. A failed conversion loses no data.
  EXPECT_EQ(quorvel_plan_value_int(second, &number), 1);
  EXPECT_STREQ(quorvel_plan_value_string(second), "x");
  EXPECT_EQ(quorvel_plan_value_length(second), 1u);
  EXPECT_LT(quorvel_plan_value_order_index(first), quorvel_plan_value_order_index(second));
  EXPECT_STREQ(quorvel_plan_value_attribute(r.get(), "id"), "7");
  EXPECT_EQ(quorvel_plan_value_attribute_count(r.get()), 1u);
  // Writing back uses the kept text, so the v that failed to convert appears again as well as the
  // attribute.
  EXPECT_EQ(qvtest::plan_text(plan.get(), r.get()), "<r id=\"7\"><v>42</v><v>x</v></r>");
}

TEST(PlanWalk, StatusesOfWalkAndMaterialize) {
  PlanSpecBuilder b;
  b.element("r");
  PlanPtr plan = b.build();
  int status = 0;
  EXPECT_EQ(quorvel_plan_materialize(nullptr, 0, plan.get(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  // The unclosed r makes this a parse failure, which is reported apart from null arguments.
  EXPECT_EQ(materialize(plan.get(), "<r>", &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  // The status is not reset between these calls. Neighbouring calls expect different codes, so a
  // call that left it unwritten would still be noticed.
  EXPECT_EQ(quorvel_plan_walk(nullptr, nullptr, plan.get(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  // A value that is not a result's root releases nothing.
  ResultPtr r = materialize(plan.get(), "<r/>", &status);
  ASSERT_TRUE(r);
  quorvel_plan_result_free(nullptr);
}

TEST(PlanWalk, TypedReadings) {
  // The cases fix how strict each reader is. INT and FLOAT skip leading space, but INT refuses a
  // trailing one and FLOAT refuses trailing letters; BOOL takes space on both sides and upper
  // case. Numbers out of range fail instead of being clamped: twenty nines exceed int64_t, and
  // 1e999 exceeds a double.
  struct Case {
    uint8_t tag;
    const char *text;
    bool typed;
    double expected;
  } cases[] = {
      {QUORVEL_PLAN_TYPE_INT, " 42", true, 42},        {QUORVEL_PLAN_TYPE_INT, "42 ", false, 0},
      {QUORVEL_PLAN_TYPE_INT, "-7", true, -7},         {QUORVEL_PLAN_TYPE_INT, "99999999999999999999", false, 0},
      {QUORVEL_PLAN_TYPE_INT, "", false, 0},           {QUORVEL_PLAN_TYPE_FLOAT, "1.5", true, 1.5},
      {QUORVEL_PLAN_TYPE_FLOAT, " 2e3", true, 2000},   {QUORVEL_PLAN_TYPE_FLOAT, "1.5x", false, 0},
      {QUORVEL_PLAN_TYPE_FLOAT, "1e999", false, 0},    {QUORVEL_PLAN_TYPE_BOOL, " TRUE ", true, 1},
      {QUORVEL_PLAN_TYPE_BOOL, "false", true, 0},      {QUORVEL_PLAN_TYPE_BOOL, "0", true, 0},
      {QUORVEL_PLAN_TYPE_BOOL, "1\t", true, 1},        {QUORVEL_PLAN_TYPE_BOOL, "yes", false, 0},
  };
  for (const Case &c : cases) {
    PlanSpecBuilder b;
    b.element("r");
    b.child(0, "v", 0, c.tag);
    PlanPtr plan = b.build();
    // The case text is pasted in unescaped, so a new case must not contain markup characters. The
    // empty text still yields a value at index 0, one that merely fails to read as INT.
    ResultPtr r = materialize(plan.get(), std::string("<r><v>") + c.text + "</v></r>");
    ASSERT_TRUE(r) << c.text;
    const QuorvelPlanValue *v = quorvel_plan_value_at(r.get(), 0);
    // No case expects -1, so a reader that returns 0 without storing anything fails the comparison
    // below.
    int64_t i = -1;
    double f = -1;
    int32_t flag = -1;
    int rc = c.tag == QUORVEL_PLAN_TYPE_INT     ? quorvel_plan_value_int(v, &i)
             : c.tag == QUORVEL_PLAN_TYPE_FLOAT ? quorvel_plan_value_float(v, &f)
                                                : quorvel_plan_value_bool(v, &flag);
    EXPECT_EQ(rc == 0, c.typed) << c.text;
    if (c.typed) {
      // All three types are compared as double. The expected numbers, such as 1.5 and 2000, are
      // exact in binary, so plain equality is enough.
      double got = c.tag == QUORVEL_PLAN_TYPE_INT ? static_cast<double>(i) : c.tag == QUORVEL_PLAN_TYPE_FLOAT ? f : flag;
      EXPECT_EQ(got, c.expected) << c.text;
    }
    // Reading a value as another type fails and leaves the output alone.
    int64_t untouched = 5;
    // The row's tag decides, not the text: the BOOL case "0" would be a valid integer, yet the
    // integer reader returns 1 for it and 5 stays in place.
    if (c.tag != QUORVEL_PLAN_TYPE_INT) {
      EXPECT_EQ(quorvel_plan_value_int(v, &untouched), 1);
      EXPECT_EQ(untouched, 5);
    }
  }
}

TEST(PlanWalk, PredicatesClaimAndRemainingRowsTakeTheRest) {
  PlanSpecBuilder b;
  b.element("r");
  b.element("item");
  b.attr(1, "type");
  // The returned reference is used at once to attach the predicate, before another child call adds
  // to the same list of rows.
  QuorvelPlanChildRow &first = b.child(0, "item", QUORVEL_PLAN_CHILD_RECORD, 0, 1);
  b.predicate(first, "type", "a");
  // This row has the same name but no predicate, so it takes the items the row above did not
  // claim. Here that is the item of type b, which comes first in the document but second in the
  // result.
  b.child(0, "item", QUORVEL_PLAN_CHILD_RECORD, 0, 1);
  b.child(0, "name", 0);
  // With -1 as element row the leftovers have no record shape to follow, so each is kept as an XML
  // fragment inside one group named after this row.
  b.child(0, "rest", QUORVEL_PLAN_CHILD_REMAINING, 0, -1);
  b.children[0][1].name = "other";
  b.children[0][1].name = "item";
  PlanPtr plan = b.build();
  ASSERT_TRUE(plan);
  ResultPtr r = materialize(plan.get(),
                            "<r><item type='b'/><name>n</name><item type='a'/><extra k='1'>e</extra></r>");
  ASSERT_TRUE(r);
  // Values in the order the rows made them: the claimed a, the other item,
  // the name, then the group of what no row took.
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 4u);
  const QuorvelPlanValue *a = quorvel_plan_value_at(r.get(), 0), *other = quorvel_plan_value_at(r.get(), 1);
  EXPECT_STREQ(quorvel_plan_value_attribute(a, "type"), "a");
  EXPECT_STREQ(quorvel_plan_value_attribute(other, "type"), "b");
  const QuorvelPlanValue *rest = quorvel_plan_value_at(r.get(), 3);
  EXPECT_EQ(quorvel_plan_value_kind(rest), QUORVEL_PLAN_VALUE_GROUP);
  ASSERT_EQ(quorvel_plan_value_count(rest), 1u);
  const QuorvelPlanValue *fragment = quorvel_plan_value_at(rest, 0);
  EXPECT_EQ(quorvel_plan_value_kind(fragment), QUORVEL_PLAN_VALUE_XML);
  EXPECT_STREQ(quorvel_plan_value_name(fragment), "extra");
  // The fragment is serialized again, not cut out of the input: k='1' comes back with double
  // quotes.
  EXPECT_STREQ(quorvel_plan_value_string(fragment), "<extra k=\"1\">e</extra>");
  // Written back in document order.
  EXPECT_EQ(qvtest::plan_text(plan.get(), r.get()),
            "<r><item type=\"b\"/><name>n</name><item type=\"a\"/><extra k=\"1\">e</extra></r>");
}

TEST(PlanWalk, NamesWithAndWithoutPrefix) {
  PlanSpecBuilder b;
  b.element("r");
  // A row name with a prefix takes only the child written with it, giving "2". The row without one
  // goes by local name and takes item, p:item and q:item alike.
  b.child(0, "p:item", 0);
  b.child(0, "item", QUORVEL_PLAN_CHILD_GROUP);
  PlanPtr plan = b.build();
  ResultPtr r = materialize(plan.get(), "<r xmlns:p='u' xmlns:q='w'><item>1</item><p:item>2</p:item><q:item>3</q:item></r>");
  ASSERT_TRUE(r);
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 2u);
  EXPECT_STREQ(quorvel_plan_value_string(quorvel_plan_value_at(r.get(), 0)), "2");
  const QuorvelPlanValue *group = quorvel_plan_value_at(r.get(), 1);
  EXPECT_EQ(quorvel_plan_value_kind(group), QUORVEL_PLAN_VALUE_GROUP);
  // Taking a child does not hide it from later rows of these kinds.
  ASSERT_EQ(quorvel_plan_value_count(group), 3u);
  // The group keeps document order, so q:item, the last of the three, is at index 2.
  EXPECT_STREQ(quorvel_plan_value_string(quorvel_plan_value_at(group, 0)), "1");
  EXPECT_STREQ(quorvel_plan_value_string(quorvel_plan_value_at(group, 2)), "3");
}

TEST(PlanWalk, OwnTextAndAllTextRows) {
  PlanSpecBuilder b;
  // The flags let both plain text and CDATA sections count as the element's own text.
  b.element("r", QUORVEL_PLAN_OWN_TEXT | QUORVEL_PLAN_OWN_CDATA);
  b.child(0, "text", QUORVEL_PLAN_CHILD_OWN_TEXT);
  PlanPtr plan = b.build();
  ResultPtr r = materialize(plan.get(), "<r>a<x/><![CDATA[b]]>c</r>");
  ASSERT_TRUE(r);
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 1u);
  const QuorvelPlanValue *group = quorvel_plan_value_at(r.get(), 0);
  // Each run of text is a value of its own: a, b and c are kept apart by the x element and the
  // CDATA borders.
  ASSERT_EQ(quorvel_plan_value_count(group), 3u);
  EXPECT_STREQ(quorvel_plan_value_string(quorvel_plan_value_at(group, 1)), "b");
  // No row covers x, so it is missing from the written text, and b returns as ordinary text
  // without its CDATA section.
  EXPECT_EQ(qvtest::plan_text(plan.get(), r.get()), "<r>abc</r>");
}

TEST(PlanWalk, Snapshots) {
  PlanSpecBuilder b;
  b.element("r");
  b.attr(0, "a");
  b.attr(0, "bb");
  b.child(0, "v", 0, QUORVEL_PLAN_TYPE_INT);
  PlanPtr plan = b.build();
  ResultPtr r = materialize(plan.get(), "<r a='1' bb='22'><v>5</v></r>");
  ASSERT_TRUE(r);
  // With null buffers of size 0 the call only reports the room needed. Callers ask first,
  // allocate, then call again to fill.
  int64_t size = quorvel_plan_value_attributes_snapshot(r.get(), nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(size, 5);  // "a" "bb" and "1" "22", with their NULs
  char names[8], values[8];
  // There is one offset more than there are attributes. The names are packed as a, NUL, bb, NUL,
  // so their offsets are 0, 2 and 5, the last marking the end.
  int64_t name_offsets[3], value_offsets[3];
  EXPECT_EQ(quorvel_plan_value_attributes_snapshot(r.get(), names, 5, name_offsets, values, 5, value_offsets), 0);
  EXPECT_STREQ(names + name_offsets[1], "bb");
  EXPECT_STREQ(values + value_offsets[1], "22");
  EXPECT_EQ(name_offsets[2], 5);
  // One byte too few for the names gives -1, even though the values would fit.
  EXPECT_EQ(quorvel_plan_value_attributes_snapshot(r.get(), names, 4, name_offsets, values, 5, value_offsets), -1);

  EXPECT_EQ(quorvel_plan_value_children_snapshot(r.get(), nullptr, 0, nullptr, nullptr, nullptr), 2);
  char child_names[4];
  int64_t child_offsets[2];
  uint8_t tags[1];
  // The snapshot hands out pointers to the values inside the result, not copies, so they are good
  // only as long as r is held.
  const QuorvelPlanValue *kids[1];
  EXPECT_EQ(quorvel_plan_value_children_snapshot(r.get(), child_names, 2, child_offsets, tags, kids), 0);
  EXPECT_STREQ(child_names, "v");
  EXPECT_EQ(tags[0], QUORVEL_PLAN_TYPE_INT);
  EXPECT_EQ(kids[0], quorvel_plan_value_at(r.get(), 0));
  EXPECT_EQ(child_offsets[1], 2);
}

// Results outlive the document and the plan they came from.
TEST(PlanWalk, ResultsOwnTheirStrings) {
  PlanSpecBuilder b;
  b.element("r");
  b.child(0, "rest", QUORVEL_PLAN_CHILD_REMAINING, 0, -1);
  PlanPtr plan = b.build();
  ResultPtr r = materialize(plan.get(), "<r><x>1</x></r>");
  // The name "rest" comes from the plan's row and "x" from the document. Reading both after the
  // plan is released would touch freed memory if the result merely pointed at them.
  plan.reset();
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 1u);
  const QuorvelPlanValue *group = quorvel_plan_value_at(r.get(), 0);
  EXPECT_STREQ(quorvel_plan_value_name(group), "rest");
  EXPECT_STREQ(quorvel_plan_value_name(quorvel_plan_value_at(group, 0)), "x");
}

TEST(PlanWalk, ManyChildrenSpanSeveralChunks) {
  PlanSpecBuilder b;
  b.element("r");
  b.child(0, "v", 0, QUORVEL_PLAN_TYPE_INT);
  PlanPtr plan = b.build();
  std::string text = "<r>";
  // Each text equals its position, so value 9999 at the last index shows that the order held over
  // the whole run.
  for (int i = 0; i < 10000; ++i) text += "<v>" + std::to_string(i) + "</v>";
  text += "</r>";
  ResultPtr r = materialize(plan.get(), text);
  ASSERT_TRUE(r);
  ASSERT_EQ(quorvel_plan_value_count(r.get()), 10000u);
  int64_t last = 0;
  EXPECT_EQ(quorvel_plan_value_int(quorvel_plan_value_at(r.get(), 9999), &last), 0);
  EXPECT_EQ(last, 9999);
}

// A plan whose record nests itself follows the document as deep as it
// goes, and the result is written back and made into a document the same.
TEST(PlanWalk, VeryDeepSelfNestingPlan) {
  // Deep enough that one call frame per level could exhaust the stack, so walking, writing back
  // and building a document must all cope without such recursion.
  constexpr int kDepth = 100000;
  qvtest::DocPtr doc = qvtest::deep_chain(kDepth, "x<");
  ASSERT_TRUE(doc);
  PlanSpecBuilder b;
  b.element("d", QUORVEL_PLAN_ALL_TEXT);
  // The child row points back to element row 0, its own parent, so this one row describes every
  // level of the chain.
  b.child(0, "d", QUORVEL_PLAN_CHILD_RECORD, 0, 0);
  PlanPtr plan = b.build();
  int status = 99;
  ResultPtr r(quorvel_plan_walk(doc.get(), quorvel_document_root(doc.get()), plan.get(), &status));
  ASSERT_TRUE(r);
  // The expected text is taken from the source document, so the written result and the document
  // made from it are both measured against the same text.
  const std::string expected = qvtest::serialized(quorvel_document_root(doc.get()));
  EXPECT_EQ(qvtest::plan_text(plan.get(), r.get()), expected);
  qvtest::DocPtr made(quorvel_document_from_plan_result(plan.get(), r.get(), &status));
  ASSERT_TRUE(made);
  EXPECT_EQ(qvtest::serialized(quorvel_document_root(made.get())), expected);
}

}  // namespace

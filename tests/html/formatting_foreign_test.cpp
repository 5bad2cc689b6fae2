// Active formatting elements and SVG/MathML content: the list operations
// on a hand-built context, the foreign-content tables, whole parses that
// show each behaviour through the public interface, memory exhaustion, and
// inputs nested far beyond the stack limit on a thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/records/attribute.h"
#include "html/foreign_content.h"
#include "html/formatting.h"
#include "html_context_fixture.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/html_tree_dump.h"

namespace {

using qvtest::HtmlContextFixture;

const char *name_of(QuorvelElement *element) { return element_local_name(element); }

// Entries count as identical only if name and attributes agree, so the x=2 entry and the one
// without attributes neither push out an x=1 entry nor are pushed out.
TEST(HtmlFormattingList, RuleOfThreeCountsElementsWithEqualAttributesOnly) {
  HtmlContextFixture f(true);
  HtmlParserContext &ctx = f.ctx();
  // Leaves the new b open on the stack and adds it to the list. The attribute has to be set before
  // h_afe_push, which compares it with the entries already there.
  auto b_with = [&](const char *value) {
    QuorvelElement *b = f.open("b");
    if (value) quorvel_element_add_attribute_as_given(b, "x", 1, value, 1, ctx.pool, ctx.document, nullptr);
    h_afe_push(&ctx, b);
    return b;
  };
  QuorvelElement *first = b_with("1");
  b_with("2");
  b_with("1");
  b_with("1");
  // Three x=1 entries and one x=2 entry fit together, so nothing has left the list yet.
  ASSERT_EQ(ctx.afe_count, 4);
  QuorvelElement *fourth = b_with("1");  // a fourth x=1: the oldest x=1 leaves
  ASSERT_EQ(ctx.afe_count, 4);
  // The values went from 1, 2, 1, 1 to 2, 1, 1, 1: the first entry left, the others moved down one
  // place, and the newest sits at index 3.
  EXPECT_EQ(h_afe_index_of(&ctx, first), -1);
  EXPECT_EQ(ctx.afe[3].afe_element, fourth);
  b_with(nullptr);  // no attributes: not identical to any of them
  EXPECT_EQ(ctx.afe_count, 5);
}

TEST(HtmlFormattingList, MarkersBoundTheSearchesAndTheListHolds64) {
  HtmlContextFixture f(true);
  HtmlParserContext &ctx = f.ctx();
  // The flag is false for a cell's marker and true for a table's. This marker takes index 0, which
  // puts the a element at index 1, the index expected from h_afe_find_kind below.
  h_afe_push_marker(&ctx, false);
  QuorvelElement *a = f.open("a");
  h_afe_push(&ctx, a);
  // Above a cell's marker, a table marker bounds the plain search only.
  h_afe_push_marker(&ctx, true);
  EXPECT_EQ(h_afe_find(&ctx, "a"), -1);
  EXPECT_EQ(h_afe_find_kind(&ctx, "a"), 1);
  // A new cell marker above the a element stops this search as well, so the entry at index 1 is no
  // longer found.
  h_afe_push_marker(&ctx, false);
  EXPECT_EQ(h_afe_find_kind(&ctx, "a"), -1);
  // With table markers only, the last of them bounds both searches.
  HtmlContextFixture g(true);
  // A second context is used because the first already holds cell markers.
  h_afe_push(&g.ctx(), g.open("a"));
  h_afe_push_marker(&g.ctx(), true);
  EXPECT_EQ(h_afe_find_kind(&g.ctx(), "a"), -1);
  while (ctx.afe_count < kHtmlFormattingLimit) h_afe_push_marker(&ctx, false);
  // The list is full now, so both the element and the marker are dropped: the count stays at the
  // limit and the element is open but not listed.
  QuorvelElement *late = f.open("i");
  h_afe_push(&ctx, late);
  h_afe_push_marker(&ctx, true);
  EXPECT_EQ(ctx.afe_count, kHtmlFormattingLimit);
  EXPECT_EQ(h_afe_index_of(&ctx, late), -1);
  h_afe_remove_idx(&ctx, kHtmlFormattingLimit);  // outside: ignored
  h_afe_remove_idx(&ctx, -1);
  EXPECT_EQ(ctx.afe_count, kHtmlFormattingLimit);
}

// Pushes of elements and markers do nothing in this mode. h_afe_end answers 0, and the depth of 1
// shows that it left the open b in place.
TEST(HtmlFormattingList, Html4ModeKeepsTheListEmpty) {
  HtmlContextFixture f(false);
  HtmlParserContext &ctx = f.ctx();
  h_afe_push(&ctx, f.open("b"));
  h_afe_push_marker(&ctx, true);
  EXPECT_EQ(ctx.afe_count, 0);
  EXPECT_EQ(h_afe_end(&ctx, "b"), 0);
  EXPECT_EQ(ctx.depth, 1u);
}

TEST(HtmlFormattingList, ReconstructionReopensClosedEntriesWithTheirAttributes) {
  HtmlContextFixture f(true);
  HtmlParserContext &ctx = f.ctx();
  f.open("body");
  QuorvelElement *b = f.open("b");
  quorvel_element_add_attribute_as_given(b, "class", 5, "k", 1, ctx.pool, ctx.document, nullptr);
  h_afe_push(&ctx, b);
  // Closes b while the list still names it, which is the state that h_reconstruct repairs.
  f.pop();
  h_reconstruct(&ctx);
  ASSERT_EQ(ctx.depth, 2u);
  QuorvelElement *copy = h_top(&ctx);
  EXPECT_NE(copy, b);
  EXPECT_STREQ(name_of(copy), "b");
  EXPECT_STREQ(quorvel_element_attribute(copy, "class"), "k");
  // The copy takes over the entry of the closed element, so the list names an element that is
  // open.
  EXPECT_EQ(ctx.afe[0].afe_element, copy);
  // Inside a textarea or script nothing is reopened.
  for (const char *blocking : {"textarea", "script"}) {
    f.pop();
    f.open(blocking);
    // Read after the blocking element is opened, so the check does not depend on what lies beneath
    // it.
    size_t depth = ctx.depth;
    // Puts the closed b back in the list. Without an entry to reopen, an unchanged depth would
    // prove nothing.
    h_afe_remove_idx(&ctx, 0);
    h_afe_push(&ctx, b);  // b is not on the stack
    h_reconstruct(&ctx);
    EXPECT_EQ(ctx.depth, depth) << blocking;
    f.pop();
  }
}

// A null name stands for text. Names are compared as written, in lower case: "div" gives 0 while
// "Div" gives 1, like any name that is not in the set.
TEST(HtmlFormattingList, ReconstructsOnlyForNonStructuralNames) {
  struct Case {
    const char *name;
    int expected;
  } cases[] = {{nullptr, 1}, {"span", 1}, {"b", 1}, {"x-y", 1}, {"1x", 1}, {"Div", 1},
               {"div", 0},   {"p", 0},    {"table", 0}, {"mi", 0}, {"desc", 0}, {"svg", 1}};
  for (const Case &c : cases) EXPECT_EQ(h_reconstructs(c.name), c.expected) << (c.name ? c.name : "(text)");
}

// The scan covers the source text after the tag name and ends at the first ">", so a "color"
// behind it does not count. An attribute name has to be wholly lower or wholly upper case: "
// COLOR=r>" gives 1 and " Color=r>" gives 0. Text inside a value, quoted or not, is no name, while
// a name without a value counts.
TEST(HtmlForeignTables, FontBreaksOutOnlyForItsThreeAttributes) {
  struct Case {
    std::string_view attributes;
    int expected;
  } cases[] = {
      {" color=r>", 1}, {" COLOR=r>", 1}, {" face=f>", 1},    {" SIZE=1>", 1},       {"/size>", 1},
      {" Color=r>", 0}, {" id=x>", 0},    {" data-color=r>", 0}, {" id='color'>", 0}, {" id=\"a size=1\">", 0},
      {">", 0},         {"", 0},          {" id=x color>", 1},  {" =color>", 0},      {" id=x> color", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(h_font_break(c.attributes.data(), c.attributes.data() + c.attributes.size()), c.expected)
        << c.attributes;
}

// The two lookups report a miss differently: h_svg_name hands back the name it was given, as for
// "circle", while h_attr_name gives an empty name. The number 1 selects the SVG attributes and 2
// the MathML ones.
TEST(HtmlForeignTables, NameAdjustments) {
  EXPECT_EQ(h_svg_name("lineargradient"), "linearGradient");
  EXPECT_EQ(h_svg_name("foreignobject"), "foreignObject");
  EXPECT_EQ(h_svg_name("fedropshadow"), "feDropShadow");
  EXPECT_EQ(h_svg_name("circle"), "circle");
  EXPECT_EQ(h_attr_name(1, "viewbox"), "viewBox");
  EXPECT_EQ(h_attr_name(1, "zoomandpan"), "zoomAndPan");
  EXPECT_EQ(h_attr_name(1, "definitionurl"), "");
  EXPECT_EQ(h_attr_name(2, "definitionurl"), "definitionURL");
  EXPECT_EQ(h_attr_name(2, "viewbox"), "");
  EXPECT_EQ(h_attr_name(1, "xlink:href"), "");
  EXPECT_EQ(h_is_breakout("span"), 1);
  // Whether font breaks out depends on its attributes, so this table leaves it out and
  // h_font_break decides.
  EXPECT_EQ(h_is_breakout("font"), 0);
  EXPECT_EQ(h_is_breakout("SPAN"), 0);
}

// Element name and namespace at a path of element-child indexes below body.
struct Found {
  std::string name;
  std::string ns;
};

// Starts at the second child of the root because an HTML5 parse puts head first. A path that
// leaves the tree gives "(none)", and a missing namespace becomes an empty string.
Found at_path(QuorvelDocument *doc, std::initializer_list<int> path) {
  // html > body
  QuorvelElement *element = quorvel_element_child(quorvel_document_root(doc), 1);
  for (int index : path) {
    if (!element) break;
    element = quorvel_element_child(element, static_cast<unsigned>(index));
  }
  if (!element) return {"(none)", ""};
  const char *ns = quorvel_element_namespace(element);
  return {quorvel_element_name(element), ns ? ns : ""};
}

TEST(HtmlForeignContent, ElementsGetTheirNamespaceThroughThePublicInterface) {
  const std::string svg(kHtmlSvgUri), math(kHtmlMathUri);
  // Paths show where an element landed. In "<svg><g><div>" the div leaves the SVG content and
  // becomes the second child of body, path 1; in "<svg><desc><div>" it stays inside desc, path 0,
  // 0, 0, yet has no namespace.
  struct Case {
    const char *input;
    std::initializer_list<int> path;
    const char *name;
    std::string ns;
  } cases[] = {
      {"<svg><lineargradient>", {0, 0}, "linearGradient", svg},
      {"<svg><desc><div>", {0, 0, 0}, "div", ""},
      {"<svg><g><div>", {1}, "div", ""},
      {"<math><mi><div>", {0, 0, 0}, "div", ""},
      {"<math><mi><mglyph>", {0, 0, 0}, "mglyph", math},
      {"<math><annotation-xml encoding=TEXT/HTML><div>", {0, 0, 0}, "div", ""},
      {"<math><annotation-xml encoding=application/mathml+xml><div>", {1}, "div", ""},
      {"<svg><font color=r>", {1}, "font", ""},
      {"<svg><font Color=r>", {0, 0}, "font", svg},
      {"<svg><p>", {1}, "p", ""},
  };
  for (const Case &c : cases) {
    QuorvelDocument *doc = quorvel_parse_html_string(c.input, std::strlen(c.input), nullptr);
    ASSERT_NE(doc, nullptr);
    Found found = at_path(doc, c.path);
    EXPECT_EQ(found.name, c.name) << c.input;
    EXPECT_EQ(found.ns, c.ns) << c.input;
    quorvel_document_free(doc);
  }
  // HTML4 mode: svg and math are ordinary elements.
  QuorvelDocument *doc = quorvel_parse_html4_string("<svg><lineargradient>", 21, nullptr);
  // No head is implied here in HTML4 mode, so body is child 0, not 1 as in at_path.
  QuorvelElement *svg4 = quorvel_element_child(quorvel_element_child(quorvel_document_root(doc), 0), 0);
  ASSERT_NE(svg4, nullptr);
  EXPECT_EQ(quorvel_element_namespace(svg4), nullptr);
  EXPECT_STREQ(quorvel_element_name(quorvel_element_child(svg4, 0)), "lineargradient");
  quorvel_document_free(doc);
}

// The digits and letters between the tags show in the dump where each run of text ended up.
const char kMisnested[] =
    "<p><b class=x><i>1<div>2<a href=u>3</b>4<svg viewbox=0><lineargradient/><desc><s>5</svg>6"
    "<table><tr><td><u>7</table>8<math><mi><b>9</math><a><p></a>0<nobr>a<nobr>b</p>c";

TEST(HtmlFormattingAndForeign, FailingAllocationLeavesAWellFormedDocument) {
  std::string expected = qvtest::html_parse_dump(kMisnested, true);
  long points = qvtest::run_with_alloc_failures([&](long n) {
    int status = 7;
    QuorvelDocument *doc = quorvel_parse_html_string(kMisnested, sizeof kMisnested - 1, &status);
    if (!doc) {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      return;
    }
    std::string dump = qvtest::html_tree_dump(doc);
    // Only the run numbered 0 must match in full; in the others a returned document may lack
    // parts, but it must still dump, serialize and free.
    if (n == 0) {
      EXPECT_EQ(dump, expected);
    }
    char *text = quorvel_document_serialize(doc, nullptr);
    quorvel_free_string(text);
    quorvel_document_free(doc);
  });
  EXPECT_GE(points, 1);
}

// With the document's arena used up, every record of a clone, a
// reconstructed element, its attributes and a namespace name needs a new
// pool block, and each of those allocations fails in turn. The arena is
// smaller than a spill chunk, so no chunk serves several records at once.
TEST(HtmlFormattingAndForeign, ConstructorsUnderAnExhaustedPool) {
  // Counts the runs in which the chosen allocation was reached.
  long fired = 0;
  for (long n = 1; n <= 40; ++n) {
    HtmlContextFixture f(true, 1 << 15);
    HtmlParserContext &ctx = f.ctx();
    // 1100 times 64 is 70,400 bytes, more than twice the 32,768 of the arena. This happens before
    // a failure is armed, so these allocations do not use up n.
    for (int i = 0; i < 1100; ++i) quorvel_pool_alloc(ctx.pool, 64);
    bool reached = qvtest::run_with_alloc_failure_at(n, [&](long) {
      if (!f.open("body")) return;
      QuorvelElement *b = f.open("b");
      if (!b) return;
      bool with_attribute =
          quorvel_element_add_attribute_as_given(b, "id", 2, "k", 1, ctx.pool, ctx.document, nullptr) != nullptr;
      h_afe_push(&ctx, b);
      // A clone is whole or null: its attribute count has to match what b itself received.
      if (QuorvelElement *clone = h_afe_clone(&ctx, b)) {
        EXPECT_STREQ(name_of(clone), "b");
        EXPECT_EQ(quorvel_element_attribute_count(clone), with_attribute ? 1u : 0u);
      }
      // Closes b but leaves it in the list, so that h_reconstruct has an entry to reopen above
      // body.
      --ctx.depth;
      h_reconstruct(&ctx);
      // Either a copy is open and listed, or the list still names b.
      if (ctx.depth == 2) {
        EXPECT_EQ(ctx.afe[0].afe_element, h_top(&ctx));
      } else {
        EXPECT_EQ(ctx.afe[0].afe_element, b);
      }
      char name[] = "lineargradient";
      if (QuorvelElement *svg = h_open_foreign(&ctx, name, 1)) {
        EXPECT_STREQ(name_of(svg), "linearGradient");
      }
    });
    fired += reached;
  }
  // Without this check the loop could pass although no allocation had ever failed.
  EXPECT_GT(fired, 3);
}

// Parses, dumps, serializes and frees on a thread whose stack is 256 KiB.
struct DeepRun {
  std::string input;
  bool html5;
  // Stays false when the parse gives no document.
  bool ok = false;
};

// Runs as the thread's start routine and reports through the DeepRun it is given. Dumping,
// serializing and freeing happen here too, so they have to manage with the small stack as well as
// the parser.
void *deep_parse(void *arg) {
  auto *run = static_cast<DeepRun *>(arg);
  int status = 7;
  QuorvelDocument *doc = run->html5 ? quorvel_parse_html_string(run->input.data(), run->input.size(), &status)
                                    : quorvel_parse_html4_string(run->input.data(), run->input.size(), &status);
  if (!doc) {
    quorvel_thread_cleanup();
    return nullptr;
  }
  std::string dump = qvtest::html_tree_dump(doc);
  char *text = quorvel_document_serialize(doc, nullptr);
  run->ok = status == QUORVEL_OK && !dump.empty() && text != nullptr;
  quorvel_free_string(text);
  quorvel_document_free(doc);
  // Links between pool blocks far apart went to this thread's overflow
  // table.
  quorvel_thread_cleanup();
  return nullptr;
}

// Writes the head once and the unit count times, and closes nothing at the end.
std::string repeated(std::string_view head, std::string_view unit, int count) {
  std::string out(head);
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(HtmlDeepInput, HundredThousandLevelsOnASmallStack) {
  // A stack of 262,144 bytes leaves under three bytes for each of 100,000 levels, so code that
  // recursed once per level would overflow it.
  constexpr int kCount = 100000;
  const std::string inputs[] = {
      repeated("", "<div>", kCount),        repeated("", "<b>", kCount),
      repeated("<svg>", "<g>", kCount),     repeated("<table><tr>", "<td>", kCount),
      repeated("", "<a><p></a>", kCount),   repeated("<p>", "<b>x</p>", kCount),
  };
  for (const std::string &input : inputs) {
    for (bool html5 : {true, false}) {
      DeepRun run{input, html5};
      pthread_attr_t attr;
      pthread_attr_init(&attr);
      pthread_attr_setstacksize(&attr, 256 * 1024);
      pthread_t thread;
      ASSERT_EQ(pthread_create(&thread, &attr, deep_parse, &run), 0);
      // The thread uses run, a local of this loop, so it must have ended before ok is read and run
      // goes out of scope.
      pthread_join(thread, nullptr);
      pthread_attr_destroy(&attr);
      EXPECT_TRUE(run.ok) << input.substr(0, 20) << (html5 ? " html5" : " html4");
    }
  }
}

}  // namespace

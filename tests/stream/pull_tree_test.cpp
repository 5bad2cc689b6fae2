// The pull tree builder: the document it grows from pull events matches the
// one the parser builds, it stops exactly at the steps asked for, reports
// well-formedness errors with their place, survives a move to another
// document, and under failing allocations leaves a tree that goes on to
// the same result.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// The root element's serialization: the builder keeps no document type and
// nothing outside the root.
std::string serialized(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
  char *text = root ? quorvel_element_serialize(root, nullptr) : nullptr;
  std::string out = text ? text : "<none>";
  quorvel_free_string(text);
  return out;
}

std::string parsed(const std::string &xml) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), &status);
  std::string out = serialized(doc);
  quorvel_document_free(doc);
  return out;
}

// A builder over its own copy of the text, which the pull reads in place.
struct Built {
  std::string text;
  QuorvelPull *pull = nullptr;
  QuorvelDocument *doc = nullptr;
  QuorvelPullTree *tree = nullptr;
  explicit Built(std::string xml) : text(std::move(xml)) {
    pull = quorvel_pull_new_in_place(text.data(), text.size(), 0);
    doc = quorvel_document_create();
    tree = pull && doc ? quorvel_pull_tree_new(pull, doc) : nullptr;
  }
  ~Built() {
    quorvel_pull_tree_free(tree);
    quorvel_pull_free(pull);
    quorvel_document_free(doc);
  }
  Built(const Built &) = delete;
  Built &operator=(const Built &) = delete;
};

std::string many_names() {
  std::string xml = "<r>";
  for (int i = 0; i < 300; ++i) xml += "<n" + std::to_string(i) + " a" + std::to_string(i % 7) + "='v'/>";
  return xml + "</r>";
}

const std::string kLongName(300, 'q');

// Documents whose tree the builder must make exactly as the parser does
// (CDATA sections become text, as iterparse gives them).
const std::vector<std::string> &documents() {
  static const std::vector<std::string> cases = {
      "<a/>",
      "<a>text</a>",
      "<a x='1' y=\"two words\" z='a&amp;b&#x41;'>t<b/>tail<c>c</c></a>",
      // Text in pieces: references and CDATA sections inside one run.
      "<a>one &lt; two &amp; three &lt;four&gt; five&#233;</a>",
      // Namespaces: default, prefixed, undeclared, redeclared, attributes.
      "<r xmlns='urn:d' xmlns:p='urn:p'><p:a p:k='1' k='2'><b xmlns=''><c/></b></p:a>"
      "<p:a xmlns:p='urn:q'><p:z/></p:a></r>",
      "<p:r xmlns:p='urn:p'><p:r><r/></p:r></p:r>",
      // Comments and processing instructions inside, and outside the root.
      "<?pi before?><!--c--><a><!-- inside --><?target data?>x</a><!--after-->",
      "<a>\n  <b>\n    <c/>\n  </b>\n</a>\n",
      "<" + kLongName + " " + kLongName + "='v'><" + kLongName + "/></" + kLongName + ">",
      many_names(),
      "<!DOCTYPE a [<!ENTITY e 'entity text'>]><a>&e;</a>",
  };
  return cases;
}

std::string build_all(const std::string &xml) {
  Built b(xml);
  QuorvelPullTreeStep step;
  EXPECT_EQ(quorvel_pull_tree_filter(b.tree, 0, nullptr, nullptr, 0), QUORVEL_OK);
  EXPECT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
  EXPECT_EQ(step.kind, QUORVEL_PULL_TREE_END_DOCUMENT) << (step.message ? step.message : "");
  return serialized(b.doc);
}

TEST(PullTree, BuildsTheTreeTheParserBuilds) {
  for (const std::string &xml : documents()) EXPECT_EQ(build_all(xml), parsed(xml)) << xml;
  // Text in pieces: references and CDATA sections make one text node.
  struct Case {
    const char *xml, *expected;
  } pieces[] = {
      {"<a>one &lt; two &amp; three<![CDATA[ <four> ]]>five&#233;</a>", "<a>one &lt; two &amp; three &lt;four&gt; five\xC3\xA9</a>"},
      {"<a><![CDATA[only]]></a>", "<a>only</a>"},
      {"<a>x<![CDATA[]]>y</a>", "<a>xy</a>"},
  };
  for (const Case &c : pieces) EXPECT_EQ(build_all(c.xml), c.expected) << c.xml;
}

std::string step_name(const QuorvelPullTreeStep &step) {
  std::string out;
  switch (step.kind) {
    case QUORVEL_PULL_TREE_START:
      out.append("start ").append(quorvel_element_name(step.element));
      break;
    case QUORVEL_PULL_TREE_END:
      out.append(step.matches ? "end " : "end(ns) ").append(quorvel_element_name(step.element));
      if (step.declarations) out.append("/").append(std::to_string(step.declarations));
      break;
    case QUORVEL_PULL_TREE_START_NS:
      out.append("ns ").append(step.prefix).append("=").append(step.uri);
      break;
    case QUORVEL_PULL_TREE_ERROR:
      out = "error";
      break;
    default:
      out = "done";
  }
  return out;
}

std::string steps(const std::string &xml, unsigned mask, const char *local, const char *uri, int any) {
  Built b(xml);
  EXPECT_EQ(quorvel_pull_tree_filter(b.tree, mask, local, uri, any), QUORVEL_OK);
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    QuorvelPullTreeStep step;
    EXPECT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
    if (!out.empty()) out.append(", ");
    out.append(step_name(step));
    if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT || step.kind == QUORVEL_PULL_TREE_ERROR) break;
  }
  return out;
}

TEST(PullTree, StopsAtTheStepsAskedFor) {
  const std::string xml =
      "<r xmlns:p='urn:p'><item/><p:item/><x><item xmlns='urn:d'/></x><item xmlns:q='urn:q'/></r>";
  const unsigned all = QUORVEL_PULL_TREE_WANT_START | QUORVEL_PULL_TREE_WANT_END;
  const unsigned ns = QUORVEL_PULL_TREE_WANT_START_NS | QUORVEL_PULL_TREE_WANT_END_NS;
  struct Case {
    unsigned mask;
    const char *local, *uri;
    int any;
    const char *expected;
  } cases[] = {
      {QUORVEL_PULL_TREE_WANT_END, nullptr, nullptr, 0,
       "end item, end item, end item/1, end x, end item/1, end r/1, done"},
      {all, "item", nullptr, 0, "start item, end item, start item, end item/1, done"},
      {all, "item", "urn:p", 0, "start item, end item, done"},
      {all, "item", "urn:d", 0, "start item, end item/1, done"},
      {all, "item", "", 0, "start item, end item, start item, end item/1, done"},
      {QUORVEL_PULL_TREE_WANT_START, "item", nullptr, 1, "start item, start item, start item, start item, done"},
      {QUORVEL_PULL_TREE_WANT_END, "none", nullptr, 1, "done"},
      {ns, nullptr, nullptr, 0,
       "ns p=urn:p, ns =urn:d, end(ns) item/1, ns q=urn:q, end(ns) item/1, end(ns) r/1, done"},
      {ns | QUORVEL_PULL_TREE_WANT_END, "x", nullptr, 0,
       "ns p=urn:p, ns =urn:d, end(ns) item/1, end x, ns q=urn:q, end(ns) item/1, end(ns) r/1, done"},
      {0, nullptr, nullptr, 0, "done"},
  };
  for (const Case &c : cases) EXPECT_EQ(steps(xml, c.mask, c.local, c.uri, c.any), c.expected) << c.expected;
}

TEST(PullTree, ReportsErrorsWithTheirPlace) {
  struct Case {
    const char *xml;
    const char *message_part;
    int line;
  } cases[] = {
      {"<a>\n<b></a>", "", 2},
      {"<a>\n\n<b x='1' x='2'/></a>", "", 3},
      {"<a/>\n<b/>", "root", 2},
      {"<a>\n<b>", "", 2},
      {"  ", "", 1},
      {"<a>&undefined;</a>", "", 1},
  };
  for (const auto &c : cases) {
    Built b(c.xml);
    ASSERT_NE(b.tree, nullptr);
    QuorvelPullTreeStep step;
    for (int guard = 0; guard < 100; ++guard) {
      ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
      if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT || step.kind == QUORVEL_PULL_TREE_ERROR) break;
    }
    ASSERT_EQ(step.kind, QUORVEL_PULL_TREE_ERROR) << c.xml;
    EXPECT_NE(std::string(step.message).find(c.message_part), std::string::npos) << step.message;
    EXPECT_EQ(step.line, c.line) << c.xml << ": " << step.message;
    EXPECT_GT(step.column, 0) << c.xml;
    // Reported once; the builder stays at the end.
    ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
    EXPECT_EQ(step.kind, QUORVEL_PULL_TREE_END_DOCUMENT);
  }
}

// Once a builder reads the pull parser, the events it takes are not given
// a place (the header says so): quorvel_pull_position reads 0:0 at every
// step, while an error step still carries its own. The same pull read
// directly places its events.
TEST(PullTree, EventsBehindTheBuilderCarryNoPlaceButErrorsDo) {
  const std::string xml = "<r>\n<a/>\n<b></r>";
  {
    QuorvelPull *direct = quorvel_pull_new(xml.data(), xml.size());
    ASSERT_NE(quorvel_pull_next(direct), nullptr);
    int line = 0, column = 0;
    quorvel_pull_position(direct, &line, &column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
    quorvel_pull_free(direct);
  }
  Built b(xml);
  ASSERT_NE(b.tree, nullptr);
  ASSERT_EQ(quorvel_pull_tree_filter(b.tree, QUORVEL_PULL_TREE_WANT_START | QUORVEL_PULL_TREE_WANT_END, nullptr,
                                     nullptr, 0),
            QUORVEL_OK);
  QuorvelPullTreeStep step;
  int steps = 0;
  for (; steps < 20; ++steps) {
    ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
    if (step.kind == QUORVEL_PULL_TREE_ERROR || step.kind == QUORVEL_PULL_TREE_END_DOCUMENT) break;
    int line = -1, column = -1;
    quorvel_pull_position(b.pull, &line, &column);
    EXPECT_EQ(line, 0) << "step " << steps;
    EXPECT_EQ(column, 0) << "step " << steps;
  }
  EXPECT_EQ(steps, 4);  // start r, start a, end a, start b
  ASSERT_EQ(step.kind, QUORVEL_PULL_TREE_ERROR);
  EXPECT_EQ(step.line, 3);
  EXPECT_GT(step.column, 0);
}

TEST(PullTree, GoesOnInAnotherDocumentAfterARebase) {
  const std::string xml = "<r><a><b>1</b><b>2</b></a><a><b>3</b></a></r>";
  Built b(xml);
  ASSERT_EQ(quorvel_pull_tree_filter(b.tree, QUORVEL_PULL_TREE_WANT_END, "b", nullptr, 0), QUORVEL_OK);
  QuorvelPullTreeStep step;
  ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
  ASSERT_EQ(step.kind, QUORVEL_PULL_TREE_END);
  ASSERT_EQ(quorvel_pull_tree_depth(b.tree), 2u);
  EXPECT_EQ(quorvel_pull_tree_built(b.tree), 3u);
  // The reachable part moves to a fresh document; the open elements are r
  // and the first a, first children all along.
  QuorvelDocument *fresh = quorvel_document_create();
  QuorvelElement *root = quorvel_element_copy(quorvel_document_root(b.doc), fresh);
  ASSERT_EQ(quorvel_document_set_root(fresh, root), QUORVEL_OK);
  QuorvelElement *open[] = {root, quorvel_element_child(root, 0)};
  QuorvelElement *missing[] = {root, nullptr};
  EXPECT_EQ(quorvel_pull_tree_rebase(b.tree, fresh, missing), QUORVEL_ERROR_INVALID);
  ASSERT_EQ(quorvel_pull_tree_rebase(b.tree, fresh, open), QUORVEL_OK);
  EXPECT_EQ(quorvel_pull_tree_built(b.tree), 0u);
  EXPECT_EQ(quorvel_pull_tree_open_element(b.tree, 1), open[1]);
  EXPECT_EQ(quorvel_pull_tree_open_element(b.tree, 2), nullptr);
  for (int guard = 0; guard < 10 && step.kind != QUORVEL_PULL_TREE_END_DOCUMENT; ++guard)
    ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
  EXPECT_EQ(serialized(fresh), parsed(xml));
  quorvel_document_free(fresh);
}

TEST(PullTree, EditsBetweenStepsAreKept) {
  // The caller clears each record and removes it once read, as an
  // iterparse loop does: the next appends go behind what is left.
  const std::string xml = "<r><i><v>1</v></i>between<i><v>2</v></i><i>3</i><last/></r>";
  Built b(xml);
  ASSERT_EQ(quorvel_pull_tree_filter(b.tree, QUORVEL_PULL_TREE_WANT_END, "i", nullptr, 0), QUORVEL_OK);
  QuorvelPullTreeStep step;
  int seen = 0;
  for (int guard = 0; guard < 10; ++guard) {
    ASSERT_EQ(quorvel_pull_tree_next(b.tree, &step), QUORVEL_OK);
    if (step.kind != QUORVEL_PULL_TREE_END) break;
    ++seen;
    QuorvelElement *parent = quorvel_element_parent(step.element);
    ASSERT_EQ(quorvel_element_remove_child(parent, quorvel_element_as_node(step.element)), QUORVEL_OK);
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(serialized(b.doc), parsed("<r>between<last/></r>"));
}

TEST(PullTree, FailedAllocationsLeaveATreeThatGoesOn) {
  for (const std::string &xml : documents()) {
    const std::string expected = parsed(xml);
    long points = qvtest::run_with_alloc_failures([&](long failing) {
      Built b(xml);
      if (!b.tree) return;
      if (quorvel_pull_tree_filter(b.tree, QUORVEL_PULL_TREE_WANT_END, "a", nullptr, 1) != QUORVEL_OK) return;
      QuorvelPullTreeStep step{};
      int failures = 0;
      for (int guard = 0; guard < 2000; ++guard) {
        QuorvelStatus status = quorvel_pull_tree_next(b.tree, &step);
        if (status == QUORVEL_ERROR_MEMORY) {
          ++failures;
          continue;  // the same event is built again
        }
        ASSERT_EQ(status, QUORVEL_OK);
        if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT || step.kind == QUORVEL_PULL_TREE_ERROR) break;
      }
      EXPECT_LE(failures, 1);
      // A pull that ran out of memory reports it as an error; else the
      // tree is whole. (An armed failure not met while building would
      // meet the serialization instead.)
      if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT && (failing == 0 || qvtest::alloc_failure_fired())) {
        EXPECT_EQ(serialized(b.doc), expected) << xml;
      }
    });
    EXPECT_GT(points, 3) << xml;
  }
}

TEST(PullTree, RefusesMissingArguments) {
  QuorvelPullTreeStep step;
  EXPECT_EQ(quorvel_pull_tree_new(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_pull_tree_next(nullptr, &step), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_pull_tree_filter(nullptr, 0, nullptr, nullptr, 0), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_pull_tree_depth(nullptr), 0u);
  EXPECT_EQ(quorvel_pull_tree_open_element(nullptr, 0), nullptr);
  quorvel_pull_tree_free(nullptr);
}

}  // namespace
namespace {

// The pull events of the text, one line each, "ERROR" at an error event.
std::string pull_trace(const std::string &xml) {
  std::string text = xml;
  QuorvelPull *p = quorvel_pull_new_in_place(text.data(), text.size(), 0);
  if (!p) return "<no pull>";
  std::string out;
  while (QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_ERROR) {
      out.append("ERROR");
      break;
    }
    out.append(std::to_string(e->kind)).append(" ").append(e->name ? e->name : "-").append("=");
    out.append(e->value ? e->value : "-");
    for (size_t i = 0; e->attrs && i < 2 * e->attr_count; ++i) out.append(" ").append(e->attrs[i] ? e->attrs[i] : "?");
    out.append("\n");
  }
  quorvel_pull_free(p);
  return out;
}

// An event, or a part of one, that cannot be kept for want of memory ends
// the stream with an error: never a stream that goes on without it.
TEST(PullUnderFailingAllocations, EventsAreWholeOrTheStreamEndsInAnError) {
  for (const std::string &xml : documents()) {
    const std::string expected = pull_trace(xml);
    long points = qvtest::run_with_alloc_failures([&](long) {
      const std::string got = pull_trace(xml);
      if (got == "<no pull>") return;
      if (got.size() >= 5 && got.compare(got.size() - 5, 5, "ERROR") == 0) {
        // What came before the error is what the whole stream begins with.
        EXPECT_EQ(expected.compare(0, got.size() - 5, got, 0, got.size() - 5), 0) << xml << "\n" << got;
      } else {
        EXPECT_EQ(got, expected) << xml;
      }
    });
    EXPECT_GT(points, 0) << xml;
  }
}

}  // namespace

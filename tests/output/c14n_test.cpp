// Canonical XML, inclusive and exclusive, of documents and subtrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/c14n.h"
#include "output/c14n_scope.h"
#include "serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::take_string;

// This call takes no comment argument, so its output follows the switch that
// c14n_set_with_comments sets; the expectations that drop comments rely on that switch being 0.
std::string inclusive(QuorvelDocument *doc) { return take_string(quorvel_c14n_canonicalize(doc)); }

// The prefix list ends with a null entry, and null means no list. Comments are passed as 0, so the
// result does not depend on the shared switch.
std::string exclusive(QuorvelElement *element, const char *const *prefixes = nullptr) {
  return take_string(quorvel_c14n_canonicalize_subtree_ex(element, nullptr, QUORVEL_C14N_EXCLUSIVE, prefixes, 0));
}

QuorvelElement *first_child(QuorvelElement *e) { return quorvel_element_first_child_any(e); }

TEST(Canonical, OrderEscapesAndForms) {
  const struct {
    const char *input;
    const char *output;
  } cases[] = {
      {"<r b='1' a='2' xmlns:p='urn:p' p:z='3'/>", "<r xmlns:p=\"urn:p\" a=\"2\" b=\"1\" p:z=\"3\"></r>"},
      {"<r v='&#9;&#10;&#13;&quot;&amp;&lt;&gt;'/>", "<r v=\"&#x9;&#xA;&#xD;&quot;&amp;&lt;>\"></r>"},
      {"<r><![CDATA[a<b]]>&#13;&gt;</r>", "<r>a&lt;b&#xD;&gt;</r>"},
      {"<r><!--c--><?p d ?><?q?><b/></r>", "<r><?p d ?><?q?><b></b></r>"},
      {"<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='en'/>", "<r xml:lang=\"en\"></r>"},
      {"<a xmlns='urn:x'><b/></a>", "<a xmlns=\"urn:x\"><b></b></a>"},
      {"<a xmlns='urn:x'><b xmlns='urn:x'/><c xmlns=''/></a>", "<a xmlns=\"urn:x\"><b></b><c xmlns=\"\"></c></a>"},
      // Unbound prefixes (read leniently) give equal keys: they keep the
      // element's order.
      {"<r q:x='2' p:x='1' b='3'/>", "<r b=\"3\" q:x=\"2\" p:x=\"1\"></r>"},
  };
  for (const auto &c : cases) {
    // The lenient parser is needed for the row whose prefixes q and p have no declaration; the
    // other rows go through it too.
    DocPtr doc = qvtest::parse_lenient(c.input);
    ASSERT_NE(doc, nullptr) << c.input;
    EXPECT_EQ(inclusive(doc.get()), c.output) << c.input;
  }
  // An entity reference writes nothing; the nodes after it are written.
  const std::string refs = "<!DOCTYPE r [<!ENTITY e 'E'>]><r>a&e;<b/>c</r>";
  // The flag keeps &e; as a node of its own. If it were expanded, its text E would show up between
  // a and b.
  DocPtr kept(quorvel_parse_string_flags(refs.data(), refs.size(), QUORVEL_PARSE_KEEP_ENTITY_REFS, nullptr));
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_subtree(quorvel_document_root(kept.get()))), "<r>a<b></b>c</r>");
  EXPECT_EQ(quorvel_c14n_canonicalize(nullptr), nullptr);
  EXPECT_EQ(quorvel_c14n_canonicalize_subtree(nullptr), nullptr);
  // A document without a root element gives null, not an empty string.
  DocPtr rootless(quorvel_document_create());
  EXPECT_EQ(quorvel_c14n_canonicalize(rootless.get()), nullptr);
}

TEST(Canonical, TopLevelNodesAndTheCommentSwitch) {
  DocPtr doc = parse_text("<?p d?><!--before--><r><!--in--></r><!--after--><?q  ?>");
  // A node before the root is followed by a line feed and one after it is preceded by one, so the
  // output neither starts nor ends with a line feed. The dropped comments take their line feeds
  // with them.
  EXPECT_EQ(inclusive(doc.get()), "<?p d?>\n<r></r>\n<?q?>");
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_ex(doc.get(), nullptr, 0, nullptr, 1)),
            "<?p d?>\n<!--before-->\n<r><!--in--></r>\n<!--after-->\n<?q?>");
  // The switch is restored after every _ex call, whatever it held.
  for (int32_t before : {0, 1}) {
    // Each call below passes the opposite of the value held, so a call that failed to put the
    // switch back would be noticed. The null document checks this where there is nothing to write.
    c14n_set_with_comments(before);
    quorvel_c14n_canonicalize_ex(nullptr, nullptr, 0, nullptr, !before);
    EXPECT_EQ(c14n_with_comments(), before);
    quorvel_free_string(quorvel_c14n_canonicalize_subtree_ex(quorvel_document_root(doc.get()), nullptr, 1, nullptr,
                                                             !before));
    EXPECT_EQ(c14n_with_comments(), before);
  }
  // With the switch on, the plain call writes comments, while the _ex call still obeys its own
  // argument of 0.
  c14n_set_with_comments(1);
  EXPECT_EQ(inclusive(doc.get()), "<?p d?>\n<!--before-->\n<r><!--in--></r>\n<!--after-->\n<?q?>");
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_ex(doc.get(), nullptr, 0, nullptr, 0)), "<?p d?>\n<r></r>\n<?q?>");
  // The switch outlives this test, so it goes back to 0 for the tests that call inclusive().
  c14n_set_with_comments(0);
}

TEST(Canonical, InclusiveSubtreeRendersTheNamespacesInScope) {
  DocPtr doc = parse_text("<a xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:q'><p:b xmlns:q='urn:q'><c/></p:b></a>");
  QuorvelElement *b = first_child(quorvel_document_root(doc.get()));
  // Starting at b, the bindings of the unwritten parent a are written on b itself. The repeated q
  // declaration appears once, and c adds nothing because its scope is the same.
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_subtree(b)),
            "<p:b xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><c></c></p:b>");
}

TEST(Canonical, ExclusiveRendersOnlyWhatIsUsed) {
  // The temporary document lives until the end of the full expression, so the root element stays
  // valid during the call.
  EXPECT_EQ(exclusive(quorvel_document_root(parse_text("<a xmlns='urn:x'/>").get())), "<a xmlns=\"urn:x\"></a>");
  EXPECT_EQ(exclusive(quorvel_document_root(parse_text("<a/>").get())), "<a></a>");

  DocPtr doc = parse_text(
      "<r xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:q' xmlns:u='urn:u'>"
      "<p:a q:x='1'><b/><p:c/><p:d xmlns:p='urn:other'/><e xmlns=''/></p:a></r>");
  QuorvelElement *r = quorvel_document_root(doc.get());
  // Nothing uses u, so it is absent. q is written for the attribute q:x, p:d rebinds p, and e
  // needs xmlns="" because r has written a default namespace.
  EXPECT_EQ(exclusive(r),
            "<r xmlns=\"urn:d\"><p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:x=\"1\"><b></b><p:c></p:c>"
            "<p:d xmlns:p=\"urn:other\"></p:d><e xmlns=\"\"></e></p:a></r>");
  QuorvelElement *a = first_child(r);
  // Without r in the output, no default is in force: b must write urn:d itself, and e no longer
  // needs xmlns="".
  EXPECT_EQ(exclusive(a),
            "<p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:x=\"1\"><b xmlns=\"urn:d\"></b><p:c></p:c>"
            "<p:d xmlns:p=\"urn:other\"></p:d><e></e></p:a>");
  // Listed prefixes are written on a even when unused, in sorted order and not list order;
  // "unbound" has no binding, so it adds nothing. With the default now written on a, b omits it
  // and e needs xmlns="" again.
  const char *const with_u[] = {"u", "#default", "unbound", nullptr};
  EXPECT_EQ(exclusive(a, with_u),
            "<p:a xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" xmlns:u=\"urn:u\" q:x=\"1\"><b></b><p:c></p:c>"
            "<p:d xmlns:p=\"urn:other\"></p:d><e xmlns=\"\"></e></p:a>");
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_ex(doc.get(), nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0)),
            exclusive(r));
}

// Many declarations on one element, given out of order: written sorted,
// once each, and a child writes only those it changes; the element's own
// duplicate keeps its first declaration.
TEST(Canonical, ManyDeclarationsAreSortedOnceAndRenderedWhereTheyChange) {
  constexpr int kCount = 2000;
  // Adding 10000 pads with zeros: 7 becomes "10007", and replacing the first digit gives "p0007".
  // This holds for indexes below 10000.
  auto prefix = [](int i) {  // p0007: bytewise order is numeric order
    std::string name = std::to_string(10000 + i);
    name[0] = 'p';
    return name;
  };
  std::string text = "<r";
  for (int k = 0; k < kCount; ++k) {
    // 7919 shares no factor with 2000, so the indexes do not repeat: 0, 1919, 1838 and so on.
    const int i = (k * 7919) % kCount;  // every index once, scattered
    text += " xmlns:" + prefix(i) + "='urn:" + std::to_string(i) + "'";
  }
  text += "><c";
  // The child redeclares the even prefixes. Multiples of 4 get a new URI (p0004 becomes urn:5),
  // while the others repeat the parent's (p0002 stays urn:2) and must not be written again.
  for (int i = 0; i < kCount; i += 2) text += " xmlns:" + prefix(i) + "='urn:" + std::to_string(i + (i % 4 == 0)) + "'";
  text += "/></r>";
  DocPtr doc = parse_text(text);
  ASSERT_NE(doc, nullptr);

  std::string expected = "<r";
  for (int i = 0; i < kCount; ++i) expected += " xmlns:" + prefix(i) + "=\"urn:" + std::to_string(i) + "\"";
  expected += "><c";
  for (int i = 0; i < kCount; i += 4) expected += " xmlns:" + prefix(i) + "=\"urn:" + std::to_string(i + 1) + "\"";
  expected += "></c></r>";
  EXPECT_EQ(inclusive(doc.get()), expected);

  // A second declaration of a prefix on the same element is refused.
  QuorvelElement *root = quorvel_document_root(doc.get());
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p0001", "urn:second"), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(inclusive(doc.get()), expected);
}

// The scope answers the newest binding of a prefix and gives the older ones
// back when it is cut to an earlier size.
TEST(CanonicalScope, NewestBindingAcrossPushesAndCuts) {
  NamespaceScope scope;
  EXPECT_EQ(scope.newest("p"), NamespaceScope::kNone);
  std::vector<std::string> prefixes;
  for (int i = 0; i < 100; ++i) prefixes.push_back(std::to_string(i).insert(0, 1, 'p'));
  for (const std::string &p : prefixes) ASSERT_TRUE(scope.push({p, "outer"}));
  ASSERT_TRUE(scope.push({"", "default"}));
  // The size taken here is the mark to cut back to, after the 100 prefixes and the default are
  // pushed.
  const size_t mark = scope.size();
  ASSERT_TRUE(scope.push({prefixes[7], "inner"}));
  ASSERT_TRUE(scope.push({prefixes[7], "innermost"}));
  // newest() gives an index into the scope, and older() steps from it to the previous binding of
  // the same prefix: innermost, then inner, then outer.
  EXPECT_EQ(scope[scope.newest("p7")].uri, "innermost");
  EXPECT_EQ(scope[scope.older(scope.newest("p7"))].uri, "inner");
  EXPECT_EQ(scope[scope.newest("")].uri, "default");
  // Cutting removes both later bindings of p7, so the outer one is the newest again with nothing
  // older behind it.
  scope.truncate(mark);
  EXPECT_EQ(scope[scope.newest("p7")].uri, "outer");
  EXPECT_EQ(scope.older(scope.newest("p7")), NamespaceScope::kNone);
  scope.truncate(0);
  for (const std::string &p : prefixes) EXPECT_EQ(scope.newest(p), NamespaceScope::kNone) << p;
  EXPECT_EQ(scope.newest(""), NamespaceScope::kNone);
  // A prefix whose bindings were all cut can be bound again.
  ASSERT_TRUE(scope.push({"p3", "again"}));
  EXPECT_EQ(scope[scope.newest("p3")].uri, "again");
}

TEST(Canonical, UrisAreEscapedAsAttributeValues) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("p:r", &root));
  // Adding the declaration through the API lets the URI hold raw markup characters. As in
  // attribute values, > is written as it is, whereas in text it becomes &gt;.
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p", "urn:a&b\"c<d>"), QUORVEL_OK);
  EXPECT_EQ(inclusive(doc.get()), "<p:r xmlns:p=\"urn:a&amp;b&quot;c&lt;d>\"></p:r>");
  EXPECT_EQ(exclusive(root), "<p:r xmlns:p=\"urn:a&amp;b&quot;c&lt;d>\"></p:r>");
}

}  // namespace

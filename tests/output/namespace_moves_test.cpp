// An element keeps its namespace through every edit, whatever was asked
// before, and the serializer declares what the names it writes need: the
// text re-parses into the same expanded names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "output/serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::serialized;

// Edits namespaced trees and checks three things: the namespace an element reports, the exact text
// written, and that parsing this text gives the same expanded names. Two tables pair a source text
// with an edit function and the expected output, and a loop runs each row on a fresh document.
// expanded_names turns a tree into a comparable string that leaves out prefixes of attributes and
// declarations, since the writer may add or rename those. or_none stands in for null, so that
// having no namespace can be compared and printed like any other answer.
std::string or_none(const char *text) { return text ? text : "(none)"; }

// Every element in document order as {URI}local, with its attributes'
// expanded names, for comparing a tree with the parse of its text.
std::string expanded_names(QuorvelElement *root) {
  // The walk follows child, sibling and parent links without recursion or a stack. For <r><a
  // xmlns="urn:d"><b/></a></r> it gives "{(none)}r;{urn:d}a;{urn:d}b;".
  std::string out;
  QuorvelElement *e = root;
  while (e) {
    out.append("{").append(or_none(quorvel_element_namespace(e))).append("}").append(quorvel_element_name(e));
    for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
      const char *name = quorvel_attribute_get_name(a);
      const char *colon = std::strchr(name, ':');
      // Declarations are skipped because the writer adds ones the edited tree does not hold. The
      // test on name[5] keeps ordinary names that merely start with xmlns.
      if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':')) continue;
      // An attribute without a prefix is in no namespace, even under a default namespace, so it is
      // not looked up.
      out.append(" @{").append(or_none(colon ? quorvel_attribute_namespace_uri(a) : nullptr)).append("}");
      // Drops the prefix: p:a and ns0:a, both bound to urn:b, come out as " @{urn:b}a".
      out.append(colon ? colon + 1 : name);
    }
    out += ";";
    if (QuorvelElement *child = quorvel_element_first_child_any(e)) {
      e = child;
      continue;
    }
    while (e && e != root && !quorvel_element_next_sibling_any(e)) e = quorvel_element_parent(e);
    // The climb ended either at an element with a next sibling or at root. Stopping at root keeps
    // the walk inside the subtree, even if root has siblings of its own.
    e = e && e != root ? quorvel_element_next_sibling_any(e) : nullptr;
  }
  return out;
}

// Returns the first match, or null if the query fails or finds nothing. The element belongs to the
// document, so it stays usable after the result is freed.
QuorvelElement *find(QuorvelDocument *doc, const char *path) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, path);
  QuorvelElement *found = nullptr;
  if (result && quorvel_xpath_result_count(result) > 0) found = quorvel_xpath_result_get(result, 0);
  quorvel_xpath_result_free(result);
  return found;
}

// One edit with its expected outcome; a null b_namespace means b is in no namespace.
struct MoveCase {
  const char *name;
  const char *text;
  // Moves or removes nodes; `b` is the element //*[local-name()='b'].
  std::function<void(QuorvelDocument *, QuorvelElement *root, QuorvelElement *b)> edit;
  const char *b_namespace;  // expected afterwards
  const char *written;      // the document's serialization afterwards
};

const MoveCase kMoves[] = {
    {"prefixed element inserted before its declaring parent", "<r><a xmlns:p=\"urn:p\"><p:b/></a></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // The first argument is the sibling to insert before, the second the node that moves. Here
       // b leaves a, where p is declared, and lands in front of it, so its own tag has to declare
       // p.
       quorvel_element_insert_before(quorvel_element_as_node(quorvel_element_first_child_any(root)),
                                     quorvel_element_as_node(b));
     },
     "urn:p", "<r><p:b xmlns:p=\"urn:p\"/><a xmlns:p=\"urn:p\"/></r>"},
    {"default namespace kept out of its declaring parent", "<r><a xmlns=\"urn:d\"><b/></a></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // Same move without a prefix: b must carry xmlns="urn:d" itself, or it would read back as
       // having no namespace.
       quorvel_element_insert_before(quorvel_element_as_node(quorvel_element_first_child_any(root)),
                                     quorvel_element_as_node(b));
     },
     "urn:d", "<r><b xmlns=\"urn:d\"/><a xmlns=\"urn:d\"/></r>"},
    {"no namespace kept under a default namespace", "<r><a xmlns=\"urn:d\"/><b/></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // The reverse problem: inside a, b would pick up urn:d, so the writer has to cancel the
       // default with xmlns="".
       quorvel_element_append_child(quorvel_element_first_child_any(root), quorvel_element_as_node(b));
     },
     nullptr, "<r><a xmlns=\"urn:d\"><b xmlns=\"\"/></a></r>"},
    {"prefixed attribute and descendants moved by append", "<r><a xmlns:p=\"urn:p\"><p:b p:x=\"1\"><p:c/></p:b></a></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // The element, its attribute p:x and its child p:c all use p, and a single declaration on
       // the moved element serves all three.
       quorvel_element_append_child(root, quorvel_element_as_node(b));
     },
     "urn:p", "<r><a xmlns:p=\"urn:p\"/><p:b xmlns:p=\"urn:p\" p:x=\"1\"><p:c/></p:b></r>"},
    {"removed, then prepended elsewhere", "<r><x/><a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><p:b/></a></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // Here a is the second child, after x, which later receives b.
       QuorvelElement *a = quorvel_element_next_sibling_any(quorvel_element_first_child_any(root));
       // While detached, b has no parent to resolve p from and must still keep urn:p. Of the two
       // declarations on a, the output repeats just p, since b does not use q.
       quorvel_element_remove_child(a, quorvel_element_as_node(b));
       quorvel_element_prepend_child(quorvel_element_first_child_any(root), quorvel_element_as_node(b));
     },
     "urn:p", "<r><x><p:b xmlns:p=\"urn:p\"/></x><a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"/></r>"},
    {"taken out with its siblings by remove_children", "<r><a xmlns=\"urn:d\"><b/></a></r>",
     [](QuorvelDocument *, QuorvelElement *root, QuorvelElement *b) {
       // Detaches b along with all other children of a; the pointer remains valid for the append
       // that follows.
       quorvel_element_remove_children(quorvel_element_first_child_any(root));
       quorvel_element_append_child(root, quorvel_element_as_node(b));
     },
     "urn:d", "<r><a xmlns=\"urn:d\"/><b xmlns=\"urn:d\"/></r>"},
};

TEST(NamespaceMoves, ElementsKeepTheirNamespaceWhateverWasAskedBefore) {
  for (const MoveCase &c : kMoves) {
    // Runs the edit both with and without an earlier lookup, so an answer remembered from before
    // the move and one first worked out after it must agree.
    for (bool asked_before : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (asked_before ? ", asked before" : ""));
      DocPtr doc = parse_text(c.text);
      ASSERT_NE(doc, nullptr);
      QuorvelElement *root = quorvel_document_root(doc.get());
      QuorvelElement *b = find(doc.get(), "//*[local-name()='b']");
      ASSERT_NE(b, nullptr);
      if (asked_before) (void)quorvel_element_namespace(b);
      c.edit(doc.get(), root, b);
      EXPECT_EQ(or_none(quorvel_element_namespace(b)), or_none(c.b_namespace));
      const std::string text = serialized(doc.get());
      EXPECT_EQ(text, c.written);
      DocPtr again = parse_text(text);
      ASSERT_NE(again, nullptr) << text;
      // Matching text alone would not show that it means the same, so the parsed names are
      // compared with those of the edited tree.
      EXPECT_EQ(expanded_names(quorvel_document_root(again.get())),
                expanded_names(quorvel_document_root(doc.get())));
    }
  }
}

TEST(NamespaceMoves, CachedAnswersFollowDeclarationChanges) {
  DocPtr doc = parse_text("<r xmlns:p=\"urn:1\"><a><p:b/></a></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelElement *a = quorvel_element_first_child_any(quorvel_document_root(doc.get()));
  QuorvelElement *b = quorvel_element_first_child_any(a);
  EXPECT_STREQ(quorvel_element_namespace(b), "urn:1");
  // The nearer declaration on a now hides the one on r, so the answer urn:1 given a moment ago
  // must not be reused.
  ASSERT_EQ(quorvel_element_add_namespace_definition(a, "p", "urn:2"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_namespace(b), "urn:2");
  // With a's declaration gone, p resolves to r's again.
  ASSERT_EQ(quorvel_element_remove_namespace_definition(a, "p"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_namespace(b), "urn:1");
  // Without a prefix, and with no default namespace in scope, the element has no namespace; the
  // answer kept for the old name has to go.
  ASSERT_EQ(quorvel_element_set_name(b, "b"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_namespace(b), nullptr);
}

TEST(NamespaceMoves, SerializerDeclaresUrisSetWithoutDeclaration) {
  DocPtr doc(quorvel_document_create());
  QuorvelElement *root = quorvel_element_create(doc.get(), "r");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), root), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p", "urn:p"), QUORVEL_OK);
  QuorvelElement *child = quorvel_element_create_child(root, "p:c");
  // Given its namespace before it is placed, where q is bound nowhere.
  QuorvelElement *other = quorvel_element_create(doc.get(), "q:d");
  quorvel_element_set_namespace_uri(other, "urn:q");
  ASSERT_EQ(quorvel_element_append_child(root, quorvel_element_as_node(other)), QUORVEL_OK);
  // Has no prefix, so its URI can be expressed only as a default namespace declaration on its own
  // tag.
  QuorvelElement *plain = quorvel_element_create_child(root, "e");
  quorvel_element_set_namespace_uri(plain, "urn:e");
  // The URI set on e is not a declaration, so f does not inherit it. Since the writer gives e a
  // default namespace, f needs xmlns="" to stay outside it.
  quorvel_element_create_child(plain, "f");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(serialized(doc.get()),
            "<r xmlns:p=\"urn:p\"><p:c/><q:d xmlns:q=\"urn:q\"/><e xmlns=\"urn:e\"><f xmlns=\"\"/></e></r>");
  // A subtree written alone declares what its names take from above.
  EXPECT_EQ(serialized(child), "<p:c xmlns:p=\"urn:p\"/>");
  // The canonical form has the element's own namespaces too.
  EXPECT_EQ(qvtest::take_string(quorvel_c14n_canonicalize(doc.get())),
            "<r xmlns:p=\"urn:p\"><p:c></p:c><q:d xmlns:q=\"urn:q\"></q:d><e xmlns=\"urn:e\"><f xmlns=\"\"></f></e></r>");
}

// As MoveCase, but the edit works from the root and the checks cover attributes that lose their
// prefix.
struct TakenPrefixCase {
  const char *name;
  const char *text;
  std::function<void(QuorvelElement *root)> edit;
  const char *written;
};

// An attribute keeps its namespace when its declaration goes; a prefix
// then taken for another namespace where it stands makes the writer
// choose another prefix for it: one bound to its namespace already, or a
// new "ns<N>".
const TakenPrefixCase kTakenPrefixes[] = {
    {"own declaration of the prefix for another namespace", "<r xmlns:p=\"urn:b\" p:a=\"1\"/>",
     [](QuorvelElement *r) {
       // Attribute a stays in urn:b while p is rebound to urn:x, which the new p:item joins. The
       // declaration keeps p, so a is written under ns0.
       quorvel_element_remove_namespace_definition(r, "p");
       quorvel_element_add_namespace_definition(r, "p", "urn:x");
       quorvel_element_set_attribute(r, "p:item", "2");
     },
     "<r xmlns:p=\"urn:x\" xmlns:ns0=\"urn:b\" ns0:a=\"1\" p:item=\"2\"/>"},
    {"an attribute before it takes the prefix", "<r xmlns:p=\"urn:b\"><c p:a=\"1\"/></r>",
     [](QuorvelElement *r) {
       // Rebinding p on r between the two set calls leaves c with p:item in urn:x and p:a in
       // urn:b, two attributes sharing a prefix but not a namespace.
       QuorvelElement *c = quorvel_element_first_child_any(r);
       quorvel_element_remove_namespace_definition(r, "p");
       quorvel_element_add_namespace_definition(r, "p", "urn:x");
       // Removing a and setting it again later puts it behind item, so item is written first and
       // gets to keep p.
       quorvel_element_remove_attribute(c, "p:a");
       quorvel_element_set_attribute(c, "p:item", "2");
       quorvel_element_remove_namespace_definition(r, "p");
       quorvel_element_add_namespace_definition(r, "p", "urn:b");
       quorvel_element_set_attribute(c, "p:a", "1");
       // Now p is declared nowhere, so the writer has to declare both namespaces on c.
       quorvel_element_remove_namespace_definition(r, "p");
     },
     "<r><c xmlns:p=\"urn:x\" xmlns:ns0=\"urn:b\" p:item=\"2\" ns0:a=\"1\"/></r>"},
    {"a prefix bound to the namespace above is reused", "<r xmlns:q=\"urn:b\"><c xmlns:p=\"urn:b\" p:a=\"1\"/></r>",
     [](QuorvelElement *r) {
       // The q declared on r is already bound to urn:b, so a becomes q:a and no new declaration is
       // needed.
       QuorvelElement *c = quorvel_element_first_child_any(r);
       quorvel_element_remove_namespace_definition(c, "p");
       quorvel_element_add_namespace_definition(c, "p", "urn:x");
     },
     "<r xmlns:q=\"urn:b\"><c xmlns:p=\"urn:x\" q:a=\"1\"/></r>"},
    {"made prefixes skip those in scope", "<r xmlns:ns0=\"urn:n\"><c xmlns:p=\"urn:b\" p:a=\"1\"/></r>",
     [](QuorvelElement *r) {
       // Since r uses ns0 for urn:n, taking it again on c would hide that binding; the next free
       // number gives ns1.
       QuorvelElement *c = quorvel_element_first_child_any(r);
       quorvel_element_remove_namespace_definition(c, "p");
       quorvel_element_add_namespace_definition(c, "p", "urn:x");
     },
     "<r xmlns:ns0=\"urn:n\"><c xmlns:p=\"urn:x\" xmlns:ns1=\"urn:b\" ns1:a=\"1\"/></r>"},
};

TEST(NamespaceMoves, AttributesWhosePrefixIsTakenAreWrittenUnderAnother) {
  for (const TakenPrefixCase &c : kTakenPrefixes) {
    SCOPED_TRACE(c.name);
    DocPtr doc = parse_text(c.text);
    QuorvelElement *root = quorvel_document_root(doc.get());
    c.edit(root);
    const std::string written = serialized(doc.get());
    EXPECT_EQ(written, c.written);
    DocPtr again = parse_text(written.c_str());
    ASSERT_TRUE(again);
    // Compares against the edited tree, whose attribute still has its old prefix; this works
    // because expanded_names drops attribute prefixes.
    EXPECT_EQ(expanded_names(quorvel_document_root(again.get())), expanded_names(root));
  }
}

// Walking to the root for every new element would take about 200 million steps in total for 20,000
// levels.
TEST(NamespaceMoves, DeepChainsResolveFromTheirParents) {
  // Every element asks for its namespace as it is made: each answer comes
  // from its parent's, not from a walk to the root.
  constexpr int kDepth = 20000;
  DocPtr doc = parse_text("<r xmlns=\"urn:d\"/>");
  QuorvelElement *e = quorvel_document_root(doc.get());
  for (int i = 0; i < kDepth; ++i) {
    e = quorvel_element_create_child(e, "x");
    // ASSERT stops at the first wrong level, so one fault does not produce thousands of messages.
    ASSERT_STREQ(quorvel_element_namespace(e), "urn:d");
  }
}

}  // namespace

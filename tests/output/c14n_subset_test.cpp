// Canonical XML of document subsets selected by XPath, and the xml:*
// attributes an element takes from the ancestors the subset leaves out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::take_string;

constexpr const char *kMerlinPrefixes[] = {"bar", "http://example.org/bar", "baz", "http://example.org/baz",
                                           "foo", "http://example.org/foo"};

std::string read_data(const std::string &name) {
  std::ifstream file(std::string(QUORVEL_TEST_DATA_DIR) + "/c14n_subsets/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string canonical(QuorvelDocument *doc, const char *expression, int32_t mode, int32_t comments = 0,
                      const char *const *inclusive = nullptr) {
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(kMerlinPrefixes, 3);
  char *text = quorvel_c14n_canonicalize_xpath(doc, expression, ns, mode, inclusive, comments);
  quorvel_xpath_ns_set_free(ns);
  return text ? take_string(text) : std::string("(NULL)");
}

DocPtr parse_data(const std::string &name) {
  const std::string text = read_data(name);
  return DocPtr(quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_DTD_DEFAULTS, nullptr));
}

#define SUBSET(condition) "(//. | //@* | //namespace::*)[" condition "]"

// Selections of the merlin vectors: text, elements and the namespace nodes
// an element uses, foo:Something left out; namespace nodes only; text,
// named elements and the default namespace on alternate elements.
constexpr const char *kUsedNamespaceNodes =
    SUBSET("ancestor-or-self::bar:Something and not(self::foo:Something) and (self::text() or namespace-uri() != "
           "'' or string(self::node()) = namespace-uri(parent::node()))");
constexpr const char *kNamespaceNodesOnly =
    SUBSET("ancestor-or-self::bar:Something and (count(parent::node()/namespace::*) = "
           "count(parent::node()/namespace::* | self::node()))");
constexpr const char *kDefaultOnAlternateElements =
    SUBSET("ancestor-or-self::bar:Something and (self::text() or namespace-uri() != '' or (name() = '' and "
           "count(ancestor-or-self::node()) mod 2 = 1))");

// Vectors whose selections keep namespace nodes apart from their elements
// and elements apart from their parents.
TEST(CanonicalSubset, Vectors) {
  const char *const default_only[] = {"#default", nullptr};
  const struct {
    const char *input;
    const char *expected;
    int32_t mode;
    int32_t comments;
    const char *const *inclusive;
    const char *expression;
  } cases[] = {
      {"merlin.xml", "merlin-03.inclusive.out", QUORVEL_C14N_INCLUSIVE, 0, nullptr, kUsedNamespaceNodes},
      {"merlin.xml", "merlin-06.inclusive.out", QUORVEL_C14N_INCLUSIVE, 0, nullptr, kNamespaceNodesOnly},
      {"merlin.xml", "merlin-08.inclusive.out", QUORVEL_C14N_INCLUSIVE, 0, nullptr, kDefaultOnAlternateElements},
      {"merlin.xml", "merlin-21.exclusive.out", QUORVEL_C14N_EXCLUSIVE, 0, default_only, kUsedNamespaceNodes},
      {"merlin.xml", "merlin-24.exclusive.out", QUORVEL_C14N_EXCLUSIVE, 0, default_only, kNamespaceNodesOnly},
      {"merlin.xml", "merlin-26.exclusive.out", QUORVEL_C14N_EXCLUSIVE, 0, default_only, kDefaultOnAlternateElements},
      {"example-7.xml", "example-7.with-comments.out", QUORVEL_C14N_INCLUSIVE, 1, nullptr,
       "(//. | //@* | //namespace::*)[self::*[local-name() = 'e1'] or (parent::*[local-name() = 'e1'] and "
       "not(self::text() or self::e2)) or count(id('E3') | ancestor-or-self::node()) = "
       "count(ancestor-or-self::node())]"},
      {"test-3.xml", "test-3.inclusive.out", QUORVEL_C14N_INCLUSIVE, 0, nullptr, SUBSET("ancestor-or-self::e6")},
  };
  for (const auto &c : cases) {
    DocPtr doc = parse_data(c.input);
    ASSERT_NE(doc, nullptr) << c.input;
    EXPECT_EQ(canonical(doc.get(), c.expression, c.mode, c.comments, c.inclusive), read_data(c.expected))
        << c.expected;
  }
}

// Small subsets: what is written of elements, attributes, namespace nodes
// and leaves the selection holds or leaves out.
TEST(CanonicalSubset, WhatTheSelectionHolds) {
  const struct {
    const char *input;
    const char *expression;
    int32_t mode;
    const char *expected;
  } cases[] = {
      // Leaves alone: text concatenated, a run of text and CDATA as one.
      {"<r>a<![CDATA[<b>]]>c<e>d</e><?p x?></r>", "//text()", 0, "a&lt;b&gt;cd"},
      {"<r>a<![CDATA[<b>]]>c<e>d</e><?p x?></r>", "//e | //processing-instruction()", 0, "<e></e><?p x?>"},
      // An attribute the selection leaves out is not written.
      {"<r a='1' b='2'/>", "/r | /r/@b", 0, "<r b=\"2\"></r>"},
      // Attributes without their element are written on their own.
      {"<r a='1' b='2'/>", "//@*", 0, " a=\"1\" b=\"2\""},
      // An element whose parent is left out takes the nearest xml:*
      // attributes of the ancestors (its own hide them), inclusive only.
      {"<r xml:lang='en' xml:space='preserve'><m xml:lang='fr'><e xml:space='default' z='1'/></m></r>",
       "//e | //e/@*", 0, "<e z=\"1\" xml:lang=\"fr\" xml:space=\"default\"></e>"},
      {"<r xml:lang='en'><m><e/></m></r>", "//e", 1, "<e></e>"},
      {"<r xml:lang='en'><m><e/></m></r>", "//m | //e", 0, "<m xml:lang=\"en\"><e></e></m>"},
      // Inclusive: a namespace node is written unless the nearest output
      // ancestor holds it; xmlns="" only below an output default.
      {"<r xmlns='urn:d' xmlns:p='urn:p'><m><e/></m></r>", "//* | //namespace::*", 0,
       "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><m><e></e></m></r>"},
      {"<r xmlns='urn:d' xmlns:p='urn:p'><m><e/></m></r>",
       "//* | /*/namespace::* | //*[local-name() = 'e']/namespace::p", 0,
       "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><m xmlns=\"\"><e xmlns:p=\"urn:p\"></e></m></r>"},
      // The namespace nodes of an element left out are written where it
      // stands, unless the nearest output ancestor holds the same.
      {"<r xmlns='urn:d' xmlns:p='urn:p'><m><e/></m></r>", "/* | //*[local-name() = 'e'] | //namespace::*", 0,
       "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><e></e></r>"},
      {"<r xmlns='urn:d'><m xmlns:p='urn:p'><e/></m></r>", "/* | //*[local-name() = 'e'] | //namespace::*", 0,
       "<r xmlns=\"urn:d\"> xmlns:p=\"urn:p\"<e xmlns:p=\"urn:p\"></e></r>"},
      // Exclusive: only the namespaces an element visibly uses.
      {"<r xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:q'><p:m q:a='1'><e/></p:m></r>",
       "//* | //@* | //namespace::*", 1,
       "<r xmlns=\"urn:d\"><p:m xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:a=\"1\"><e></e></p:m></r>"},
      {"<r xmlns='urn:d' xmlns:p='urn:p'><p:m><e/></p:m></r>", "//* | //p:m/namespace::*", 1,
       "<r><p:m xmlns:p=\"urn:p\"><e></e></p:m></r>"},
      // Top-level instructions and comments keep their line feeds.
      {"<?a?><!--c--><r/><?b?>", "/processing-instruction() | /comment() | /r", 0, "<?a?>\n<r></r>\n<?b?>"},
      {"<?a?><!--c--><r/><?b?>", "/processing-instruction()[1]", 0, "<?a?>\n"},
  };
  for (const auto &c : cases) {
    DocPtr doc = parse_text(c.input);
    ASSERT_NE(doc, nullptr) << c.input;
    const char *pairs[] = {"p", "urn:p"};
    QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
    char *text = quorvel_c14n_canonicalize_xpath(doc.get(), c.expression, ns, c.mode, nullptr, 0);
    quorvel_xpath_ns_set_free(ns);
    EXPECT_EQ(text ? take_string(text) : "(NULL)", c.expected) << c.input << " " << c.expression;
  }
}

// The whole document selected gives the document's canonical form; a
// selection of all of an element's subtree gives the subtree's.
TEST(CanonicalSubset, WholeSelectionsAgreeWithTheDocumentAndSubtreeForms) {
  const std::string merlin = read_data("merlin.xml");
  DocPtr doc(quorvel_parse_string(merlin.data(), merlin.size(), nullptr));
  ASSERT_NE(doc, nullptr);
  for (int32_t mode : {QUORVEL_C14N_INCLUSIVE, QUORVEL_C14N_EXCLUSIVE}) {
    for (int32_t comments : {0, 1}) {
      EXPECT_EQ(canonical(doc.get(), "//. | //@* | //namespace::* | //comment()", mode, comments),
                take_string(quorvel_c14n_canonicalize_ex(doc.get(), nullptr, mode, nullptr, comments)));
      QuorvelElement *part = quorvel_element_first_child_any(quorvel_document_root(doc.get()));
      EXPECT_EQ(canonical(doc.get(), SUBSET("ancestor-or-self::bar:Something[not(ancestor::bar:Something)]"), mode,
                          comments),
                take_string(quorvel_c14n_canonicalize_subtree_ex(part, nullptr, mode, nullptr, comments)));
    }
  }
}

TEST(CanonicalSubset, SubtreeTakesTheAncestorsXmlAttributes) {
  DocPtr doc = parse_text("<r xml:lang='en' xml:space='preserve' a='1'><m xml:space='default'><e b='2'/></m></r>");
  QuorvelElement *m = quorvel_element_first_child_any(quorvel_document_root(doc.get()));
  QuorvelElement *e = quorvel_element_first_child_any(m);
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_subtree(e)), "<e b=\"2\" xml:lang=\"en\" xml:space=\"default\"></e>");
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_subtree_ex(e, nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0)),
            "<e b=\"2\"></e>");
}

// Exclusive canonicalization of an element the subset leaves out: its
// namespace nodes are rendered only for the InclusiveNamespaces prefixes
// (treated as Canonical XML treats them), never for what it visibly uses,
// and not where the output ancestors rendered the same binding; its
// attributes are written all the same.
TEST(CanonicalSubset, ExclusiveNamespacesOfAnElementLeftOut) {
  const char *const none[] = {nullptr};
  const char *const p_q[] = {"p", "q", nullptr};
  const char *const with_default[] = {"#default", nullptr};
  const char *const p_only[] = {"p", nullptr};
  const char *const everything[] = {"#default", "p", "x", nullptr};
  constexpr const char *kOne = "<g id='n1'><p:g id='n2' xmlns:p='urn:p' xmlns='urn:d' p:a='x y'/></g>";
  constexpr const char *kRendered = "<p:g id='n1' xmlns:p='urn:p'><p:g id='n2' p:a='x'/></p:g>";
  constexpr const char *kRebound = "<p:g id='n1' xmlns:p='urn:p'><x:g id='n2' xmlns:x='urn:x' xmlns:p='urn:p2'/></p:g>";
  constexpr const char *kLeftOut = SUBSET("not(self::*) or @id != 'n2'");
  const struct {
    const char *input;
    const char *const *inclusive;
    const char *expected;
  } cases[] = {
      {kOne, none, "<g id=\"n1\"> id=\"n2\" p:a=\"x y\"</g>"},
      {kOne, p_q, "<g id=\"n1\"> xmlns:p=\"urn:p\" id=\"n2\" p:a=\"x y\"</g>"},
      {kOne, with_default, "<g id=\"n1\"> xmlns=\"urn:d\" id=\"n2\" p:a=\"x y\"</g>"},
      {kOne, everything, "<g id=\"n1\"> xmlns=\"urn:d\" xmlns:p=\"urn:p\" id=\"n2\" p:a=\"x y\"</g>"},
      // The output ancestor rendered p to the same URI: nothing to write.
      {kRendered, p_only, "<p:g xmlns:p=\"urn:p\" id=\"n1\"> id=\"n2\" p:a=\"x\"</p:g>"},
      {kRendered, none, "<p:g xmlns:p=\"urn:p\" id=\"n1\"> id=\"n2\" p:a=\"x\"</p:g>"},
      // Bound to another URI there, it is written; x only when listed.
      {kRebound, p_only, "<p:g xmlns:p=\"urn:p\" id=\"n1\"> xmlns:p=\"urn:p2\" id=\"n2\"</p:g>"},
      {kRebound, everything, "<p:g xmlns:p=\"urn:p\" id=\"n1\"> xmlns:p=\"urn:p2\" xmlns:x=\"urn:x\" id=\"n2\"</p:g>"},
      {kRebound, none, "<p:g xmlns:p=\"urn:p\" id=\"n1\"> id=\"n2\"</p:g>"},
  };
  for (const auto &c : cases) {
    DocPtr doc = parse_text(c.input);
    ASSERT_NE(doc, nullptr) << c.input;
    char *text = quorvel_c14n_canonicalize_xpath(doc.get(), kLeftOut, nullptr, QUORVEL_C14N_EXCLUSIVE, c.inclusive, 0);
    EXPECT_EQ(text ? take_string(text) : "(NULL)", c.expected) << c.input;
  }
}

TEST(CanonicalSubset, RefusalsGiveNull) {
  DocPtr doc = parse_text("<r/>");
  EXPECT_EQ(quorvel_c14n_canonicalize_xpath(nullptr, "/r", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(quorvel_c14n_canonicalize_xpath(doc.get(), nullptr, nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(quorvel_c14n_canonicalize_xpath(doc.get(), "/r[", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(quorvel_c14n_canonicalize_xpath(doc.get(), "count(/r)", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("node set"), std::string::npos);
  EXPECT_EQ(quorvel_c14n_canonicalize_nodeset(doc.get(), nullptr, 0, nullptr, 0), nullptr);
  // An empty selection writes nothing.
  EXPECT_EQ(take_string(quorvel_c14n_canonicalize_xpath(doc.get(), "/r/x", nullptr, 0, nullptr, 0)), "");
}

}  // namespace

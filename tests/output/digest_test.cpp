// Structural digest: the hash chain, the flags and the environment switch,
// stability under lazy attribute decoding, attributes of every prefix, and
// very deep trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "output/deep_tree.h"
#include "output/serialize_support.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;

constexpr uint64_t kPrime = 0x100000001B3ull;

QuorvelNode *root_node(QuorvelDocument *doc) { return quorvel_element_as_node(quorvel_document_root(doc)); }

uint64_t digest_of(std::string_view text, unsigned flags = 0) {
  DocPtr doc = parse_text(text);
  EXPECT_TRUE(doc) << text;
  return doc ? quorvel_node_digest(root_node(doc.get()), flags) : 0;
}

// Sets or clears an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) saved_ = old, had_ = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, saved_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char *name_;
  std::string saved_;
  bool had_ = false;
};

TEST(Digest, TextNodeFollowsTheHashChain) {
  DocPtr doc = parse_text("<r>a</r>");
  ASSERT_TRUE(doc);
  QuorvelNode *text = quorvel_node_first_child(root_node(doc.get()));
  ASSERT_EQ(quorvel_node_get_type(text), QUORVEL_NODE_TEXT);
  const uint64_t expected = (((0x9A627B00C5434B05ull ^ 2) * kPrime) ^ 0x61) * kPrime;
  EXPECT_EQ(quorvel_node_digest(text, 0), expected);
}

TEST(Digest, NullAndNodesWithoutDigest) {
  EXPECT_EQ(quorvel_node_digest(nullptr, 0), 0u);
  DocPtr doc = parse_text("<r/>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(quorvel_node_digest(quorvel_document_node(doc.get()), 0), 0u);
  QuorvelNode *ref = quorvel_entity_ref_node_create(doc.get(), "e");
  ASSERT_TRUE(ref);
  EXPECT_EQ(quorvel_node_digest(ref, 0), 0u);
  // As a child an entity reference contributes the number 0, which still
  // counts as a child.
  const uint64_t bare = quorvel_node_digest(root_node(doc.get()), 0);
  ASSERT_EQ(quorvel_element_append_child(quorvel_document_root(doc.get()), ref), QUORVEL_OK);
  EXPECT_NE(quorvel_node_digest(root_node(doc.get()), 0), bare);
}

TEST(Digest, EmptyAndAbsentCommentAgree) {
  DocPtr doc = parse_text("<r/>");
  ASSERT_TRUE(doc);
  QuorvelNode *empty = quorvel_comment_node_create(doc.get(), "");
  QuorvelNode *absent = quorvel_comment_node_create(doc.get(), nullptr);
  ASSERT_TRUE(empty && absent);
  EXPECT_EQ(quorvel_node_digest(empty, 0), quorvel_node_digest(absent, 0));
}

TEST(Digest, AttributeOrderByFlagAndEnvironment) {
  const std::string ab = "<r a='1' b='2'/>", ba = "<r b='2' a='1'/>";
  struct Case {
    const char *env;  // NULL: unset
    unsigned flags;
    bool equal;
  } cases[] = {
      {nullptr, 0, true}, {nullptr, QUORVEL_DIGEST_KEEP_ATTR_ORDER, false}, {"1", 0, false},
      {"yes", 0, false},  {"0", 0, true},                                   {"", 0, true},
  };
  for (const Case &c : cases) {
    ScopedEnv env("QUORVEL_DIGEST_ATTR_ORDER", c.env);
    EXPECT_EQ(digest_of(ab, c.flags) == digest_of(ba, c.flags), c.equal)
        << "env " << (c.env ? c.env : "unset") << " flags " << c.flags;
  }
}

TEST(Digest, BlankTextChildrenCountUnlessSkipped) {
  const std::string with = "<r><a/> \n\t<b/></r>", without = "<r><a/><b/></r>";
  EXPECT_NE(digest_of(with), digest_of(without));
  EXPECT_EQ(digest_of(with, QUORVEL_DIGEST_SKIP_BLANK_TEXT), digest_of(without, QUORVEL_DIGEST_SKIP_BLANK_TEXT));
  // Text with content still counts.
  EXPECT_NE(digest_of("<r><a/> x <b/></r>", QUORVEL_DIGEST_SKIP_BLANK_TEXT),
            digest_of(without, QUORVEL_DIGEST_SKIP_BLANK_TEXT));
}

TEST(Digest, DistinguishesWhatSerializationDistinguishes) {
  struct Case {
    const char *a, *b;
  } differ[] = {
      {"<r/>", "<s/>"},
      {"<r x='1'/>", "<r x='2'/>"},
      {"<r x='1'/>", "<r y='1'/>"},
      {"<r>ab</r>", "<r>a<!---->b</r>"},
      {"<r><a/><b/></r>", "<r><b/><a/></r>"},
      {"<r><![CDATA[x]]></r>", "<r>x</r>"},
      {"<r><?p d?></r>", "<r><?p e?></r>"},
      {"<p:r xmlns:p='u'/>", "<p:r xmlns:p='v'/>"},
      {"<r xmlns='u'/>", "<r/>"},
      {"<r><a><b/></a></r>", "<r><a/><b/></r>"},
  };
  for (const Case &c : differ) EXPECT_NE(digest_of(c.a), digest_of(c.b)) << c.a << " vs " << c.b;
  struct Case equal[] = {
      {"<r xmlns:a='1' xmlns:b='2'/>", "<r xmlns:b='2' xmlns:a='1'/>"},
      {"<r p:x='1' xmlns:p='u' q:x='1' xmlns:q='v'/>", "<r xmlns:q='v' q:x='1' xmlns:p='u' p:x='1'/>"},
      {"<r x='&lt;'/>", "<r x='&#60;'/>"},
  };
  for (const Case &c : equal) EXPECT_EQ(digest_of(c.a), digest_of(c.b)) << c.a << " vs " << c.b;
}

TEST(Digest, SameTreeBuiltOrParsedAgrees) {
  DocPtr parsed = parse_text("<r k='v'><a>t</a><!--c--></r>");
  ASSERT_TRUE(parsed);
  DocPtr built(quorvel_document_create());
  QuorvelElement *r = quorvel_element_create(built.get(), "r");
  ASSERT_TRUE(r);
  ASSERT_EQ(quorvel_document_set_root(built.get(), r), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(r, "k", "v"), QUORVEL_OK);
  QuorvelElement *a = quorvel_element_create_child(r, "a");
  ASSERT_EQ(quorvel_element_set_text(a, "t"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(r, quorvel_comment_node_create(built.get(), "c")), QUORVEL_OK);
  EXPECT_EQ(quorvel_node_digest(root_node(parsed.get()), 0), quorvel_node_digest(root_node(built.get()), 0));
}

// Reading an attribute decodes a pending reference in place; the digest
// hashes decoded values, so it does not move.
TEST(Digest, StableWhenAttributeValuesAreDecoded) {
  DocPtr doc = parse_text("<r x='a&amp;b' y='&#65;'/>");
  ASSERT_TRUE(doc);
  const uint64_t before = quorvel_node_digest(root_node(doc.get()), 0);
  EXPECT_STREQ(quorvel_element_attribute(quorvel_document_root(doc.get()), "x"), "a&b");
  EXPECT_STREQ(quorvel_element_attribute(quorvel_document_root(doc.get()), "y"), "A");
  EXPECT_EQ(quorvel_node_digest(root_node(doc.get()), 0), before);
  EXPECT_EQ(before, digest_of("<r x='a&#38;b' y='A'/>"));
}

// A prefixed attribute takes part in the digest whether its prefix is bound
// or not, so changes to it are seen.
TEST(Digest, AttributesWithUnboundPrefixCount) {
  // Built detached: a placed element refuses a prefix bound nowhere.
  DocPtr doc(quorvel_document_create());
  QuorvelElement *r = quorvel_element_create(doc.get(), "r");
  const uint64_t bare = quorvel_node_digest(&r->header, 0);
  ASSERT_EQ(quorvel_element_set_attribute(r, "u:x", "1"), QUORVEL_OK);
  const uint64_t one = quorvel_node_digest(&r->header, 0);
  ASSERT_EQ(quorvel_element_set_attribute(r, "u:x", "2"), QUORVEL_OK);
  const uint64_t two = quorvel_node_digest(&r->header, 0);
  ASSERT_EQ(quorvel_document_set_root(doc.get(), r), QUORVEL_OK);
  EXPECT_EQ(quorvel_node_digest(root_node(doc.get()), 0), two);
  EXPECT_NE(bare, one);
  EXPECT_NE(one, two);
  // An unbound u:x is not the same as a bound one.
  EXPECT_NE(two, digest_of("<r u:x='2' xmlns:u='n'/>"));
}

// Memory for the walk or for many attribute rows may run out: the digest
// is then 0, never a value that could pass for another tree's.
TEST(Digest, AllocationFailures) {
  std::string text = "<r";
  for (int i = 0; i < 40; ++i) text += " a" + std::to_string(i) + "='v'";
  text += "><e><f><g/></f></e></r>";
  DocPtr doc = parse_text(text);
  ASSERT_TRUE(doc);
  const uint64_t expected = quorvel_node_digest(root_node(doc.get()), 0);
  ASSERT_NE(expected, 0u);
  long points = qvtest::run_with_alloc_failures([&](long n) {
    const uint64_t got = quorvel_node_digest(root_node(doc.get()), 0);
    EXPECT_TRUE(got == expected || (n != 0 && got == 0)) << "failure " << n;
  });
  EXPECT_GT(points, 0);
}

// A chain far deeper than any thread stack could recurse through.
TEST(Digest, VeryDeepTree) {
  constexpr int kDepth = 200000;
  DocPtr a = qvtest::deep_chain(kDepth, "x"), b = qvtest::deep_chain(kDepth, "x"), c = qvtest::deep_chain(kDepth, "y");
  ASSERT_TRUE(a && b && c);
  const uint64_t da = quorvel_node_digest(root_node(a.get()), 0);
  EXPECT_EQ(da, quorvel_node_digest(root_node(b.get()), 0));
  EXPECT_NE(da, quorvel_node_digest(root_node(c.get()), 0));
}

}  // namespace

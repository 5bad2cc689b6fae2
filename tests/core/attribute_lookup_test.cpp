// Attribute lookup: value storage, namespace declarations, prefixes resolved
// in scope, the name hash, decoding of pending references and the miss report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "attr_fixture.h"
#include "core/records/attribute.h"
#include "core/attributes/attribute_strings.h"

namespace {

using qvtest::AttrDoc;

// Checks how values are stored in the attribute record and how a name is resolved before its value
// is returned. quorvel_element_attribute resolves the prefix through the declarations in scope,
// while quorvel_element_get_attribute_by_name goes by the spelled name and so also reaches
// attributes that the first one hides. The decoding tests mark a record as pending, read it
// through different calls and then look at the mark again. The miss report is tested in a process
// of its own, because its limit counts per process.
constexpr const char *kUri = "urn:p";

TEST(AttributeValues, ShortValuesLiveInTheRecordLongerOnesAreCopies) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  ASSERT_EQ(quorvel_element_set_attribute(e, "seven", "1234567"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(e, "eight", "12345678"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(e, "none", nullptr), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(e, "empty", ""), QUORVEL_OK);

  QuorvelAttribute *seven = quorvel_element_get_attribute_by_name(e, "seven");
  QuorvelAttribute *eight = quorvel_element_get_attribute_by_name(e, "eight");
  ASSERT_NE(seven, nullptr);
  ASSERT_NE(eight, nullptr);
  // Seven characters and the terminator make eight bytes, which fit in the record. Eight
  // characters make nine and are stored as a copy outside it.
  EXPECT_TRUE(seven->value_length & kAttributeValueInPlace);
  EXPECT_FALSE(eight->value_length & kAttributeValueInPlace);
  // value_length also carries the in-place flag, so the length has to be read through this helper.
  EXPECT_EQ(attribute_value_length(eight), 8u);

  EXPECT_STREQ(quorvel_element_attribute(e, "seven"), "1234567");
  EXPECT_STREQ(quorvel_element_attribute(e, "eight"), "12345678");
  // A null value is stored as an empty one. Lookup returns an empty string for it and null only
  // for a missing name, so callers can tell the two apart.
  EXPECT_STREQ(quorvel_element_attribute(e, "none"), "");
  EXPECT_STREQ(quorvel_element_attribute(e, "empty"), "");
  EXPECT_STREQ(quorvel_element_attribute_value_at(e, 2), "");
  EXPECT_STREQ(quorvel_attribute_get_value(e, seven), "1234567");
  EXPECT_EQ(quorvel_element_attribute(e, "missing"), nullptr);
  EXPECT_EQ(quorvel_element_has_attribute(e, "none"), 1);
  EXPECT_EQ(quorvel_element_has_attribute(e, "missing"), 0);
}

TEST(AttributeLookup, NullsAndNonElementsFindNothing) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "a", "1");
  QuorvelNode *text = quorvel_text_node_create(t.d(), "a");
  auto *not_element = reinterpret_cast<QuorvelElement *>(text);
  EXPECT_EQ(quorvel_element_attribute(nullptr, "a"), nullptr);
  EXPECT_EQ(quorvel_element_attribute(t.element, nullptr), nullptr);
  EXPECT_EQ(quorvel_element_attribute(not_element, "a"), nullptr);
  // It is the missing name that makes this fail. A null URI on its own stands for the empty
  // namespace.
  EXPECT_EQ(quorvel_element_attribute_ns(t.element, nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_element_has_attribute_ns(nullptr, nullptr, "a"), 0);
  EXPECT_EQ(quorvel_element_get_attribute_by_name(t.element, ""), nullptr);
  EXPECT_EQ(quorvel_dom_attr_find(not_element, "a", 1), nullptr);
  EXPECT_EQ(quorvel_attribute_prefix(nullptr), nullptr);
  EXPECT_EQ(quorvel_attribute_namespace_uri(nullptr), nullptr);
}

TEST(AttributeLookup, NamespaceDeclarationsAreHiddenFromNameLookup) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  quorvel_element_set_attribute(e, "xmlns", "urn:default");
  quorvel_element_set_attribute(e, "xmlns:b", "urn:b");
  t.declare(e, "xmlns", "urn:silly");  // even a declared "xmlns" prefix resolves nothing
  // Lookup by name treats declarations as absent, while the calls by spelled name below still find
  // their records.
  EXPECT_EQ(quorvel_element_attribute(e, "xmlns"), nullptr);
  EXPECT_EQ(quorvel_element_attribute(e, "xmlns:b"), nullptr);
  EXPECT_EQ(quorvel_element_has_attribute(e, "xmlns:b"), 0);
  QuorvelAttribute *xmlns = quorvel_element_get_attribute_by_name(e, "xmlns");
  QuorvelAttribute *b = quorvel_element_get_attribute_by_name(e, "xmlns:b");
  ASSERT_NE(xmlns, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(quorvel_attribute_get_value(e, b), "urn:b");
  EXPECT_STREQ(quorvel_attribute_prefix(b), "xmlns");
  // The prefix can be read, but it leads to no URI, although "xmlns" was bound to urn:silly above.
  // The lookup by that URI therefore finds nothing either.
  EXPECT_EQ(quorvel_attribute_namespace_uri(b), nullptr);
  EXPECT_EQ(quorvel_element_attribute_ns(e, "urn:silly", "b"), nullptr);
}

TEST(AttributeLookup, XmlPrefixNeedsNoDeclaration) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "xml:lang", "en");
  EXPECT_STREQ(quorvel_element_attribute(t.element, "xml:lang"), "en");
  // Nothing on the element or its parents declares "xml", so the URI comes from a binding that is
  // built in.
  EXPECT_STREQ(quorvel_element_attribute_ns(t.element, kXmlNamespaceUri, "lang"), "en");
  QuorvelAttribute *lang = quorvel_element_get_attribute_by_name(t.element, "xml:lang");
  EXPECT_STREQ(quorvel_attribute_prefix(lang), "xml");
  EXPECT_STREQ(quorvel_attribute_namespace_uri(lang), kXmlNamespaceUri);
}

TEST(AttributeLookup, PrefixedNameIsFoundOnlyWhileItsPrefixIsInScope) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  // Set while p is bound (an unbound prefix is refused).
  EXPECT_EQ(quorvel_element_set_attribute(e, "p:a", "prefixed"), QUORVEL_ERROR_INVALID);
  t.declare(t.root, "p", kUri);
  ASSERT_EQ(quorvel_element_set_attribute(e, "p:a", "prefixed"), QUORVEL_OK);
  // The declaration going leaves the attribute its URI (as it leaves an
  // element's): no name is left with a prefix bound nowhere.
  ASSERT_EQ(quorvel_element_remove_namespace_definition(t.root, "p"), QUORVEL_OK);
  QuorvelAttribute *pa = quorvel_element_get_attribute_by_name(e, "p:a");
  ASSERT_NE(pa, nullptr);
  // The plain name must not match on the local part alone: "p:a" is in a namespace and "a" is not.
  EXPECT_EQ(quorvel_element_attribute(e, "a"), nullptr);
  // No declaration of p is left, so this match rests on the URI kept with the attribute.
  EXPECT_STREQ(quorvel_element_attribute_ns(e, kUri, "a"), "prefixed");
  EXPECT_STREQ(quorvel_attribute_namespace_uri(pa), kUri);
  EXPECT_STREQ(quorvel_attribute_prefix(pa), "p");
  // No element declares p any more, so the serializer has to write the declaration itself;
  // otherwise the output would use an unbound prefix. The returned string belongs to the caller
  // and is given back with quorvel_free_string.
  char *written = quorvel_element_serialize(e, nullptr);
  ASSERT_NE(written, nullptr) << quorvel_last_error();
  EXPECT_NE(std::string(written).find(std::string("xmlns:p=\"") + kUri + "\""), std::string::npos) << written;
  quorvel_free_string(written);

  // Set again where p is bound, the attribute takes its namespace from the
  // declarations in scope.
  ASSERT_EQ(quorvel_element_remove_attribute(e, "p:a"), QUORVEL_OK);
  t.declare(t.root, "p", kUri);  // on the parent: in scope for the child
  ASSERT_EQ(quorvel_element_set_attribute(e, "p:a", "prefixed"), QUORVEL_OK);
  pa = quorvel_element_get_attribute_by_name(e, "p:a");
  ASSERT_NE(pa, nullptr);
  EXPECT_STREQ(quorvel_element_attribute(e, "p:a"), "prefixed");
  EXPECT_STREQ(quorvel_element_attribute_ns(e, kUri, "a"), "prefixed");
  EXPECT_EQ(quorvel_element_has_attribute_ns(e, kUri, "a"), 1);
  EXPECT_EQ(quorvel_element_attribute_ns(e, "urn:other", "a"), nullptr);
  // A null URI asks for attributes in no namespace, so the prefixed one must not answer.
  EXPECT_EQ(quorvel_element_attribute_ns(e, nullptr, "a"), nullptr);
  EXPECT_STREQ(quorvel_attribute_namespace_uri(pa), kUri);
  // Another prefix bound to the same URI names the same attribute.
  t.declare(e, "q", kUri);
  // The lookup turns q into its URI and then compares URI and local name, so it does not matter
  // that the attribute is spelled "p:a".
  EXPECT_STREQ(quorvel_element_attribute(e, "q:a"), "prefixed");
  // A nearer declaration of p to another URI hides the outer one: the
  // attribute moves to that namespace.
  t.declare(e, "p", "urn:near");
  EXPECT_STREQ(quorvel_element_attribute(e, "p:a"), "prefixed");
  EXPECT_STREQ(quorvel_element_attribute_ns(e, "urn:near", "a"), "prefixed");
  EXPECT_EQ(quorvel_element_attribute_ns(e, kUri, "a"), nullptr);
  // q still stands for the outer URI, but the attribute now belongs to urn:near, so no "a" is left
  // there.
  EXPECT_EQ(quorvel_element_attribute(e, "q:a"), nullptr);

  // Unprefixed attributes answer plain names and the empty namespace only.
  quorvel_element_set_attribute(e, "a", "plain");
  // Two attributes with the local name "a" are now on the element, and the plain name has to pick
  // the one without a prefix.
  EXPECT_STREQ(quorvel_element_attribute(e, "a"), "plain");
  EXPECT_STREQ(quorvel_element_attribute_ns(e, "", "a"), "plain");
  EXPECT_STREQ(quorvel_element_attribute_ns(e, nullptr, "a"), "plain");
}

TEST(AttributeLookup, PrefixesOfSixtyFourBytesAreNotResolved) {
  AttrDoc t;
  // 63 bytes is the longest prefix that is resolved; one byte more and the lookup finds nothing,
  // although both prefixes are declared alike.
  const std::string p63(63, 'p');
  const std::string p64(64, 'p');
  t.declare(t.root, p63.c_str(), kUri);
  t.declare(t.root, p64.c_str(), kUri);
  quorvel_element_set_attribute(t.element, qvtest::joined(p63, ":a").c_str(), "63");
  quorvel_element_set_attribute(t.element, qvtest::joined(p64, ":b").c_str(), "64");
  EXPECT_STREQ(quorvel_element_attribute(t.element, qvtest::joined(p63, ":a").c_str()), "63");
  EXPECT_EQ(quorvel_element_attribute(t.element, qvtest::joined(p64, ":b").c_str()), nullptr);
  // An empty prefix is not taken as a plain name, nor as a match for the part behind the colon.
  EXPECT_EQ(quorvel_element_attribute(t.element, ":b"), nullptr);
}

TEST(AttributeLookup, TheNameHashFollowsItsDefinitionAndIsFilledInLazily) {
  EXPECT_EQ(attribute_name_hash("", 0), 0x331C);
  for (const char *name : {"a", "id", "xml:lang", "a-much-longer-attribute-name"}) {
    uint16_t hash = attribute_name_hash(name, std::strlen(name));
    // A hash of zero would look like one that has not been computed yet, and the top bit has to
    // stay clear because the same field also holds the pending flag.
    EXPECT_NE(hash, 0);
    EXPECT_EQ(hash & 0x8000, 0);
  }
  AttrDoc t;
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "bulk", 4, "v", 1, t.d()->pool), QUORVEL_OK);
  QuorvelAttribute *a = quorvel_element_first_attribute(t.element);
  a->hash = kAttributePending;  // as a parser leaves it: no hash yet, value pending
  EXPECT_STREQ(quorvel_element_attribute(t.element, "bulk"), "v");
  // Equality proves two things: the hash was computed during the lookup, and the pending flag went
  // away when the value was read.
  EXPECT_EQ(a->hash, attribute_name_hash("bulk", 4));
}

// A value as a parser leaves it: raw text, marked pending.
QuorvelAttribute *pending(AttrDoc &t, const char *name, const char *raw) {
  quorvel_element_set_attribute(t.element, name, raw);
  QuorvelAttribute *a = quorvel_element_get_attribute_by_name(t.element, name);
  // The flag is added with a bitwise or, so the hash already in the field survives. Assigning it
  // would also wipe the hash.
  a->hash |= kAttributePending;
  return a;
}

TEST(AttributeDecoding, PendingReferencesAreDecodedOnceByEveryReader) {
  AttrDoc t;
  QuorvelElement *e = t.element;
  QuorvelAttribute *a = pending(t, "a", "a&amp;b");
  pending(t, "b", "x&lt;y");
  pending(t, "c", "c&#65;d");
  EXPECT_STREQ(quorvel_element_attribute(e, "a"), "a&b");
  // The cleared flag keeps the text from being decoded again, which would change a value whose
  // decoded form itself looks like a reference.
  EXPECT_FALSE(a->hash & kAttributePending);
  EXPECT_STREQ(quorvel_element_attribute_value_at(e, 1), "x<y");
  const char *values[3] = {};
  ASSERT_EQ(quorvel_element_attribute_pairs(e, nullptr, values, nullptr, 3), 3u);
  // The three values were read in three ways: by name, by position and through the pairs. The
  // numeric reference 65 is the letter A.
  EXPECT_STREQ(values[2], "cAd");

  AttrDoc s;
  pending(s, "v", "a&amp;b");
  char names[16], vals[16];
  int64_t name_offsets[2], value_offsets[2];
  ASSERT_EQ(quorvel_element_attributes_snapshot(s.element, names, sizeof names, name_offsets, vals, sizeof vals,
                                                value_offsets, nullptr, 0, nullptr, nullptr, 0, nullptr),
            0);
  EXPECT_STREQ(vals, "a&b");
  // Three decoded characters and a terminator. The raw text has seven characters and would have
  // given 8, so decoding has to come before measuring.
  EXPECT_EQ(value_offsets[1], 4);
}

TEST(AttributeDecoding, ARefusedDecodeReadsRawAndStaysPending) {
  AttrDoc t;
  QuorvelAttribute *a = pending(t, "a", "x&unknown;y");
  // Strict mode makes the decoder refuse the unknown reference. The setting takes no document and
  // outlasts this one, so it is switched off again at the end.
  quorvel_set_strict_mode(1);
  EXPECT_STREQ(quorvel_element_attribute(t.element, "a"), "x&unknown;y");
  // The flag stays set, so the raw text is not mistaken for a decoded value.
  EXPECT_TRUE(a->hash & kAttributePending);
  quorvel_set_strict_mode(0);
}

TEST(AttributeDecoding, FinalizingDecodesValuesAndMaterializesPrefixes) {
  AttrDoc t;
  QuorvelAttribute *a = pending(t, "a", "1&amp;2");
  // The builder's call accepts a prefix that nothing declares, where quorvel_element_set_attribute
  // would refuse it.
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "p:x", 3, "v", 1, t.d()->pool), QUORVEL_OK);
  QuorvelAttribute *px = quorvel_element_get_attribute_by_name(t.element, "p:x");
  px->prefix = 0;  // as a parser may leave it
  EXPECT_EQ(quorvel_document_finalize_strings(t.d()), 1);
  // No value was read after the mark was set, so it was finalizing that decoded it.
  EXPECT_FALSE(a->hash & kAttributePending);
  EXPECT_STREQ(attribute_stored_value(a), "1&2");
  EXPECT_STREQ(quorvel_attribute_prefix(px), "p");
  EXPECT_EQ(attribute_prefix_info(px)->owner, t.element);
}

// Runs six failing lookups (after two that must not be reported) in a
// fresh process with the report switched on; exits with the number of
// report headers written, or 100 when a line is malformed.
void count_miss_reports() {
  std::FILE *capture = std::tmpfile();
  // Redirects the descriptor itself, so whatever the library writes to stderr ends up in the
  // temporary file. Exit code 101 keeps a failed setup apart from a malformed line and from a
  // count.
  if (!capture || dup2(fileno(capture), STDERR_FILENO) < 0) std::_Exit(101);
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "present", "1");
  // A declaration name and an unbound prefix both miss without a report, so they must neither
  // print nor use up the limit.
  quorvel_element_attribute(t.element, "xmlns");
  quorvel_element_attribute(t.element, "unbound:a");
  for (int i = 0; i < 6; ++i) quorvel_element_attribute(t.element, "missing");
  // The flush has to come before the rewind, so that all the text is in the file when reading
  // starts from the top.
  std::fflush(stderr);
  std::rewind(capture);
  char line[512];
  int headers = 0;
  while (std::fgets(line, sizeof line, capture)) {
    std::string text(line);
    if (text.rfind("[quorvel-attr-miss] elem=", 0) == 0) {
      // chain_len is 1 because the element holds only "present".
      if (text.find("needle='missing' chain_len=1\n") == std::string::npos) std::_Exit(100);
      ++headers;
    } else if (text.rfind("  attr[0] addr=", 0) != 0 || text.find("len=7 bytes='present' hash15=") == std::string::npos ||
               text.find(" entities=0\n") == std::string::npos) {
      // A line that is neither a header nor the one expected attribute line ends the run, so stray
      // output is not passed over.
      std::_Exit(100);
    }
  }
  // The exit code is how the count reaches the parent process. Leaving through _Exit also skips
  // the remaining cleanup.
  std::_Exit(headers);
}

TEST(AttributeMissReportDeathTest, AtMostFiveReportsPerProcess) {
  // In this style the child runs the test program from the start, so its report count begins at
  // zero and it reads the environment anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set before the child starts, which inherits it, and removed afterwards so that later tests run
  // without the report.
  setenv("QUORVEL_DEBUG_ATTR_MISS", "1", 1);
  EXPECT_EXIT(count_miss_reports(), ::testing::ExitedWithCode(5), "");
  unsetenv("QUORVEL_DEBUG_ATTR_MISS");
}

}  // namespace

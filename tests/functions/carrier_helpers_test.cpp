// The map builder, map and array readers, item texts of whole results and
// document anchoring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "support/alloc_failure.h"
#include "xpath/front/ast.h"
#include "xpath/values/carrier_format.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath_eval_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Takes ownership of the text: it is copied and then released with rt_free. A null pointer becomes
// "<null>", so that a missing value can be told from an empty one.
std::string take(char *text) {
  std::string s = text ? text : "<null>";
  qv::rt_free(text);
  return s;
}

// Adds the pairs in the given order without checking for repeated keys, so tests can build maps
// with duplicates. The builder lives on the stack, so its entries are freed here rather than by
// xpath_map_builder_finish.
std::string encode(const Pairs &pairs) {
  XPathMapBuilder b{};
  for (const auto &[k, v] : pairs) xpath_map_builder_add(&b, k.c_str(), v.c_str());
  std::string text = take(xpath_map_encode(&b));
  map_entries_free(&b);
  return text;
}

// A one-item node-set result holding a carrier with the text.
QuorvelXPathResult *carrier_result(const std::string &text) {
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NODESET);
  r->value.nodes = xpath_nodeset_new();
  r->value.nodes->owns_carriers = 1;
  xpath_nodeset_add(r->value.nodes, as_segment_node(text.data(), text.size()));
  return r;
}

// The count starts at 99 on purpose: if a failing call left it untouched, the copy loop would run
// past the members. Callers get copies, and the originals are freed before returning.
std::vector<std::string> members_of(const std::string &text, int *ok) {
  char **members = nullptr;
  size_t count = 99;
  *ok = xpath_array_members_of(text.c_str(), &members, &count);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.emplace_back(members[i]);
  free_items(members, count);
  return out;
}

// An encoded map is the header \x03MAP followed, for each pair, by \x02, the key, \x01 and the
// value. An empty map is the header alone. Looking up a key with an empty value gives "", while an
// absent key, a null key or a null result gives null.
TEST(MapCarrier, EncodeAndLookup) {
  EXPECT_EQ(encode({}), "\x03MAP");
  std::string ab = encode({{"a", "1"}, {"b", ""}});
  // The literal is split because a hex escape swallows any hex digits that follow it: "\x02b"
  // would be read as one character. The length is 4 for the header, 4 for the pair a and 3 for the
  // pair b with its empty value.
  EXPECT_EQ(ab, std::string("\x03MAP\x02" "a\x01" "1\x02" "b\x01", 11));
  QuorvelXPathResult *r = carrier_result(ab);
  EXPECT_EQ(take(xpath_map_lookup_result(r, "b")), "");
  EXPECT_EQ(take(xpath_map_lookup_result(r, "a")), "1");
  EXPECT_EQ(take(xpath_map_lookup_result(r, "c")), "<null>");
  EXPECT_EQ(take(xpath_map_lookup_result(r, nullptr)), "<null>");
  xpath_result_free(r);
  // Encoding keeps both entries of a repeated key, and the lookup answers with the first.
  r = carrier_result(encode({{"k", "first"}, {"k", "second"}}));
  EXPECT_EQ(take(xpath_map_lookup_result(r, "k")), "first");
  xpath_result_free(r);
  r = carrier_result(encode({}));
  EXPECT_EQ(take(xpath_map_lookup_result(r, "a")), "<null>");
  xpath_result_free(r);
  EXPECT_EQ(take(xpath_map_lookup_result(nullptr, "a")), "<null>");
}

// A value that is itself a map reads back whole through the field escape.
TEST(MapCarrier, NestedValueRoundTrip) {
  std::string inner = encode({{"x", "1"}, {"y", "2"}});
  std::string outer = encode({{"m", inner}, {"n", "plain"}});
  QuorvelXPathResult *r = carrier_result(outer);
  EXPECT_EQ(take(xpath_map_lookup_result(r, "m")), inner);
  EXPECT_EQ(take(xpath_map_lookup_result(r, "n")), "plain");
  xpath_result_free(r);
  XPathMapBuilder b{};
  // The inner map contains the same separator bytes as the outer one. Unless they were escaped,
  // decoding would find more than two entries.
  ASSERT_TRUE(map_entries_decode(&b, outer.c_str()));
  ASSERT_EQ(b.count, 2u);
  EXPECT_EQ(std::string(b.values[0]), inner);
  map_entries_free(&b);
}

// A null value is stored as an empty string, whereas a null key or a null builder is ignored, so
// one entry remains.
TEST(MapCarrier, FinishGivesOneOwnedCarrier) {
  // The builder comes from the heap because finish takes it over: the test does not touch or free
  // b afterwards.
  auto *b = static_cast<XPathMapBuilder *>(qv::rt_calloc(1, sizeof(XPathMapBuilder)));
  xpath_map_builder_add(b, "k", nullptr);
  xpath_map_builder_add(b, nullptr, "ignored");
  xpath_map_builder_add(nullptr, "k", "v");
  QuorvelXPathResult *r = xpath_map_builder_finish(b);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->kind, QUORVEL_XPATH_NODESET);
  ASSERT_EQ(r->value.nodes->count, 1u);
  EXPECT_TRUE(r->value.nodes->owns_carriers);
  EXPECT_TRUE(r->value.nodes->sequence);
  EXPECT_EQ(std::string(as_carrier(r->value.nodes->items[0])->text), std::string("\x03MAP\x02k\x01", 7));
  xpath_result_free(r);
  EXPECT_EQ(xpath_map_builder_finish(nullptr), nullptr);
}

// A builder that could not store a pair keeps what it has and refuses to
// finish into a map with entries missing.
TEST(MapCarrier, BuilderUnderAllocationFailure) {
  qvtest::run_with_alloc_failures([](long failing) {
    auto *b = static_cast<XPathMapBuilder *>(qv::rt_calloc(1, sizeof(XPathMapBuilder)));
    // The builder's own allocation can be the one that fails, and then there is nothing to test.
    if (!b) return;
    char key[16];
    for (int i = 1; i <= 20; ++i) {
      std::snprintf(key, sizeof key, "%d", i);
      xpath_map_builder_add(b, key, "v");
    }
    // A builder may be marked failed only in a run where an allocation was made to fail. The pairs
    // stored before that must still be intact, and fewer than 20.
    if (b->failed) {
      EXPECT_GT(failing, 0);
      EXPECT_LT(b->count, 20u);
      for (uint64_t i = 0; i < b->count; ++i) EXPECT_STREQ(b->values[i], "v");
    } else {
      EXPECT_EQ(b->count, 20u);
    }
    // Read before finish, since the builder is gone after that call.
    bool lost = b->failed;
    QuorvelXPathResult *r = xpath_map_builder_finish(b);
    if (lost) {
      EXPECT_EQ(r, nullptr);
    }
    if (r) {
      char **members = nullptr;
      size_t count = 0;
      // The keys 1 to 20 are consecutive positions, so the array reader can count the entries. It
      // allocates too and may fail itself, so the count is checked only when it succeeds.
      if (xpath_array_members_of(as_carrier(r->value.nodes->items[0])->text, &members, &count)) {
        EXPECT_EQ(count, 20u);
      }
      free_items(members, count);
    }
    xpath_result_free(r);
  });
}

// A map reads as an array when its keys are the positions 1 to n in any order: {2: b, 1: a} gives
// a, b. A repeated position, a gap or a key that is no number makes the reader fail. The spellings
// "+1", " 2" and "01" count as 1, 2 and 1, and a member that is an empty map adds nothing to the
// list.
TEST(ArrayMembers, KeysAndExpansion) {
  const struct {
    Pairs entries;
    int ok;
    std::vector<std::string> members;
  } cases[] = {
      {{{"2", "b"}, {"1", "a"}}, 1, {"a", "b"}},
      {{{"1", "a"}, {"1", "b"}}, 0, {}},
      {{{"1", "a"}, {"3", "b"}}, 0, {}},
      {{{"1", "a"}, {"x", "b"}}, 0, {}},
      {{{"+1", "a"}, {" 2", "b"}}, 1, {"a", "b"}},
      {{{"01", "a"}}, 1, {"a"}},
      {{{"1", "a"}, {"2", "\x03MAP"}, {"3", "c"}}, 1, {"a", "c"}},
      {{}, 1, {}},
  };
  for (const auto &c : cases) {
    int ok = -1;
    std::vector<std::string> got = members_of(encode(c.entries), &ok);
    EXPECT_EQ(ok, c.ok) << c.entries.size();
    EXPECT_EQ(got, c.members);
  }
  int ok = -1;
  EXPECT_TRUE(members_of("plain", &ok).empty());
  EXPECT_EQ(ok, 0);
  // Starting from a made-up pointer and count shows that a failed call overwrites both, so callers
  // can pass them to free_items without a check.
  char **members = reinterpret_cast<char **>(1);
  size_t count = 5;
  EXPECT_EQ(xpath_array_members_of(nullptr, &members, &count), 0);
  EXPECT_EQ(members, nullptr);
  EXPECT_EQ(count, 0u);
}

// Arrays and sequences nested in members are flattened in place, at any
// depth, without recursion.
TEST(ArrayMembers, NestedMembersFlatten) {
  std::string inner = encode({{"1", "x"}, {"2", "y"}});
  std::string_view items[] = {"s1", "s2"};
  char *seq = xpath_carrier_sequence_encode(items, 2);
  std::string sequence = seq;
  qv::rt_free(seq);
  int ok = -1;
  EXPECT_EQ(members_of(encode({{"1", "a"}, {"2", inner}, {"3", sequence}}), &ok),
            (std::vector<std::string>{"a", "x", "y", "s1", "s2"}));
  EXPECT_EQ(ok, 1);
  std::string nested = "leaf";
  const int depth = 300;
  // Each pass wraps the previous text in another one-member array, so the reader has to go through
  // 300 levels to reach the single leaf.
  for (int i = 0; i < depth; ++i) nested = encode({{"1", nested}});
  EXPECT_EQ(members_of(nested, &ok), std::vector<std::string>{"leaf"});
  EXPECT_EQ(ok, 1);
}

// The answer is all or nothing: either the four members a, x, y and c, or a null list with a count
// of 0, never a shortened list.
TEST(ArrayMembers, UnderAllocationFailure) {
  std::string inner = encode({{"1", "x"}, {"2", "y"}});
  std::string text = encode({{"1", "a"}, {"2", inner}, {"3", "c"}});
  qvtest::run_with_alloc_failures([&](long) {
    char **members = nullptr;
    size_t count = 0;
    if (xpath_array_members_of(text.c_str(), &members, &count)) {
      ASSERT_EQ(count, 4u);
      EXPECT_STREQ(members[1], "x");
    } else {
      EXPECT_EQ(members, nullptr);
      EXPECT_EQ(count, 0u);
    }
    free_items(members, count);
  });
}

TEST(ItemText, WholeResults) {
  qvtest::EvalDoc d("<r>one<a/>two<b/></r>");
  EXPECT_EQ(take(fn_item_arg_string(nullptr)), std::string(kCarrierEmptySequence));
  QuorvelXPathResult *t = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  t->value.boolean = 1;
  EXPECT_EQ(take(fn_item_arg_string(t)), std::string(kCarrierTrue));
  t->value.boolean = 0;
  EXPECT_EQ(take(fn_item_arg_string(t)), std::string(kCarrierFalse));
  xpath_result_free(t);
  // The bound text begins with \x03, the byte that opens typed items such as \x03N2, so it must
  // come back with \x0F in front.
  d.bind_raw_string("marked", "\x03zz");
  const struct {
    const char *expr;
    std::string expected;  // "" with a prefix check below for node references
  } cases[] = {
      {"/r/nothing", std::string(kCarrierEmptySequence)},
      {"$marked", "\x0F\x03zz"},  // a plain text never reads as a typed item
      // A number keeps its kind (it used to travel as the text "2").
      {"1 + 1", "\x03N2"},
  };
  for (const auto &c : cases) {
    QuorvelXPathResult *r = d.eval(c.expr);
    ASSERT_NE(r, nullptr) << c.expr << ": " << d.error();
    EXPECT_EQ(take(fn_item_arg_string(r)), c.expected) << c.expr;
    quorvel_xpath_result_free(r);
  }
  // A text node travels as a reference to itself (it used to be flattened
  // to its string value).
  QuorvelXPathResult *text_node = quorvel_xpath_eval(d.doc(), nullptr, "/r/text()[1]");
  // rfind with position 0 looks at the start of the text and nowhere else, so this is a prefix
  // test.
  EXPECT_EQ(take(fn_item_arg_string(text_node)).rfind("\x03P", 0), 0u);
  quorvel_xpath_result_free(text_node);
  QuorvelXPathResult *one = quorvel_xpath_eval(d.doc(), nullptr, "/r/a");
  std::string ref = take(fn_item_arg_string(one));
  EXPECT_EQ(ref.size(), kCarrierNodeRefLength);
  EXPECT_EQ(ref.rfind("\x03P", 0), 0u);
  quorvel_xpath_result_free(one);
  QuorvelXPathResult *two = quorvel_xpath_eval(d.doc(), nullptr, "/r/*");
  std::string seq = take(fn_item_arg_string(two));
  char **items = nullptr;
  size_t count = 0;
  ASSERT_EQ(xpath_carrier_sequence_items(seq.c_str(), &items, &count), 1);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::string(items[0]), ref);
  EXPECT_EQ(std::strlen(items[1]), kCarrierNodeRefLength);
  free_items(items, count);
  quorvel_xpath_result_free(two);
  // Text nodes travel as references too: the sequence keeps all four items
  // (it used to be flattened to the first one's string value).
  QuorvelXPathResult *mixed = quorvel_xpath_eval(d.doc(), nullptr, "/r/node()");
  std::string all = take(fn_item_arg_string(mixed));
  ASSERT_EQ(xpath_carrier_sequence_items(all.c_str(), &items, &count), 1);
  // The four children are the text "one", the element a, the text "two" and the element b.
  EXPECT_EQ(count, 4u);
  free_items(items, count);
  quorvel_xpath_result_free(mixed);
}

// The first argument of a test function: a map built from the pairs in the
// running entry's user data.
QuorvelXPathResult *make_map(XPathEvalContext *, XPathAstNode **, size_t, void *user_data, int, int) {
  auto *b = static_cast<XPathMapBuilder *>(qv::rt_calloc(1, sizeof(XPathMapBuilder)));
  for (const auto &[k, v] : *static_cast<const Pairs *>(user_data)) xpath_map_builder_add(b, k.c_str(), v.c_str());
  return xpath_map_builder_finish(b);
}

// Runs array_members_arg on a call to mk, which builds its map from pairs when it is evaluated, so
// pairs must outlive the evaluation. The const_cast only fits the registration signature, as
// make_map does not change the pairs. The message and the members are copied out before the
// context is cleaned up.
std::vector<std::string> array_arg(const Pairs &pairs, bool *failed, std::string *message = nullptr) {
  XPathRegistry registry{};
  xpath_function_registry_register_ud(&registry, "mk", make_map, 0, 0, const_cast<Pairs *>(&pairs));
  XPathEvalContext ctx{};
  ctx.registry = &registry;
  // The registry is a local variable whose entries are freed by hand below, so the context must
  // not release it as its own.
  ctx.registry_borrowed = 1;
  XPathAstNode *call = ast_node_new(XPATH_AST_FUNCTION_CALL);
  call->text = qv::rt_strdup("mk");
  size_t count = 0;
  // The address of the single call node serves as an argument list of length 1.
  char **members = array_members_arg(&ctx, &call, 1, &count, failed);
  if (message != nullptr) *message = ctx.message;
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.emplace_back(members[i]);
  free_items(members, count);
  ast_node_free(call);
  xpath_context_cleanup(&ctx);
  qv::rt_free(registry.entries);
  return out;
}

TEST(ArrayMembers, ArgumentByPosition) {
  // A map, even one keyed by positions, is no array(*).
  bool failed = false;
  std::string message;
  // Even the keys 1 and 2, which xpath_array_members_of accepts as an array, are refused here,
  // because the argument is a map by type.
  for (const Pairs &pairs : {Pairs{{"1", "a"}, {"3", "c"}, {"x", "z"}}, Pairs{{"1", "a"}, {"2", "b"}}, Pairs{}}) {
    EXPECT_TRUE(array_arg(pairs, &failed, &message).empty());
    EXPECT_TRUE(failed);
    EXPECT_NE(message.find("XPTY0004"), std::string::npos) << message;
  }
  XPathEvalContext ctx{};
  size_t count = 7;
  // A null argument node is reported through failed and the message instead of being followed.
  XPathAstNode *none = nullptr;
  EXPECT_EQ(array_members_arg(&ctx, &none, 1, &count, &failed), nullptr);
  EXPECT_TRUE(failed);
  EXPECT_STREQ(ctx.message, "NULL AST node");
}

// Without a source document in the context there is nothing to attach to: the call returns -1 and
// the new document is freed, so the caller must not use it again. With a source it returns 0, and
// one source takes several documents in a row.
TEST(AnchorDocument, AttachesOrFrees) {
  qvtest::EvalDoc owner("<r/>");
  XPathEvalContext ctx{};
  EXPECT_EQ(xq_anchor_on_source(&ctx, quorvel_document_create()), -1);  // freed (the leak check sees it)
  ctx.document = owner.doc();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(xq_anchor_on_source(&ctx, quorvel_document_create()), 0);
}

}  // namespace

/*
 * Decodes character and entity references in short texts and compares the result with expected
 * strings, first without a DTD and then with one. Helpers hide who owns the result: a heap result
 * is copied and released, a pool result is copied before its pool is destroyed, and a null return
 * becomes an empty optional, distinct from an empty string. The DtdDecode fixture declares
 * entities in a DTD first, and its expand helper then runs both variants over the same text.
 * Strict mode is library state set outside the decode calls, so it is switched through a scope
 * guard.
 */
#include "parser/entity_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using Decoded = std::optional<std::string>;

// The destructor switches strict mode off instead of restoring the earlier setting, so an inner
// guard would end strict mode for an outer one too. A failed assertion that returns early still
// resets the mode.
class StrictMode {
 public:
  explicit StrictMode(bool on) { quorvel_set_strict_mode(on ? 1 : 0); }
  ~StrictMode() { quorvel_set_strict_mode(0); }
};

std::string numbered(std::string name, int number) { return name.append(std::to_string(number)); }
std::string reference(const std::string &name) { return std::string("&").append(name).append(";"); }

// The view borrows the string's bytes, so the string must outlive it.
QuorvelStringView view_of(const std::string &text) { return {text.data(), text.size()}; }

// Heap variant; the result is released here.
Decoded decode(const std::string &text, const QuorvelDtd *dtd = nullptr) {
  QuorvelStringView view = view_of(text);
  // The null pool asks for a heap result, which has to go back through quorvel_free_string.
  char *result = dtd ? quorvel_decode_entities_view_with_dtd(&view, dtd, nullptr)
                     : quorvel_decode_entities_view(&view, nullptr);
  if (!result) return std::nullopt;
  std::string copy(result);
  quorvel_free_string(result);
  return copy;
}

// Pool variant.
Decoded decode_in_pool(const std::string &text, const QuorvelDtd *dtd = nullptr) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  if (!pool) return std::nullopt;
  QuorvelStringView view = view_of(text);
  char *result = dtd ? quorvel_decode_entities_view_with_dtd(&view, dtd, pool)
                     : quorvel_decode_entities_view(&view, pool);
  // The copy must be made before the pool is destroyed, since the result's memory belongs to the
  // pool.
  Decoded copy = result ? Decoded(result) : std::nullopt;
  quorvel_pool_destroy(pool);
  return copy;
}

struct DecodeCase {
  const char *input;
  Decoded lenient;
  Decoded strict;
};

// An empty optional means the decoder returns null. The numeric rows sit on the edges of Unicode:
// 1114112 is 0x110000, one past the last code point, and 55296 is 0xD800, the first surrogate. In
// "&#x43 d" the space counts as a bad digit, so lenient mode refuses it, whereas "A&#66" simply
// runs out of input and passes.
const DecodeCase kPlainCases[] = {
    {"a&lt;b&#65;&#x42;", "a<bAB", "a<bAB"},
    {"&gt;&amp;&apos;&quot;", ">&'\"", ">&'\""},
    {"&#x1F600;", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"&#X4a;&#x10FFFF;", "J\xF4\x8F\xBF\xBF", "J\xF4\x8F\xBF\xBF"},
    {"&#000000000000000000065;", "A", "A"},
    // Undeclared entities stay as written in lenient mode.
    {"x&foo;y", "x&foo;y", std::nullopt},
    {"&foo;&lt;", "&foo;<", std::nullopt},
    {"&foo &lt;", "&foo <", std::nullopt},
    {"&", "&", std::nullopt},
    {"&amp", "&amp", std::nullopt},
    // A bad digit fails in both modes.
    {"&#6A5;", std::nullopt, std::nullopt},
    {"&#x4G;", std::nullopt, std::nullopt},
    {"&#;", std::nullopt, std::nullopt},
    {"&#x;", std::nullopt, std::nullopt},
    {"a&#", std::nullopt, std::nullopt},
    // A missing ';' is accepted only in lenient mode.
    {"A&#66", "AB", std::nullopt},
    {"&#x43 d", std::nullopt, std::nullopt},
    // NUL, surrogates and values beyond Unicode are invalid references:
    // the decoding fails and the caller keeps the raw text.
    {"a&#1114112;b", std::nullopt, std::nullopt},
    {"a&#99999999999999999999;b", std::nullopt, std::nullopt},
    {"&#x110000;", std::nullopt, std::nullopt},
    {"a&#0;b", std::nullopt, std::nullopt},
    {"&#x0000;", std::nullopt, std::nullopt},
    {"&#xD800;", std::nullopt, std::nullopt},
    {"&#xDFFF;", std::nullopt, std::nullopt},
    {"&#55296;", std::nullopt, std::nullopt},
    {"&#xD7FF;&#xE000;", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
};

TEST(EntityDecode, PlainCasesInBothModesAndBothVariants) {
  for (const DecodeCase &c : kPlainCases) {
    for (bool strict : {false, true}) {
      StrictMode mode(strict);
      const Decoded &expected = strict ? c.strict : c.lenient;
      EXPECT_EQ(decode(c.input), expected) << c.input << (strict ? " (strict)" : "");
      EXPECT_EQ(decode_in_pool(c.input), expected) << c.input << (strict ? " (strict, pool)" : " (pool)");
    }
  }
}

TEST(EntityDecode, EmptyAndNullViewsGiveEmptyString) {
  QuorvelStringView empty = {"", 0};
  QuorvelStringView null_data = {nullptr, 5};
  // The cast gives the three list items one pointer type; a bare nullptr would stop the list's
  // type from being deduced. The second view claims 5 bytes with no data, so its length must not
  // be believed.
  for (const QuorvelStringView *view : {&empty, &null_data, static_cast<QuorvelStringView *>(nullptr)}) {
    char *plain = quorvel_decode_entities_view(view, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain, "");
    quorvel_free_string(plain);
  }
  EXPECT_EQ(decode_in_pool(""), "");
}

TEST(EntityDecode, ViewNeedNotBeTerminated) {
  const char text[] = "&lt;&gt;tail";
  // Length 4 covers exactly "&lt;", so reading on to the terminator would wrongly add ">tail".
  QuorvelStringView view = {text, 4};
  char *result = quorvel_decode_entities_view(&view, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "<");
  quorvel_free_string(result);
}

TEST(EntityDecode, DecodeEntityRespectsDestinationSize) {
  char out[16];
  // One of the 4 bytes is for the terminator, which leaves room for three characters.
  EXPECT_EQ(decode_entity("abcdef", out, 4), 3u);
  EXPECT_STREQ(out, "abc");
  // A character that does not fit in the room left is dropped.
  EXPECT_EQ(decode_entity("ab&#x1F600;c", out, 5), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(decode_entity("abc", out, 0), 0u);
  // Code point 0 would cut the text short: it is an invalid reference.
  EXPECT_EQ(decode_entity("a&#0;b", out, sizeof out), 0u);
}

TEST(EntityDecode, PlainViewUnderAllocationFailures) {
  const std::string input = "a&lt;b&#65;&#x42;";
  for (bool use_pool : {false, true}) {
    // A run may return the full text or null, and null is accepted only if an injected failure
    // really fired. Partial text fails the comparison. The count above zero shows that there were
    // allocations to fail.
    EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
      Decoded result = use_pool ? decode_in_pool(input) : decode(input);
      if (result)
        EXPECT_EQ(*result, "a<bAB");
      else
        EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    }), 0);
  }
}

// A DTD in its own pool, filled with internal general entities.
class DtdDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = quorvel_pool_create_with_page_size(4096);
    ASSERT_NE(pool_, nullptr);
    dtd_ = quorvel_dtd_create(pool_);
    ASSERT_NE(dtd_, nullptr);
  }
  // The DTD was created in this pool, so it is not released separately.
  void TearDown() override { quorvel_pool_destroy(pool_); }

  // ASSERT here leaves only this helper; the calling test carries on after a failed declaration.
  void declare(const std::string &name, const std::string &text) {
    ASSERT_EQ(dtd_add_internal_entity(dtd_, name.data(), name.size(), text.data(), text.size()), 0);
  }
  // name0 = leaf, name<i> = `fanout` references to name<i-1>.
  void declare_tree(const std::string &name, const std::string &leaf, int levels, int fanout) {
    // Size grows as leaf length times fanout to the power of levels: a 3-byte leaf with 10 levels
    // of 10 stands for 30,000,000,000 bytes, though the declarations stay tiny.
    declare(numbered(name, 0), leaf);
    for (int level = 1; level <= levels; ++level) {
      std::string text;
      for (int i = 0; i < fanout; ++i) text += reference(numbered(name, level - 1));
      declare(numbered(name, level), text);
    }
  }
  // The heap variant runs first and the pool variant second, so an error message read afterwards
  // comes from the pool run if both failed.
  Decoded expand(const std::string &text) {
    Decoded heap = decode(text, dtd_);
    EXPECT_EQ(decode_in_pool(text, dtd_), heap) << text;
    return heap;
  }

  QuorvelPool *pool_ = nullptr;
  QuorvelDtd *dtd_ = nullptr;
};

TEST_F(DtdDecode, ExpandsNestedEntities) {
  declare("e1", "x&e2;y");
  declare("e2", "mid");
  EXPECT_EQ(expand("[&e1;]"), "[xmidy]");
  // The '&' that comes from &amp; is not read again, so the "lt;" after it stays plain text.
  EXPECT_EQ(expand("&lt;&e2;&amp;lt;"), "<mid&lt;");
  EXPECT_EQ(expand("a & b"), "a & b");            // no ';' after the '&'
  EXPECT_EQ(expand("&undeclared;!"), "&undeclared;!");
}

TEST_F(DtdDecode, SelfReferenceFails) {
  declare("self", "a&self;");
  declare("ping", "&pong;");
  declare("pong", "&ping;");
  // A cycle fails the whole decoding, unlike an undeclared name, which stays as written in lenient
  // mode.
  EXPECT_EQ(expand("x&self;"), std::nullopt);
  EXPECT_EQ(expand("x&ping;"), std::nullopt);
}

TEST_F(DtdDecode, NestingStopsAfterTenLevels) {
  // Each entity gives its number and refers to the next, so the output shows how deep expansion
  // went. e11, ten levels below e1, still opens and yields its brackets, but its reference to e12
  // is left as written, without an error.
  for (int i = 1; i <= 10; ++i) {
    declare(numbered("e", i), std::to_string(i).append(reference(numbered("e", i + 1))));
  }
  declare("e11", "[&e12;]");
  declare("e12", "z");
  EXPECT_EQ(expand("&e1;"), "12345678910[&e12;]");
}

TEST_F(DtdDecode, CharacterReferencesDecodedWhereTheyStand) {
  declare("e", "&#x42;&lt;");
  declare("amp_ref", "&#38;e;");
  EXPECT_EQ(expand("&#65;&e;"), "AB<");
  // The '&' a character reference produces in the text does not start a
  // reference; in an entity's value it does, since the value's character
  // references are replaced before its text is read (this test once
  // expected "&e;" for &amp_ref;, as if they were not).
  EXPECT_EQ(expand("&amp_ref;"), "B<");
  EXPECT_EQ(expand("&#38;e;"), "&e;");
  EXPECT_EQ(expand("&#x4G;&e;"), std::nullopt);
  // The guard comes last so that the expectations above run in lenient mode, where a missing ';'
  // at the end would be accepted.
  StrictMode strict(true);
  EXPECT_EQ(expand("&e;&#65"), std::nullopt);
}

TEST_F(DtdDecode, EmptyEntityExpandsToNothing) {
  declare("empty", "");
  EXPECT_EQ(expand("a&empty;b"), "ab");
  EXPECT_EQ(expand("&empty;"), std::nullopt);  // an empty result counts as failure
  // Empty input succeeds with an empty string, while non-empty input that expands to nothing
  // fails.
  EXPECT_EQ(expand(""), "");
}

TEST_F(DtdDecode, ParameterEntitiesAreNotGeneralEntities) {
  declare("%pe", "param");
  // The name is declared with its '%', yet a general reference to it is treated as undeclared and
  // kept as written.
  EXPECT_EQ(expand("&%pe;"), "&%pe;");
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd_, "%pe"), nullptr);
}

TEST_F(DtdDecode, BillionLaughsFailsWithMessage) {
  declare_tree("lol", "lol", 10, 10);
  EXPECT_EQ(expand("<&lol10;>"), std::nullopt);
  ASSERT_NE(quorvel_last_error(), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "Entity expansion exceeds the limit of 10485760 bytes");
}

TEST_F(DtdDecode, EmptyNestedEntitiesCannotSpinForever) {
  // Produces nothing but would walk ten billion references.
  declare_tree("nil", "", 10, 10);
  EXPECT_EQ(expand("x&nil10;"), std::nullopt);
  // Since the leaves are empty, a count of output bytes alone would stay near zero; the limit has
  // to charge for the references walked as well.
  EXPECT_STREQ(quorvel_last_error(), "Entity expansion exceeds the limit of 10485760 bytes");
}

TEST_F(DtdDecode, LargeLegitimateExpansionSucceeds) {
  declare_tree("x", std::string(100, 'x'), 3, 10);  // x3 = 100,000 bytes
  std::string text;
  for (int i = 0; i < 20; ++i) text += "&x3;";
  // Twenty times 100,000 bytes is 2,000,000, well below the limit of 10,485,760.
  Decoded result = expand(text);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), 2000000u);
  EXPECT_EQ(result->find_first_not_of('x'), std::string::npos);
}

TEST_F(DtdDecode, LimitGrowsWithTheInput) {
  // 1100 bytes times 10 to the fourth is 11,000,000, just over the fixed limit that applies to
  // short input.
  declare_tree("big", std::string(1100, 'y'), 4, 10);  // big4 = 11,000,000 bytes
  EXPECT_EQ(expand("&big4;"), std::nullopt);
  // Ten times a 2 MiB input is above 20 MiB: the same entity now fits.
  const std::string padding(2 << 20, 'p');
  // The padding is 2,097,152 bytes, so the limit rises to about 20.9 million, and the output of
  // 13,097,152 bytes fits.
  Decoded result = decode(padding + "&big4;", dtd_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), padding.size() + 11000000u);
}

TEST_F(DtdDecode, NullDtdIsThePlainDecoder) {
  QuorvelStringView view = {"&e;&lt;", 7};
  // The fixture's own DTD is not passed, so "&e;" is undeclared: lenient mode keeps it, and strict
  // mode below refuses the text.
  char *result = quorvel_decode_entities_view_with_dtd(&view, nullptr, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "&e;<");
  quorvel_free_string(result);
  StrictMode strict(true);
  EXPECT_EQ(quorvel_decode_entities_view_with_dtd(&view, nullptr, nullptr), nullptr);
}

TEST_F(DtdDecode, ExpansionUnderAllocationFailures) {
  declare("e1", "x&e2;&#65;");
  declare("e2", "mid");
  for (bool use_pool : {false, true}) {
    // The entities are declared before the failing runs start, so the injected failures strike the
    // decoding and, in the pool variant, the creation of its pool, but not the DTD.
    EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
      Decoded result = use_pool ? decode_in_pool("[&e1;]", dtd_) : decode("[&e1;]", dtd_);
      if (result)
        EXPECT_EQ(*result, "[xmidA]");
      else
        EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    }), 0);
  }
}

}  // namespace

// The template indexes: the named-template hash and the per-mode lists by
// element name, by element, attribute and value, and the generic list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xslt_fixture.h"

namespace {

using xslttest::compile;

// <xsl:template attribute="before{i}after"/>
std::string tag(const char *attribute, const std::string &before, int i, const std::string &after) {
  // Text goes into the attribute unescaped, so before and after may hold single quotes, as
  // predicates do, but no double quote or "<". The number appears only once; a caller needing it
  // twice puts the second copy in after.
  std::string text = "<xsl:template ";
  text.append(attribute).append("=\"").append(before).append(std::to_string(i)).append(after).append("\"/>");
  return text;
}

// The record of a mode, or null when the sheet has none. A null argument asks for the unnamed
// mode, whose record has a null name; "" is compared as text and so finds only mode="".
const XsltModeIndex *mode_named(const XsltCompiledStylesheet *sheet, const char *mode) {
  for (size_t i = 0; i < sheet->mode_count; ++i) {
    const char *name = sheet->modes[i].mode;
    if (mode ? name && std::strcmp(name, mode) == 0 : !name) return &sheet->modes[i];
  }
  return nullptr;
}

// Walks the whole table instead of probing from the hash, so a name is found wherever it was put.
// The result shows that a name is filed, not that a hashed lookup would reach it. A mode without a
// table gives null.
const XsltNameSlot *name_slot(const XsltModeIndex *mode, const char *name) {
  for (size_t i = 0; mode->name_slots && i < mode->name_slot_count; ++i)
    if (mode->name_slots[i].key && std::strcmp(mode->name_slots[i].key, name) == 0) return &mode->name_slots[i];
  return nullptr;
}

// The same full walk over the keyed table; the key is the joined text of element, attribute and
// value.
const XsltNameSlot *key_slot(const XsltModeIndex *mode, const std::string &key) {
  for (size_t i = 0; mode->key_slots && i < mode->key_slot_count; ++i)
    if (mode->key_slots[i].key && key == mode->key_slots[i].key) return &mode->key_slots[i];
  return nullptr;
}

TEST(XsltTemplateIndex, TheLaterOfTwoNamedTemplatesIsInTheHash) {
  auto xslt = compile("<xsl:template name=\"t\" mode=\"first\"/><xsl:template name=\"u\"/>"
                      "<xsl:template name=\"t\" mode=\"second\"/>");
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  // Three named templates, the duplicate included: twice 3 is 6, and the next power of two is 8.
  EXPECT_EQ(sheet->named_template_slots, 8u);
  const XsltTemplate *t = xslt_find_named_template(sheet, "t");
  ASSERT_NE(t, nullptr);
  // The two templates called "t" differ only in their mode, which tells here which one the hash
  // kept.
  EXPECT_STREQ(t->mode, "second");
  EXPECT_NE(xslt_find_named_template(sheet, "u"), nullptr);
  EXPECT_EQ(xslt_find_named_template(sheet, "v"), nullptr);
  // Templates without a match are in no mode record.
  EXPECT_EQ(sheet->mode_count, 0u);
}

TEST(XsltTemplateIndex, NamedHashSizeFollowsTheTemplateCount) {
  std::string declarations;
  for (int i = 0; i < 9; ++i) declarations += tag("name", "n", i, "");
  auto xslt = compile(declarations);
  ASSERT_NE(xslt, nullptr);
  // Twice 9 is 18, which no longer fits 16 slots, hence 32.
  EXPECT_EQ(xslt->stylesheet->named_template_slots, 32u);
  for (int i = 0; i < 9; ++i)
    EXPECT_NE(xslt_find_named_template(xslt->stylesheet, std::string("n").append(std::to_string(i)).c_str()), nullptr) << i;
}

TEST(XsltTemplateIndex, ModesSlotsAndTheGenericList) {
  auto xslt = compile(
      "<xsl:template match=\"a | b\"/>"
      "<xsl:template match=\"item\"/>"
      "<xsl:template match=\"item[@type='x']\"/>"
      "<xsl:template match=\"a/b | *\"/>"
      "<xsl:template match=\"c\" mode=\"\"/>"
      "<xsl:template match=\"c\" mode=\"m\"/>"
      "<xsl:template name=\"only-named\"/>");
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  // Unnamed, "" and "m"; the template with only a name adds no record.
  ASSERT_EQ(sheet->mode_count, 3u);
  const XsltModeIndex *unnamed = mode_named(sheet, nullptr);
  ASSERT_NE(unnamed, nullptr);
  // Templates are counted here, not alternatives: the four hold six alternatives between them.
  EXPECT_EQ(unnamed->template_count, 4u);
  // The list runs in stylesheet order, so next steps from "a | b" to "item", then to the keyed
  // "item" and then to "a/b | *".
  const XsltTemplate *a_or_b = sheet->templates;
  EXPECT_EQ(a_or_b->simple_name, nullptr);  // two alternatives
  const XsltTemplate *item = a_or_b->next;
  const XsltTemplate *path_or_any = item->next->next;
  for (const char *name : {"a", "b"}) {
    const XsltNameSlot *slot = name_slot(unnamed, name);
    ASSERT_NE(slot, nullptr) << name;
    // "a/b" is filed under the name of its last step as well.
    ASSERT_EQ(slot->count, *name == 'b' ? 2u : 1u);
    // Within a slot the templates keep stylesheet order: "a | b" comes before "a/b | *" under b.
    EXPECT_EQ(slot->templates[0], a_or_b);
    if (*name == 'b') {
      EXPECT_EQ(slot->templates[1], path_or_any);
    }
  }
  EXPECT_STREQ(item->simple_name, "item");
  EXPECT_EQ(item->simple_priority, 0);
  const XsltNameSlot *item_slot = name_slot(unnamed, "item");
  ASSERT_NE(item_slot, nullptr);
  // The template with the @type predicate is filed under its key alone; it would make this count 2
  // if it were in the name slot too.
  ASSERT_EQ(item_slot->count, 1u);
  EXPECT_EQ(item_slot->templates[0], item);
  // The parts are joined by the byte 0x1f. A hex escape takes in every hex digit after it, so a
  // part starting with a digit or a to f would need the literal split there; "t" and "x" end it.
  const XsltNameSlot *keyed = key_slot(unnamed, "item\x1ftype\x1fx");
  ASSERT_NE(keyed, nullptr);
  ASSERT_EQ(keyed->count, 1u);
  EXPECT_EQ(keyed->templates[0], item->next);
  EXPECT_EQ(unnamed->key_slot_count, 16u);
  ASSERT_EQ(unnamed->generic_count, 1u);
  // One template can sit in both places: its "a/b" is in the slot of b, its "*" here.
  EXPECT_EQ(unnamed->generic[0], item->next->next);
  // mode="" is a mode of its own, apart from the unnamed one.
  const XsltModeIndex *empty = mode_named(sheet, "");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->template_count, 1u);
  EXPECT_NE(name_slot(empty, "c"), nullptr);
  EXPECT_NE(mode_named(sheet, "m"), nullptr);
}

TEST(XsltTemplateIndex, EveryNameOfAModeHasASlot) {
  std::string declarations;
  for (int i = 0; i < 300; ++i) declarations += tag("match", "e", i, "");
  declarations += "<xsl:template match=\"e0\"/><xsl:template match=\"e299\" mode=\"other\"/>";
  auto xslt = compile(declarations);
  ASSERT_NE(xslt, nullptr);
  const XsltModeIndex *unnamed = mode_named(xslt->stylesheet, nullptr);
  ASSERT_NE(unnamed, nullptr);
  // 301 templates but 300 names, as e0 occurs twice and shares one slot.
  EXPECT_EQ(unnamed->name_count, 300u);
  EXPECT_EQ(unnamed->name_slot_count, 1024u);  // a power of two, at least twice the alternatives
  EXPECT_EQ(unnamed->generic_count, 0u);
  for (int i = 0; i < 300; ++i) {
    std::string name = "e";
    name += std::to_string(i);
    EXPECT_NE(name_slot(unnamed, name.c_str()), nullptr) << i;
  }
  const XsltNameSlot *e0 = name_slot(unnamed, "e0");
  ASSERT_NE(e0, nullptr);
  EXPECT_EQ(e0->count, 2u);
  const XsltModeIndex *other = mode_named(xslt->stylesheet, "other");
  ASSERT_NE(other, nullptr);
  // A single alternative still gets a table of 8 slots.
  EXPECT_EQ(other->name_slot_count, 8u);
  EXPECT_NE(name_slot(other, "e299"), nullptr);
  EXPECT_EQ(other->generic_count, 0u);
}

// What an element must be called for an alternative to match it: prefixed
// names and paths are filed under their last step's local name; only
// alternatives that require no name stay generic.
TEST(XsltTemplateIndex, AlternativesAreFiledByTheLocalNameTheyRequire) {
  struct Row {
    const char *match;
    const char *filed;  // NULL: generic
  };
  const Row rows[] = {
      {"p:a", "a"},          {"p:a[@x]", "a"},        {"p:a [2]", "a"},       {"a [1]", "a"},
      {"b/p:a", "a"},        {"p:b//a", "a"},         {"/r/a", "a"},          {"//p:a[1]", "a"},
      {"child::a", "a"},     {"p:*", nullptr},        {"*", nullptr},         {"a/*", nullptr},
      {"@p:a", nullptr},     {"a/@x", nullptr},       {"text()", nullptr},    {"a/text()", nullptr},
      {"p:a/node()", nullptr}, {"id('x')", nullptr},  {"processing-instruction('a')", nullptr},
  };
  // Each pattern is compiled in a stylesheet of its own, so the counts below belong to that one
  // alternative.
  for (const Row &row : rows) {
    auto xslt = compile(std::string("<xsl:template xmlns:p=\"urn:p\" match=\"") + row.match + "\"/>");
    ASSERT_NE(xslt, nullptr) << row.match;
    const XsltModeIndex *unnamed = mode_named(xslt->stylesheet, nullptr);
    ASSERT_NE(unnamed, nullptr) << row.match;
    if (row.filed) {
      const XsltNameSlot *slot = name_slot(unnamed, row.filed);
      ASSERT_NE(slot, nullptr) << row.match;
      EXPECT_EQ(slot->count, 1u) << row.match;
      EXPECT_EQ(unnamed->generic_count, 0u) << row.match;
    } else {
      EXPECT_EQ(unnamed->name_count, 0u) << row.match;
      EXPECT_EQ(unnamed->generic_count, 1u) << row.match;
    }
  }
}

// Each round gives two keyed alternatives, such as e[@k='0'] and f[@k='0']. The element is part of
// the key, so equal values stay apart: 20 rounds make 40 keys, and twice 40 rounds up to 128
// slots.
TEST(XsltTemplateIndex, KeyTablesGrowWithTheKeyedAlternatives) {
  std::string declarations;
  for (int i = 0; i < 20; ++i)
    declarations += tag("match", "e[@k='", i, std::string("'] | f[@k='").append(std::to_string(i)).append("']"));
  auto xslt = compile(declarations);
  ASSERT_NE(xslt, nullptr);
  const XsltModeIndex *unnamed = mode_named(xslt->stylesheet, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->key_slot_count, 128u);
  EXPECT_EQ(unnamed->key_count, 40u);
  EXPECT_EQ(unnamed->generic_count, 0u);
}

TEST(XsltTemplateIndex, HashOfNames) {
  // FNV-1a with this library's offset basis: the empty text is the basis.
  EXPECT_EQ(xslt_name_hash(""), 0x14650fb0739d0383ULL);
  // One round for one byte: exclusive or first, then the multiplication, which wraps at 64 bits.
  // The other order would give another hash.
  EXPECT_EQ(xslt_name_hash("a"), (0x14650fb0739d0383ULL ^ 'a') * 0x100000001b3ULL);
  // The upper half of the hash counts too: the low bits alone would give slot 3, while 3
  // exclusive-or 1 from the upper half gives 2.
  EXPECT_EQ(xslt_hash_slot(0x0000000100000003ULL, 64), 2u);
}

}  // namespace

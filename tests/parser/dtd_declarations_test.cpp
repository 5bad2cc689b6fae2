// Reading declarations of every kind into the DTD tables, and what makes a
// DTD text malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd_test_support.h"
#include "quorvel.h"

namespace {

using dtdtest::DtdPtr;
using dtdtest::parse;

// Turns a null field into printable text, so that a field expected to be absent compares equal to
// one that is, and a mismatch reads clearly.
const char *or_null(const char *text) { return text ? text : "(null)"; }

TEST(DtdDeclarations, EntitiesOfEveryKind) {
  DtdPtr dtd = parse(R"(
    <!ENTITY copy "&#169; 2024 <b>">
    <!ENTITY copy "second declaration">
    <!ENTITY quoted 'say "hi"'>
    <!ENTITY % common "<!ELEMENT common EMPTY>">
    <!ENTITY%tight "x">
    <!ENTITY chapter SYSTEM "chapter.xml">
    <!ENTITY both PUBLIC "-//Example//Text" "both.xml">
    <!ENTITY pubonly PUBLIC "-//Example//Only">
    <!ENTITY logo SYSTEM "logo.png" NDATA png>
    <!ENTITY % ext PUBLIC "-//Example//Ext" "ext.ent">
  )");
  ASSERT_NE(dtd, nullptr);
  // Ten declarations give nine entries, because the second copy is dropped.
  EXPECT_EQ(dtd->entity_count, 9u);
  // A DTD parsed on its own has its own pool, unlike one obtained from a document, which shares
  // the document's.
  EXPECT_EQ(dtd->owns_pool, 1);

  // The key is the stored name. A parameter entity keeps its '%' in front, so %common and a
  // general entity named common could stand side by side in the same table.
  struct Expected {
    const char *key;
    int32_t kind;
    const char *replacement, *system_id, *public_id, *notation;
  };
  // External entities have no replacement text, only identifiers. PUBLIC followed by a single
  // literal is accepted and leaves the system identifier null, and a notation is set only by
  // NDATA.
  const Expected cases[] = {
      {"copy", kDtdEntityInternal, "&#169; 2024 <b>", nullptr, nullptr, nullptr},  // first wins, unexpanded
      {"quoted", kDtdEntityInternal, "say \"hi\"", nullptr, nullptr, nullptr},
      {"%common", kDtdEntityInternal, "<!ELEMENT common EMPTY>", nullptr, nullptr, nullptr},
      {"%tight", kDtdEntityInternal, "x", nullptr, nullptr, nullptr},
      {"chapter", kDtdEntityExternal, nullptr, "chapter.xml", nullptr, nullptr},
      {"both", kDtdEntityExternal, nullptr, "both.xml", "-//Example//Text", nullptr},
      {"pubonly", kDtdEntityExternal, nullptr, nullptr, "-//Example//Only", nullptr},
      {"logo", kDtdEntityExternal, nullptr, "logo.png", nullptr, "png"},
      {"%ext", kDtdEntityExternal, nullptr, "ext.ent", "-//Example//Ext", nullptr},
  };
  for (const Expected &c : cases) {
    SCOPED_TRACE(c.key);
    const DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(dtd.get(), c.key);
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->name, c.key);
    EXPECT_EQ(entity->kind, c.kind);
    EXPECT_STREQ(or_null(entity->replacement), or_null(c.replacement));
    EXPECT_STREQ(or_null(entity->system_id), or_null(c.system_id));
    EXPECT_STREQ(or_null(entity->public_id), or_null(c.public_id));
    EXPECT_STREQ(or_null(entity->notation), or_null(c.notation));
  }
  // Only internal general entities answer a general lookup.
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd.get(), "copy"), "&#169; 2024 <b>");
  // This lookup returns replacement text, so an external entity gives null just as an undeclared
  // one does.
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd.get(), "chapter"), nullptr);
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd.get(), "common"), nullptr);
  // Even the stored key of a parameter entity finds nothing here; dtd_lookup_entity_declaration
  // above does accept it.
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd.get(), "%common"), nullptr);
  // Declared as an entity, not read as one.
  EXPECT_FALSE(dtdtest::has_element(dtd.get(), "common"));
}

TEST(DtdDeclarations, ElementTypesWithContentModels) {
  DtdPtr dtd = parse(R"(
    <!ELEMENT br EMPTY>
    <!ELEMENT any ANY>
    <!ELEMENT p (#PCDATA|em|strong)*>
    <!ELEMENT title (#PCDATA)>
    <!ELEMENT book (title,(chapter|appendix)+,index?)>
    <!ELEMENT list (item)*>
    <!ELEMENT odd ( a , ( b | c ) ) + >
    <!ELEMENT vague whatever>
    <!ELEMENT br ANY>
  )");
  ASSERT_NE(dtd, nullptr);
  // Nine declarations, with br declared twice: the first one, EMPTY, stays.
  EXPECT_EQ(dtd->element_count, 8u);
  struct Expected {
    const char *name;
    int32_t kind;
    const char *model;
  };
  // A model that opens with #PCDATA is mixed, even without other names; another parenthesised
  // group is element content. The text is kept with its inner spaces and its indicator, as in
  // (item)*. EMPTY and ANY store no model, and an unknown word such as whatever is read as ANY.
  const Expected cases[] = {
      {"br", kDtdContentEmpty, nullptr},
      {"any", kDtdContentAny, nullptr},
      {"p", kDtdContentMixed, "(#PCDATA|em|strong)*"},
      {"title", kDtdContentMixed, "(#PCDATA)"},
      {"book", kDtdContentElements, "(title,(chapter|appendix)+,index?)"},
      {"list", kDtdContentElements, "(item)*"},
      {"odd", kDtdContentElements, "( a , ( b | c ) )"},  // the indicator must follow directly
      {"vague", kDtdContentAny, nullptr},
  };
  for (const Expected &c : cases) {
    SCOPED_TRACE(c.name);
    const DtdElementDeclaration *element = dtd_lookup_element(dtd.get(), c.name);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->name, c.name);
    EXPECT_EQ(element->content_kind, c.kind);
    EXPECT_STREQ(or_null(element->content_model), or_null(c.model));
  }
}

TEST(DtdDeclarations, AttributeListsWithTypesAndDefaults) {
  DtdPtr dtd = parse(R"(
    <!ATTLIST img
      src     CDATA         #REQUIRED
      id      ID            #IMPLIED
      classes NMTOKENS      "a b"
      align   (left|right)  "left"
      format  NOTATION (png|gif) #IMPLIED
      version CDATA #FIXED '1.0'
      empty   CDATA         "">
    <!ATTLIST img src CDATA "ignored, declared before">
    <!ATTLIST a.b c CDATA "dotted element">
    <!ATTLIST a b.c CDATA "dotted attribute">
  )");
  ASSERT_NE(dtd, nullptr);
  // Seven attributes of img and the two dotted ones make nine; the repeated src is not counted.
  EXPECT_EQ(dtd->attribute_count, 9u);
  // The type of an enumeration is the text between its parentheses, left|right, while a NOTATION
  // type keeps the keyword alone and not its names. An empty default is "" and must stay distinct
  // from null, which means no default.
  struct Expected {
    const char *element, *attribute, *type;
    int32_t kind;
    const char *value;
  };
  const Expected cases[] = {
      {"img", "src", "CDATA", kDtdDefaultRequired, nullptr},
      {"img", "id", "ID", kDtdDefaultImplied, nullptr},
      {"img", "classes", "NMTOKENS", kDtdDefaultValue, "a b"},
      {"img", "align", "left|right", kDtdDefaultValue, "left"},
      {"img", "format", "NOTATION", kDtdDefaultImplied, nullptr},
      {"img", "version", "CDATA", kDtdDefaultFixed, "1.0"},
      {"img", "empty", "CDATA", kDtdDefaultValue, ""},
      // Names may hold '.', so these two share the key "a.b.c".
      {"a.b", "c", "CDATA", kDtdDefaultValue, "dotted element"},
      {"a", "b.c", "CDATA", kDtdDefaultValue, "dotted attribute"},
  };
  for (const Expected &c : cases) {
    SCOPED_TRACE(dtdtest::cat({c.element, "/", c.attribute}));
    // The lookup has to compare both names and not just the joined key, or a.b/c and a/b.c would
    // answer for each other.
    const DtdAttributeDeclaration *attribute = ttdtd_lookup_attribute(dtd.get(), c.element, c.attribute);
    ASSERT_NE(attribute, nullptr);
    EXPECT_STREQ(attribute->element_name, c.element);
    EXPECT_STREQ(attribute->attribute_name, c.attribute);
    EXPECT_STREQ(attribute->type, c.type);
    EXPECT_EQ(attribute->default_kind, c.kind);
    EXPECT_STREQ(or_null(attribute->default_value), or_null(c.value));
  }
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), "img", "alt"), nullptr);
  // Part of a dotted name is no match: element a declares b.c, not b.
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), "a", "b"), nullptr);
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), nullptr, "src"), nullptr);

  // Fixed and plain defaults (an empty value is one), in declaration order.
  std::vector<std::string> defaulted;
  // The list points at the declarations themselves. The second src has a default but is missing
  // from the list, because a declaration that lost to an earlier one must not be applied later.
  for (uint64_t i = 0; i < dtd->defaulted_count; ++i)
    defaulted.push_back(dtdtest::cat({dtd->defaulted[i]->element_name, "/", dtd->defaulted[i]->attribute_name}));
  EXPECT_EQ(defaulted,
            (std::vector<std::string>{"img/classes", "img/align", "img/version", "img/empty", "a.b/c", "a/b.c"}));
}

TEST(DtdDeclarations, Notations) {
  DtdPtr dtd = parse(R"(
    <!NOTATION png SYSTEM "image/png">
    <!NOTATION gif PUBLIC "-//Example//GIF">
    <!NOTATION svg PUBLIC "-//Example//SVG" 'svg.dtd' >
    <!NOTATION png SYSTEM "second">
  )");
  ASSERT_NE(dtd, nullptr);
  // The second png is dropped, so four declarations leave three notations.
  EXPECT_EQ(dtd->notation_count, 3u);
  struct Expected {
    const char *name, *public_id, *system_id;
  };
  // With PUBLIC the first literal is the public identifier and the system one is optional, so gif
  // has a null system_id.
  const Expected cases[] = {
      {"png", nullptr, "image/png"}, {"gif", "-//Example//GIF", nullptr}, {"svg", "-//Example//SVG", "svg.dtd"}};
  for (const Expected &c : cases) {
    SCOPED_TRACE(c.name);
    const DtdNotationDeclaration *notation = dtd_lookup_notation(dtd.get(), c.name);
    ASSERT_NE(notation, nullptr);
    EXPECT_STREQ(notation->name, c.name);
    EXPECT_STREQ(or_null(notation->public_id), or_null(c.public_id));
    EXPECT_STREQ(or_null(notation->system_id), or_null(c.system_id));
  }
}

TEST(DtdDeclarations, CommentsInstructionsAndUnknownTextAreSkipped) {
  DtdPtr dtd = parse(R"(
    <!-- <!ELEMENT commented EMPTY> -->
    <?tool option="a>b"?>
    <?tool ? <!ELEMENT in-instruction EMPTY> ?>
    <!UNKNOWN thing>
    stray words>
    <!ELEMENT kept EMPTY>
  )");
  ASSERT_NE(dtd, nullptr);
  // An instruction ends at ?> and at nothing shorter. The '>' in a>b and the lone '?' in the
  // second one do not end it, so in-instruction is never read as a declaration.
  EXPECT_FALSE(dtdtest::has_element(dtd.get(), "commented"));
  EXPECT_FALSE(dtdtest::has_element(dtd.get(), "in-instruction"));
  EXPECT_TRUE(dtdtest::has_element(dtd.get(), "kept"));
  // Skipping the unknown declaration and the stray words must neither add an element nor swallow
  // kept, which follows them.
  EXPECT_EQ(dtd->element_count, 1u);
}

TEST(DtdDeclarations, NonAsciiNames) {
  // Names are given as UTF-8 bytes. A hex escape in a C++ literal takes in as many hex digits as
  // follow, so these work because l and m are not hex digits; a letter from a to f right after an
  // escape would become part of it.
  DtdPtr dtd = parse("<!ELEMENT \xC3\xA9l\xC3\xA9ment EMPTY><!ATTLIST \xE8\xA1\xA8 \xE5\x88\x97 CDATA \"1\">");
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(dtdtest::has_element(dtd.get(), "\xC3\xA9l\xC3\xA9ment"));
  EXPECT_NE(ttdtd_lookup_attribute(dtd.get(), "\xE8\xA1\xA8", "\xE5\x88\x97"), nullptr);
}

TEST(DtdDeclarations, MalformedTextGivesNoDtd) {
  const char *cases[] = {
      "<!ELEMENT a (b,c)",                       // no '>'
      "<!ELEMENT a (b,(c|d)>",                   // the model never closes
      "<!ELEMENT >",                             // no name
      "<!ENTITY x 'value'",                      // no '>'
      "<!ENTITY x 'value>",                      // the literal never closes
      "<!ENTITY 'value'>",                       // no name
      "<!NOTATION n SYSTEM 'n' junk>",           // '>' must follow the identifiers
      "<!ATTLIST >",                             // no element name
      "<!ATTLIST a x (p|q #IMPLIED>",            // the enumeration never closes
      "<!ATTLIST a x CDATA #IMPLIED",            // the list never ends
      "<![INCLUDE[ <!ELEMENT a EMPTY>",          // the section never closes
      "<![IGNORE[ <!ELEMENT a EMPTY> <![ ]]>",   // nor does this one
      "<!ELEMENT a EMPTY> % broken reference",   // '%' without a reference
  };
  // Each text goes through both ways of reading: a fresh parse has to give null, while reading
  // into an existing DTD has to keep that DTD usable.
  for (const char *text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse(text), nullptr);
    // Read into an existing DTD the same text sets the flag and keeps what
    // was declared before the fault.
    DtdPtr dtd = parse("<!ELEMENT first EMPTY>");
    ASSERT_NE(dtd, nullptr);
    // The return value is 1 here, as it is for sound text, so a caller has to look at malformed to
    // learn of the fault.
    EXPECT_EQ(dtdtest::read_more(dtd.get(), text), 1);
    EXPECT_EQ(dtd->malformed, 1);
    EXPECT_TRUE(dtdtest::has_element(dtd.get(), "first"));
  }
}

TEST(DtdDeclarations, ArgumentsAndExternalSubsets) {
  // Null text is refused whatever the length, and zero length whatever the text.
  EXPECT_EQ(quorvel_dtd_parse(nullptr, 4), nullptr);
  EXPECT_EQ(quorvel_dtd_parse("<!-- -->", 0), nullptr);
  EXPECT_EQ(quorvel_dtd_parse_external_subset(nullptr, "<!ELEMENT a EMPTY>", 18), -1);
  // These two calls have nothing to compare; they only have to return when given null.
  quorvel_dtd_set_pe_loader(nullptr, nullptr, nullptr);
  quorvel_dtd_free(nullptr);

  // The length bounds the text: what follows it is not read.
  const char text[] = "<!ELEMENT a EMPTY><!ELEMENT b EMPTY>";
  // The first declaration is exactly 18 characters long, so the limit falls between the two and b
  // must stay unknown.
  DtdPtr dtd(quorvel_dtd_parse(text, 18));
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(dtdtest::has_element(dtd.get(), "a"));
  EXPECT_FALSE(dtdtest::has_element(dtd.get(), "b"));
  // Unusable arguments give -1 and leave the DTD as it was, so the read that follows still
  // succeeds.
  EXPECT_EQ(quorvel_dtd_parse_external_subset(dtd.get(), nullptr, 4), -1);
  EXPECT_EQ(quorvel_dtd_parse_external_subset(dtd.get(), text, 0), -1);

  // An external subset adds declarations; those read first still win.
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ELEMENT a ANY><!ELEMENT c (a)*>"), 1);
  // a was read as EMPTY from the first text, so the ANY of the later subset is ignored.
  EXPECT_EQ(dtd_lookup_element(dtd.get(), "a")->content_kind, kDtdContentEmpty);
  EXPECT_TRUE(dtdtest::has_element(dtd.get(), "c"));
  // Declaring a name again is not a fault and must not set the flag.
  EXPECT_EQ(dtd->malformed, 0);
}

TEST(DtdDeclarations, EveryDefaultGoesOnTheDefaultedList) {
  std::string text;
  // Each default comes in a list of its own for the same element e, so the entries have to build
  // up across declarations.
  for (int i = 0; i < 100; ++i) text += dtdtest::cat({"<!ATTLIST e ", dtdtest::numbered("a", i), " CDATA 'v'>"});
  DtdPtr dtd = parse(text);
  ASSERT_NE(dtd, nullptr);
  // This must stop the test on a mismatch, because the loop below indexes the list up to 99
  // without a further check.
  ASSERT_EQ(dtd->defaulted_count, 100u);
  // The right-hand side is a std::string, so this compares the characters and not the pointers. It
  // also checks that the order of declaration survives as the list grows.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(dtd->defaulted[i]->attribute_name, dtdtest::numbered("a", i));
}

}  // namespace

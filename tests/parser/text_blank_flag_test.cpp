// The parser notes on each text node it makes whether the content is XML
// white space only; readers trust the note instead of the bytes. Generated
// documents (plain runs, line ends, character and entity references, CDATA,
// entity content joined to its neighbours) are parsed by every entry point
// and option, and every text node's note is compared with its bytes. Copies
// keep the note; edits that replace the content drop it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/records/node.h"
#include "core/records/node_records.h"
#include "quorvel.h"

namespace {

bool all_space(const char *text) {
  for (const char *p = text; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  return true;
}

struct Seen {
  size_t texts = 0;
  size_t blank = 0;
  std::vector<std::string> wrong;
};

// Every text node below the node, depth first with an explicit list.
void check_texts(QuorvelNode *top, Seen &seen, bool note_required) {
  std::vector<QuorvelNode *> pending{top};
  while (!pending.empty()) {
    QuorvelNode *n = pending.back();
    pending.pop_back();
    for (QuorvelNode *c = quorvel_node_first_child(n); c; c = quorvel_node_next_sibling(c)) {
      if (c->kind == QUORVEL_NODE_ELEMENT || c->kind == QUORVEL_NODE_ENTITY_REF) pending.push_back(c);
      if (c->kind != QUORVEL_NODE_TEXT) continue;
      const char *text = quorvel_text_node_get_content(c);
      const bool noted = (c->flags & kTextFlagBlank) != 0;
      const bool blank = all_space(text);
      ++seen.texts;
      seen.blank += blank;
      // A note on text that is not blank is a fault everywhere; a missing
      // note only where the parser made the node.
      if ((noted && !blank) || (note_required && blank && !noted))
        seen.wrong.push_back(std::string(noted ? "noted" : "not noted") + " '" + text + "'");
    }
  }
}

// A document of random text pieces between random elements.
std::string generate(std::mt19937 &random) {
  static const char *const kPieces[] = {
      " ",      "\t",      "\n",       "\r\n",        "\r",     "a",       "&#32;",         "&#x9;",
      "&#65;",  "&amp;",   "&sp;",     "&x;",         "&both;", "&lead;",  "<![CDATA[ ]]>", "<![CDATA[b]]>",
      "<e/>",   "<e> </e>", "<e>c</e>", "<!-- c -->", "<?p d?>", "&#13;",  "&#xA0;",        "\xc2\xa0",
      "  \n  "};
  std::string doc =
      "<!DOCTYPE r [<!ENTITY sp ' '><!ENTITY x 'x'><!ENTITY both ' <e/> y '><!ENTITY lead 'z<e/> '>]><r>";
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(0, 12);
  for (int group = count(random); group >= 0; --group) {
    doc += "<g>";
    for (int k = count(random); k > 0; --k) doc += kPieces[piece(random)];
    doc += "</g>";
    for (int k = count(random) / 4; k > 0; --k) doc += kPieces[piece(random)];
  }
  return doc + "</r>";
}

TEST(TextBlankFlag, ParsedTextIsNotedExactlyWhenBlank) {
  const uint32_t kFlagSets[] = {0, QUORVEL_PARSE_KEEP_ENTITY_REFS, QUORVEL_PARSE_NO_POSITIONS,
                                QUORVEL_PARSE_RECOVER, QUORVEL_PARSE_DROP_BLANK_TEXT};
  std::mt19937 random(62);
  Seen seen;
  for (int round = 0; round < 300; ++round) {
    const std::string text = generate(random);
    for (uint32_t flags : kFlagSets) {
      QuorvelParseOptions options{};
      options.flags = flags;
      QuorvelDocument *doc = quorvel_parse_string_ex(text.data(), text.size(), &options, nullptr);
      ASSERT_NE(doc, nullptr) << text;
      check_texts(&quorvel_document_root(doc)->header, seen, true);
      ASSERT_TRUE(seen.wrong.empty()) << "flags " << flags << " in " << text << ": " << seen.wrong.front();
      quorvel_document_free(doc);
    }
  }
  // The generator gives both kinds in number.
  EXPECT_GT(seen.blank, 1000u);
  EXPECT_GT(seen.texts - seen.blank, 1000u);
}

TEST(TextBlankFlag, CopiesKeepTheNoteAndEditsDropIt) {
  const std::string text = "<r>  <a>\n</a> <b>x</b>\t</r>";
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  ASSERT_NE(doc, nullptr);
  QuorvelElement *root = quorvel_document_root(doc);
  QuorvelDocument *copy = quorvel_document_copy(doc);
  ASSERT_NE(copy, nullptr);
  Seen copied;
  check_texts(&quorvel_document_root(copy)->header, copied, true);
  EXPECT_TRUE(copied.wrong.empty()) << copied.wrong.front();
  EXPECT_EQ(copied.texts, 5u);

  // Each blank text is given other content, then blank content again: the
  // note never claims what the bytes deny.
  QuorvelNode *first = quorvel_node_first_child(&root->header);
  ASSERT_EQ(first->kind, QUORVEL_NODE_TEXT);
  ASSERT_NE(first->flags & kTextFlagBlank, 0u);
  const char *const kContents[] = {"y", "  ", "", " z ", "\n"};
  for (const char *content : kContents) {
    ASSERT_EQ(quorvel_text_node_set_content(first, content), QUORVEL_OK);
    Seen edited;
    check_texts(&root->header, edited, false);
    EXPECT_TRUE(edited.wrong.empty()) << content << ": " << edited.wrong.front();
  }
  ASSERT_EQ(quorvel_element_set_text(root, "  "), QUORVEL_OK);
  Seen replaced;
  check_texts(&root->header, replaced, false);
  EXPECT_TRUE(replaced.wrong.empty());
  quorvel_document_free(copy);
  quorvel_document_free(doc);
}

}  // namespace

// The plain element writer against the general one (and the canonical
// writer against its general form alone), on generated documents
// that hold what either writer treats on a path of its own: namespace
// declarations, redeclarations and undeclarations, prefixed attributes,
// attribute values and texts with every escaped byte (short and long runs,
// in place and in heap copies), CDATA sections, comments, instructions,
// entity references, empty elements, non-ASCII names and text, and deep
// nesting; then trees made through the editing calls, where the writer
// must add declarations, refuse unbound prefixes and keep verbatim text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/node_records.h"
#include "quorvel.h"
#include "support/seeded_rng.h"
#include "support/tree_builder.h"
#include "support/writer_comparison.h"

namespace {

using qvtest::DocPtr;

// Runs of attribute values and texts, as source text: references for
// the bytes that are escaped on the way out, literal white space (which an
// attribute value reads as spaces), non-ASCII, and a long plain run that
// takes the escapers' wide blocks.
const char *const kValueRuns[] = {
    "a",     "plain", "&amp;",  "&lt;",       "&gt;", ">",   "&quot;", "'",       "&#9;",
    "&#10;", "&#13;", "\t",     "\n",         " ",    "é",   "日本",   "&#x1F600;", "]]&gt;",
    "0123456789abcdefghijklmnopqrstuvwxyz0123456789",
};
const char *const kTextRuns[] = {
    "t",  "text ", "&amp;", "&lt;", "&gt;", "\"",  "'",     "&#13;", "\n", "\t",
    "  ", "é",     "日本",  "]]&gt;",  "]",   "&#x10FFFF;", "a long run of text that spans the wide blocks, twice over.",
};
const char *const kLocalNames[] = {"a", "b", "item", "x-y.z", "n_0", "élément", "日本", "longer-element-name-here"};
const char *const kAttributeNames[] = {"id", "v", "w", "long-attribute-name", "é"};
const char *const kUris[] = {"urn:a", "urn:b", "http://example.com/ns?x=1&amp;y=&quot;2&quot;", "urn:&#9;tab"};

struct Generator {
  qv_test::Rng rng;
  bool namespaces;
  std::string text;

  std::string value(size_t runs) {
    std::string out;
    for (size_t i = 0; i < runs; ++i) out += rng.pick(kValueRuns);
    return out;
  }

  // A start tag; prefixed names only under the root, which declares both
  // prefixes.
  void start_tag(const std::string &name, bool root) {
    text += "<" + name;
    if (namespaces) {
      if (root || rng.below(6) == 0) text += " xmlns:p=\"" + std::string(rng.pick(kUris)) + "\"";
      if (root) text += " xmlns:q=\"urn:q\"";
      switch (rng.below(8)) {
        case 0: text += " xmlns=\"" + std::string(rng.pick(kUris)) + "\""; break;
        case 1: text += " xmlns=\"\""; break;
        default: break;
      }
    }
    const size_t count = rng.below(4);
    const size_t first = rng.below(5);
    for (size_t i = 0; i < count; ++i) {
      std::string attribute = kAttributeNames[(first + i) % 5];
      if (namespaces && rng.below(3) == 0) attribute = (i % 2 ? "q:" : "p:") + attribute;
      if (namespaces && rng.below(10) == 0) attribute = "xml:lang";
      if (text.find(" " + attribute + "=", text.rfind('<')) != std::string::npos) continue;
      text += " " + attribute + "=\"" + value(rng.below(5)) + "\"";
    }
  }

  std::string element_name() {
    std::string local = rng.pick(kLocalNames);
    if (namespaces && rng.below(3) == 0) return (rng.below(2) ? "p:" : "q:") + local;
    return local;
  }

  void leaf() {
    switch (rng.below(9)) {
      case 0: text += "<![CDATA[" + std::string(rng.below(2) ? "<&>]]" : "") + "c\r\ndata]]>"; break;
      case 1: text += "<!--" + std::string(rng.below(2) ? "comment é" : "") + "-->"; break;
      case 2: text += rng.below(2) ? "<?pi data ?>" : "<?target?>"; break;
      case 3: text += "&ent;"; break;
      default:
        for (size_t i = 0, n = 1 + rng.below(4); i < n; ++i) text += rng.pick(kTextRuns);
    }
  }

  // A document of about `elements` elements, nested up to `depth`.
  std::string document(size_t elements, size_t depth) {
    text = "<!DOCTYPE r [<!ENTITY ent \"entity &#38;amp; text\">]>";
    std::vector<std::string> open;
    const std::string root_name = namespaces ? "p:r" : "r";
    start_tag(root_name, true);
    text += ">";
    open.push_back(root_name);
    for (size_t made = 1; made < elements;) {
      const size_t step = rng.below(10);
      if (step < 3 && open.size() > 1) {
        text += "</" + open.back() + ">";
        open.pop_back();
      } else if (step < 7 && open.size() < depth) {
        const std::string name = element_name();
        start_tag(name, false);
        ++made;
        if (rng.below(4) == 0) {
          text += rng.below(2) ? "/>" : "></" + name + ">";
        } else {
          text += ">";
          open.push_back(name);
        }
      } else {
        leaf();
      }
    }
    while (!open.empty()) {
      text += "</" + open.back() + ">";
      open.pop_back();
    }
    return text;
  }
};

TEST(PlainWriter, AgreesWithTheGeneralWriterOnGeneratedDocuments) {
  const unsigned flag_sets[] = {0, QUORVEL_PARSE_KEEP_ENTITY_REFS | QUORVEL_PARSE_DROP_BLANK_TEXT, QUORVEL_PARSE_RECOVER};
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    Generator generator{{seed}, seed % 2 == 0, {}};
    const std::string text = generator.document(40 + seed * 3, 2 + seed % 12);
    for (unsigned flags : flag_sets) {
      DocPtr doc(quorvel_parse_string_flags(text.data(), text.size(), flags, nullptr));
      ASSERT_TRUE(doc) << quorvel_last_error() << ": " << text;
      EXPECT_EQ(qvtest::plain_writer_mismatch(doc.get()), "") << "flags " << flags << ": " << text;
      EXPECT_EQ(qvtest::canonical_writer_mismatch(doc.get()), "") << "flags " << flags << ": " << text;
    }
  }
}

TEST(PlainWriter, AgreesOnDeepNestingValuesKeepingReferencesAndRepeatedNames) {
  Generator generator{{7}, true, {}};
  const std::string deep = generator.document(3000, 3000);
  DocPtr doc(quorvel_parse_string(deep.data(), deep.size(), nullptr));
  ASSERT_TRUE(doc);
  QuorvelElement *root = quorvel_document_root(doc.get());
  EXPECT_EQ(qvtest::plain_writer_mismatch(root), "");

  // Recovery keeps a value whose references do not decode as it stands.
  const std::string kept = "<r a=\"x &bogus; y &amp; &lt;\"><e b=\"&#;\">&undeclared;</e></r>";
  DocPtr recovered(quorvel_parse_string_flags(kept.data(), kept.size(), QUORVEL_PARSE_RECOVER, nullptr));
  ASSERT_TRUE(recovered);
  EXPECT_EQ(qvtest::plain_writer_mismatch(recovered.get()), "");
  EXPECT_EQ(qvtest::canonical_writer_mismatch(recovered.get()), "");

  // Without the duplicate check equal names stay in document order.
  const std::string duplicates = "<r b='2' a='1' b='0'><e z='1' y='2' z='0'/></r>";
  DocPtr twice(
      quorvel_parse_string_flags(duplicates.data(), duplicates.size(), QUORVEL_PARSE_NO_DUP_ATTR_CHECK, nullptr));
  ASSERT_TRUE(twice);
  EXPECT_EQ(qvtest::plain_writer_mismatch(twice.get()), "");
  EXPECT_EQ(qvtest::canonical_writer_mismatch(twice.get()), "");
}

// Trees the parser cannot make: names whose declarations the writer must
// add, a default namespace to undeclare, declarations given as attributes,
// a prefix bound nowhere (both writers refuse the tree), verbatim text.
TEST(PlainWriter, AgreesOnEditedTrees) {
  struct Case {
    const char *source;
    void (*edit)(QuorvelDocument *doc, QuorvelElement *root);
  };
  const Case cases[] = {
      {"<r xmlns='urn:d'><a/><b>t</b></r>",
       [](QuorvelDocument *doc, QuorvelElement *root) {
         QuorvelElement *plain = quorvel_element_create(doc, "n");
         quorvel_element_append_child(root, quorvel_element_as_node(plain));
         quorvel_element_set_namespace(plain, "");
       }},
      {"<r xmlns:p='urn:p'><p:a x='1'/></r>",
       [](QuorvelDocument *doc, QuorvelElement *root) {
         QuorvelElement *moved = quorvel_element_create(doc, "p:m");
         quorvel_element_append_child(root, quorvel_element_as_node(moved));
         quorvel_element_set_attribute(moved, "p:z", "&<\"\t\n\r");
         quorvel_element_remove_namespace_definition(root, "p");
       }},
      {"<r><a/></r>",
       [](QuorvelDocument *, QuorvelElement *root) {
         quorvel_element_set_attribute(root, "xmlns", "urn:x");
         quorvel_element_set_attribute(root, "xmlns:y", "urn:y");
         quorvel_element_set_attribute(root, "y:attr", "v");
       }},
      {"<r><a>x</a></r>",
       [](QuorvelDocument *doc, QuorvelElement *root) {
         QuorvelElement *unbound = quorvel_element_create(doc, "u:e");
         quorvel_element_append_child(root, quorvel_element_as_node(unbound));
       }},
      {"<r><a/></r>",
       [](QuorvelDocument *doc, QuorvelElement *root) {
         QuorvelNode *text = qvtest::add_text(doc, root, "<b>&amp;</b>");
         text->flags |= kTextFlagVerbatim;
         qvtest::add_text(doc, root, "");
         qvtest::add_element(doc, root, "e");
       }},
  };
  for (const Case &c : cases) {
    DocPtr doc(quorvel_parse_string(c.source, std::char_traits<char>::length(c.source), nullptr));
    ASSERT_TRUE(doc) << c.source;
    c.edit(doc.get(), quorvel_document_root(doc.get()));
    EXPECT_EQ(qvtest::plain_writer_mismatch(doc.get()), "") << c.source;
    EXPECT_EQ(qvtest::canonical_writer_mismatch(doc.get()), "") << c.source;
  }
}

}  // namespace

// The single-pass parser reads the common constructs of plain documents in a
// fast lane and everything else in its general steps; recovery mode never
// takes the lane, and on a well-formed document it builds the same tree.
// So each document here is parsed both ways and the trees compared record
// by record: names, hashes, counts, attributes, texts, source offsets and
// positions, the document order of the records.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "parser/direct_parse.h"
#include "support/tree_builder.h"
#include "support/tree_compare.h"

namespace {

using qvtest::DocPtr;

// The trees of both ways, without the well-formedness check (some inputs
// here are read only leniently) and so without its diagnostics.
DocPtr parse(const std::string &text, unsigned flags, bool drop_blank, bool recover) {
  return DocPtr(direct_parse_internal(text.data(), text.size(), flags | kDpTextChecked, DirectParseMode::kCopy,
                                      drop_blank, false, false, recover));
}

// A parse that tells its document that the nodes under the root lie in
// document order by address (for ranking without a walk) must be right.
bool order_claim_holds(QuorvelDocument *doc) {
  if (!doc->ordered_valid) return true;
  QuorvelNode *top = quorvel_element_as_node(quorvel_document_root(doc));
  const QuorvelNode *previous = nullptr;
  for (QuorvelNode *n = top; n; n = qvtest::next_in_tree(top, n)) {
    if (previous && n <= previous) return false;
    previous = n;
  }
  return true;
}

// Both ways, with and without positions and blank text.
void expect_same_both_ways(const std::string &text) {
  for (unsigned flags : {0u, unsigned{QUORVEL_PARSE_NO_POSITIONS}}) {
    for (bool drop_blank : {false, true}) {
      DocPtr lane = parse(text, flags, drop_blank, false);
      DocPtr general = parse(text, flags, drop_blank, true);
      ASSERT_TRUE(lane) << text;
      ASSERT_TRUE(general) << text;
      EXPECT_EQ(qvtest::compare_trees(lane.get(), general.get()), "")
          << "flags " << flags << " drop_blank " << drop_blank << "\n"
          << text;
      EXPECT_EQ(quorvel_document_parse_diag_count(lane.get()), quorvel_document_parse_diag_count(general.get()));
      EXPECT_TRUE(order_claim_holds(lane.get())) << text;
      EXPECT_TRUE(order_claim_holds(general.get())) << text;
    }
  }
}

TEST(FastLane, BuildsWhatTheGeneralStepsBuild) {
  const char *const documents[] = {
      "<a/>",
      "<a>text</a>",
      "<a>\n  <b x='1' y=\"2\"/>\n  <c>t</c>\n</a>",
      // Names of eight bytes and longer, compared past their first eight.
      "<abcdefgh><abcdefghijklmnop>x</abcdefghijklmnop ></abcdefgh>",
      "<r><a.b-c_d9 k.e-y='v'/><\xC3\xA9l\xC3\xA9ment>\xC3\xA9</\xC3\xA9l\xC3\xA9ment></r>",
      // Spaces around '=', attributes without space between them, empty values.
      "<r><e a = 'x'  b\t=\n\"y\"c=''/></r>",
      // Values the general steps rewrite: tabs and line feeds.
      "<r><e a='x\ty' b='1\n2'/><f c='plain'/></r>",
      // Prefixes and namespace declarations.
      "<r xmlns:p='urn:p'><p:e p:a='1' b='2'/><e xmlns='urn:d' xmlnsx='3'/></r>",
      // A repeated attribute (reported, the first kept) and many attributes.
      "<r><e a='1' a='2'/><f a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' j='10'/></r>",
      // Comments, processing instructions and CDATA sections among the content.
      "<r>a<!--c-->b<?pi data?>c<![CDATA[<d>]]>e<x/></r>",
      // An end tag written with another prefix, or with space before '>'.
      "<r xmlns:p='urn:p' xmlns:q='urn:p'><p:e></q:e><f></f  ></r>",
      // Line feeds the name terminators overwrite (the line index notes them).
      "<r\n><e\na='1'\n/><f a\n='2'/></r\n>",
      // Deep nesting, and text at the very end of every level.
      "<a><b><c><d><e><f><g><h><i><j>deep</j></i></h></g></f></e></d></c></b></a>",
      // A document with a reference or a carriage return never takes the lane;
      // its answer is the general one either way.
      "<r><e a='&amp;'>&lt;</e></r>",
      "<r>\r\n<e/>\r\n</r>",
      // Top-level comments and white space around the root.
      "<!--before-->\n<r><e/></r>\n<!--after-->\n",
      "<?xml version='1.0'?><!DOCTYPE r [<!ATTLIST e d CDATA 'x'>]><r><e/></r>",
  };
  for (const char *text : documents) expect_same_both_ways(text);
}

// Element and attribute names of every length up to past two 16-byte blocks,
// over every kind of name byte and ending at every kind of byte after a
// name; and more distinct short names than the lane keeps hashes for, each
// met again later, so that remembered hashes are replaced and found again.
TEST(FastLane, NamesOfEveryLengthAndRepeatedNames) {
  const std::string bytes = "aZ_.-9q\xC3\xA9Mz0";
  std::string text = "<r>";
  for (size_t length = 1; length <= 40; ++length) {
    std::string name;
    for (size_t i = 0; name.size() < length; ++i) name += bytes[(i * 7 + length) % bytes.size()];
    if (static_cast<unsigned char>(name.back()) == 0xC3) name.back() = 'k';  // no character cut short
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) name[0] = 'n';
    const std::string after[] = {">", "/>", " >", "\n/>", "\t\t>"};
    text += "<" + name + " " + name + "='v'" + after[length % 5];
    if (after[length % 5].find('/') == std::string::npos) text += "t</" + name + ">";
  }
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 300; ++i) {
      // Names of one to sixteen bytes that share their first eight bytes or
      // their length with many others.
      std::string name = i % 3 == 0 ? "e" : i % 3 == 1 ? "samehead" : "x";
      if (i % 3 == 2)
        name.append(static_cast<size_t>(i % 15), static_cast<char>('a' + i % 26));
      else
        name.append(std::to_string(i));
      text.append("<").append(name).append(">").append(round ? "again" : "").append("</").append(name).append(">");
    }
  text += "</r>";
  expect_same_both_ways(text);
}

// Random documents over the constructs the lane takes and those it leaves.
std::string random_document(std::mt19937 &rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char *const names[] = {"a", "bb", "item", "listitem", "description", "x-y.z", "n9", "verylongname_for_a_tag",
                               "\xC3\xA9t\xC3\xA9", "p:q", "p:longer_local"};
  const char *const attribute_names[] = {"id", "k", "category", "a-b", "p:at", "xmlns:p", "name_longer_than_8"};
  const char *const values[] = {"", "v", "person12", "a b c", "tab\there", "line\nend", "q\"uote", "<lt>"};
  const char *const texts[] = {"\n", "\n  ", " ", "word", "a longer run of text that spans several blocks",
                               "x>y", "  spaced  "};
  std::string out = "<r xmlns:p='urn:p'>";
  std::vector<std::string> open{"r"};
  int budget = 40 + pick(80);
  while (budget-- > 0) {
    int what = pick(10);
    if (what <= 3 && open.size() < 24) {
      std::string name = names[pick(static_cast<int>(std::size(names)))];
      out += "<" + name;
      int count = pick(4) == 0 ? pick(11) : pick(3);
      for (int k = 0; k < count; ++k) {
        out += pick(5) == 0 ? "\n" : " ";
        out += attribute_names[pick(static_cast<int>(std::size(attribute_names)))];
        out += pick(6) == 0 ? " = " : "=";
        std::string value = values[pick(static_cast<int>(std::size(values)))];
        char quote = value.find('"') != std::string::npos ? '\'' : (pick(2) ? '"' : '\'');
        if (value == "<lt>") value = "&lt;";
        out += quote + value + quote;
      }
      if (pick(4) == 0) {
        out += pick(2) ? "/>" : " />";
      } else {
        out += ">";
        open.push_back(name);
      }
    } else if (what <= 5 && open.size() > 1) {
      out += "</" + open.back() + (pick(5) == 0 ? " >" : ">");
      open.pop_back();
    } else if (what <= 8) {
      out += texts[pick(static_cast<int>(std::size(texts)))];
    } else {
      const char *const other[] = {"<!--c-->", "<?pi x?>", "<![CDATA[c]]>"};
      out += other[pick(3)];
    }
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out;
}

TEST(FastLane, RandomDocumentsBuildWhatTheGeneralStepsBuild) {
  std::mt19937 rng(20261213);
  for (int i = 0; i < 400; ++i) {
    std::string text = random_document(rng);
    // Most of them without a reference, so that the lane runs.
    if (i % 4 != 0)
      for (size_t at; (at = text.find("&lt;")) != std::string::npos;) text.replace(at, 4, "lt");
    expect_same_both_ways(text);
    if (HasFailure()) break;
  }
}

// A document whose records outgrow the region the census sized.
std::string outgrowing_document() {
  std::string text = "<r>";
  for (int i = 0; i < 3000; ++i)
    text += "<item id='i" + std::to_string(i) + "' a='1' b='2' c='3' d='4' e='5' f='6' g='7'>t</item>\n";
  // Records the census does not foresee: values written with spaces around
  // '=' are not counted as attributes.
  for (int i = 0; i < 3000; ++i) text += "<v a = 'x' b = 'y' c = 'z'/>";
  // The lane's own work again, with the region carved elsewhere.
  for (int i = 0; i < 2000; ++i) text += "<w k='" + std::to_string(i) + "'>t<x/></w>\n";
  text += "</r>";
  return text;
}

// A region that runs full in the middle of the lane's work: the general
// steps carve the next records elsewhere and the lane goes on with them.
TEST(FastLane, LongDocumentsOutgrowTheRegion) { expect_same_both_ways(outgrowing_document()); }

// Allocation hooks that map every block 3 GiB past the one before: no link
// between two blocks is direct, so records carved after the region ran full
// lie beyond a 32-bit link's reach of the text and of the open elements.
struct FarBlocks {
  static constexpr size_t kHeader = 16;
  static uintptr_t &next() {
    static uintptr_t at = 0;
    return at;
  }
  static void *alloc(size_t size) {
    const size_t total = (size + kHeader + 4095) & ~size_t{4095};
    for (int tries = 0; tries < 64; ++tries) {
      void *want = reinterpret_cast<void *>(next());
      next() += (size_t{3} << 30) + total;
      void *got = mmap(want, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (got == MAP_FAILED) continue;
      if (got != want) {  // a kernel that does not know the flag
        munmap(got, total);
        continue;
      }
      *static_cast<size_t *>(got) = total;
      return static_cast<char *>(got) + kHeader;
    }
    return nullptr;
  }
  static void release(void *block) {
    if (!block) return;
    char *start = static_cast<char *>(block) - kHeader;
    munmap(start, *reinterpret_cast<size_t *>(start));
  }
};

TEST(FastLane, RecordsBeyondReachOfTheirTextTakeCheckedLinks) {
  FarBlocks::next() = uintptr_t{0x300000000000};
  const std::string text = outgrowing_document();
  quorvel_set_memory_management_functions(FarBlocks::alloc, FarBlocks::release);
  expect_same_both_ways(text);
  quorvel_set_memory_management_functions(nullptr, nullptr);
}

}  // namespace

// The tape parser against the single-pass parser. This program runs with
// QUORVEL_INTERLEAVED=1 and QUORVEL_IL_MIN=1 (read once per process), so
// every parse entry point tries the tape parser first; it also runs the
// parser's own tests in that setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/direct_parse.h"
#include "parser/il_tape.h"
#include "support/alloc_failure.h"
#include "support/measuring_hooks.h"
#include "support/tree_builder.h"
#include "support/tree_compare.h"

namespace {

using qvtest::DocPtr;

// The settings when the program is started by hand rather than by CTest.
const bool kEnvironment = [] {
  setenv("QUORVEL_INTERLEAVED", "1", 0);
  setenv("QUORVEL_IL_MIN", "1", 0);
  return true;
}();

// The trees are compared with the well-formedness check left out: some
// inputs here are read only leniently, and the verdicts of both parsers on
// malformed input are compared by the malformed-input table of the parser
// tests.
DocPtr single_pass(const std::string &text, bool drop_blank = false) {
  return DocPtr(direct_parse_internal(text.data(), text.size(), kDpTextChecked, DirectParseMode::kCopy, drop_blank,
                                      false, false, false));
}
DocPtr tape(const std::string &text, bool drop_blank = false) {
  return DocPtr(dp_il_try(text.data(), text.size(), drop_blank, false, false, false, true));
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The text without its XML declaration: the plain document the tape
// parser takes.
std::string without_declaration(const std::string &text) {
  if (text.compare(0, 5, "<?xml") != 0) return text;
  size_t end = text.find("?>");
  return end == std::string::npos ? text : text.substr(end + 2);
}

const std::string kLongText(200, 'x');

// Documents the tape parser accepts; each must give the single-pass tree.
const char *const kAccepted[] = {
    "<a/>",
    "  \n<a/>\n\t ",
    "\xEF\xBB\xBF<a>bom</a>",
    "<a><b/></a>",
    "<r>\n  <item>t</item>\n</r>",
    "<a x='1' y=\"2\"><b z='3'/>text<c/>more</a>",
    "<a  x = '1'\n y='two words' ></a >",
    "<a x='tab\there' y='line\nend' z='cr\r\nlf\rend'/>",
    "<a>cr\r\nlf\rlone</a>",
    "<p:a xmlnx='1'><p:b/></p:a>",
    "<p:q:r a:b:c='1' :d='2' e:='3'></s:r>",
    "<a:b:c></a:b:c>",
    "<:ab></:ab>",
    "<a>\xC3\xA9t\xC3\xA9 <\xC3\xA9l\xC3\xA9ment/></a>",
    "<a><b><c><d><e/></d></c></b><b>x</b></a>",
    "<a> <b/> <c> </c> </a>",
    "<a>1 > 2 and ]]> stay text</a>",
};

TEST(TapeDifferential, AcceptedDocumentsGiveTheSinglePassTree) {
  std::vector<std::string> documents(std::begin(kAccepted), std::end(kAccepted));
  documents.push_back("<a v='" + kLongText + "\t" + kLongText + "'>" + kLongText + "\r\n" + kLongText + "</a>");
  documents.push_back("<a v='" + std::string(47, 'y') + "\n'>" + std::string(47, 'z') + "\r</a>");
  std::string wide = "<a";
  for (int i = 0; i < 40; ++i) wide += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  documents.push_back(wide + "/>");
  for (const std::string &text : documents) {
    for (bool drop_blank : {false, true}) {
      SCOPED_TRACE(text + (drop_blank ? " (drop blank)" : ""));
      DocPtr fast = tape(text, drop_blank);
      ASSERT_NE(fast, nullptr);
      DocPtr reference = single_pass(text, drop_blank);
      ASSERT_NE(reference, nullptr);
      EXPECT_EQ(qvtest::compare_trees(fast.get(), reference.get()), "");
    }
  }
}

// Documents it declines; the entry points fall back silently and give
// what the single-pass parser gives (a tree or the same failure).
TEST(TapeDifferential, DeclinedDocumentsFallBackSilently) {
  const char *const declined[] = {
      "<?xml version='1.0'?><a/>",
      "<!DOCTYPE a><a/>",
      "<a><!-- c --></a>",
      "<a><?pi data?></a>",
      "<a><![CDATA[x]]></a>",
      "<a>&amp;</a>",
      "<a>&#65;</a>",
      "<a x='&lt;'/>",
      "<a xmlns='urn:x'/>",
      "<a xmlnsx='1'/>",
      "<a xmlns:p='urn:p'><p:b/></a>",
      "<a x='1' x='2'/>",
      "<a></b>",
      "<a><b></a>",
      "<a>",
      "<a/>junk",
      "<a/><b/>",
      "<a/><!-- after -->",
      "text<a/>",
      "<a x=1/>",
      "<a x='1/>",
      "<a>x",
      "</a>",
      "<1a/>",
      "<:ab></ab>",
      // Entities whose text is markup are read by the single-pass parser.
      "<!DOCTYPE r [<!ENTITY e \"<b>x</b> &amp; y\">]><r>a&e;c</r>",
      "<!DOCTYPE r [<!ENTITY a \"<b>&c;</b>\"><!ENTITY c \"<i/>\">]><r>&a;&a;</r>",
      "<!DOCTYPE r [<!ENTITY e \"<b>\">]><r>&e;</r>",
      "<!DOCTYPE r [<!ENTITY e \"<b>\">]><r x='&e;'/>",
  };
  // A start tag with very many attributes is left to the single-pass
  // parser, whose duplicate check stays linear.
  std::string crowded = "<a";
  for (int i = 0; i < 100; ++i) crowded += " n" + std::to_string(i) + "='v'";
  crowded += "/>";
  EXPECT_EQ(tape(crowded), nullptr);
  DocPtr crowded_doc(quorvel_parse_string(crowded.data(), crowded.size(), nullptr));
  ASSERT_NE(crowded_doc, nullptr);
  EXPECT_EQ(quorvel_document_root(crowded_doc.get())->attribute_count, 100u);
  for (const char *text : declined) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tape(text), nullptr);
    int status = 0;
    DocPtr doc(quorvel_parse_string(text, std::strlen(text), &status));
    DocPtr reference(direct_parse_internal(text, std::strlen(text), 0, DirectParseMode::kCopy, false, false, false,
                                           false));
    EXPECT_EQ(doc == nullptr, reference == nullptr);
    EXPECT_EQ(qvtest::compare_trees(doc.get(), reference.get()), "");
    EXPECT_EQ(status, doc ? QUORVEL_OK : QUORVEL_ERROR_PARSE);
  }
}

TEST(TapeDifferential, ZeroBytesDecline) {
  for (std::string text : {std::string("<a>x\0y</a>", 10), std::string("<a v='\0'/>", 10), std::string("<a/>\0 ", 6),
                           std::string("<a/> \0<b/>", 10)}) {
    EXPECT_EQ(tape(text), nullptr);
    EXPECT_EQ(DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr)), nullptr);
  }
}

// The entry points use the tape parser when the flags allow it, and the
// tree is the one the single-pass parser makes with the same flags.
TEST(TapeDifferential, EntryPointsAndFlags) {
  const std::string text = "<r>\n  <a x='1'>t</a>\n  <b/>\n</r>";
  for (unsigned flags : {0u, QUORVEL_PARSE_DROP_BLANK_TEXT, QUORVEL_PARSE_NO_POSITIONS,
                         QUORVEL_PARSE_NO_DUP_ATTR_CHECK, QUORVEL_PARSE_KEEP_ENTITY_REFS, QUORVEL_PARSE_DTD_DEFAULTS,
                         QUORVEL_PARSE_RECOVER}) {
    SCOPED_TRACE(flags);
    DocPtr doc(quorvel_parse_string_flags(text.data(), text.size(), flags, nullptr));
    DocPtr reference(direct_parse_internal(
        text.data(), text.size(), flags & (QUORVEL_PARSE_NO_DUP_ATTR_CHECK | QUORVEL_PARSE_NO_POSITIONS),
        DirectParseMode::kCopy, flags & QUORVEL_PARSE_DROP_BLANK_TEXT, flags & QUORVEL_PARSE_DTD_DEFAULTS,
        flags & QUORVEL_PARSE_KEEP_ENTITY_REFS, flags & QUORVEL_PARSE_RECOVER));
    EXPECT_EQ(qvtest::compare_trees(doc.get(), reference.get()), "");
  }
  QuorvelDocument *target = quorvel_document_create();
  QuorvelElement *fragment = quorvel_parse_fragment("t<b x='1'/>more", 15, target, nullptr);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(quorvel_element_child_count(fragment), 1);
  quorvel_document_free(target);
}

// Repeated attributes: refused by the tape parser's check by default, and
// kept as the single-pass parser keeps them under
// QUORVEL_PARSE_NO_DUP_ATTR_CHECK, whether the repeat is plain, after
// namespace expansion or past the count where the check hashes the names.
TEST(TapeDifferential, RepeatedAttributesFollowTheFlag) {
  std::string many = "<r";
  for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  many += " a17='again'><c/></r>";
  int taken = 0;  // texts the tape parser took
  for (const std::string &text :
       {std::string("<a x='1' x='2'/>"), std::string("<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'><b/></a>"),
        std::string("<r><a y='0' x='1' z='' x='2'>t</a></r>"), many}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DocPtr(dp_il_try(text.data(), text.size(), false, false, false)), nullptr);
    EXPECT_EQ(DocPtr(quorvel_parse_string_flags(text.data(), text.size(), 0, nullptr)), nullptr);
    // The flag leaves repeated names unchecked; two names bound to one
    // namespace stay an error of namespaces.
    DocPtr reference(direct_parse_internal(text.data(), text.size(), QUORVEL_PARSE_NO_DUP_ATTR_CHECK,
                                           DirectParseMode::kCopy, false, false, false, false));
    EXPECT_EQ(reference == nullptr, text.find("xmlns") != std::string::npos);
    // The tape scan declines repeated names (the single-pass parser reads
    // them); a text it takes must be the same tree.
    DocPtr own(dp_il_try(text.data(), text.size(), false, false, false, false, false, true));
    if (!reference) {
      EXPECT_EQ(own, nullptr);
    }
    if (own) {
      ++taken;
      EXPECT_EQ(qvtest::compare_trees(own.get(), reference.get()), "");
    }
    // A parse that succeeds leaves no error of the check it was told to skip.
    DocPtr(quorvel_parse_string("<", 1, nullptr));
    DocPtr entry(quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_NO_DUP_ATTR_CHECK, nullptr));
    EXPECT_EQ(qvtest::compare_trees(entry.get(), reference.get()), "");
    const char *last = entry ? quorvel_last_error() : nullptr;
    EXPECT_EQ(std::string(last ? last : "").find("redefined"), std::string::npos) << last;
  }
  EXPECT_EQ(taken, 0);
}

TEST(TapeDifferential, StatisticsLine) {
  setenv("QUORVEL_IL_STATS", "1", 1);
  testing::internal::CaptureStderr();
  DocPtr doc = tape("<a x='1'><b/>t</a>");
  std::string printed = testing::internal::GetCapturedStderr();
  unsetenv("QUORVEL_IL_STATS");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(printed, "il: records=3 attrs=1\n");
  testing::internal::CaptureStderr();
  doc = tape("<a/>");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST(TapeDifferential, NestingLimit) {
  int saved = quorvel_get_max_depth();
  for (int limit : {0, 40, 1000}) {
    quorvel_set_max_depth(limit);
    int effective = limit > 0 ? limit : 256;
    SCOPED_TRACE(effective);
    DocPtr at_limit = tape(nested(effective));
    ASSERT_NE(at_limit, nullptr);
    EXPECT_EQ(qvtest::compare_trees(at_limit.get(), single_pass(nested(effective)).get()), "");
    EXPECT_EQ(tape(nested(effective + 1)), nullptr);
    EXPECT_EQ(single_pass(nested(effective + 1)), nullptr);
  }
  quorvel_set_max_depth(saved);
}

// Every allocation failure inside the tape parser declines (NULL) or
// leaves the same tree as without failures.
TEST(TapeDifferential, AllocationFailures) {
  const std::string text = "<r a='1' p:b='x\ty'><p:c>t\r\n</p:c><d/>" + kLongText + "</r>";
  DocPtr reference = single_pass(text);
  // Compared once the failures are over: the comparison allocates too.
  std::vector<DocPtr> built;
  long points = qvtest::run_with_alloc_failures([&](long) {
    if (DocPtr doc = tape(text)) built.push_back(std::move(doc));
  });
  EXPECT_GT(points, 5);
  for (DocPtr &doc : built) EXPECT_EQ(qvtest::compare_trees(doc.get(), reference.get()), "");
  qvtest::ScopedFarHooks far;
  DocPtr doc = tape(text);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(qvtest::compare_trees(doc.get(), reference.get()), "");
}

TEST(TapeDifferential, SettingsReading) {
  EXPECT_TRUE(il_settings().enabled);
  EXPECT_EQ(il_settings().min_length, 1u);
  struct Case {
    const char *value;
    size_t expected;
  } cases[] = {{"1", 1}, {"65536", 65536}, {"+7", 7}, {"0", 0}, {"-5", 0}, {"abc", 0}, {"12abc", 12},
               {"99999999999999999999999", SIZE_MAX}};
  for (const Case &c : cases) EXPECT_EQ(il_parse_min_length(c.value), c.expected) << c.value;
}

// The generated auction documents of the build folder: as given (declined
// for their XML declaration, parsed by the single-pass parser) and without
// their declaration (taken by the tape parser); both must give the
// single-pass tree.
TEST(TapeDifferential, GeneratedCorpus) {
  DIR *dir = opendir(QUORVEL_CORPUS_DIR);
  ASSERT_NE(dir, nullptr) << "missing: " << QUORVEL_CORPUS_DIR;
  int files = 0;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    SCOPED_TRACE(name);
    std::string text = read_file(std::string(QUORVEL_CORPUS_DIR) + "/" + name);
    DocPtr given(quorvel_parse_string(text.data(), text.size(), nullptr));
    EXPECT_EQ(qvtest::compare_trees(given.get(), single_pass(text).get()), "");
    std::string plain = without_declaration(text);
    DocPtr fast = tape(plain);
    ASSERT_NE(fast, nullptr);
    // Records and the text they point into share one arena: no link needs
    // an entry in the overflow table.
    EXPECT_EQ(fast->overflow_entries, nullptr);
    EXPECT_EQ(qvtest::compare_trees(fast.get(), single_pass(plain).get()), "");
    ++files;
  }
  closedir(dir);
  EXPECT_GE(files, 2);
}

// The arrays of the scan are presized from the census: the scan of the
// generated 12 MB auction document (over 600,000 records) never grows them,
// and the arena holds what the census bounds, not a worst case of every
// record kind. Peak hook bytes of the parse: the source copy and the arena
// (the scan's arrays are runtime blocks).
TEST(TapeDifferential, LargeDocumentFitsItsPresizedTapeAndArena) {
  std::string plain = without_declaration(read_file(std::string(QUORVEL_CORPUS_DIR) + "/xmark-12mb.xml"));
  ASSERT_GT(plain.size(), 10000000u) << "missing: " << QUORVEL_CORPUS_DIR << "/xmark-12mb.xml";
  std::string copy = plain + std::string(65, '\0');
  TextCensus census;
  quorvel_text_census(plain.data(), plain.size(), &census);
  IlTape scanned;
  ASSERT_TRUE(il_tape_reserve(&scanned, census));
  size_t capacity = scanned.capacity, attribute_capacity = scanned.attribute_capacity;
  uint32_t root = kIlNone;
  ASSERT_EQ(quorvel_il_scan(copy.data(), plain.size(), 0, &scanned, &root, nullptr, nullptr), 1);
  EXPECT_GT(scanned.count, 600000u);
  EXPECT_EQ(scanned.capacity, capacity) << "the record array grew";
  EXPECT_EQ(scanned.attribute_capacity, attribute_capacity) << "the attribute array grew";
  il_tape_release(&scanned);

  size_t live = 0, peak = 0;
  {
    qvtest::ScopedMeasuringHooks hooks;
    DocPtr fast = tape(plain);
    ASSERT_NE(fast, nullptr);
    fast.reset();
    live = hooks.live();
    peak = hooks.peak();
  }
  EXPECT_EQ(live, 0u);
  EXPECT_LE(static_cast<double>(peak) / static_cast<double>(plain.size()), 4.6);
}

}  // namespace

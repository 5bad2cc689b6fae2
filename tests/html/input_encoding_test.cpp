// How the HTML entry points find the input's encoding (byte-order mark,
// <meta> prescan of the first 1024 bytes, then the bytes themselves) and
// decode it to UTF-8, checked row by row and against html5lib (run as a
// subprocess on the same bytes, its chardet guessing off) as the oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/html_tree_dump.h"
#include "support/scratch_dir.h"
#include "support/seeded_rng.h"
#include "support/utf8_text.h"

namespace {

// Feeds byte strings in several encodings to the HTML entry points and compares the trees with
// expected text and with html5lib's. One test walks a hand-written table and another generates 60
// documents; both hand all their inputs to the Python script in one batch and pair its trees with
// this parser's dumps by index, so the sizes are checked first. Without html5lib the table is
// still checked against its own expected lines, while the generated documents have nothing to be
// compared with and are skipped. Two more tests cover label errors and failing allocations.
constexpr const char *kPython = "/usr/bin/python3";

// Reads each <n>.bin of the folder (with the transport encoding in <n>.label
// when there is one) with html5lib and writes "#<n>" and the tree in the
// tree-construction format. Bytes that name no encoding are read as UTF-8
// when they are UTF-8 and windows-1252 otherwise (html5lib's default).
constexpr const char *kOracle = R"PY(
import os, sys, html5lib
folder = sys.argv[1]
out = []
for name in sorted(n for n in os.listdir(folder) if n.endswith(".bin")):
    data = open(os.path.join(folder, name), "rb").read()
    label_path = os.path.join(folder, name[:-4] + ".label")
    options = {"useChardet": False}
    if os.path.exists(label_path):
        options["transport_encoding"] = open(label_path).read()
    try:
        data.decode("utf-8")
        options["likely_encoding"] = "utf-8"
    except UnicodeDecodeError:
        pass
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"), namespaceHTMLElements=False)
    dump = parser.tree.testSerializer(parser.parse(data, **options))
    lines = dump.split("\n")[1:]
    out.append("#" + name[:-4])
    out.extend("|" + l[2:] if l.startswith("|") else l for l in lines)
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)PY";

// A missing interpreter and a missing module both make the shell command exit with a nonzero
// status, so one check covers both.
bool html5lib_available() {
  std::string command = std::string(kPython) + " -c 'import html5lib' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// html5lib's tree for each input (the transport label beside it, if any).
std::vector<std::string> html5lib_trees(const std::vector<std::string> &inputs,
                                        const std::vector<std::string> &labels) {
  // The two vectors run in parallel: labels needs an entry for each input, empty where no
  // transport encoding is given.
  testsupport::ScratchDir scratch("quorvel-html-enc");
  std::string script = scratch.write("oracle.py", kOracle);
  for (size_t i = 0; i < inputs.size(); ++i) {
    char name[32];
    // The script sorts file names as strings. Zero padding makes that order the numeric one:
    // without it "10" would come before "2" and the trees would be paired with the wrong inputs.
    std::snprintf(name, sizeof name, "%05zu", i);
    scratch.write(std::string(name) + ".bin", inputs[i]);
    // The script sets the transport encoding whenever the label file exists, so an empty label
    // must leave no file behind.
    if (!labels[i].empty()) scratch.write(std::string(name) + ".label", labels[i]);
  }
  std::string command = std::string(kPython) + " " + script + " " + scratch.dir();
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  // An empty result is enough to report failure, as both callers assert that the number of trees
  // equals the number of inputs. The script writes its output in one go at the end, so an
  // exception in it shows up the same way.
  if (!pipe) return {};
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  std::vector<std::string> trees;
  size_t pos = 0;
  while (pos < output.size()) {
    // Each block runs from its "#00000" line to the newline before the next "#". Searching for
    // newline and "#" together leaves a "#" within a line alone, but an input whose text has a
    // line starting with "#" would be cut in two there.
    size_t end = output.find("\n#", pos);
    // The last block has no successor, so it ends at the output's final newline; pos then becomes
    // output.size() and the loop stops.
    if (end == std::string::npos) end = output.size() - 1;
    std::string block = output.substr(pos, end - pos);
    // Drops the "#" line and puts back the newline that the cut removed, since this parser's dumps
    // end with one and the strings are compared whole.
    trees.push_back(block.substr(block.find('\n') + 1) + "\n");
    pos = end + 1;
  }
  return trees;
}

// The label matters only in HTML5 mode; the other mode returns before looking at it. With an empty
// label the plain entry finds the encoding by itself.
std::string dump_of(const std::string &input, const std::string &label, bool html5 = true) {
  if (!html5) return qvtest::html_parse_dump(input, false);
  int status = 7;
  QuorvelDocument *doc = label.empty() ? quorvel_parse_html_string(input.data(), input.size(), &status)
                                       : quorvel_parse_html_string_with_encoding(input.data(), input.size(),
                                                                                label.c_str(), &status);
  // This text matches no expected line, so a failed parse appears as a readable mismatch and not
  // as a null pointer being dumped.
  if (!doc) return "<no document>";
  std::string dump = qvtest::html_tree_dump(doc);
  quorvel_document_free(doc);
  return dump;
}

// Writes the units as they are and adds no byte-order mark, so a caller wanting one puts U+FEFF
// first. U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian. Unpaired surrogates
// pass through unchanged.
std::string utf16(std::u16string_view text, bool little) {
  std::string out;
  for (char16_t unit : text) {
    char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// Used inside a comment, 4 + 1100 + 3 bytes come before the meta, which then starts at offset
// 1107, beyond the 1024 bytes of the prescan.
const std::string kPad(1100, 'x');

// Writers of generated text in each encoding (every character given can be
// written in the encoding asked for).
std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) qvtest::put_utf8(out, c);
  return out;
}

std::string to_utf16(std::u32string_view text, bool little) {
  std::u16string units;
  for (char32_t c : text) {
    // Characters above U+FFFF need a surrogate pair. For U+1F600 the offset is 0xF600: its upper
    // bits give 0xD83D and its low ten bits 0xDE00.
    if (c > 0xFFFF) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return utf16(units, little);
}

std::string to_windows_1252(std::u32string_view text) {
  // Entry i is the character of byte 0x80 + i, so U+2019 at index 18 is written as 0x92. Zero
  // marks a byte left without a character here; U+0000 itself never reaches the search, as the
  // branch for ASCII takes it.
  static constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (char32_t c : text) {
    // ASCII and U+00A0 to U+00FF have the same value as their byte. The range 0x80 to 0x9F is left
    // to the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    for (unsigned b = 0; b < 32; ++b)
      if (kHigh[b] == c) out += static_cast<char>(0x80 + b);
  }
  return out;
}  // pushes what follows past the prescanned bytes

struct Row {
  const char *what;
  std::string input;
  std::string label;     // transport encoding given to the entry point; empty to sniff
  std::string expected;  // a line of the tree that must appear
  const char *html5lib_differs;  // why html5lib builds another tree, or NULL
};

// Expected texts include the dump's quotes, so a match covers a whole text node. Literals are
// split after some hex escapes because an escape swallows each hex digit that follows: "\xFF" and
// "b" joined would be one escape. The row with a cut meta starts it at byte 4 + 1010 + 3 = 1017,
// leaving seven bytes, "<meta c", within the first 1024. The unpaired surrogate is passed with an
// explicit length of 4, as its bytes include zeros.
std::vector<Row> rows() {
  return {
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF<p>caf\xC3\xA9", "", "\"caf\xC3\xA9\"", nullptr},
      {"UTF-16LE byte-order mark", utf16(u"\uFEFF<p>caf\u00E9 \u20AC \U0001F600", true), "",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", nullptr},
      {"UTF-16BE byte-order mark", utf16(u"\uFEFF<p>caf\u00E9 \u20AC", false), "", "\"caf\xC3\xA9 \xE2\x82\xAC\"",
       nullptr},
      {"meta charset", "<meta charset=windows-1252><p>caf\xE9 \x80", "", "\"caf\xC3\xA9 \xE2\x82\xAC\"", nullptr},
      {"meta charset iso-8859-1 is windows-1252", "<meta charset='iso-8859-1'><p>\x80\x93", "",
       "\"\xE2\x82\xAC\xE2\x80\x9C\"", nullptr},
      {"meta charset latin1", "<meta charset=\"latin1\"><p>caf\xE9", "", "\"caf\xC3\xA9\"", nullptr},
      {"meta charset us-ascii is windows-1252", "<meta charset=us-ascii><p>caf\xE9", "", "\"caf\xC3\xA9\"", nullptr},
      {"meta charset ascii, odd case and blanks", "<META CHARSET=\" AsCii \"><p>caf\xE9", "", "\"caf\xC3\xA9\"",
       nullptr},
      {"meta http-equiv content",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>\xE9",
       "", "\"\xC3\xA9\"", nullptr},
      {"meta content before http-equiv, charset quoted",
       "<meta content='text/html;charset=\"latin1\"' HTTP-EQUIV=content-type><p>\xE9", "", "\"\xC3\xA9\"", nullptr},
      {"content without http-equiv names nothing", "<meta content=\"text/html; charset=windows-1252\"><p>caf\xC3\xA9",
       "", "\"caf\xC3\xA9\"", nullptr},
      {"a utf-16 meta label means UTF-8", "<meta charset=utf-16><p>caf\xC3\xA9", "", "\"caf\xC3\xA9\"", nullptr},
      {"meta inside a comment is passed over", "<!-- <meta charset=windows-1252> --><p>caf\xC3\xA9", "",
       "\"caf\xC3\xA9\"", nullptr},
      {"meta inside another tag's attribute is passed over",
       "<div title='<meta charset=windows-1252>'><p>caf\xC3\xA9", "", "\"caf\xC3\xA9\"", nullptr},
      {"\"<!-->\" is a whole comment", "<!--><meta charset=windows-1252><p>caf\xE9", "", "\"caf\xC3\xA9\"", nullptr},
      {"a slash separates the attribute", "<meta/charset=windows-1252><p>caf\xE9", "", "\"caf\xC3\xA9\"", nullptr},
      {"the first of two charset attributes counts", "<meta charset=windows-1252 charset=utf-8><p>caf\xE9", "",
       "\"caf\xC3\xA9\"",
       "the text agrees; the tree differs as this parser's tokenizer keeps a repeated attribute, which the HTML "
       "standard's drops"},
      {"a longer tag name is no meta", "<metal charset=windows-1252><p>caf\xC3\xA9", "", "\"caf\xC3\xA9\"", nullptr},
      {"an end tag's attributes are passed over",
       "</x charset=windows-1252 a='<meta charset=windows-1252'><p>caf\xC3\xA9",
       "", "\"caf\xC3\xA9\"", nullptr},
      {"the prescan does not know script", "<script>'<meta charset=windows-1252>'</script><p>caf\xE9", "",
       "\"caf\xC3\xA9\"", nullptr},
      {"a meta cut by the end of the prescanned bytes",
       "<!--" + std::string(1010, 'x') + "--><meta charset=windows-1252><p>caf\xC3\xA9",
       "", "\"caf\xC3\xA9\"",
       "html5lib changes the encoding when the tree builder meets the meta and reparses; this parser decides "
       "the encoding before it starts and keeps it"},
      {"an unknown label is passed over for the next meta",
       "<meta charset=klingon><meta charset=windows-1252><p>caf\xE9", "", "\"caf\xC3\xA9\"", nullptr},
      {"an unknown label alone leaves UTF-8 bytes UTF-8", "<meta charset=klingon><p>caf\xC3\xA9", "",
       "\"caf\xC3\xA9\"", nullptr},
      {"meta past the first 1024 bytes is not seen", "<!--" + kPad + "--><meta charset=windows-1252><p>caf\xC3\xA9",
       "", "\"caf\xC3\xA9\"",
       "html5lib changes the encoding when the tree builder meets the late meta and reparses; this parser decides "
       "the encoding before it starts and keeps it"},
      {"UTF-8 mark beats the meta", "\xEF\xBB\xBF<meta charset=windows-1252><p>caf\xC3\xA9", "", "\"caf\xC3\xA9\"",
       nullptr},
      {"UTF-16LE mark beats the meta", utf16(u"\uFEFF<meta charset=windows-1252><p>\u00E9\u20AC", true), "",
       "\"\xC3\xA9\xE2\x82\xAC\"", nullptr},
      {"invalid UTF-8 in a UTF-8 document becomes U+FFFD",
       "<meta charset=utf-8><p>a\xFF" "b\xE2\x82" "c\xED\xA0\x80" "d\xF0\x9F\x98" "e\xC0\xAF" "f\xF4\x90\x80\x80", "",
       "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD"
       "e\xEF\xBF\xBD\xEF\xBF\xBD" "f\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       nullptr},
      {"invalid UTF-8 at the end after a mark", "\xEF\xBB\xBF<p>z\xE2\x82", "", "\"z\xEF\xBF\xBD\"",
       "Python's stream reader under html5lib drops a sequence cut by the end of input; the Encoding standard's "
       "decoder writes U+FFFD for it"},
      {"undeclared bytes that are not UTF-8 are windows-1252", "<p>caf\xE9 \x80", "", "\"caf\xC3\xA9 \xE2\x82\xAC\"",
       nullptr},
      {"undeclared UTF-8 stays UTF-8", "<p>caf\xC3\xA9 \xE2\x82\xAC", "", "\"caf\xC3\xA9 \xE2\x82\xAC\"", nullptr},
      {"an unpaired surrogate in UTF-16", utf16(u"\uFEFF<p>a", true) + std::string("\x00\xD8" "b\x00", 4), "",
       "\"a\xEF\xBF\xBD" "b\"", nullptr},
      {"an odd last byte in UTF-16", utf16(u"\uFEFF<p>a", false) + "c", "", "\"a\xEF\xBF\xBD\"",
       "Python's stream reader under html5lib drops a unit cut by the end of input; the Encoding standard's "
       "decoder writes U+FFFD for it"},
      {"windows-1252 0x81 is U+0081", "<meta charset=windows-1252><p>a\x81z", "", "\"a\xC2\x81z\"",
       "Python's cp1252 codec under html5lib leaves 0x81 undefined and writes U+FFFD; the Encoding standard's "
       "index maps it to U+0081"},
      {"a given encoding beats the meta", "<meta charset=utf-8><p>caf\xE9", "latin1", "\"caf\xC3\xA9\"", nullptr},
      {"a byte-order mark beats the given encoding", "\xEF\xBB\xBF<p>caf\xC3\xA9", "windows-1252", "\"caf\xC3\xA9\"",
       nullptr},
      {"a given UTF-16 label", utf16(u"<p>\u00E9\u20AC", false), "utf-16be", "\"\xC3\xA9\xE2\x82\xAC\"", nullptr},
  };
}

TEST(HtmlInputEncoding, EachWayOfDeclaringGivesTheTreeHtml5libBuilds) {
  std::vector<Row> table = rows();
  std::vector<std::string> inputs, labels;
  for (const Row &row : table) {
    inputs.push_back(row.input);
    labels.push_back(row.label);
  }
  bool oracle = html5lib_available();
  std::vector<std::string> theirs = oracle ? html5lib_trees(inputs, labels) : std::vector<std::string>{};
  if (oracle) {
    // The loop below indexes both lists with i, so a short answer from the script must end the
    // test here.
    ASSERT_EQ(theirs.size(), table.size());
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const Row &row = table[i];
    std::string ours = dump_of(row.input, row.label);
    EXPECT_NE(ours.find(row.expected), std::string::npos) << row.what << "\n" << ours;
    // HTML4 mode reads the bytes the same way.
    if (row.label.empty()) {
      // Rows with a label are left out because the HTML4 path of dump_of takes none.
      EXPECT_NE(dump_of(row.input, "", false).find(row.expected), std::string::npos) << row.what;
    }
    if (!oracle) continue;
    if (row.html5lib_differs) {
      // A listed difference has to be real. If the two parsers come to agree, the row fails until
      // its reason is removed, which keeps the list of exceptions current.
      EXPECT_NE(ours, theirs[i]) << row.what << ": listed as differing from html5lib, but agrees";
    } else {
      EXPECT_EQ(ours, theirs[i]) << row.what;
    }
  }
  if (!oracle) {
    // Skipping comes after the loop, so the expected lines have been checked by then, and a row
    // that failed still fails the test.
    GTEST_SKIP() << "python3-html5lib is not installed; the rows were checked without the oracle";
  }
}

TEST(HtmlInputEncoding, AnUnknownGivenLabelFailsWithItsName) {
  int status = 7;
  EXPECT_EQ(quorvel_parse_html_string_with_encoding("<p>x", 4, "klingon", &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  ASSERT_NE(quorvel_last_error(), nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("klingon"), std::string::npos);
  EXPECT_EQ(quorvel_parse_html_string_with_encoding(nullptr, 4, "utf-8", &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  // A null label is no error, unlike an unknown one: the parse goes on as if none had been given.
  QuorvelDocument *doc = quorvel_parse_html_string_with_encoding("<p>x", 4, nullptr, &status);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(status, QUORVEL_OK);
  quorvel_document_free(doc);
}

// Decoding makes a copy of the input: running out of memory there, or
// anywhere later, gives NULL with the memory status or the whole document.
TEST(HtmlInputEncoding, FailingAllocationWhileDecoding) {
  // The inputs take three ways to an encoding: a meta declaration, a byte-order mark, and
  // undeclared bytes that are not valid UTF-8 and so are read as windows-1252.
  const std::string inputs[] = {"<meta charset=windows-1252><p>caf\xE9", utf16(u"\uFEFF<p>\u20AC", true),
                                "<p>a\xFF"};
  for (const std::string &input : inputs) {
    // Built before the failing runs start, so that it is the tree of an undisturbed parse.
    std::string expected = dump_of(input, "");
    long points = qvtest::run_with_alloc_failures([&](long n) {
      int status = 7;
      QuorvelDocument *doc = quorvel_parse_html_string(input.data(), input.size(), &status);
      if (!doc) {
        // With n equal to 0 the parse must succeed; for other values null is accepted, but only
        // together with the memory status.
        EXPECT_NE(n, 0);
        EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
        return;
      }
      if (n == 0) {
        EXPECT_EQ(qvtest::html_tree_dump(doc), expected);
      }
      quorvel_document_free(doc);
    });
    EXPECT_GE(points, 2);
  }
}

// Generated documents: text of random characters, written in a random
// encoding and declared in a random way, compared with html5lib.
TEST(HtmlInputEncoding, GeneratedDocumentsAgreeWithHtml5lib) {
  if (!html5lib_available()) {
    GTEST_SKIP() << "python3-html5lib is not installed";
  }
  // Characters windows-1252 can write (0x81 and kin left out, see above),
  // then ones only the Unicode encodings can.
  const char32_t kLatin[] = {U'a', U'Z', U' ', U'<', U'&', U'\u00E9', U'\u00FF', U'\u00A0', U'\u20AC', U'\u2019',
                             U'\u0152', U'\u017E', U'\u02DC'};
  const char32_t kWide[] = {U'\u0416', U'\u4E2D', U'\uFFFD', U'\U0001F600', U'\U00010348'};
  // The constant seed is meant to repeat the same documents on each run. Adding, removing or
  // reordering draws below changes the documents that follow.
  qv_test::Rng rng{59};
  std::vector<std::string> inputs, labels;
  for (int n = 0; n < 60; ++n) {
    int how = static_cast<int>(rng.below(7));  // 0-2 marks, 3 meta, 4 http-equiv, 5 nothing, 6 given label
    // Metas name a single-byte encoding, so their text must be written in one; marked documents
    // never are. For 5 and 6 a further draw decides, and it is made only in those cases.
    bool single_byte = how == 3 || how == 4 || (how >= 5 && rng.below(2));
    std::u32string text;
    // One to twelve characters. The condition groups as (single_byte or draw), so single-byte
    // documents use only characters windows-1252 can write, while the others take about a third
    // from the wide set. The "<" and "&" among them can form markup, which both parsers must then
    // read alike.
    for (size_t k = 1 + rng.below(12); k > 0; --k)
      text += single_byte || rng.below(3) ? rng.pick(kLatin) : rng.pick(kWide);
    // The second form declares iso-8859-1, which is read as windows-1252, so bytes written by
    // to_windows_1252 still decode to the intended text.
    std::string head = how == 3   ? "<meta charset=windows-1252>"
                       : how == 4 ? "<meta http-equiv=content-type content='text/html; charset=iso-8859-1'>"
                                  : "";
    std::u32string doc = U"<title>t</title>";
    // The declaration is plain ASCII, so widening it one char at a time is exact.
    for (char ch : head) doc += static_cast<char32_t>(ch);
    doc += U"<p>" + text;
    std::string bytes = single_byte              ? to_windows_1252(doc)
                        : how == 1 || how == 2 ? to_utf16(doc, how == 1)
                                               : to_utf8(doc);
    std::string label;
    // Half of the documents with a UTF-8 mark get one to three bytes from 0x80 to 0xFF, each put
    // at most seven bytes before the end. The markup alone is 19 bytes long, so the position
    // cannot fall before the start.
    if (how == 0 && rng.below(2)) {
      // Stray bytes in a UTF-8 document, then ASCII so that no sequence is
      // cut by the end of input (see the rows above).
      for (size_t k = 1 + rng.below(3); k > 0; --k)
        bytes.insert(bytes.size() - rng.below(8), 1, static_cast<char>(0x80 + rng.below(0x80)));
      bytes += "z";
    }
    // Marks are added after encoding, as raw bytes at the very front: EF BB BF, FF FE for
    // little-endian or FE FF for big-endian. The byte order must match the one chosen for to_utf16
    // above.
    if (how == 0) bytes = "\xEF\xBB\xBF" + bytes;
    if (how == 1) bytes = utf16(u"\uFEFF", true) + bytes;
    if (how == 2) bytes = utf16(u"\uFEFF", false) + bytes;
    // Only this case hands over a label, which has to name the encoding the bytes were written in;
    // with an empty label the parser must find it alone.
    if (how == 6) label = single_byte ? "cp1252" : "utf8";
    inputs.push_back(bytes);
    labels.push_back(label);
  }
  std::vector<std::string> theirs = html5lib_trees(inputs, labels);
  ASSERT_EQ(theirs.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(dump_of(inputs[i], labels[i]), theirs[i]) << "document " << i;
}

}  // namespace

// The checking parse reads most documents without the well-formedness
// checker: its fast lane vouches for what it reads. These tests hold it to
// the checker's verdict, message, line and column on generated documents
// (plain and non-ASCII text and names, brackets, many attributes, prologs,
// misc after the root; namespaces, references and carriage returns) and
// many thousands of seeded mutations of them, and
// check the duplicate-attribute switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parser/direct_parse.h"
#include "parser/wf/wf_check.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

using qv_test::Rng;

const char *const kNames[] = {"a", "item", "x-y.z", "_n", "B9", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "long_element_name_past_eight"};
// Text and attribute values (values with a tab or a line end, and tags with
// more than eight attributes, are left to the checker: a few of them).
const char *const kWords[] = {"plain", "text", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "a ] b", "]]", "x > y", " ",
                              "\xE2\x80\xA8", "'quoted'", "\"dq\"", "", "plain", "text"};
const char *const kBlanks[] = {"\t", "\n", " \n  "};
const char *const kMarkup[] = {"<!-- c -->", "<!---->", "<!-- a - b -->", "<![CDATA[ x <y> & ]] ]]>", "<![CDATA[]]>",
                               "<?pi x?>"};
const char *const kProlog[] = {"", "<?xml version=\"1.0\"?>\n", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
                               "<!-- c -->\n", "<?pi data?>\n", "<!DOCTYPE r [<!ELEMENT r ANY>]>\n", "\xEF\xBB\xBF"};
const char *const kAfter[] = {"", "\n", " <!-- after -->", "<?pi?>", "\n\n", "<!-- a --><!-- b -->\n"};

// Namespaced names, references and carriage returns, for the richer
// documents (all prefixes used are declared on the generated top element).
const char *const kRichNames[] = {"a", "p:a", "ns:item", "p:x-y.z", "_n", "ns:caf\xC3\xA9", "item", "q:b"};
const char *const kRichWords[] = {"plain", "&amp;", "&lt;x&gt;", "a &#233; b", "&#x1F600;", "a\r\nb", "a\rb",
                                  "&quot;&apos;", "x &#38;&#60; y", "caf\xC3\xA9", "]]", " ", "\r\n", "&#xD;"};
const char *const kRichBlanks[] = {"\r\n", "\r", "\n\r\n  ", "\t\r"};

// What the generator draws names, words and blanks from.
struct Palette {
  template <size_t N, size_t M, size_t K>
  Palette(const char *const (&n)[N], const char *const (&w)[M], const char *const (&b)[K])
      : names(n), name_count(N), words(w), word_count(M), blanks(b), blank_count(K) {}
  const char *name(Rng &rng) const { return names[rng.below(name_count)]; }
  const char *word(Rng &rng) const { return words[rng.below(word_count)]; }
  const char *blank(Rng &rng) const { return blanks[rng.below(blank_count)]; }
  const char *const *names;
  size_t name_count;
  const char *const *words;
  size_t word_count;
  const char *const *blanks;
  size_t blank_count;
  bool prefixed_attributes = false;
};

const Palette kPlainPalette(kNames, kWords, kBlanks);
const Palette kRichPalette = [] {
  Palette p(kRichNames, kRichWords, kRichBlanks);
  p.prefixed_attributes = true;
  return p;
}();

// One generated element with attributes and children, written out.
void write_element(Rng &rng, int depth, std::string &out, const Palette &palette = kPlainPalette) {
  const char *name = palette.name(rng);
  out += '<';
  out += name;
  size_t attributes = rng.below(40) ? rng.below(6) : rng.below(12);
  for (size_t i = 0; i < attributes; ++i) {
    out += rng.below(5) ? " " : "\n  ";
    if (palette.prefixed_attributes && rng.below(3) == 0) out += rng.below(2) ? "p:" : "q:";
    out += "at";
    out += std::to_string(i);
    const char *word = rng.below(40) ? palette.word(rng) : palette.blank(rng);
    const char quote = std::string(word).find('"') == std::string::npos ? '"' : '\'';
    out += rng.below(4) ? "=" : " = ";
    out += quote;
    out += word;
    out += quote;
  }
  if (depth > 4 || rng.below(4) == 0) {
    out += "/>";
    return;
  }
  out += '>';
  size_t children = rng.below(6);
  for (size_t i = 0; i < children; ++i) {
    if (rng.below(8) == 0) out += rng.pick(kMarkup);
    else if (rng.below(2)) out += rng.below(3) ? palette.word(rng) : palette.blank(rng);
    else write_element(rng, depth + 1, out, palette);
  }
  out += "</";
  out += name;
  out += rng.below(6) ? ">" : " >";
}

std::string generate(Rng &rng) {
  std::string out = rng.pick(kProlog);
  write_element(rng, 0, out);
  out += rng.pick(kAfter);
  return out;
}

// A document of the rich palette: a top element declaring the prefixes
// (the default namespace too, at times, and p rebound inside at times).
std::string generate_rich(Rng &rng) {
  std::string out = rng.pick(kProlog);
  out += "<ns:top xmlns:ns='urn:n' xmlns:p=\"urn:p\"";
  out += rng.below(2) ? " xmlns:q='urn:q'>" : " xmlns:q='urn:p' xmlns='urn:d'>";
  if (rng.below(4) == 0) out += "<p:inner xmlns:p='urn:other'>";
  write_element(rng, 0, out, kRichPalette);
  if (out.find("<p:inner") != std::string::npos) out += "</p:inner>";
  out += rng.below(3) ? "</ns:top>" : "</ns:top\r\n>";
  out += rng.pick(kAfter);
  return out;
}

// Snippets a mutation puts in: each is an error in some place, or none.
const char *const kSnippets[] = {"]]>", "<", ">", "\x01", "\x7F", "\xC0\x80", "\xED\xA0\x80", "\xEF\xBF\xBE", "\xEF\xBF\xBF",
                                 "\xF4\x90\x80\x80", "\xC3", "\xFF", " at0='v'", " at1=\"v\"", "='v'", "\"", "'", "/",
                                 "<a>", "</a>", "<1x/>", "x:", ":x", " xmlns:p='u'", "-", ".", "\xCC\x80", "\xC2\xB7",
                                 "<!-- -- -->", "<?xml version='1.0'?>", "\xE2\x80\x80", "?>", "\x0C", "--", "-->",
                                 "<!--", "<![CDATA[", "]]>", "<!-- x --->", "<!DOCTYPE r>"};

// Snippets for the rich documents: broken references, prefixes and
// namespace declarations, carriage returns.
const char *const kRichSnippets[] = {"&", "&nope;", "&#0;", "&#xD800;", "&#x110000;", "&am", "&#;", "&#x;", "&#12a;",
                                     "\r", "\r\n", "z:", "p:", " xmlns:z='urn:z'", " xmlns:p=''", " xmlns:xml='x'",
                                     " xmlns:xmlns='x'", " xmlns='urn:d'", " p:at0='v'", " q:at0='v'", "&lt;", "&#x41;",
                                     "<z:a/>", "</p:a>", ":", "xmlns", " at0='&'", " at0='a&b;'"};

template <size_t N>
std::string mutate_with(const std::string &base, Rng &rng, const char *const (&snippets)[N]) {
  std::string text = base;
  if (text.empty()) return text;
  size_t at = rng.below(text.size());
  switch (rng.below(6)) {
    case 0:
      text.insert(at, rng.pick(snippets));
      break;
    case 5: {
      // Into the text or the tag after a tag's end.
      size_t gt = text.find('>', at);
      text.insert(gt == std::string::npos ? at : gt + 1, rng.pick(snippets));
      break;
    }
    case 1:
      text[at] = rng.pick(snippets)[0];
      break;
    case 2:
      text.erase(at, 1 + rng.below(3));
      break;
    case 3: {
      // A repeated attribute.
      size_t eq = text.find('=', at);
      size_t space = eq == std::string::npos ? eq : text.rfind(' ', eq);
      if (space != std::string::npos && space > 0) {
        size_t close = text.find_first_of("\"'", eq + 2);
        if (close != std::string::npos) text.insert(close + 1, text.substr(space, close + 1 - space));
      }
      break;
    }
    default:
      text.resize(at);
      break;
  }
  return text;
}

std::string mutate(const std::string &base, Rng &rng) { return mutate_with(base, rng, kSnippets); }

struct Outcome {
  bool accepted;
  std::string message;
  int line, column;
};

Outcome outcome_of(QuorvelDocument *doc) {
  Outcome o{doc != nullptr, "", 0, 0};
  quorvel_document_free(doc);
  if (!o.accepted) {
    o.message = quorvel_last_error() ? quorvel_last_error() : "";
    quorvel_last_error_position(&o.line, &o.column);
  }
  return o;
}

// The single-pass parser checking as it reads (the entry points add the
// encoding step before it).
Outcome parse(const std::string &text, unsigned flags) {
  return outcome_of(direct_parse_internal(text.data(), text.size(), flags, DirectParseMode::kCopy, false, false,
                                          false, false));
}

// The checker on the whole text first, then the parser told that the text
// is checked.
Outcome check(const std::string &text, unsigned flags) {
  if (!qv::wf_check_document(text.data(), text.size(), flags)) return outcome_of(nullptr);
  return outcome_of(direct_parse_internal(text.data(), text.size(), flags | kDpTextChecked, DirectParseMode::kCopy,
                                          false, false, false, false));
}

void expect_checker_verdict(const std::string &text, unsigned flags) {
  Outcome checked = check(text, flags);
  Outcome parsed = parse(text, flags);
  ASSERT_EQ(parsed.accepted, checked.accepted) << "flags " << flags << " text: " << text << "\nchecker: " << checked.message;
  if (checked.accepted) return;
  EXPECT_EQ(parsed.message, checked.message) << text;
  EXPECT_EQ(parsed.line, checked.line) << text;
  EXPECT_EQ(parsed.column, checked.column) << text;
}

TEST(CheckingParse, GeneratedDocumentsGetTheCheckersVerdict) {
  Rng rng{59};
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = generate(rng);
    expect_checker_verdict(text, 0);
    accepted += check(text, 0).accepted;
    if (HasFailure()) return;
  }
  // The generator writes mostly well-formed documents.
  EXPECT_GT(accepted, 2000);
}

TEST(CheckingParse, MutatedDocumentsGetTheCheckersVerdictMessageAndPosition) {
  Rng rng{1959};
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string base = generate(rng);
    std::string text = mutate(base, rng);
    if (rng.below(4) == 0) text = mutate(text, rng);
    if (text.empty()) continue;  // refused before any parser runs
    unsigned flags = rng.below(5) == 0 ? QUORVEL_PARSE_NO_DUP_ATTR_CHECK : 0;
    expect_checker_verdict(text, flags);
    refused += !check(text, flags).accepted;
    // The entry point gives the same verdict where the text is UTF-8.
    if (text.find("encoding") == std::string::npos) {
      int status = 0;
      Outcome entry = outcome_of(quorvel_parse_string_flags(text.data(), text.size(), flags, &status));
      ASSERT_EQ(entry.accepted, check(text, flags).accepted) << text;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(refused, 5000);
}

// Namespaced documents, references and carriage returns (line ends as CR
// and CRLF in text, values and tags) get the checker's verdict, message
// and position too, well-formed and mutated.
TEST(CheckingParse, NamespacesReferencesAndCarriageReturnsGetTheCheckersVerdict) {
  Rng rng{6159};
  int accepted = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = generate_rich(rng);
    expect_checker_verdict(text, 0);
    accepted += check(text, 0).accepted;
    if (HasFailure()) return;
  }
  EXPECT_GT(accepted, 2000);
  for (int i = 0; i < 20000; ++i) {
    std::string text = generate_rich(rng);
    text = rng.below(2) ? mutate_with(text, rng, kRichSnippets) : mutate(text, rng);
    if (rng.below(4) == 0) text = mutate_with(text, rng, kRichSnippets);
    if (text.empty()) continue;
    unsigned flags = rng.below(5) == 0 ? QUORVEL_PARSE_NO_DUP_ATTR_CHECK : 0;
    expect_checker_verdict(text, flags);
    refused += !check(text, flags).accepted;
    if (HasFailure()) return;
  }
  EXPECT_GT(refused, 5000);
}

std::string serialized(QuorvelDocument *doc) {
  char *text = doc ? quorvel_serialize_document(doc) : nullptr;
  std::string out = text ? text : "<none>";
  quorvel_free_string(text);
  return out;
}

// The recovering parse of a well-formed text builds the checking parse's
// tree and lists nothing; of a malformed one it lists at least one error.
TEST(CheckingParse, RecoveryListsNothingExactlyForWellFormedTexts) {
  Rng rng{4242};
  for (int i = 0; i < 4000; ++i) {
    std::string text = generate(rng);
    if (rng.below(2)) text = mutate(text, rng);
    // (The entry point reads the declared encoding before any parser.)
    if (text.empty() || text.find("encoding") != std::string::npos) continue;
    int status = 0;
    QuorvelDocument *recovered = quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_RECOVER, &status);
    QuorvelDocument *checked = direct_parse_internal(text.data(), text.size(), 0, DirectParseMode::kCopy, false, false,
                                                     false, false);
    if (checked) {
      ASSERT_NE(recovered, nullptr) << text;
      EXPECT_EQ(quorvel_document_parse_diag_count(recovered), 0) << text;
      EXPECT_EQ(serialized(recovered), serialized(checked)) << text;
    } else if (recovered) {
      EXPECT_GT(quorvel_document_parse_diag_count(recovered), 0) << text;
    }
    quorvel_document_free(recovered);
    quorvel_document_free(checked);
    if (HasFailure()) return;
  }
}

// Errors the fast lane must see itself, in documents it otherwise reads
// from end to end (long enough that every construct is read there).
TEST(CheckingParse, ErrorsInsideTheLaneAreFound) {
  const std::string filler = "<p q=\"1\" r='2'>some text</p>\n";
  std::string body;
  for (int i = 0; i < 50; ++i) body += filler;
  const std::vector<std::string> faults = {
      "<p q=\"1\"r='2'/>",           "<p q=\"<\"/>",         "<p q='1' q='2'/>",      "<p>a ]]> b</p>",
      "<p>\x01</p>",                 "<p>\xC3\x28</p>",      "<p>\xEF\xBF\xBF</p>",   "<p>\xED\xA0\x80</p>",
      "<\xC3\xB7p/>",                "<p \xCC\x80q='1'/>",   "<p>x</q>",              "<p/><p a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' a='0'/>",
      "<p a:b='1'/>",                "<p xmlns:a=''/>",      "</p>",                  "<p>text",
  };
  for (const std::string &fault : faults) {
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n" + body + fault + body + "</root>\n";
    expect_checker_verdict(text, 0);
    EXPECT_FALSE(parse(text, 0).accepted) << fault;
  }
  // After the root: only misc.
  for (const char *after : {"x", "<r/>", "&amp;", "<![CDATA[x]]>", "]]>"}) {
    std::string text = "<root>" + body + "</root>" + after;
    expect_checker_verdict(text, 0);
    EXPECT_FALSE(parse(text, 0).accepted) << after;
  }
}

// QUORVEL_PARSE_NO_DUP_ATTR_CHECK leaves repeated attributes undetected:
// the parse accepts them, in the lane's tags and in the general ones
// (prefixed names, more than eight attributes).
TEST(CheckingParse, DuplicateAttributeSwitch) {
  const char *const kTexts[] = {
      "<a x='1' x='2'/>",
      "<r><a x='1' x='2'/></r>",
      "<r><a b='1' c='2' d='3' e='4' f='5' g='6' h='7' i='8' j='9' b='10'/></r>",
      "<r xmlns:p='u' xmlns:q='u'><a p:x='1' p:x='2'/></r>",
  };
  for (const char *text : kTexts) {
    std::string s = text;
    EXPECT_FALSE(parse(s, 0).accepted) << text;
    EXPECT_NE(parse(s, 0).message.find("redefined"), std::string::npos) << text;
    EXPECT_TRUE(parse(s, QUORVEL_PARSE_NO_DUP_ATTR_CHECK).accepted) << text;
  }
  // Bound to one namespace under two prefixes: still one expanded name
  // twice, which Namespaces in XML refuses apart from the plain duplicate
  // test.
  std::string expanded = "<r xmlns:p='u' xmlns:q='u'><a p:x='1' q:x='2'/></r>";
  EXPECT_FALSE(parse(expanded, 0).accepted);
}

}  // namespace

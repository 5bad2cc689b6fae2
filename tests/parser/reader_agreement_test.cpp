// Every reader gives one verdict on a document: the tree parser, SAX over
// the whole text, the push parser fed in pieces of 1, 2, 3, 7 and 13 bytes,
// pull and iterparse. The documents are document type declarations of many
// shapes (literals, comments and processing instructions holding ']' and
// '>', parameter entities, external identifiers), taken from the W3C XML
// conformance suite (tests/data/doctype_shapes, named valid-* or notwf-*)
// and generated from a fixed seed; libxml2 (linked in-process) is the
// oracle of the verdict. Beside them, the well-formedness rules of XML 1.0
// and Namespaces that concern entity text in attribute values, namespace
// names given by references, colons in declared names and unmarked UTF-16,
// and the line-end and white-space rules of what the tree keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/libxml2_verdict.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

using qv_test::Rng;

using qvtest::libxml2_accepts;

// The verdict is just whether a document came back. The status is filled in but not looked at, and
// the free call is reached on refusal too, with a null document.
bool tree_accepts(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  quorvel_document_free(doc);
  return doc != nullptr;
}

// With every handler left null the parse reports nothing on the way, so the return code alone
// carries the verdict, and zero means accepted.
bool sax_accepts(const std::string &text) {
  QuorvelSaxHandlers handlers{};
  return quorvel_sax_parse(text.data(), text.size(), &handlers, nullptr) == 0;
}

// The push parser fed the text in pieces of `piece` bytes: the last
// feed's result, or the first failing one.
int push_in_pieces(const std::string &text, size_t piece, const QuorvelSaxHandlers &handlers, void *user) {
  QuorvelSaxParser *parser = quorvel_sax_parser_create(&handlers, user);
  int result = 0;
  size_t at = 0;
  // The body runs before the test so that an empty text still gets one feed, of zero bytes and
  // marked as the last. Five bytes in pieces of 2 go in as 2, 2 and 1, and only the third call has
  // at + n equal to the size and so carries the end mark. A non-zero result ends the loop at once,
  // so no piece follows a failed one.
  do {
    const size_t n = text.size() - at < piece ? text.size() - at : piece;
    result = quorvel_sax_parser_feed(parser, text.data() + at, n, at + n == text.size());
    at += n;
  } while (result == 0 && at < text.size());
  quorvel_sax_parser_free(parser);
  return result;
}

bool push_accepts(const std::string &text, size_t piece) {
  QuorvelSaxHandlers handlers{};
  return push_in_pieces(text, piece, handlers, nullptr) == 0;
}

// Reads events until the end of the document, a null event or an error event. Only the error
// event, or a reader that could not be made, turns the verdict to false; the content of the other
// events is ignored.
bool pull_accepts(const std::string &text) {
  QuorvelPull *pull = quorvel_pull_new(text.data(), text.size());
  bool ok = pull != nullptr;
  while (ok) {
    const QuorvelPullEvent *event = quorvel_pull_next(pull);
    if (!event || event->kind == QUORVEL_PULL_END_DOCUMENT) break;
    if (event->kind == QUORVEL_PULL_ERROR) ok = false;
  }
  quorvel_pull_free(pull);
  return ok;
}

bool iterparse_accepts(const std::string &text) {
  QuorvelIterparse *it = quorvel_iterparse_new(text.data(), text.size());
  if (!it) return false;
  // The elements themselves are of no interest, but they must be drawn to the end for the whole
  // text to be parsed. A null element ends the loop after a failure as well as after success, so
  // the error is asked for afterwards, and before the reader is freed.
  while (quorvel_iterparse_next(it)) {
  }
  const bool ok = quorvel_iterparse_error(it) == nullptr;
  quorvel_iterparse_free(it);
  return ok;
}

// Checks that every reader gives `expected`.
void expect_every_reader(const std::string &text, bool expected) {
  SCOPED_TRACE(text);
  // These are expectations and not assertions, so one run shows which readers differ and which
  // agree on the same text.
  EXPECT_EQ(tree_accepts(text), expected) << "tree parser";
  EXPECT_EQ(sax_accepts(text), expected) << "SAX";
  // Size 1 puts a feed boundary between every two bytes, so each delimiter such as ]]> or --> is
  // split at each of its places. The larger sizes leave some delimiters whole and cut others,
  // which takes the parser through other resume points.
  for (size_t piece : {1, 2, 3, 7, 13}) EXPECT_EQ(push_accepts(text, piece), expected) << "pushed in " << piece;
  EXPECT_EQ(pull_accepts(text), expected) << "pull";
  EXPECT_EQ(iterparse_accepts(text), expected) << "iterparse";
}

std::string read_file(const std::filesystem::path &path) {
  // Binary mode keeps carriage returns and line feeds as they are in the file on every platform,
  // so that the parsers see the exact bytes.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

TEST(ReaderAgreement, DoctypeShapesOfTheIssue) {
  struct Case {
    const char *text;
    bool well_formed;
  };
  // The accepted shapes hold ']' or '>' where it closes nothing, or spaces around the real end.
  // The refused ones lack a true end: in the one with an open comment, the first ]> belongs to the
  // comment and the subset is still open when the root element comes. The last one does close its
  // declaration after the processing instruction, and is refused for having a second one.
  const Case cases[] = {
      {"<!DOCTYPE l[<?p ]?>]><m/>", true},
      {"<!DOCTYPE r SYSTEM \"a>b.dtd\"><r/>", true},
      {"<!DOCTYPE r PUBLIC \"-//x\" 'c]>d'><r/>", true},
      {"<!DOCTYPE r [<?p > ] ]> ?>]><r/>", true},
      {"<!DOCTYPE r [<!-- ]> -->]><r/>", true},
      {"<!DOCTYPE r [<!ENTITY e \"]>\"><!ENTITY f ']]>'>]><r>&e;&f;</r>", true},
      {"<!DOCTYPE r [<!ATTLIST r a CDATA \"]>\">]><r/>", true},
      {"<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p; ]><r/>", true},
      {"<!DOCTYPE r [<!NOTATION n SYSTEM \"x]>y\">]><r/>", true},
      {"<!DOCTYPE r [ ]  ><r/>", true},
      {"<!DOCTYPE r [<?p ]>", false},
      {"<!DOCTYPE r [<!-- ]> --><r/>", false},
      {"<!DOCTYPE r SYSTEM \"a>b.dtd\"", false},
      {"<!DOCTYPE r [<!ENTITY e \"]>\">", false},
      {"<!DOCTYPE r [<?p ?>]> <!DOCTYPE r []><r/>", false},
  };
  for (const Case &c : cases) expect_every_reader(c.text, c.well_formed);
}

TEST(ReaderAgreement, ConformanceSuiteDoctypeShapes) {
  const std::filesystem::path folder = std::filesystem::path(QUORVEL_TEST_DATA_DIR) / "doctype_shapes";
  size_t seen = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".xml") continue;
    // The file name is the expected verdict. A name with neither prefix stops the test below, so
    // that a misnamed file is not quietly counted as one to be refused.
    const bool valid = name.rfind("valid-", 0) == 0;
    ASSERT_TRUE(valid || name.rfind("notwf-", 0) == 0) << name;
    const std::string text = read_file(entry.path());
    SCOPED_TRACE(name);
    // The oracle is asked as well, so a file put under the wrong prefix shows up as a disagreement
    // with libxml2 and not only as a fault of the readers.
    EXPECT_EQ(libxml2_accepts(text), valid);
    expect_every_reader(text, valid);
    ++seen;
  }
  // Without a lower bound, a folder that had lost its files would pass with nothing checked.
  EXPECT_GE(seen, 25u);
}

// A random document type declaration: an external identifier or none and a
// subset of declarations, comments and processing instructions whose
// literals and data hold the bytes that close a declaration elsewhere.
std::string generated_doctype(Rng &rng) {
  static const char *const kIds[] = {"", " SYSTEM \"a>b.dtd\"", " SYSTEM 's]>t'", " PUBLIC \"-//p\" \"q>\"",
                                     " PUBLIC 'x' 'y[z'"};
  // Each item is complete in itself, so they may follow each other in any order and number.
  // Repeats do no harm either: a second declaration of an entity is ignored, and a second one of
  // an element or a notation breaks validity but not well-formedness. An item added here must keep
  // to this, since the caller expects every generated text to be accepted.
  static const char *const kItems[] = {
      "<?p ]>?>",         "<?q?>",          "<!-- ]> -->",       "<!---->",
      "<!ENTITY e \"]>\">", "<!ENTITY f '>'>", "<!ATTLIST r a CDATA \"]]>\">", "<!NOTATION n SYSTEM \"]\">",
      "<!ELEMENT r ANY>", " ",              "\n",                "<!ENTITY % p \"<!ENTITY g '>'>\">%p;",
  };
  std::string text = "<!DOCTYPE r";
  text += rng.pick(kIds);
  if (rng.below(4)) {
    text += rng.below(2) ? " [" : "[";
    // The count is drawn once, when the loop starts. A count of zero leaves an empty subset, which
    // is well-formed too.
    for (size_t n = rng.below(5); n > 0; --n) text += rng.pick(kItems);
    text += rng.below(2) ? "]" : "] ";
  }
  text += "><r/>";
  return text;
}

TEST(ReaderAgreement, GeneratedDoctypesAndTheirTruncations) {
  // The fixed seed gives the same texts in every run. The cut position is drawn from the same
  // generator, so adding or removing a draw anywhere changes all later texts.
  Rng rng{81};
  for (int i = 0; i < 300; ++i) {
    const std::string text = generated_doctype(rng);
    // Asserting the oracle first separates the two kinds of failure: if libxml2 refuses the text,
    // the generator is wrong and the readers are not asked.
    ASSERT_TRUE(libxml2_accepts(text)) << text;
    expect_every_reader(text, true);
    // Cut inside the declaration: no reader may take what is left.
    const size_t cut = 9 + rng.below(text.size() - 14);
    // The offset of 9 keeps the whole of "<!DOCTYPE". The text ends in "><r/>", five bytes, and
    // the upper limit of the cut leaves at least these out, so the '>' that closes the declaration
    // is always lost. The shortest text, "<!DOCTYPE r><r/>", has 16 bytes, which still leaves a
    // positive range to draw from.
    const std::string truncated = text.substr(0, cut);
    ASSERT_FALSE(libxml2_accepts(truncated)) << truncated;
    expect_every_reader(truncated, false);
  }
}

// Each case is refused by libxml2 as well (checked here): the verdicts
// agree.
TEST(WellFormedness, NamespaceAndEntityRulesRefused) {
  // The length is given because the text holds zero bytes; without it the string would end after
  // the first character.
  const std::string utf16_unmarked("<\0r\0/\0>\0", 8);
  // A character reference in an entity value is replaced when the entity is declared. So "&#38;"
  // makes e a bare '&', which starts an unfinished reference once e is used, and "&#60;" makes it
  // a '<', which no attribute value may hold. In the namespace cases "u&#x7E;" becomes "u~", so
  // a:t and b:t are one attribute given twice. Where xmlns:b is declared NMTOKEN or ID, the outer
  // spaces go first and the two names then match. The two long names turn into reserved ones,
  // which the prefix a may not be bound to.
  const std::string cases[] = {
      // Replacement text read as part of an attribute value.
      "<!DOCTYPE d [<!ENTITY e \"&#38;\">]><d a=\"&e;\"></d>",
      "<!DOCTYPE d [<!ENTITY e \"x&#38;y\">]><d a='&e;'/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;#\">]><d a='&e;'/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;e\">]><d a='&e;'/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;\"><!ENTITY f \"-&e;-\">]><d a='&f;'/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;\"><!ATTLIST d a CDATA '&e;'>]><d/>",
      "<!DOCTYPE d [<!ENTITY e \"&#60;\">]><d a='&e;'/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;\"><!ENTITY c \"<x a='&e;'/>\">]><d>&c;</d>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;\">]><d>&e;</d>",
      // Namespace names equal once their references are replaced.
      "<x xmlns:a=\"u~\" xmlns:b=\"u&#x7E;\" a:t=\"1\" b:t=\"2\"/>",
      "<x xmlns:a=\"u&amp;v\" xmlns:b=\"u&#38;v\" a:t=\"1\" b:t=\"2\"/>",
      "<x xmlns:a=\"u v\" xmlns:b=\"u&#32;v\"><y a:t=\"1\" b:t=\"2\"/></x>",
      "<!DOCTYPE f [<!ATTLIST f xmlns:b NMTOKEN #IMPLIED>]><f xmlns:a='urn:x' xmlns:b=' urn:x '><g a:t='1' b:t='2'/></f>",
      "<!DOCTYPE f [<!ATTLIST f xmlns:b ID #IMPLIED>]><f xmlns:a='urn:x' xmlns:b='&#32;urn:x'><g a:t='1' b:t='2'/></f>",
      "<x xmlns:a=\"http://www.w3.org/XML/1998/namespac&#x65;\"/>",
      "<x xmlns:a=\"http://www.w3.org/2000/xmlns&#x2F;\"/>",
      // Names Namespaces allows no colon in.
      "<!DOCTYPE d [<!NOTATION a:b SYSTEM \"n\">]><d/>",
      "<!DOCTYPE d [<!ENTITY a:b \"n\">]><d/>",
      "<?a:b x?><d/>",
      // UTF-16 without a byte order mark or a declaration.
      utf16_unmarked,
  };
  for (const std::string &text : cases) {
    ASSERT_FALSE(libxml2_accepts(text)) << text;
    expect_every_reader(text, false);
  }
}

TEST(WellFormedness, ReferencesThatStayAllowed) {
  const std::string utf16_declared = [] {
    const std::string ascii = "<?xml version=\"1.0\"?><r/>";
    std::string wide;
    // The braces build a string of two characters, the letter and a zero byte, which is
    // little-endian UTF-16 for ASCII. Parentheses would take the letter as a repeat count.
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
  }();
  // The counterparts of the refused cases. "&#38;#38;" leaves e as "&#38;", a whole reference that
  // gives '&' as plain data when e is used, and "&#38;f;" leaves "&f;", which gives "v". The
  // namespace names still differ after replacement: "urn:b" against "urn:a", and "urn:u/" against
  // "urn:u". A colon is allowed in a system identifier, though not in the notation's name. The
  // last text is UTF-16 with its byte order mark, two bytes and then eight.
  const std::string cases[] = {
      "<!DOCTYPE d [<!ENTITY e \"&#38;#38;\">]><d a=\"&e;\"/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;amp;\">]><d a=\"&e;\"/>",
      "<!DOCTYPE d [<!ENTITY e \"&#38;f;\"><!ENTITY f \"v\">]><d a=\"&e;\"/>",
      "<!DOCTYPE d [<!ENTITY e \"a&#38;#x26;b\">]><d>&e;</d>",
      "<x xmlns:a=\"urn:a\" xmlns:b=\"urn:&#x62;\" a:t=\"1\" b:t=\"2\"/>",
      "<x xmlns:a=\"urn:u\" xmlns:b=\"urn:u&#x2F;\" a:t=\"1\" b:t=\"2\"/>",
      "<!DOCTYPE d [<!NOTATION ab SYSTEM \"a:b\">]><d/>",
      utf16_declared,
      std::string("\xFF\xFE<\0r\0/\0>\0", 10),
  };
  for (const std::string &text : cases) {
    ASSERT_TRUE(libxml2_accepts(text)) << text;
    expect_every_reader(text, true);
  }
}

std::string xpath_string(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, expression);
  char *value = result ? quorvel_xpath_result_string(result) : nullptr;
  // A failed evaluation shows as "(none)", apart from an empty string, which is a proper result
  // here: the case "<?p?>" expects one. The value is copied before it is freed.
  std::string out = value ? value : "(none)";
  quorvel_free_string(value);
  quorvel_xpath_result_free(result);
  return out;
}

TEST(TreeValues, LineEndsAndAttributeNormalization) {
  struct Case {
    const char *text;
    const char *expression;
    const char *expected;
  };
  // Line ends are turned into line feeds before attribute white space is turned into spaces, so
  // 'x\r\ny' gives one space and not two. A tab written as &#9; stays a tab, while a literal tab
  // becomes a space; the IDREFS case therefore ends as x, tab, space, y, with its outer spaces
  // gone. The last two cases keep their spaces, as the attribute is CDATA in one and the
  // declaration belongs to another element in the other.
  const Case cases[] = {
      {"<?p a\r\nb\rc?><d/>", "string(/processing-instruction())", "a\nb\nc"},
      {"<d><?p a\r\nb?></d>", "string(//processing-instruction())", "a\nb"},
      {"<!--a\r\nb\rc--><d/>", "string(/comment())", "a\nb\nc"},
      {"<d><!--a\r\nb--></d>", "string(//comment())", "a\nb"},
      {"<d><![CDATA[a\r\nb\rc]]></d>", "string(/d)", "a\nb\nc"},
      {"<!DOCTYPE d [<!ENTITY e \"a\r\nb\rc\">]><d>&e;</d>", "string(/d)", "a\nb\nc"},
      {"<!DOCTYPE d [<!ENTITY e \"a\r\nb\">]><d a='&e;'/>", "string(/d/@a)", "a b"},
      {"<d a='x\r\ny'/>", "string(/d/@a)", "x y"},
      {"<?p   x?><d/>", "string(/processing-instruction())", "x"},
      {"<?p \r\n\t x y ?><d/>", "string(/processing-instruction())", "x y "},
      {"<?p?><d/>", "string(/processing-instruction())", ""},
      {"<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED>]><d a=\" x  y \"/>", "string(/d/@a)", "x y"},
      {"<!DOCTYPE d [<!ATTLIST d a IDREFS #IMPLIED>]><d a=\"&#32;x&#9;\ty \"/>", "string(/d/@a)", "x\t y"},
      {"<!DOCTYPE d [<!ATTLIST d a ID #IMPLIED>]><d a=\"  x \"/>", "string(/d/@a)", "x"},
      {"<!DOCTYPE d [<!ATTLIST d a (x|y) #IMPLIED>]><d a=\" y\"/>", "string(/d/@a)", "y"},
      {"<!DOCTYPE p:d [<!ATTLIST p:d a NMTOKEN #IMPLIED>]><p:d xmlns:p='u' a=' x '/>", "string(/*/@a)", "x"},
      {"<!DOCTYPE d [<!ATTLIST d a CDATA #IMPLIED>]><d a=\" x  y \"/>", "string(/d/@a)", " x  y "},
      {"<!DOCTYPE d [<!ATTLIST e a NMTOKENS #IMPLIED>]><d a=\" x  y \"/>", "string(/d/@a)", " x  y "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(c.text, std::strlen(c.text), &status);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(xpath_string(doc, c.expression), c.expected);
    quorvel_document_free(doc);
  }
}

// Attribute values as each reader gives them: "element@name=value", one
// per attribute other than a namespace declaration, sorted (iterparse
// gives elements as they close).
using Values = std::vector<std::string>;

// The sixth character decides: "xmlns" and "xmlns:p" are declarations, but a name like "xmlnsx" is
// an ordinary attribute. Reading it is in range because the first five have matched, so it is at
// worst the terminator.
bool declaration(const char *name) { return std::strncmp(name, "xmlns", 5) == 0 && (!name[5] || name[5] == ':'); }

void add_value(Values &out, const char *element, const char *name, const char *value) {
  if (!declaration(name)) out.push_back(std::string(element) + "@" + name + "=" + value);
}

void add_element_values(Values &out, QuorvelElement *e) {
  // The tree gives prefix and name apart. They are joined again so that the entries match those of
  // the push and pull readers, which use the name as it is handed to them.
  std::string qname = quorvel_element_prefix(e) ? std::string(quorvel_element_prefix(e)) + ":" : "";
  qname += quorvel_element_name(e);
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a))
    add_value(out, qname.c_str(), quorvel_attribute_get_name(a), quorvel_attribute_get_value(e, a));
}

Values tree_values(const std::string &text) {
  Values out;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  if (!doc) return {"error"};
  QuorvelElement *root = quorvel_document_root(doc);
  // Visits the elements in document order without recursion: first child, else next sibling, else
  // the sibling of the nearest ancestor that has one. For <d><e/></d> it takes d, then e, climbs
  // back to d and stops.
  for (QuorvelElement *e = root; e;) {
    add_element_values(out, e);
    if (QuorvelElement *child = quorvel_element_first_child_any(e)) {
      e = child;
      continue;
    }
    while (e && e != root && !quorvel_element_next_sibling_any(e)) e = quorvel_element_parent(e);
    // Being back at the root means that everything below it has been visited. The root's own
    // siblings are not followed.
    e = e && e != root ? quorvel_element_next_sibling_any(e) : nullptr;
  }
  quorvel_document_free(doc);
  std::sort(out.begin(), out.end());
  return out;
}

Values pushed_values(const std::string &text, size_t piece) {
  Values out;
  QuorvelSaxHandlers handlers{};
  // The handler captures nothing, as it must convert to a plain function pointer, so the list
  // reaches it through the user pointer. Names and values alternate in the array, and a null name
  // ends it.
  handlers.start_element = [](void *user, const char *name, const char **attrs) {
    for (size_t i = 0; attrs[i]; i += 2) add_value(*static_cast<Values *>(user), name, attrs[i], attrs[i + 1]);
  };
  // Values gathered before a failure are dropped for the single entry "error", so a partial result
  // cannot pass for a full one.
  if (push_in_pieces(text, piece, handlers, &out) != 0) return {"error"};
  std::sort(out.begin(), out.end());
  return out;
}

// Takes over the reader and frees it, so a caller can pass a newly made one of either kind
// directly. The entries are strings of their own and do not depend on an event after the next one
// is asked for.
Values pull_values(QuorvelPull *pull) {
  Values out;
  while (const QuorvelPullEvent *event = pull ? quorvel_pull_next(pull) : nullptr) {
    if (event->kind == QUORVEL_PULL_END_DOCUMENT) break;
    if (event->kind == QUORVEL_PULL_ERROR) {
      out = {"error"};
      break;
    }
    if (event->kind == QUORVEL_PULL_START_ELEMENT)
      for (size_t i = 0; i < event->attr_count; ++i)
        add_value(out, event->name, event->attrs[2 * i], event->attrs[2 * i + 1]);
  }
  quorvel_pull_free(pull);
  std::sort(out.begin(), out.end());
  return out;
}

Values iterparse_values(const std::string &text) {
  Values out;
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), 1);
  if (!it) return {"error"};
  while (QuorvelElement *e = quorvel_iterparse_next(it)) add_element_values(out, e);
  if (quorvel_iterparse_error(it)) out = {"error"};
  quorvel_iterparse_free(it);
  std::sort(out.begin(), out.end());
  return out;
}

std::string shown_values(const Values &values) {
  std::string out;
  // The brackets make leading and trailing spaces visible in a failure message, and these are just
  // what the tests compare.
  for (const std::string &v : values) out += "[" + v + "] ";
  return out;
}

// Values of attributes declared with a type other than CDATA lose their
// leading and trailing spaces and runs of spaces (XML 1.0 §3.3.3) in
// every reader, as in the tree: over declaration shapes (each tokenized
// type, enumerations, prefixed names, a CDATA declaration first, values
// with references, tabs and line ends), the whole text and every piece size.
TEST(ReaderValues, TokenizedAttributesAsTheTreeHasThem) {
  // For an attribute declared twice the first declaration counts: with CDATA first ' x  y ' keeps
  // its spaces, with NMTOKENS first it becomes "x y". Spaces that come from entities are collapsed
  // as well: with s as ' a  b ', the value '&s;  &s;' becomes "a b a b". A value of spaces only
  // becomes empty, and the default is not used, since the attribute is present.
  const char *const kCases[] = {
      "<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED>]><d a=\" x  y \"/>",
      "<!DOCTYPE d [<!ATTLIST d a NMTOKEN #IMPLIED b CDATA #IMPLIED>]><d a='  x ' b='  x '/>",
      "<!DOCTYPE d [<!ATTLIST d a ID #IMPLIED>]><d a=\"\t x\n\"/>",
      "<!DOCTYPE d [<!ATTLIST e a IDREF #IMPLIED><!ATTLIST e b IDREFS #IMPLIED>]><d><e a=' r ' b=' r  s '/></d>",
      "<!DOCTYPE d [<!ATTLIST d a ENTITY #IMPLIED b ENTITIES #IMPLIED>]><d a=' n ' b='  n   m '/>",
      "<!DOCTYPE d [<!ATTLIST d a (x|y) #IMPLIED b NOTATION (n) #IMPLIED>]><d a=' y' b='n  '/>",
      "<!DOCTYPE d [<!ATTLIST d a CDATA #IMPLIED><!ATTLIST d a NMTOKENS #IMPLIED>]><d a=' x  y '/>",
      "<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED><!ATTLIST d a CDATA #IMPLIED>]><d a=' x  y '/>",
      "<!DOCTYPE p:d [<!ATTLIST p:d a NMTOKEN #IMPLIED q:b NMTOKENS #IMPLIED>]>"
      "<p:d xmlns:p='u' xmlns:q='v' a=' x ' q:b=' y  z '/>",
      "<!DOCTYPE d [<!ATTLIST e a NMTOKENS #IMPLIED>]><d a=\" x  y \"><e a=' x  y '/></d>",
      "<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED>]><d a=\"&#32;x&#9;\ty&#x20;&#x20;\"/>",
      "<!DOCTYPE d [<!ENTITY s ' a  b '><!ATTLIST d a NMTOKENS #IMPLIED>]><d a='&s;  &s;'/>",
      "<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED>]><d a='\r\n x \r y\r\n'/>",
      "<!DOCTYPE d [<!ATTLIST d a NMTOKENS ' p  q '>]><d a='   '/>",
      "<!DOCTYPE d [<!ATTLIST d xmlns:p NMTOKEN #IMPLIED a NMTOKENS #IMPLIED>]><d xmlns:p=' u ' a=' w '/>",
  };
  for (const char *text : kCases) {
    SCOPED_TRACE(text);
    const Values expected = tree_values(text);
    // Without this check a text that every reader refuses would pass, as "error" equals "error".
    ASSERT_NE(expected, Values{"error"});
    const size_t length = std::strlen(text);
    // Tries each size up to the whole text in one feed, so a value is cut at many different
    // places. The first size that differs ends the test, which avoids a long run of failures with
    // one cause.
    for (size_t piece = 1; piece <= length; ++piece)
      ASSERT_EQ(shown_values(pushed_values(text, piece)), shown_values(expected)) << "pushed in " << piece;
    EXPECT_EQ(shown_values(pull_values(quorvel_pull_new(text, length))), shown_values(expected)) << "pull";
    EXPECT_EQ(shown_values(pull_values(quorvel_pull_new_in_place(text, length, 0))), shown_values(expected))
        << "pull in place";
    EXPECT_EQ(shown_values(iterparse_values(text)), shown_values(expected)) << "iterparse";
  }
}

TEST(TreeValues, InternalSubsetKeptWithLineFeeds) {
  // Holds two \r\n pairs and one lone \r, since each form has its own way to become a line feed.
  // The check is only that no carriage return is left in the output, not where the line feeds
  // stand.
  const std::string text = "<!DOCTYPE d [\r\n<!ELEMENT d ANY>\r<!-- c -->\r\n]><d/>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  ASSERT_NE(doc, nullptr);
  char *out = quorvel_serialize_document(doc);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out).find('\r'), std::string::npos) << out;
  quorvel_free_string(out);
  quorvel_document_free(doc);
}

}  // namespace

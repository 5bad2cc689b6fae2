// Well-formedness through every entry point: the tree parsers (string,
// encoding, flags, options, in place, file, single pass, tape) and the
// streaming ones (SAX whole and in pieces of 1 and 7 bytes, pull,
// iterparse) refuse the same malformed inputs with the same message, line
// and column; recovery reads them and lists each error with its position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parser/direct_parse.h"
#include "parser/il_tape.h"
#include "quorvel.h"

namespace {

// What one entry point made of one text. The defaults describe a refusal with no message at 0:0,
// so a result that is never filled in cannot pass for an accepted text. Line and column mean
// something only when ok is false.
struct Verdict {
  std::string entry;
  bool ok = false;
  std::string message;
  int line = 0;
  int column = 0;
};

// Turns the result of a tree parse into a verdict and takes ownership of the document. A null doc
// means refusal, and the reason is then read from the library's last error, so this has to run
// before another parse can replace that error. The callers keep to this by making the parse an
// argument of this call.
Verdict tree_verdict(const char *entry, QuorvelDocument *doc) {
  Verdict v{entry, doc != nullptr, "", 0, 0};
  if (!doc) {
    // The null check is needed because building a std::string from a null pointer is undefined.
    v.message = quorvel_last_error() ? quorvel_last_error() : "";
    quorvel_last_error_position(&v.line, &v.column);
  }
  // Reached for refused texts too, so the free call is also given null. The message was copied
  // into the verdict before this point.
  quorvel_document_free(doc);
  return v;
}

// Collects what the SAX error callback reports: the number of calls, and the details of the first
// one. Later errors only raise the count, so the position compared is that of the error met first.
struct SaxError {
  int count = 0;
  std::string message;
  int line = 0;
  int column = 0;
};

// The user pointer must be the SaxError handed to the parser along with the handlers; sax_verdict
// passes both together.
void on_sax_error(void *user, const char *message, int32_t line, int32_t column) {
  auto *e = static_cast<SaxError *>(user);
  // The post-increment tests the old count: the first call sees 0 and stores the details, the
  // second sees 1 and leaves them alone.
  if (e->count++ == 0) {
    e->message = message;
    e->line = line;
    e->column = column;
  }
}

// Runs the SAX parser over the text, in one call when piece is 0 and otherwise through the feeding
// interface with at most piece bytes at a time. Small pieces make names, references and multi-byte
// characters straddle two feeds, which must change neither the message nor the position.
Verdict sax_verdict(const std::string &text, size_t piece) {
  // The braces zero every handler, so error is the only callback set.
  QuorvelSaxHandlers handlers{};
  handlers.error = on_sax_error;
  SaxError error;
  std::string entry = piece ? "sax pieces of " + std::to_string(piece) : "sax whole";
  int result;
  if (!piece) {
    result = quorvel_sax_parse(text.data(), text.size(), &handlers, &error);
  } else {
    QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &error);
    result = 0;
    // Feeding stops at the first nonzero result. The last argument marks the final piece: 16 bytes
    // in pieces of 7 go in as 7, 7 and 2, and only at 14 + 2 == 16 is it true. The text must not
    // be empty, since the loop would then feed nothing and no piece would be marked as last.
    for (size_t at = 0; at < text.size() && result == 0; at += piece) {
      size_t n = std::min(piece, text.size() - at);
      result = quorvel_sax_parser_feed(p, text.data() + at, n, at + n == text.size());
    }
    quorvel_sax_parser_free(p);
  }
  // Both signals have to agree for a text to count as accepted: a zero result after an error
  // callback is still a refusal.
  return Verdict{entry, result == 0 && error.count == 0, error.message, error.line, error.column};
}

// Pulls events until the parser returns null, which counts as acceptance, or delivers an error
// event. The event's value then carries the message, and the position is asked of the parser
// itself, so both are read before it is freed.
Verdict pull_verdict(const std::string &text) {
  Verdict v{"pull", true, "", 0, 0};
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
    if (event->kind == QUORVEL_PULL_ERROR) {
      v.ok = false;
      v.message = event->value ? event->value : "";
      quorvel_pull_error_position(p, &v.line, &v.column);
      break;
    }
  }
  quorvel_pull_free(p);
  return v;
}

// Drains the iterator first and asks for an error afterwards, because the end of the events alone
// does not tell a finished document from a refused one. The message is copied into the verdict
// before the iterator is freed.
Verdict iterparse_verdict(const std::string &text, int mode) {
  Verdict v{"iterparse mode " + std::to_string(mode), true, "", 0, 0};
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), mode);
  while (quorvel_iterparse_next(it)) {
  }
  if (const char *error = quorvel_iterparse_error(it)) {
    v.ok = false;
    v.message = error;
    quorvel_iterparse_error_position(it, &v.line, &v.column);
  }
  quorvel_iterparse_free(it);
  return v;
}

// Gives the text to each parser in turn and returns one verdict for each. The plain string parse
// must stay first, because the tape step below uses out.front() as its yardstick. The status
// values are not looked at here; acceptance is judged by the returned document.
std::vector<Verdict> every_entry_point(const std::string &text) {
  std::vector<Verdict> out;
  int status = 0;
  out.push_back(tree_verdict("string", quorvel_parse_string(text.data(), text.size(), &status)));
  out.push_back(tree_verdict("with encoding", quorvel_parse_string_with_encoding(text.data(), text.size(), &status)));
  out.push_back(tree_verdict("flags", quorvel_parse_string_flags(text.data(), text.size(), 0, &status)));
  // Same values as the recovery test uses, except for the last field: 0 here keeps the parse
  // strict, 1 there turns recovery on.
  QuorvelParseOptions options = {0, -1, 0, 0};
  out.push_back(tree_verdict("options", quorvel_parse_string_ex(text.data(), text.size(), &options, &status)));
  // The in-place parser takes a mutable buffer, so it gets a copy of its own and the text stays
  // intact for the parsers that follow. The added zero byte is not counted in the length passed.
  // The buffer outlives the document, which tree_verdict frees.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  out.push_back(tree_verdict("in place", quorvel_parse_string_inplace(buffer.data(), text.size(), &status)));
  out.push_back(tree_verdict("single pass", direct_parse_internal(text.data(), text.size(), 0, DirectParseMode::kCopy,
                                                                  false, false, false, false)));
  if (il_settings().enabled) {
    // The tape parser may decline any text (NULL): a text it accepts must
    // be well-formed, and one the others refuse it must refuse too.
    QuorvelDocument *doc = dp_il_try(text.data(), text.size(), false, false, false);
    // A null result for a text the string parser accepted is a permitted decline and is left out.
    // Any document is recorded, so accepting a malformed text shows up as a failure, and so is a
    // null for a text the string parser refused, whose message and position are then compared like
    // the others.
    if (doc || !out.front().ok) out.push_back(tree_verdict("tape", doc));
  }
  // A writable array rather than a pointer to a literal, since mkstemp replaces the X characters
  // with the name it chose.
  char path[] = "/tmp/quorvel_wf_XXXXXX";
  int fd = mkstemp(path);
  // If the temporary file cannot be created or written in full, the file verdict is simply missing
  // and the other entry points are still checked. Writing by size keeps a zero byte inside the
  // text.
  if (fd >= 0) {
    if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
      out.push_back(tree_verdict("file", quorvel_parse_file(path, &status)));
    close(fd);
    std::remove(path);
  }
  out.push_back(sax_verdict(text, 0));
  out.push_back(sax_verdict(text, 1));
  out.push_back(sax_verdict(text, 7));
  out.push_back(pull_verdict(text));
  out.push_back(iterparse_verdict(text, 0));
  out.push_back(iterparse_verdict(text, 1));
  return out;
}

// One refused text with the expected error. The message is a fragment to be found in the reported
// one, and line and column count from 1. In the first row, the second x of <a x='1' x='2'/> is the
// tenth byte, hence 1:10. The input is a C string, so a text holding a zero byte cannot be a plain
// row.
struct Malformed {
  const char *input;
  const char *message;
  int line;
  int column;
};

// One row at least per well-formedness rule; positions are the byte
// columns of the offending construct, as libxml2 names them.
const Malformed kMalformed[] = {
    // Attributes: unique names, unique expanded names, values quoted and
    // free of '<', white space between them.
    {"<a x='1' x='2'/>", "Attribute x redefined", 1, 10},
    {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "attribute x in 'u' redefined", 1, 36},
    {"<a x='<'/>", "Unescaped '<' not allowed in attributes values", 1, 7},
    {"<a x=1/>", "attribute value: \" or ' expected", 1, 6},
    {"<a b='1'c='2'/>", "malformed attribute", 1, 9},
    {"<a b></a>", "attribute without a value", 1, 5},
    // References: declared, complete, to legal characters, not recursive,
    // not unparsed, no '<' from an entity in an attribute value.
    {"<a>&nope;</a>", "Entity 'nope' not defined", 1, 4},
    {"<a>fish & chips</a>", "entity reference: no name", 1, 9},
    {"<a>&amp</a>", "entity reference: ';' expected", 1, 8},
    {"<a>&#1;</a>", "character XML does not allow: 1", 1, 4},
    {"<a>&#xD800;</a>", "character XML does not allow: 55296", 1, 4},
    {"<a x='&#0;'/>", "character XML does not allow: 0", 1, 7},
    {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", "refers to itself", 1, 36},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x' NDATA n>]><a>&e;</a>", "unparsed entity e", 1, 49},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x'>]><a x='&e;'/>", "Attribute references external entity 'e'", 1, 44},
    {"<!DOCTYPE a [<!ENTITY e '<b/>'>]><a x='&e;'/>", "'<' in the text of entity 'e'", 1, 40},
    {"<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</a>", "Element 'b' started in an entity does not end in it", 1, 36},
    {"<!DOCTYPE a [<!ENTITY e 'x'>]>\n<a>&f;</a>", "Entity 'f' not defined", 2, 4},
    // Characters: legal code points, well-formed UTF-8, no surrogates.
    {"<a>\x01</a>", "character U+0001 is not allowed in XML", 1, 4},
    {"<a>\xff\xfe</a>", "invalid UTF-8", 1, 4},
    {"<a>\xed\xa0\x80</a>", "invalid UTF-8", 1, 4},
    {"<a>\xc0\xaf</a>", "invalid UTF-8", 1, 4},
    {"<a>\xef\xbf\xbe</a>", "character U+FFFE is not allowed in XML", 1, 4},
    {"<a x='\x02'/>", "character U+0002 is not allowed in XML", 1, 7},
    {"<a><!-- \x7f\x05 --></a>", "character U+0005 is not allowed in XML", 1, 10},
    // Names.
    {"<1a/>", "start tag: invalid element name", 1, 1},
    {"<a><\xcc\x80" "b/></a>", "start tag: invalid element name", 1, 4},
    {"<a><b\xc2\xa0/></a>", "malformed attribute", 1, 6},
    {"<a>\n<b>\n</c>\n</a>", "end tag does not match: expected </b>, got </c>", 3, 1},
    {"<a></ a>", "end tag: '</' not found", 1, 6},
    // Comments, CDATA sections, processing instructions.
    {"<a><!-- x -- y --></a>", "'--' inside a comment", 1, 11},
    {"<a><!-- x ---></a>", "'--' inside a comment", 1, 11},
    {"<a>]]></a>", "Sequence ']]>' not allowed in content", 1, 4},
    {"<![CDATA[x]]><a/>", "CDATA section outside the root element", 1, 1},
    {"<a><?XmL x?></a>", "invalid name prefix 'xml'", 1, 6},
    {"<a><?p:q x?></a>", "colons are forbidden from PI names", 1, 6},
    {"<a><?p\x01?></a>", "PI target must be followed by white space", 1, 7},
    // The XML declaration: first, complete and in order.
    {" <?xml version='1.0'?><a/>", "XML declaration allowed only at the start of the document", 1, 2},
    {"<a/><?xml version='1.0'?>", "XML declaration allowed only at the start of the document", 1, 5},
    {"<?xml encoding='UTF-8'?><a/>", "Malformed declaration expecting version", 1, 7},
    {"<?xml version='1.0' standalone='maybe'?><a/>", "standalone accepts only 'yes' or 'no'", 1, 33},
    {"<?xml version='2'?><a/>", "Malformed version number", 1, 16},
    {"<?xml version='1.0'encoding='UTF-8'?><a/>", "Blank needed here", 1, 20},
    // One root, and nothing but comments, PIs and white space around it.
    {"<a/><b/>", "content after the root element", 1, 5},
    {"<a/>junk", "content after the root element", 1, 5},
    {"text<a/>", "no root element: '<' expected", 1, 1},
    {"<a/>&amp;", "content after the root element", 1, 5},
    {"<!-- only -->", "no root element: '<' expected", 1, 14},
    {"  ", "empty document", 1, 3},
    {"<a>", "input ends inside element a", 1, 4},
    {"<a/><!DOCTYPE a>", "content after the root element", 1, 5},
    {"<!DOCTYPE a><!DOCTYPE a><a/>", "Misplaced DOCTYPE declaration", 1, 13},
    // Namespaces: declared prefixes, the xml and xmlns rules, QNames.
    {"<p:a/>", "Namespace prefix p on a is not defined", 1, 2},
    {"<a p:x='1'/>", "Namespace prefix p for attribute x is not defined", 1, 4},
    {"<xmlns:a/>", "xmlns prefix is reserved", 1, 2},
    {"<a xmlns:xml='urn:x'/>", "xml namespace prefix mapped to wrong URI", 1, 4},
    {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", "xml namespace URI mapped to wrong prefix", 1, 13},
    {"<a xmlns='http://www.w3.org/2000/xmlns/'/>", "reuse of the xmlns namespace name is forbidden", 1, 11},
    {"<a xmlns:xmlns='u'/>", "prefix xmlns is reserved", 1, 4},
    {"<a xmlns:p=''/>", "Empty XML namespace is not allowed", 1, 13},
    {"<a:b:c xmlns:a='u'/>", "Failed to parse QName 'a:b:c'", 1, 2},
    {"<a xmlns:p='u'><p:b/></a><p:c/>", "content after the root element", 1, 26},
    // The internal subset: declarations only, well formed, PEs between them.
    {"<!DOCTYPE a [<!ENTITY e 'x'> junk]><a/>", "error detected in Markup declaration", 1, 30},
    {"<!DOCTYPE a [<!ENTITY % p 'x'> <!ENTITY e '%p;'>]><a/>", "PEReferences forbidden in internal subset", 1, 44},
    {"<!DOCTYPE a [<!ENTITY e 'x'>junk<!ENTITY f 'y'>]><a/>", "error detected in Markup declaration", 1, 29},
    {"<!DOCTYPE a [<!ELEMENT a (b,c|d)>]><a/>", "mixed separators", 1, 30},
    {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", "')*' expected", 1, 37},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA '<'>]><a/>", "Unescaped '<' not allowed in attributes values", 1, 35},
    {"<!DOCTYPE a [<!ENTITY e 'x' extra>]><a/>", "entity not terminated", 1, 29},
    {"<!DOCTYPE a [ %p; ]><a/>", "parameter entity reference: %p; not found", 1, 15},
    {"<!DOCTYPE a [<!NOTATION n>]><a/>", "Space required after the NOTATION name", 1, 26},
    {"<!DOCTYPE a PUBLIC 'a\"{' 'x'><a/>", "Invalid character in public identifier", 1, 22},
};

// Makes a failed check name its entry point, as in "pull: accepted", or the entry followed by its
// message and a position such as "at 1:10".
std::string describe(const Verdict &v) {
  return v.entry + (v.ok ? ": accepted" : ": " + v.message + " at " + std::to_string(v.line) + ":" +
                                             std::to_string(v.column));
}

TEST(WellFormedness, EveryEntryPointRefusesWithTheSameMessageAndPosition) {
  // Copied into a vector so that the row with the zero byte can be appended.
  std::vector<Malformed> rows(std::begin(kMalformed), std::end(kMalformed));
  // The explicit length of 8 is essential: without it the string would end at the zero byte and
  // hold only <a>.
  const std::string zero("<a>\0</a>", 8);  // a zero byte is no character either
  rows.push_back({zero.c_str(), "character U+0000 is not allowed in XML", 1, 4});
  for (const Malformed &c : rows) {
    // Compares pointers, not contents, to recognise the appended row and use the full string.
    // Rebuilding it from the pointer would give <a>, which is also refused at 1:4 but with the
    // message for input that ends inside an element.
    std::string text = c.input == zero.c_str() ? zero : std::string(c.input);
    SCOPED_TRACE(text);
    for (const Verdict &v : every_entry_point(text)) {
      // These are EXPECT checks, so one disagreeing entry point does not hide the verdicts of the
      // rest.
      EXPECT_FALSE(v.ok) << describe(v);
      // A search rather than an equality, since the reported message may carry a prefix such as
      // "XML parse error at byte 9: ".
      EXPECT_NE(v.message.find(c.message), std::string::npos) << describe(v);
      EXPECT_EQ(v.line, c.line) << describe(v);
      EXPECT_EQ(v.column, c.column) << describe(v);
    }
  }
}

// Well-formed documents that exercise the same rules from the accepting
// side: every entry point reads them.
TEST(WellFormedness, EveryEntryPointAcceptsWellFormedDocuments) {
  // Several texts are near neighbours of refused ones. p:x, q:x and x may stand together because
  // their namespaces are u, v and none, whereas two prefixes bound to the same u clash. The
  // undeclared entities are allowed because an external subset or a parameter entity reference
  // might declare them. Entity f shows double escaping: its literal a&#38;#38;b is stored as
  // a&#38;b and reads as a&b in the attribute.
  const char *const documents[] = {
      "<a/>",
      "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<!-- c --><?pi x?><a/>\n<!-- d -->",
      "<a x='1' y=\"2\" xml:lang='en'><b>t &amp; &lt; &#65; &#x10FFFF; ]]</b><![CDATA[<x>]]]]></a>",
      "<p:a xmlns:p='u' xmlns:q='v' p:x='1' q:x='2' x='3'><p:b xmlns:p='w' p:x='4'/></p:a>",
      "<a xmlns='u'><b xmlns=''/></a>",
      "<a xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
      "<!DOCTYPE a SYSTEM 'a.dtd'><a>&declared.elsewhere;</a>",
      "<!DOCTYPE a [<!ENTITY % p 'x'> %p; ]><a>&maybe.in.p;</a>",
      "<!DOCTYPE a [<!ELEMENT a (b|c)*><!ELEMENT b (#PCDATA|c)*><!ELEMENT c EMPTY><!ATTLIST a x CDATA #IMPLIED "
      "y (m|n) 'm' z NOTATION (n) #REQUIRED><!NOTATION n PUBLIC 'p'><!ENTITY e '<b>&#60;c/></b>'>"
      "<!ENTITY f \"a&#38;#38;b\"><!ENTITY u SYSTEM 'u' NDATA n>]><a x='&f;'>&e;</a>",
      "<a>caf\xC3\xA9 \xF0\x9F\x98\x80 <\xC3\xA9l\xC3\xA9ment/></a>",
      "<a><?xml-stylesheet href='x'?><!----></a>",
      "<a\n  x\n  =\n  'v'\n></a\n>",
  };
  for (const char *text : documents) {
    SCOPED_TRACE(text);
    for (const Verdict &v : every_entry_point(text)) EXPECT_TRUE(v.ok) << describe(v);
  }
}

// Recovery builds a tree from each input and lists every error it passed
// over with the position the default parse reports.
TEST(WellFormedness, RecoveryListsEachErrorWithItsPosition) {
  // These rows repeat errors from the strict table, with the same positions, so recovery is held
  // to what the default parse reports.
  const Malformed rows[] = {
      {"<a x='1' x='2'/>", "Attribute x redefined", 1, 10},
      {"<a>&nope;</a>", "Entity 'nope' not defined", 1, 4},
      {"<a>fish & chips</a>", "entity reference: no name", 1, 9},
      {"<a>\n\x01</a>", "character U+0001 is not allowed in XML", 2, 1},
      {"<p:a/>", "Namespace prefix p on a is not defined", 1, 2},
      {"<a><!-- x -- y --></a>", "'--' inside a comment", 1, 11},
      {"<a>\n<b>\n</c>\n</a>", "end tag does not match", 3, 1},
      {"<a>]]></a>", "Sequence ']]>' not allowed in content", 1, 4},
      {"<a>\n&#1;</a>", "character XML does not allow: 1", 2, 1},
  };
  QuorvelParseOptions recover = {0, -1, 0, 1};
  for (const Malformed &c : rows) {
    SCOPED_TRACE(c.input);
    // A marker value, so that the status checked below has to come from the call.
    int status = 99;
    QuorvelDocument *doc = quorvel_parse_string_ex(c.input, std::strlen(c.input), &recover, &status);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(status, QUORVEL_OK);
    EXPECT_NE(quorvel_document_root(doc), nullptr);
    // One matching diagnostic is enough, and others may be listed beside it. A code from 9 to 12
    // stands in for the message text but not for the place: line and column have to match in
    // either case.
    bool found = false;
    for (long i = 0; i < quorvel_document_parse_diag_count(doc); ++i) {
      char message[256];
      int code = 0, line = 0, column = 0;
      quorvel_document_parse_diag(doc, static_cast<size_t>(i), &code, message, sizeof message);
      EXPECT_EQ(quorvel_document_parse_diag_position(doc, static_cast<size_t>(i), &line, &column), 1);
      EXPECT_GT(line, 0) << message;
      EXPECT_GT(column, 0) << message;
      // The error, or the repair made there that stands for it.
      if ((std::strstr(message, c.message) || (code >= 9 && code <= 12)) && line == c.line && column == c.column)
        found = true;
    }
    EXPECT_TRUE(found);
    quorvel_document_free(doc);
  }
  // Several errors: each listed, in document order.
  const char *many = "<a x='1' x='2'>\n&u;\n<b>\x01</b>\n</a>";
  QuorvelDocument *doc = quorvel_parse_string_ex(many, std::strlen(many), &recover, nullptr);
  ASSERT_NE(doc, nullptr);
  std::vector<int> lines;
  for (long i = 0; i < quorvel_document_parse_diag_count(doc); ++i) {
    int line = 0;
    quorvel_document_parse_diag_position(doc, static_cast<size_t>(i), &line, nullptr);
    lines.push_back(line);
  }
  // Compares the whole list, so a missing, additional or reordered diagnostic fails the test.
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3}));
  quorvel_document_free(doc);
}

// Every failing call leaves a message of its own.
TEST(WellFormedness, EveryFailureWritesItsOwnMessage) {
  int status = 0;
  // Plants a known error before the call under test, so a failure that wrote no message would
  // leave this one to be seen. The text is 16 bytes long and is refused, so there is no document
  // to free.
  quorvel_parse_string("<a x='1' x='2'/>", 16, &status);
  EXPECT_EQ(quorvel_parse_string("", 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  EXPECT_STREQ(quorvel_last_error(), "empty document");
  quorvel_parse_string("<a x='1' x='2'/>", 16, &status);
  EXPECT_EQ(quorvel_parse_string_flags("", 0, 0, &status), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "empty document");
  quorvel_parse_string("<a x='1' x='2'/>", 16, &status);
  // Only the difference from the planted message is checked here; the wording for a null input is
  // left open.
  EXPECT_EQ(quorvel_parse_string_with_encoding(nullptr, 0, &status), nullptr);
  // The planted message in full. Its byte offset counts from 0, so byte 9 is the place that the
  // tables give as column 10.
  EXPECT_STRNE(quorvel_last_error(), "XML parse error at byte 9: Attribute x redefined");
  quorvel_parse_string("<a x='1' x='2'/>", 16, &status);
  EXPECT_EQ(quorvel_parse_file("/nonexistent/quorvel/file.xml", &status), nullptr);
  // The message has to name the path that could not be read, which the planted error does not
  // contain.
  EXPECT_NE(std::string(quorvel_last_error()).find("/nonexistent/quorvel/file.xml"), std::string::npos);
  char path[] = "/tmp/quorvel_wf_empty_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Nothing is written before closing, so the file exists with length zero. It must give the same
  // message as an empty string, and the error left by the missing file above serves as the planted
  // one.
  close(fd);
  EXPECT_EQ(quorvel_parse_file(path, &status), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "empty document");
  std::remove(path);
}

}  // namespace

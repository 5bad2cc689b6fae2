// Round-trip property: parse, serialize, parse, serialize gives the same
// text twice and two equal trees, for the generated auction documents and
// for documents of every shape the parser's tests use. The canonical forms
// of the two trees agree as well.
#include <gtest/gtest.h>

#include <string>

#include "serialize_support.h"

namespace {

using qvtest::DocPtr;
using qvtest::parse_text;
using qvtest::serialized;
using qvtest::take_string;

// Documents of the parser's tests: every node kind, declarations, document
// types with entities, namespaces, references, line ends and recovery of
// duplicates.
const char *const kParserDocuments[] = {
    "<a/>",
    "  \n<a>t</a>",
    "<a x=\"1\" y='two'><b/>text<c>in</c></a>",
    "<r><!--c--><?p d?><![CDATA[<z>]]>&lt;&amp;</r>",
    "<r><?p?></r>",
    "<?xml version=\"1.0\"?><a/>",
    "\xEF\xBB\xBF<a/>",
    "<a:b xmlns:a='u'/>",
    "<a:/>",
    "<!--c-->\n<a/>\n",
    "<?p1?> <?p2?><a/>",
    "<a/><!--after-->",
    "<a>x&#65;&#x42;&unknown;y</a>",
    "<a>1\r\n2\r3</a>",
    "<a v=\"1\t2\n3\r\n4\"/>",
    "<a><!DOCTYPE x><b/></a>",
    "<a x='1' y='2' x='3'/>",
    "<a v='x&amp;y'/>",
    "<!DOCTYPE a [<!ENTITY e 'E'>]><a v='x&amp;&e;'/>",
    "<?xml version='1.0' encoding=\"UTF-8\" standalone='yes'?>"
    "<!DOCTYPE r PUBLIC \"-//p\" 's.dtd' [<!ENTITY e 'x>y]'><!-- ] -->]><r>&e;</r>",
    "<?xml version='1.0' standalone='maybe'?><a/>",
    "<a> <b>x&amp;y&foo;z</b> </a>",
    "<doc><item>text</item></doc>",
    "<r>\n  <item>t</item>\n</r>",
    "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'v'>]><!--c--><r a='1' b='x&amp;&e;'>"
    "<p:x xmlns:p='u'>t&e;<![CDATA[c]]></p:x><?pi d?></r>",
    "<!DOCTYPE r [\n  <!ENTITY % kind 'CDATA'>\n  <!ENTITY greeting 'hello &who;'>\n  <!ENTITY who 'world'>\n"
    "  <!ATTLIST r lang %kind; 'en'>\n]><r>&greeting;</r>",
    "<catalog><book id=\"b1\">XML &amp; you</book><book id=\"b2\"/></catalog>",
    "<a xmlns='urn:d' xmlns:p='urn:p'><p:b p:c='&quot;q&quot;'><c xmlns=''>]]&gt;</c></p:b></a>",
    // Namespace URIs holding a tab, line feed or carriage return (written
    // as references, since the reader turns them raw into spaces).
    "<a xmlns:p='x&#9;y&#10;z&#13;w' p:b='1'/>",
    "<a xmlns='u&#9;v&#xA;'><b xmlns:q='&#13;&amp;&lt;&quot;'/></a>",
};

// The generated auction documents of the build folder.
const char *const kCorpusFiles[] = {"xmark-1mb.xml", "xmark-12mb.xml"};

// Some of the parser's documents are not well-formed: all are read
// leniently, here and again after writing.
void expect_round_trip(const std::string &text, const std::string &label) {
  DocPtr first = qvtest::parse_lenient(text);
  ASSERT_NE(first, nullptr) << label;
  const std::string once = serialized(first.get());
  DocPtr second = qvtest::parse_lenient(once);
  ASSERT_NE(second, nullptr) << label << " re-read: " << once;
  const std::string twice = serialized(second.get());
  EXPECT_TRUE(once == twice) << label << ":\n" << once << "\n" << twice;
  EXPECT_EQ(qvtest::tree_difference(first.get(), second.get()), "") << label;
  EXPECT_TRUE(take_string(quorvel_c14n_canonicalize(first.get())) ==
              take_string(quorvel_c14n_canonicalize(second.get())))
      << label;
}

TEST(RoundTrip, ParserTestDocuments) {
  for (const char *text : kParserDocuments) expect_round_trip(text, text);
}

TEST(RoundTrip, CorpusDocuments) {
  for (const char *name : kCorpusFiles) {
    const std::string path = std::string(QUORVEL_CORPUS_DIR) + "/" + name;
    size_t length = 0;
    char *bytes = quorvel_load_file(path.c_str(), &length);
    ASSERT_NE(bytes, nullptr) << "missing: " << path;
    const std::string text(bytes, length);
    quorvel_free_string(bytes);
    expect_round_trip(text, path);
  }
}

}  // namespace

// What an inclusion brings from another document, read as XInclude 1.0 and
// the W3C suite read it (libxml2 agrees on each): a pointer selects in the
// included document after its own inclusions (the acquired infoset); an
// include element that is the document element is replaced by the included
// document's children, comments and processing instructions around its
// element too, and the new element gets its xml:base; include elements
// whose namespace a DTD gives by default are processed; text that is XML
// is decoded as XML finds its encoding, byte order marks or not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::kNs;

class XIncludeAcquired : public xitest::XIncludeFiles {
 protected:
  // The whole document after processing the file, or "<rc N>".
  std::string process_file(const std::string &file, unsigned flags = xitest::kNoFixUp) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_file(path(file).c_str(), &status);
    if (!doc) return "<parse failed>";
    const int rc = quorvel_xinclude_process_flags(doc, path(file).c_str(), nullptr, flags);
    std::string out = "<rc " + std::to_string(rc) + ">";
    if (rc == 0) {
      char *text = quorvel_document_serialize(doc, nullptr);
      out = text ? text : "";
      quorvel_free_string(text);
    }
    quorvel_document_free(doc);
    return out;
  }

  // Element names in document order, as libxml2's xmllint --xinclude gives
  // them; "" when xmllint is not there or fails.
  std::string xmllint_names(const std::string &file) {
    const std::string command = "xmllint --xinclude --nonet --noxincludenode '" + path(file) + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    // A fallback taken is reported on stderr with a failing status; the
    // document written is what counts.
    pclose(pipe);
    return out.empty() ? "" : names(out);
  }

  static std::string names(const std::string &text) {
    QuorvelDocument *doc = xitest::parse(text);
    if (!doc) return "<not read>";
    QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, "string-join(//*/name(), ' ')");
    char *joined = result ? quorvel_xpath_result_string(result) : nullptr;
    std::string out = joined ? joined : "";
    quorvel_free_string(joined);
    quorvel_xpath_result_free(result);
    quorvel_document_free(doc);
    return out;
  }
};

TEST_F(XIncludeAcquired, ChildSequencesCountWhatInclusionsBring) {
  write("bottom.xml", "<bottom><b1/><b2/></bottom>");
  write("middle.xml", std::string("<m xmlns:xi='") + kNs + "'><xi:include href='bottom.xml'/><after/></m>");
  // /1/1 is the included bottom element, not the include element.
  write("top.xml", std::string("<t xmlns:xi='") + kNs + "'><xi:include href='middle.xml' xpointer='element(/1/1/2)'/></t>");
  EXPECT_EQ(process_file("top.xml"), std::string("<t xmlns:xi=\"") + kNs + "\"><b2/></t>");
  // A pointer by ID still selects the element it names.
  write("ids.xml", "<!DOCTYPE d [<!ATTLIST s id ID #IMPLIED>]><d><s id='x'><in/></s></d>");
  write("by_id.xml", std::string("<t xmlns:xi='") + kNs + "'><xi:include href='ids.xml' xpointer='x'/>"
                     "<xi:include href='ids.xml' xpointer='element(x/1)'/></t>");
  EXPECT_EQ(process_file("by_id.xml"), std::string("<t xmlns:xi=\"") + kNs + "\"><s id=\"x\"><in/></s><in/></t>");
}

// Child-sequence pointers into a document whose children are partly
// inclusions of several elements, compared with libxml2.
TEST_F(XIncludeAcquired, GeneratedChildSequencesAsLibxml2) {
  write("two.xml", "<two><p/><q/></two>");
  write("frag.xml", std::string("<f xmlns:xi='") + kNs + "'><xi:include href='two.xml' xpointer='element(/1/1)'/>"
                    "<xi:include href='two.xml' xpointer='element(/1/2)'/><z><z1/><z2/></z></f>");
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  std::mt19937 rng(1217);
  for (int i = 0; i < 12; ++i) {
    const std::string pointer = "element(/1/" + std::to_string(1 + rng() % 3) + (rng() % 2 ? "" : "/1") + ")";
    const std::string file = "host" + std::to_string(i) + ".xml";
    write(file, std::string("<h xmlns:xi='") + kNs + "'><xi:include href='frag.xml' xpointer='" + pointer +
                    "'><xi:fallback><none/></xi:fallback></xi:include></h>");
    EXPECT_EQ(names(process_file(file)), xmllint_names(file)) << pointer;
  }
}

TEST_F(XIncludeAcquired, ADocumentElementIncludeBringsTheWholeDocument) {
  write("sub/inner.xml", "<?xml version='1.0'?>\n<!-- before --><?pi data?>\n<inner><x/></inner>\n<!-- after -->\n");
  write("top.xml", std::string("<?xml version='1.0'?>\n<xi:include xmlns:xi='") + kNs + "' href='sub/inner.xml'/>\n");
  EXPECT_EQ(process_file("top.xml", 0),
            "<?xml version=\"1.0\"?><!-- before --><?pi data?><inner xml:base=\"sub/inner.xml\"><x/></inner>"
            "<!-- after -->");
}

TEST_F(XIncludeAcquired, IncludeElementsNamedThroughDtdDefaults) {
  write("chap.xml", "<chapter>one</chapter>");
  write("book.xml", std::string("<!DOCTYPE book [<!ATTLIST include xmlns CDATA #FIXED '") + kNs +
                        "'>]><book><include href='chap.xml'/></book>");
  const std::string out = process_file("book.xml");
  // The include element is gone with its defaulted declaration: the book
  // holds the chapter alone, in no namespace.
  const size_t root = out.find("<book");
  ASSERT_NE(root, std::string::npos) << out;
  EXPECT_EQ(out.substr(root), "<book><chapter>one</chapter></book>");
}

// The W3C cases eduni-1 and eduni-2 (files copied as the suite has them):
// include elements named through a DTD default, a whole-file inclusion
// with its xml:base, and pointers by ID into a document whose own
// inclusions are processed first.
TEST(XIncludeW3cEdUni, DefaultedNamespaceAndPointersIntoTheAcquiredInfoset) {
  const std::string dir = std::string(QUORVEL_TEST_DATA_DIR) + "/xinclude_acquired/eduni/";
  for (const char *name : {"book", "extract"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + name + ".xml";
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_file(path.c_str(), &status);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(quorvel_xinclude_process(doc, path.c_str()), 0) << quorvel_last_error();
    const std::string got = xitest::root_text(doc);
    quorvel_document_free(doc);
    size_t length = 0;
    char *bytes = quorvel_load_file((dir + name + ".expected.xml").c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    std::string expected(bytes, length);
    quorvel_free_string(bytes);
    expected = expected.substr(expected.find('<', 1));  // past the XML declaration
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(got, expected);
  }
}

TEST_F(XIncludeAcquired, XmlTextIsDecodedAsXmlFindsItsEncoding) {
  std::string big, little;
  for (unsigned char c : std::string("<?xml version=\"1.0\"?>\n<p>")) {
    big += '\0', big += static_cast<char>(c);
    little += static_cast<char>(c), little += '\0';
  }
  big += std::string("\0\xE9\0<\0/\0p\0>", 10);
  little += std::string("\xE9\0<\0/\0p\0>\0", 10);
  write("be.xml", big);
  write("le.xml", little);
  write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p>\xE9</p>");
  for (const char *file : {"be.xml", "le.xml", "latin1.xml"}) {
    write("host.xml", std::string("<r xmlns:xi='") + kNs + "'><xi:include parse='text' href='" + file + "'/></r>");
    const std::string out = process_file("host.xml");
    EXPECT_NE(out.find("&lt;?xml version=\"1.0\""), std::string::npos) << file << ": " << out;
    EXPECT_NE(out.find("&lt;p&gt;\xC3\xA9&lt;/p&gt;"), std::string::npos) << file << ": " << out;
  }
}

}  // namespace

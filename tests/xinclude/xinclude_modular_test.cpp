// Modular documents as they are written: chapters with licence comments
// before their root, in no namespace under a book with a default one,
// pointers into the document itself and into others, and loops made
// through any form of pointer. xmllint --xinclude (libxml2) gives the same
// trees, except that it writes no xmlns="" on an included element in no
// namespace under a default namespace (so that its output, read back, puts
// the chapter in the book's namespace): the results here keep it.
#include <string>
#include <utility>
#include <vector>

#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::kNoFixUp;

class XIncludeModular : public xitest::XIncludeFiles {
 protected:
  // Processes the host text written as host.xml; the root's
  // serialization, or "<rc N: message>".
  std::string run(const std::string &host_text, unsigned flags = kNoFixUp) {
    const std::string base = write("host.xml", host_text);
    QuorvelDocument *doc = xitest::parse(host_text);
    if (!doc) return "<parse failed>";
    int rc = quorvel_xinclude_process_flags(doc, base.c_str(), nullptr, flags);
    std::string out = rc == 0 ? xitest::root_text(doc)
                              : "<rc " + std::to_string(rc) + ": " + (quorvel_last_error() ? quorvel_last_error() : "") +
                                    ">";
    quorvel_document_free(doc);
    return out;
  }
};

// The (local name, namespace URI) of every element of the tree, in
// document order.
std::vector<std::pair<std::string, std::string>> element_names(QuorvelElement *root) {
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<QuorvelNode *> stack{quorvel_element_as_node(root)};
  while (!stack.empty()) {
    QuorvelNode *node = stack.back();
    stack.pop_back();
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *element = quorvel_node_as_element(node);
    const char *local = nullptr;
    const char *uri = nullptr;
    quorvel_element_expanded_name(element, &local, nullptr, &uri);
    names.emplace_back(local ? local : "", uri ? uri : "");
    std::vector<QuorvelNode *> children;
    for (QuorvelNode *child = quorvel_node_first_child(node); child; child = quorvel_node_next_sibling(child))
      children.push_back(child);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return names;
}

// Whatever comes before and after an included file's root (comments,
// instructions, a document type, line breaks of any kind between them)
// gives the nodes and no text: the whitespace outside the root element is
// not part of the document's content.
TEST_F(XIncludeModular, LineBreaksAroundAnIncludedRootMakeNoText) {
  const char *breaks[] = {"\n", "\r\n", " \n\t ", "\n\n\n"};
  struct Shape {
    const char *prolog;    // with %s where the line breaks go
    const char *epilog;
    const char *expected;  // what lands in the host, in order
  };
  const Shape shapes[] = {
      {"<!-- one -->%s<!-- two -->%s", "", "<!-- one --><!-- two --><c/>"},
      {"<?xml version=\"1.0\"?>%s<!-- a -->%s<!-- b -->%s<!-- c -->%s", "%s<!-- after -->%s",
       "<!-- a --><!-- b --><!-- c --><c/><!-- after -->"},
      {"<!-- lic -->%s<!DOCTYPE c>%s<!-- more -->%s<?pi data?>%s", "%s<?end?>", "<!-- lic --><!-- more --><?pi data?><c/><?end?>"},
      {"<?pi?>%s<!-- x -->%s", "%s", "<?pi?><!-- x --><c/>"},
  };
  for (const char *gap : breaks) {
    for (const Shape &shape : shapes) {
      auto fill = [&](const char *pattern) {
        std::string out;
        for (const char *p = pattern; *p; ++p) {
          if (p[0] == '%' && p[1] == 's') {
            out += gap;
            ++p;
          } else {
            out += *p;
          }
        }
        return out;
      };
      write("part.xml", fill(shape.prolog) + "<c/>" + fill(shape.epilog));
      SCOPED_TRACE(fill(shape.prolog) + "<c/>" + fill(shape.epilog));
      // The whole file, and its document node selected by a pointer.
      for (const char *pointer : {"", " xpointer=\"xpointer(/)\""}) {
        std::string got = run(xitest::host(std::string("<xi:include href=\"part.xml\"") + pointer + "/>"));
        EXPECT_EQ(got, xitest::expected(shape.expected)) << pointer;
      }
    }
  }
}

// Included elements keep their namespace names: no namespace stays no
// namespace under a parent with a default namespace, in the tree and once
// the result is written and read back.
TEST_F(XIncludeModular, IncludedElementsKeepTheirNamespaces) {
  const std::string book = "http://docbook.org/ns/docbook";
  write("plain.xml", "<chapter><para><x:em xmlns:x=\"urn:x\"><b/></x:em></para></chapter>");
  write("other.xml", "<chapter xmlns=\"urn:other\"><para/></chapter>");
  write("same.xml", "<chapter xmlns=\"http://docbook.org/ns/docbook\"><para/></chapter>");
  write("nested.xml", "<wrap xmlns=\"urn:w\"><chapter xmlns=\"\"><para/></chapter></wrap>");
  using Names = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char *include;
    Names expected;  // after the book element and its title
  };
  const Case cases[] = {
      {"<xi:include href=\"plain.xml\"/>", {{"chapter", ""}, {"para", ""}, {"em", "urn:x"}, {"b", ""}}},
      {"<xi:include href=\"plain.xml\" xpointer=\"element(/1/1)\"/>", {{"para", ""}, {"em", "urn:x"}, {"b", ""}}},
      {"<xi:include href=\"plain.xml\" xpointer=\"element(/1/1/1)\"/>", {{"em", "urn:x"}, {"b", ""}}},
      {"<xi:include href=\"other.xml\"/>", {{"chapter", "urn:other"}, {"para", "urn:other"}}},
      {"<xi:include href=\"same.xml\"/>", {{"chapter", book}, {"para", book}}},
      {"<xi:include href=\"nested.xml\" xpointer=\"element(/1/1)\"/>", {{"chapter", ""}, {"para", ""}}},
      // Same-document pointers: an element of the host in no namespace.
      {"<xi:include xpointer=\"element(/1/1)\"/>", {{"plain", ""}, {"p", ""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.include);
    const std::string host_text = "<doc xmlns:xi=\"http://www.w3.org/2001/XInclude\"><plain><p/></plain><book xmlns=\"" +
                                  book + "\"><title/>" + c.include + "</book></doc>";
    QuorvelDocument *doc = xitest::parse(host_text);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(quorvel_xinclude_process_flags(doc, write("host.xml", host_text).c_str(), nullptr, kNoFixUp), 0)
        << quorvel_last_error();
    Names expected{{"doc", ""}, {"plain", ""}, {"p", ""}, {"book", book}, {"title", book}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(element_names(quorvel_document_root(doc)), expected);
    const std::string text = xitest::root_text(doc);
    QuorvelDocument *again = xitest::parse(text);
    ASSERT_NE(again, nullptr) << text;
    EXPECT_EQ(element_names(quorvel_document_root(again)), expected) << text;
    quorvel_document_free(again);
    quorvel_document_free(doc);
  }
}

// A loop is an error whatever the pointer's form and whether it runs
// through this document or others; never a hang.
TEST_F(XIncludeModular, LoopsThroughAnyPointerAreErrors) {
  struct Case {
    const char *host;  // the body of the host's root
    const char *other;  // other.xml, or NULL
  };
  const Case cases[] = {
      {"<a><xi:include xpointer=\"element(/1/1)\"/></a>", nullptr},
      {"<a><xi:include xpointer=\"element(/1/2)\"/></a><b><xi:include xpointer=\"element(/1/1)\"/></b>", nullptr},
      {"<a xml:id=\"a\"><xi:include xpointer=\"b\"/></a><b xml:id=\"b\"><xi:include xpointer=\"a\"/></b>", nullptr},
      {"<a><xi:include xpointer=\"xpointer(/r/b)\"/></a><b><xi:include xpointer=\"xpointer(/r/a)\"/></b>", nullptr},
      {"<a><xi:include xpointer=\"/1/2\"/></a><b><xi:include xpointer=\"element(/1/1)\"/></b>", nullptr},
      {"<a><xi:include href=\"host.xml\" xpointer=\"element(/1/1)\"/></a>", nullptr},
      {"<a><xi:include href=\"other.xml\" xpointer=\"element(/1/1)\"/></a>",
       "<o xmlns:xi=\"http://www.w3.org/2001/XInclude\"><t><xi:include href=\"host.xml\" xpointer=\"element(/1/1)\"/></t></o>"},
      {"<a><xi:include href=\"other.xml\" xpointer=\"t\"/></a>",
       "<o xmlns:xi=\"http://www.w3.org/2001/XInclude\"><t xml:id=\"t\"><xi:include xpointer=\"u\"/></t>"
       "<u xml:id=\"u\"><xi:include xpointer=\"t\"/></u></o>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    if (c.other) write("other.xml", c.other);
    const std::string got = run(xitest::host(c.host));
    EXPECT_EQ(got.rfind("<rc -5: ", 0), 0u) << got;
    EXPECT_NE(got.find("inclusion loop"), std::string::npos) << got;
  }
}

// Pointers select in the document as it was before any include of it was
// processed, so the includes before them do not change what they select;
// the same pair of location and pointer met twice side by side, or a
// document pointing into another part of itself, is no loop. A copy placed
// while it holds an include declares the namespace the include needs.
// xmllint --xinclude gives the same results, but that it leaves the
// include of a copy of an element holding one in place.
TEST_F(XIncludeModular, PointersSelectInTheSourceDocument) {
  write("b.xml",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"c.xml\" xpointer=\"xpointer(/c/d)\"/>"
        "<x/></r>");
  write("c.xml", "<c><d n=\"1\"/><d n=\"2\"/></c>");
  struct Case {
    const char *body;
    const char *expected;
  };
  const Case cases[] = {
      {"<xi:include xpointer=\"xpointer(/r/p)\"/><p>1</p><p>2</p><q/><xi:include xpointer=\"element(/1/4)\"/>",
       "<p>1</p><p>2</p><p>1</p><p>2</p><q/><q/>"},
      {"<xi:include xpointer=\"element(/1/4)\"/><p>1</p><p>2</p><q/><xi:include xpointer=\"xpointer(/r/p)\"/>",
       "<q/><p>1</p><p>2</p><q/><p>1</p><p>2</p>"},
      {"<s><xi:include xpointer=\"element(/1/3)\"/></s><xi:include xpointer=\"element(/1/1)\"/><t/>",
       "<s><t/></s><s xmlns:xi=\"http://www.w3.org/2001/XInclude\"><t/></s><t/>"},
      // In another document a pointer selects after that document's own
      // inclusions (as libxml2 and the W3C suite read it).
      {"<xi:include href=\"b.xml\" xpointer=\"element(/1/2)\"/>", "<d n=\"2\"/>"},
      {"<xi:include href=\"b.xml\"/>", "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><d n=\"1\"/><d n=\"2\"/><x/></r>"},
      {"<s><xi:include href=\"host.xml\" xpointer=\"element(/1/2)\"/></s><t>x</t>", "<s><t>x</t></s><t>x</t>"},
      {"<s><xi:include href=\"host.xml\" xpointer=\"element(/1/2)\"/></s><t><xi:include xpointer=\"element(/1/3)\"/></t><u/>",
       "<s><t xmlns:xi=\"http://www.w3.org/2001/XInclude\"><u/></t></s><t><u/></t><u/>"},
      {"<t xml:id=\"t\"/><xi:include xpointer=\"t\"/><xi:include xpointer=\"t\"/>", "<t xml:id=\"t\"/><t xml:id=\"t\"/><t xml:id=\"t\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(run(xitest::host(c.body)), xitest::expected(c.expected));
  }
}

}  // namespace

namespace {

const std::string kBook = std::string(QUORVEL_TEST_DATA_DIR) + "/xinclude_modular/book/";

std::string read_file(const std::string &path) {
  size_t length = 0;
  char *bytes = quorvel_load_file(path.c_str(), &length);
  std::string text = bytes ? std::string(bytes, length) : "";
  quorvel_free_string(bytes);
  return text;
}

// A book of chapters in files of their own: licence comments before the
// chapters' roots, entities declared in a parameter entity file (read, and
// their references expanded), an external parsed entity (left a reference,
// as XInclude processors that do not read such entities leave it),
// chapters in no namespace under a DocBook 5 book, a pointer into a
// chapter and one into the book itself. xmllint --xinclude --noent gives
// the same tree but for two kept differences: it expands &history; too,
// and writes no xmlns="" on the chapters (read back, they would be DocBook
// elements).
TEST(XIncludeModularBook, ChaptersWithEntitiesCommentsAndNoNamespace) {
  int status = 0;
  const std::string path = kBook + "book.xml";
  QuorvelDocument *doc = quorvel_parse_file(path.c_str(), &status);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(quorvel_xinclude_process(doc, path.c_str()), 0) << quorvel_last_error();
  std::string got = xitest::root_text(doc);
  quorvel_document_free(doc);
  std::string expected = read_file(kBook + "book.expected.xml");
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.find("&product;"), std::string::npos);
  EXPECT_EQ(got.find("&amp;product;"), std::string::npos);
}

class XIncludeEntities : public xitest::XIncludeFiles {};

// A reference in an included file to an entity whose declaration cannot
// be read (from a missing external subset or parameter entity, or declared
// nowhere) is an error that names it and says where; it never becomes the
// text "&name;".
TEST_F(XIncludeEntities, AnEntityThatCannotBeReadIsAnError) {
  write("ent/names.ent", "<!ENTITY product \"Quill\">");
  struct Case {
    const char *chapter;
    const char *needle;  // in the message
    const char *where;   // the file, line and column of the reference
  };
  const Case cases[] = {
      {"<!DOCTYPE c [<!ENTITY % n SYSTEM \"ent/names.ent\"> %n;]>\n<c>&product;\n<p>&gone;</p></c>", "'gone'", "chapter.xml:3:4:"},
      {"<!DOCTYPE c SYSTEM \"nowhere/docbookx.dtd\">\n<c><p>&ldots;</p></c>", "'ldots'", "chapter.xml:2:7:"},
      {"<!DOCTYPE c [<!ENTITY % n SYSTEM \"ent/none.ent\"> %n;]>\n<c>&product;</c>", "'product'", "chapter.xml:2:4:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chapter);
    write("chapter.xml", c.chapter);
    const std::string got = xitest::include(xitest::host("<xi:include href=\"chapter.xml\"/>"), path("host.xml"));
    EXPECT_EQ(got, "<rc -5>");
    const std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_NE(message.find(c.needle), std::string::npos) << message;
    EXPECT_NE(message.find(c.where), std::string::npos) << message;
  }
}

}  // namespace

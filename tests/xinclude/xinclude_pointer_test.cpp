// Pointers into included documents: element(), bare names through id(),
// xpointer() with xmlns() bindings, and pointers that select nothing.
#include <string>

#include "parser/dtd/xinclude.h"
#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::expected;
using xitest::host;
using xitest::include;

class XIncludePointer : public xitest::XIncludeFiles {
 protected:
  void SetUp() override {
    XIncludeFiles::SetUp();
    write("t.xml",
          "<t><a id='first'><a1/><a2>two</a2></a><b xmlns:q='urn:q'><q:c>in c</q:c></b><d xml:id='dd'/></t>");
  }
};

TEST_F(XIncludePointer, PointersSelectNodes) {
  struct Case {
    const char *attributes;
    const char *result;
  } cases[] = {
      {"href='t.xml' xpointer='element(/1/2)'", "<b xmlns:q=\"urn:q\"><q:c>in c</q:c></b>"},
      {"href='t.xml' xpointer='element(/1/1/2)'", "<a2>two</a2>"},
      {"href='t.xml' xpointer='element(first/2)'", "<a2>two</a2>"},
      {"href='t.xml' xpointer='element(dd)'", "<d xml:id=\"dd\"/>"},
      {"href='t.xml' xpointer='first'", "<a id=\"first\"><a1/><a2>two</a2></a>"},
      // a copied element keeps the namespaces declared on its old ancestors
      {"href='t.xml' xpointer='xmlns(p=urn:q) xpointer(//p:c)'", "<q:c xmlns:q=\"urn:q\">in c</q:c>"},
      // parts are tried in order until one selects an element
      {"href='t.xml' xpointer='element(/1/9) unknown(x) element(/1/3)'", "<d xml:id=\"dd\"/>"},
      // escaped parentheses in a scheme's data
      {"href='t.xml' xpointer='xpointer(//a2[not(^(1=2^))])'", "<a2>two</a2>"},
      // every node selected, in document order
      {"href='t.xml' xpointer='xpointer(/t/a/*)'", "<a1/><a2>two</a2>"},
      {"href='t.xml' xpointer='xpointer(//a2/text())'", "two"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(include(host(std::string("<xi:include ") + c.attributes + "/>"), path("h.xml")), expected(c.result))
        << c.attributes;
}

TEST_F(XIncludePointer, APointerThatSelectsNothingOrIsMalformedTakesTheFallback) {
  const char *pointers[] = {"element(/2)", "element(/1/0)", "element(/1/x)", "element(/1/9)", "nosuch",
                            "xpointer(count(//a))", "xpointer(//p:c)", "xmlns(p=urn:q)", "element(/1/1", "(x)",
                            "element(no'quote/1)", "//a2", "unknown(x)", "element(/1/1)^"};
  for (const char *pointer : pointers)
    EXPECT_EQ(include(host(std::string("<xi:include href='t.xml' xpointer=\"") + pointer +
                           "\"><xi:fallback>fb</xi:fallback></xi:include>"),
                      path("h.xml")),
              expected("fb"))
        << pointer;
}

}  // namespace

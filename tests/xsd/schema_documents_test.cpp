// Every schema document a schema reads, not just the main one, is checked
// against the schema for schema documents; the schema for schema documents
// itself is shared by every compile, also from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

// Breaches of the schema for schema documents, each on the second line of
// its document.
const char *const kBreaches[] = {
    "<xs:notation name='a:b' public='p'/>",
    "<xs:element name='e' bogus='1'/>",
    "<xs:element name='e' block='nothing'/>",
    "<xs:complexType name='t'><xs:attribute name='a'/><xs:sequence/></xs:complexType>",
    "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:minInclusive/></xs:restriction></xs:simpleType>",
};

std::string breaching(const char *body, const std::string &attributes) {
  return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' " + attributes + ">\n" + body + "</xs:schema>";
}

// Crosses the four ways of reaching a document with the five breaches, and compiles each pair
// twice: once with the breach, once mended.
TEST(XsdSchemaDocuments, ReadDocumentsAreCheckedLikeTheMainOne) {
  struct Way {
    const char *reference;    // in the main document
    // An imported document must have the target namespace that the import names; the others stay
    // without one, like the document that reads them.
    const char *attributes;   // of the referenced document's schema element
  };
  const Way ways[] = {
      {"<xs:include schemaLocation='part.xsd'/>", ""},
      {"<xs:redefine schemaLocation='part.xsd'/>", ""},
      {"<xs:import namespace='urn:o' schemaLocation='part.xsd'/>", "targetNamespace='urn:o'"},
      {"<xs:include schemaLocation='middle.xsd'/>", ""},  // two steps away
  };
  for (const Way &way : ways) {
    for (const char *body : kBreaches) {
      ScratchDir dir;
      std::string main = dir.write("main.xsd", schema(way.reference));
      // Written for each way, though only the last one refers to it; there the breach is reached
      // through two includes.
      dir.write("middle.xsd", schema("<xs:include schemaLocation='part.xsd'/>"));
      std::string part = dir.write("part.xsd", breaching(body, way.attributes));
      auto r = compile_file(main);
      EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << way.reference << " " << body;
      // The message has to name the document holding the breach, not the main one that was passed
      // to the compile.
      EXPECT_NE(r.error().find("'part.xsd' is not valid against the schema for schemas"), std::string::npos)
          << way.reference << " " << body << "\n" << r.error();
      // Stops the test before error 0 is read below when no error was recorded.
      ASSERT_GE(quorvel_xsd_error_count(r.xsd.get()), 1u) << body;
      EXPECT_EQ(quorvel_xsd_error_line(r.xsd.get(), 0), 2) << body;
      // The same document, mended, is read.
      dir.write("part.xsd", breaching("<xs:element name='e'/>", way.attributes));
      // Same path, new content: a verdict remembered by file name from the first compile would
      // fail here.
      auto mended = compile_file(main);
      EXPECT_EQ(mended.status, QUORVEL_OK) << way.reference << "\n" << mended.error();
    }
  }
}

// The location of an import is only a hint, so neither a missing file nor one with another root
// element makes the schema invalid.
TEST(XsdSchemaDocuments, ReferencesThatReadNoSchemaDocumentPassAsBefore) {
  ScratchDir dir;
  dir.write("other.xml", "<notaschema/>");
  std::string main = dir.write(
      "main.xsd", schema("<xs:import namespace='urn:x' schemaLocation='missing.xsd'/>"
                         "<xs:import namespace='urn:y' schemaLocation='other.xml'/><xs:element name='e'/>"));
  auto r = compile_file(main);
  EXPECT_EQ(r.status, QUORVEL_OK) << r.error();
}

// An include or redefine whose location reads a document that is no
// schema document is refused; one that reads nothing is passed by.
TEST(XsdSchemaDocuments, IncludesReadSchemaDocuments) {
  ScratchDir dir;
  dir.write("other.xml", "<notaschema/>");
  // The root has the right local name in the wrong namespace, so a check of the local name alone
  // would let it through.
  dir.write("foreign.xml", "<schema xmlns='urn:not-xml-schema'/>");
  // The root element is never closed, so this text is not well-formed; empty.xsd below has no root
  // at all.
  dir.write("broken.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>");
  dir.write("empty.xsd", "");
  // The same broken.xsd is refused through an include and passed by through an import, while an
  // include of missing.xsd, which is never written, is accepted.
  const struct {
    const char *reference;
    bool accepted;
  } cases[] = {
      {"<xs:include schemaLocation='other.xml'/>", false},
      {"<xs:include schemaLocation='foreign.xml'/>", false},
      {"<xs:redefine schemaLocation='other.xml'/>", false},
      {"<xs:include schemaLocation='missing.xsd'/>", true},
      {"<xs:include schemaLocation='broken.xsd'/>", false},
      {"<xs:redefine schemaLocation='empty.xsd'/>", false},
      {"<xs:import namespace='urn:b' schemaLocation='broken.xsd'/>", true},
  };
  for (const auto &c : cases) {
    // Only main.xsd is rewritten from case to case; the files it refers to stay the same, so one
    // directory serves them all.
    std::string main = dir.write("main.xsd", schema(std::string(c.reference) + "<xs:element name='e'/>"));
    auto r = compile_file(main);
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.reference << ": " << r.error();
    // Refused cases must share one message, whether the file has a foreign root, is not
    // well-formed or is empty.
    if (!c.accepted) {
      EXPECT_NE(r.error().find("is not a schema document"), std::string::npos) << r.error();
    }
  }
}

TEST(XsdSchemaDocuments, CompilesOnManyThreadsShareOneSchemaForSchemas) {
  const std::string good = schema("<xs:element name='e' type='xs:int'/>");
  const std::string bad = breaching(kBreaches[1], "");
  constexpr int kThreads = 6;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while threads start; what is
    // captured by reference outlives them through the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        auto ok = compile(good);
        auto refused = compile(bad);
        std::string seen = std::to_string(ok.status) + "/" + std::to_string(refused.status) + " " + refused.error();
        // The first round sets the reference. A later difference leaves a mark that stays, since
        // no new text begins with "changed", and the comparisons after the joins then fail.
        if (round == 0) results[t] = seen;
        else if (results[t] != seen) results[t] = "changed: " + seen;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], results[0]);
    // Equality among threads would also hold if all were wrong in the same way, so the text itself
    // is pinned: status 0 for the good schema, -2 for the bad one, then an error starting with
    // s4s.
    EXPECT_EQ(results[t].rfind("0/-2 s4s:", 0), 0u) << results[t];
  }
}

}  // namespace

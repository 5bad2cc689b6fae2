// Compiling schema files: locations of includes, imports and redefines,
// each document read once, and the target-namespace rule for includes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/model.h"
#include "schema/xsd/reading/paths.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::cat;
using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

// Runs the path normaliser on a buffer of the size it expects and returns a string that is easy to
// compare. The path tests call the functions directly; the file tests write small schemas into a
// scratch directory, compile one of them from disk and inspect the result. They rest on the same
// rule: a location is resolved against the document that names it and normalised, and the outcome
// identifies the document.
std::string normalized(const char *path) {
  char out[kXsdPathSize];
  xsd_path_normalize(path, out);
  return out;
}

TEST(XsdPaths, NormalisationKeepsWhatCannotClimb) {
  struct Case {
    const char *in, *out;
  };
  // A ".." removes the step before it if there is one. In "a/../../x.xsd" the first cancels "a"
  // and the second has nothing left to cancel, so it stays: "../x.xsd". In an absolute path a
  // surplus ".." is dropped at the root, giving "/x.xsd". A path that cancels out entirely becomes
  // ".", never an empty string.
  const Case cases[] = {
      {"a//b/./c.xsd", "a/b/c.xsd"}, {"sub/../a.xsd", "a.xsd"},      {".//a.xsd", "a.xsd"},
      {"../x.xsd", "../x.xsd"},      {"./../../x.xsd", "../../x.xsd"}, {"a/../../x.xsd", "../x.xsd"},
      {"/a/../../x.xsd", "/x.xsd"},  {"/", "/"},                       {"", "."},
      {"./.", "."},                  {"a/..", "."},
  };
  for (const Case &c : cases) EXPECT_EQ(normalized(c.in), c.out) << c.in;
}

TEST(XsdPaths, JoinTakesAbsoluteLocationsAsTheyAre) {
  char out[kXsdPathSize];
  ASSERT_TRUE(xsd_path_join("/base", "/abs/x.xsd", out));
  EXPECT_STREQ(out, "/abs/x.xsd");
  ASSERT_TRUE(xsd_path_join("/base", "rel/x.xsd", out));
  EXPECT_STREQ(out, "/base/rel/x.xsd");
  // A result too long for the buffer is reported by false, so callers must test the return before
  // they use the output.
  EXPECT_FALSE(xsd_path_join("/base", std::string(5000, 'a').c_str(), out));
}

TEST(XsdFile, UnreadableFilesGiveNoHandle) {
  ScratchDir dir;
  // Three ways to have nothing to read: an empty path, a file that does not exist and a file of no
  // bytes.
  for (const std::string &path : {std::string(""), dir.path() + "/missing.xsd", dir.write("empty.xsd", "")}) {
    // Starts at a value that is not the expected one, so the check below fails if the call leaves
    // the status unwritten.
    int status = 99;
    // No handle means no message to ask for, so the status is the only sign of the cause. A schema
    // that was read but refused does return a handle, as the next test shows.
    EXPECT_EQ(quorvel_xsd_compile_file(path.c_str(), &status), nullptr) << path;
    EXPECT_EQ(status, QUORVEL_ERROR_PARSE) << path;
  }
  // The status pointer is optional, and a null path is refused without touching it.
  EXPECT_EQ(quorvel_xsd_compile_file(nullptr, nullptr), nullptr);
}

TEST(XsdFile, IncludeOfAnotherTargetNamespaceIsRefused) {
  ScratchDir dir;
  dir.write("b.xsd", schema("<xs:element name='b' type='xs:int'/>", "targetNamespace='urn:b'"));
  std::string a = dir.write("a.xsd", schema("<xs:include schemaLocation='b.xsd'/>", "targetNamespace='urn:a'"));
  auto r = compile_file(a);
  // The handle exists despite the error because it carries the message and its position.
  ASSERT_NE(r.xsd, nullptr);
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  // The position is the include's, in the including document.
  EXPECT_EQ(r.error(),
            "src-include.1: the target namespace 'urn:b' of the included/redefined schema 'b.xsd' differs from "
            "'urn:a' of the including schema (line 1, column 116)");

  // An absolute location is checked as it stands.
  std::string absolute = dir.write(
      "abs.xsd", schema(cat({"<xs:include schemaLocation='", dir.path(), "/b.xsd'/>"}), "targetNamespace='urn:a'"));
  // The location is written out in full here, so this fails if the namespace check looks for the
  // file only under the including directory.
  EXPECT_NE(compile_file(absolute).error().find("differs from 'urn:a'"), std::string::npos);

  // xs:redefine follows the same rule as xs:include. The including schema has no namespace here,
  // so the message takes its other wording.
  std::string none = dir.write("none.xsd", schema("<xs:redefine schemaLocation='b.xsd'/>"));
  auto n = compile_file(none);
  // The position depends on the exact text of the generated schema, so it is stripped before the
  // comparison.
  EXPECT_EQ(xsdtest::without_position(n.error()),
            "src-include.1: the target namespace 'urn:b' of the included/redefined schema 'b.xsd' has to be absent, "
            "since the including schema has no target namespace");
}

TEST(XsdFile, EveryIncludeOfADocumentIsCheckedThoughItIsReadOnce) {
  ScratchDir dir;
  dir.write("b.xsd", schema("", "targetNamespace='urn:b'"));
  // c.xsd (urn:b) includes b.xsd first; a.xsd (urn:a) then includes it too.
  dir.write("c.xsd", schema("<xs:include schemaLocation='b.xsd'/>", "targetNamespace='urn:b'"));
  // By the time a.xsd includes b.xsd, the import of c.xsd has already loaded it. If the namespace
  // check were part of loading, this second include would slip through.
  std::string a = dir.write(
      "a.xsd", schema("<xs:import namespace='urn:b' schemaLocation='c.xsd'/><xs:include schemaLocation='./b.xsd'/>",
                      "targetNamespace='urn:a'"));
  auto r = compile_file(a);
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  // The message quotes the location as written, "./b.xsd", which shows that the refusal came from
  // the include in a.xsd and not from the one in c.xsd.
  EXPECT_NE(r.error().find("'./b.xsd' differs from 'urn:a'"), std::string::npos) << r.error();
}

TEST(XsdFile, EquivalentLocationsLoadOnce) {
  ScratchDir dir;
  dir.write("a.xsd", schema("<xs:element name='shared' type='xs:int'/>"));
  // Creates the directory "sub", so that "sub/../a.xsd" is a path that exists on disk as well.
  dir.write("sub/keep.txt", "");
  std::string main = dir.write("main.xsd", schema("<xs:include schemaLocation='sub/../a.xsd'/>"
                                                  "<xs:include schemaLocation='.//a.xsd'/>"
                                                  "<xs:include schemaLocation='a.xsd'/>"));
  auto r = compile_file(main);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // The three spellings normalise to one path and count as one document. The main file is not
  // counted, since no include leads back to it.
  EXPECT_EQ(r.xsd->loaded_count, 1u);
  EXPECT_EQ(quorvel_xsd_declaration_count(r.xsd.get()), 4u);
  int declared = 0;
  // Walks the list itself because a lookup by name would stop at the first match and hide a
  // duplicate.
  for (XsdElementDecl *e = r.xsd->elements; e; e = e->next) declared += e->name && std::string(e->name) == "shared";
  EXPECT_EQ(declared, 1);
}

TEST(XsdFile, LeadingParentStepsAndAbsoluteLocationsResolveWhereTheyPoint) {
  ScratchDir dir;
  // x.xsd beside the schemas' directory and x.xsd inside it are different files.
  dir.write("x.xsd", schema("<xs:element name='outer' type='xs:int'/>"));
  // If the leading ".." were dropped, "../x.xsd" would resolve to this file, and "outer" would
  // never be declared.
  dir.write("s/x.xsd", schema("<xs:element name='inner' type='xs:int'/>"));
  // A nested location resolves in the directory of the document naming it.
  dir.write("lib/one.xsd", schema("<xs:include schemaLocation='two.xsd'/>"));
  // There is no two.xsd beside main.xsd, so resolving the nested location against the main
  // document's directory would fail to find it.
  dir.write("lib/two.xsd", schema("<xs:element name='two' type='xs:int'/>"));
  dir.write("abs.xsd", schema("<xs:element name='absolute' type='xs:int'/>"));
  // The references in type t make the compile itself depend on three of the four locations; the
  // lookups below also cover "inner".
  std::string main = dir.write("s/main.xsd", schema("<xs:include schemaLocation='../x.xsd'/>"
                                                    "<xs:include schemaLocation='x.xsd'/>"
                                                    "<xs:include schemaLocation='../lib/one.xsd'/>"
                                                    "<xs:include schemaLocation='" +
                                                    dir.path() + "/abs.xsd'/><xs:complexType name='t'>"
                                                    "<xs:sequence><xs:element ref='absolute'/><xs:element ref='outer'/>"
                                                    "<xs:element ref='two'/></xs:sequence></xs:complexType>"));
  auto r = compile_file(main);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  for (const char *name : {"outer", "inner", "two", "absolute"})
    EXPECT_NE(xsd_find_element(r.xsd.get(), name), nullptr) << name;
}

TEST(XsdFile, ChameleonIncludesTakeTheIncludingNamespace) {
  ScratchDir dir;
  // With no target namespace of its own, this document takes that of whichever schema includes it.
  dir.write("cham.xsd", schema("<xs:element name='c' type='xs:int'/>"));
  dir.write("other.xsd", schema("<xs:element name='o' type='xs:int'/>", "targetNamespace='urn:o'"));
  // The reference m:c can resolve only if c was declared in urn:m, so the adoption is tested by
  // the compile as well as by the lookup.
  std::string main = dir.write("main.xsd", schema("<xs:include schemaLocation='cham.xsd'/>"
                                                  "<xs:import namespace='urn:o' schemaLocation='other.xsd'/>"
                                                  "<xs:complexType name='t'><xs:sequence><xs:element ref='m:c'/>"
                                                  "<xs:element ref='o:o'/></xs:sequence></xs:complexType>",
                                                  "targetNamespace='urn:m' xmlns:m='urn:m' xmlns:o='urn:o'"));
  auto r = compile_file(main);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "c")->target_namespace, "urn:m");
  // An imported document keeps its own namespace; only an include passes one on.
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "o")->target_namespace, "urn:o");
  // Reading other.xsd must not replace the namespace recorded for the schema as a whole.
  EXPECT_STREQ(r.xsd->target_namespace, "urn:m");
}

TEST(XsdFile, ReferencesReachDeclarationsSixteenIncludesDeep) {
  ScratchDir dir;
  for (int i = 1; i <= 16; ++i) {
    // Builds a chain in which d1 includes d2 and so on, up to d16, which holds the only element.
    std::string body = i < 16 ? cat({"<xs:include schemaLocation='d", std::to_string(i + 1), ".xsd'/>"})
                              : "<xs:element name='deepest' type='xs:int'/>";
    dir.write(cat({"d", std::to_string(i), ".xsd"}), schema(body));
  }
  // The reference stands in the main document and its target is sixteen includes away, so a
  // smaller limit on depth would leave it unresolved and fail the compile.
  std::string main = dir.write("main.xsd", schema("<xs:include schemaLocation='d1.xsd'/><xs:complexType name='t'>"
                                                  "<xs:sequence><xs:element ref='deepest'/></xs:sequence>"
                                                  "</xs:complexType>"));
  auto r = compile_file(main);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  EXPECT_NE(xsd_find_element(r.xsd.get(), "deepest"), nullptr);
}

TEST(XsdFile, DocumentsIncludingEachOtherAreReadOncePerPass) {
  // Level i has two documents that both include both documents of level
  // i + 1, and the last level includes the first: reading along every path
  // would take 2^16 reads.
  ScratchDir dir;
  // Two documents on each of 16 levels make 32 files.
  const int levels = 16;
  for (int i = 0; i < levels; ++i) {
    std::string body;
    // The modulus closes the ring: level 15 includes level (15 + 1) % 16 = 0. Without a record of
    // what has been read, the reading would never end.
    for (const char *side : {"a", "b"})
      body += cat({"<xs:include schemaLocation='l", std::to_string((i + 1) % levels), side, ".xsd'/>"});
    // Both documents of a level share the same includes and differ only in the element they
    // declare, e0a and e0b for level 0.
    for (const char *side : {"a", "b"})
      dir.write(cat({"l", std::to_string(i), side, ".xsd"}),
                schema(cat({body, "<xs:element name='e", std::to_string(i), side, "' type='xs:int'/>"})));
  }
  auto r = compile_file(dir.path() + "/l0a.xsd");
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // e15b is on the last level, so finding it shows that skipping repeated documents did not cut
  // off part of the graph.
  EXPECT_NE(xsd_find_element(r.xsd.get(), "e15b"), nullptr);
  // Every document once; the main document counts too, reached again as an include.
  EXPECT_EQ(r.xsd->loaded_count, 2u * levels);
}

TEST(XsdFile, IncludeOfOtherNamespaceDuringCaptureIsSkippedWhenNotChecked) {
  // An import is not an include: a differing namespace is captured under
  // its own namespace, never refused.
  ScratchDir dir;
  dir.write("b.xsd", schema("<xs:element name='b' type='xs:int'/>", "targetNamespace='urn:b'"));
  std::string a =
      dir.write("a.xsd", schema("<xs:import namespace='urn:b' schemaLocation='b.xsd'/>", "targetNamespace='urn:a'"));
  // The same pair of namespaces is refused in an include, so this guards against applying that
  // rule to imports.
  auto r = compile_file(a);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "b")->target_namespace, "urn:b");
}

}  // namespace

// Reading grammars: statuses and messages of the reader, combining
// definitions, includes and external references read from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "rng_fixture.h"
#include "support/alloc_failure.h"

namespace {

using rngtest::grammar;
using rngtest::kNs;
using rngtest::start;

// Pairs a grammar text with the result reading it must give. There is no field for the handle,
// because the loop derives it from the status: 0 demands a grammar, and a nonzero status demands a
// null pointer.
struct ReadCase {
  std::string text;
  int status;
  const char *message;  // null: not checked
};

// Refused and readable grammars share one table, so a rule can stand next to its counterpart:
// anyName as the name class of an element without a name attribute reads with 0, while the same
// anyName beside name='a' gives -2. The messages are compared whole, so a change of wording in the
// reader has to be repeated here.
TEST(RngRead, StatusesAndMessages) {
  // Held as a std::string so that the rows can join it to literals with +, which two plain
  // literals would not allow.
  const std::string ns = kNs;
  const ReadCase cases[] = {
      // Any pattern may be the root; a start that may be empty is refused (RELAX NG 7.1.5).
      {"<choice xmlns='" + ns + "'><empty/></choice>", -2, "line 1: empty is not allowed in start"},
      {"<grammar><start><element name='a'><empty/></element></start></grammar>", -2,
       "root element is not in the RELAX NG namespace"},
      // The first child of an element or attribute without @name is its name class.
      {start("<element name='a'><attribute><text/></attribute></element>"), -2, "line 1: <text> is not allowed here"},
      {start("<element name='a'><attribute/></element>"), -2, "line 1: <attribute> needs a name"},
      // anyName may not stand in the except of anyName (RELAX NG 4.16).
      {start("<element><anyName><except><anyName/></except></anyName><empty/></element>"), -2,
       "line 1: anyName inside the except of anyName"},
      {start("<element name='a'><data type='string'><param name='pattern'>\\p{IsNoSuchBlock}</param></data></element>"), -2,
       "pattern: unsupported construct in \"\\p{IsNoSuchBlock}\""},
      {start("<element name='a'><data type='decimal'><param name='fractionDigits'>2</param></data></element>"), -2,
       "invalid parameter: fractionDigits"},
      {start("<element name='a'><data type='string'><param>2</param></data></element>"), -2, "line 1: <param> needs a name"},
      {start("<ref name='d'/>", "<define name='d'><element name='a'><empty/></element></define>"
                                "<define name='d'><element name='b'><empty/></element></define>"),
       -2, "line 1: \"d\" is defined twice without combine"},
      {start("<element name='a'><div><empty/></div></element>"), -2, "line 1: <div> is not allowed here"},
      {start("<element name='a'><parentRef name='x'/></element>"), -2, "line 1: parentRef \"x\": no enclosing grammar"},
      {start("<element name='a'><ref/></element>"), -2, "line 1: <ref> needs a name"},
      {grammar("<define><empty/></define>"), -2, "line 1: <define> needs a name"},
      {grammar("<define name='d'><empty/></define>"), -2, "line 1: the grammar has no start"},
      {start("<element name='a'><externalRef href='x.rng'/></element>"), -2,
       "line 1: externalRef x.rng: no base URI (read the grammar from its file)"},
      {start("<element name='a'><externalRef/></element>"), -2, "line 1: <externalRef> needs an href"},
      {grammar("<include/>"), -2, "line 1: <include> needs an href"},
      {"<grammar", -2, nullptr},
      // Readable grammars.
      {start("<element><anyName/><empty/></element>"), 0, nullptr},
      // With a name attribute, a name class in the content is out of place.
      {start("<element name='a'><anyName/><empty/></element>"), -2, "line 1: <anyName> is not allowed here"},
      {start("<element name='a'><nsName/><empty/></element>"), -2, "line 1: <nsName> is not allowed here"},
      {start("<element name='a'><data type='string'><param name='pattern'>[a-z]{2,}</param></data></element>"), 0,
       nullptr},
      {start("<element><name>a</name><empty/></element>"), 0, nullptr},
      {start("<element><choice><name>a</name><nsName ns='urn:x'/></choice><empty/></element>"), 0, nullptr},
      // A div groups definitions: what it holds is read as if written in its place.
      {grammar("<div><define name='x'><bogus/></define></div><start><element name='a'><empty/></element></start>"),
       -2, "line 1: unknown RELAX NG element <bogus>"},
      // combine takes "choice" or "interleave" only.
      {start("<ref name='d'/>", "<define name='d' combine='foo'><element name='a'><empty/></element></define>"), -2,
       "line 1: combine=\"foo\": must be \"choice\" or \"interleave\""},
      {start("<ref name='nowhere'/>"), -2, "line 1: reference to undefined pattern \"nowhere\""},
      {"<element name='a' xmlns='" + ns + "'><text/></element>", 0, nullptr},
  };
  for (const ReadCase &c : cases) {
    // 99 is none of the statuses expected in this test (0, -2, -4), so a call that forgets to set
    // the status cannot pass by accident.
    int status = 99;
    rngtest::RngPtr rng = rngtest::parse(c.text, &status);
    EXPECT_EQ(status, c.status) << c.text;
    // Ties the handle to the status in both directions: a refused grammar must not hand back a
    // half-built object, and an accepted one must not come back null.
    EXPECT_EQ(rng != nullptr, c.status == 0) << c.text;
    // The text is read before the next round parses again, so it is the one this grammar left
    // behind.
    if (c.message != nullptr) {
      EXPECT_STREQ(quorvel_last_error(), c.message) << c.text;
    }
  }
  int status = 99;
  // A null argument has its own status, -4, apart from the -2 of a text that was looked at and
  // refused. Both entry points, memory and file, keep to it.
  EXPECT_EQ(quorvel_rng_parse(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, -4);
  EXPECT_EQ(quorvel_rng_parse_file(nullptr, &status), nullptr);
  EXPECT_EQ(status, -4);
  // Two root elements are not well-formed XML. The reader gives this the same -2 as a breach of
  // the schema rules, so a caller cannot tell the two apart by status.
  EXPECT_EQ(rngtest::parse("<r/><r/>", &status), nullptr);
  EXPECT_EQ(status, -2);
}

// Two definitions of one name may be joined when just one of them carries combine, whichever comes
// first. Without it on either, the reader refuses the grammar, as the "defined twice" row of the
// table above shows.
TEST(RngRead, CombinedDefinitions) {
  // The combine strings are pasted directly behind name='d', so an attribute has to bring its own
  // leading space; without it the tag would not be well-formed.
  struct CombineCase {
    const char *combine_first;
    const char *combine_second;
    const char *valid_document;
    const char *invalid_document;
  };
  // In the first row <b/><a/> reverses the order of the definitions, so it would fail if the two
  // were joined as a sequence. The invalid documents leave out one element: b in the first row and
  // a in the second, which shows that both members stay required.
  const CombineCase cases[] = {
      // interleave on either definition: both elements, any order
      {"", " combine='interleave'", "<r><b/><a/></r>", "<r><a/></r>"},
      {" combine='interleave'", "", "<r><a/><b/></r>", "<r><b/></r>"},
  };
  for (const CombineCase &c : cases) {
    // The explicit std::string starts the concatenation, since a literal and a char pointer cannot
    // be added. The finished text holds both definitions of d, in order, behind a start that
    // refers to d once.
    std::string text = start("<element name='r'><ref name='d'/></element>",
                             std::string("<define name='d'") + c.combine_first +
                                 "><element name='a'><empty/></element></define><define name='d'" + c.combine_second +
                                 "><element name='b'><empty/></element></define>");
    int status = 99;
    rngtest::RngPtr rng = rngtest::parse(text, &status);
    // An assertion rather than an expectation, because the checks below hand the grammar to the
    // validator and mean nothing without one. It ends the whole test, not just this round.
    ASSERT_EQ(status, 0) << text << quorvel_last_error();
    EXPECT_EQ(rngtest::validate(rng.get(), c.valid_document).valid, 1) << text;
    EXPECT_EQ(rngtest::validate(rng.get(), c.invalid_document).valid, 0) << text;
  }
}

// Gives a test its own directory under /tmp, so files can refer to each other by bare names such
// as g.rng and tests running side by side do not meet. GoogleTest builds a new fixture object for
// each test, so nothing written by one is seen by the next.
class RngFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated letters over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/rng_files_XXXXXX";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // files without its directory.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The quotes keep the path a single word for the shell. The -r is needed because the directory
    // still holds the files the test wrote.
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Creates the file, or replaces one of the same name, and returns the full path for the reader.
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed out.
  std::string write(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string dir_;
};

// An href is resolved against the place the grammar was read from. The same text is therefore
// refused from memory and accepted from a file, and then the definition inside the include must
// replace the one in g.rng.
TEST_F(RngFiles, IncludeNeedsAFileAndOverrides) {
  write("g.rng", grammar("<start><element name='r'><ref name='item'/></element></start>"
                         "<define name='item'><element name='a'><empty/></element></define>"));
  const std::string including =
      grammar("<include href='g.rng'><define name='item'><element name='b'><empty/></element></define></include>");
  int status = 99;
  EXPECT_EQ(rngtest::parse(including, &status), nullptr);
  EXPECT_EQ(status, -2);
  EXPECT_STREQ(quorvel_last_error(), "line 1: include g.rng: no base URI (read the grammar from its file)");

  // Written next to g.rng, so the relative href finds it.
  std::string path = write("main.rng", including);
  rngtest::RngPtr rng(quorvel_rng_parse_file(path.c_str(), &status));
  ASSERT_EQ(status, 0) << quorvel_last_error();
  EXPECT_EQ(rngtest::validate(rng.get(), "<r><b/></r>").valid, 1);
  // On its own g.rng would accept <a/>. Its refusal here shows that the override takes the place
  // of the included definition instead of being added as a choice.
  EXPECT_EQ(rngtest::validate(rng.get(), "<r><a/></r>").valid, 0);

  struct Bad {
    const char *include_body;
    const char *message;
  };
  // g.rng defines item and a start, so an override of "nothing" has no definition to replace. The
  // other two rows break the form of the include body itself: a define without a name, and a
  // pattern where a definition belongs.
  const Bad bad[] = {
      {"<define name='nothing'><empty/></define>", "line 1: include: the included grammar has no definition \"nothing\""},
      {"<define><empty/></define>", "line 1: <define> needs a name"},
      {"<element name='x'><empty/></element>", "line 1: <element> is not allowed here"},
  };
  for (const Bad &b : bad) {
    // bad.rng is overwritten in each round, while g.rng stays as written above and is good, so the
    // failure comes from the include body alone.
    std::string other = write("bad.rng", grammar(std::string("<include href='g.rng'>") + b.include_body + "</include>"));
    EXPECT_EQ(quorvel_rng_parse_file(other.c_str(), &status), nullptr);
    EXPECT_EQ(status, -2);
    EXPECT_STREQ(quorvel_last_error(), b.message);
  }
}

// A file that leads back to itself must end in an error instead of endless reading. The wording
// "too deep (cycle?)" shows the rule: the depth of nesting is limited, and a cycle is what usually
// exceeds it.
TEST_F(RngFiles, CyclesAndMissingFilesFail) {
  std::string self = write("self.rng", grammar("<include href='self.rng'/>"));
  int status = 99;
  EXPECT_EQ(quorvel_rng_parse_file(self.c_str(), &status), nullptr);
  EXPECT_EQ(status, -2);
  // Copied into a string to be searched. Just the telling part is looked for, so text around it
  // may vary.
  std::string message = quorvel_last_error();
  EXPECT_NE(message.find("include self.rng: too deep (cycle?)"), std::string::npos) << message;

  // The cycle runs over two files: b.rng refers to a.rng, which refers back to b.rng. The path of
  // a.rng is not kept, because that file is reached through its href.
  write("a.rng", start("<element name='a'><externalRef href='b.rng'/></element>"));
  std::string b = write("b.rng", start("<element name='b'><externalRef href='a.rng'/></element>"));
  EXPECT_EQ(quorvel_rng_parse_file(b.c_str(), &status), nullptr);
  EXPECT_EQ(status, -2);
  message = quorvel_last_error();
  EXPECT_NE(message.find("too deep (cycle?)"), std::string::npos) << message;

  // This name is not written anywhere in the test, and the directory is new, so opening it must
  // fail.
  std::string missing = dir_ + "/none.rng";
  EXPECT_EQ(quorvel_rng_parse_file(missing.c_str(), &status), nullptr);
  EXPECT_EQ(status, -2);
  // The message names the reason after the path.
  EXPECT_EQ(quorvel_last_error(), "cannot open schema file '" + missing + "': no such file");

  // A file that is not XML is reported without a line prefix, unlike faults found in a grammar
  // that could be parsed.
  std::string broken = write("broken.rng", "<grammar");
  EXPECT_EQ(quorvel_rng_parse_file(broken.c_str(), &status), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "schema file is not well-formed XML");
}

// An externalRef stands for the start pattern of the other file. That start is itself a ref to
// item, which is defined in item.rng and not in main.rng, so the name has to be looked up where it
// was written.
TEST_F(RngFiles, ExternalRefTakesTheReferencedStart) {
  write("item.rng", start("<ref name='item'/>", "<define name='item'><element name='item'><data type='integer'/>"
                                                "</element></define>"));
  std::string main = write("main.rng", start("<element name='list'><oneOrMore><externalRef href='item.rng'/>"
                                             "</oneOrMore></element>"));
  int status = 99;
  rngtest::RngPtr rng(quorvel_rng_parse_file(main.c_str(), &status));
  ASSERT_EQ(status, 0) << quorvel_last_error();
  // Two items satisfy the oneOrMore around the reference, and the next document shows that the
  // integer type inside the referenced file is still enforced.
  EXPECT_EQ(rngtest::validate(rng.get(), "<list><item>1</item><item>-2</item></list>").valid, 1);
  EXPECT_EQ(rngtest::validate(rng.get(), "<list><item>x</item></list>").valid, 0);
}

// The names of an included or referenced file live in their own grammar:
// the referenced grammar's definitions do not meet the including one's, a
// parentRef there reaches the referencing grammar, the included grammar
// takes the including document's ns, and its definitions combine with the
// including grammar's.
TEST_F(RngFiles, FilesKeepTheirOwnNames) {
  // Both references say d but must reach different definitions: ref finds the one in this file,
  // <own/>, and parentRef the one in main.rng. This d has no combine, so merging it with the outer
  // definitions would not go unnoticed.
  write("inner.rng", start("<element name='inner'><ref name='d'/><parentRef name='d'/></element>",
                           "<define name='d'><element name='own'><empty/></element></define>"));
  // Has no start, so it could not be read by itself; main.rng supplies one.
  write("parts.rng", grammar("<define name='d' combine='choice'><element name='a'><empty/></element></define>"));
  // The root tag is spelled out because it carries ns='urn:m', which the files it pulls in do not
  // state themselves.
  std::string main = write(
      "main.rng",
      "<grammar xmlns='http://relaxng.org/ns/structure/1.0' ns='urn:m'>"
      "<include href='parts.rng'/>"
      "<start><element name='r'><externalRef href='inner.rng'/></element></start>"
      "<define name='d' combine='choice'><element name='b'><empty/></element></define></grammar>");
  int status = 99;
  rngtest::RngPtr rng(quorvel_rng_parse_file(main.c_str(), &status));
  ASSERT_EQ(status, 0) << quorvel_last_error();
  // Here <own/> answers the inner d and <a/> the outer one, which came from parts.rng. The next
  // line takes <b/> instead, the alternative written in main.rng, so both halves of the combined
  // choice are in force.
  EXPECT_EQ(rngtest::validate(rng.get(), "<r xmlns='urn:m'><inner><own/><a/></inner></r>").valid, 1);
  EXPECT_EQ(rngtest::validate(rng.get(), "<r xmlns='urn:m'><inner><own/><b/></inner></r>").valid, 1);
  // A second <own/> would fit only if parentRef wrongly found the d of its own file.
  EXPECT_EQ(rngtest::validate(rng.get(), "<r xmlns='urn:m'><inner><own/><own/></inner></r>").valid, 0);
  // The same elements as in the first document, but in no namespace, so the names from urn:m do
  // not match.
  EXPECT_EQ(rngtest::validate(rng.get(), "<r><inner><own/><a/></inner></r>").valid, 0);
  // Two definitions of one name without combine, one of them included.
  write("plain.rng", grammar("<define name='d'><element name='a'><empty/></element></define>"));
  // An included definition counts as if written in place, so it clashes with the local d just as
  // two definitions in one file do.
  std::string twice = write("twice.rng", start("<ref name='d'/>", "<include href='plain.rng'/>"
                                                                 "<define name='d'><element name='b'><empty/></element></define>"));
  EXPECT_EQ(quorvel_rng_parse_file(twice.c_str(), &status), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "line 1: \"d\" is defined twice without combine");
}

// Reads a grammar that goes through an include, an override with combine and an externalRef while
// allocations are made to fail. A failed allocation may cost the result, but a null handle has to
// come with an error status.
TEST_F(RngFiles, ReadingFilesUnderAllocationFailures) {
  write("g.rng", grammar("<start><element name='r'><ref name='item'/></element></start>"
                         "<define name='item'><element name='a'><empty/></element></define>"));
  write("ext.rng", start("<element name='e'><text/></element>"));
  std::string path = write("main.rng", grammar("<include href='g.rng'><define name='item' combine='choice'>"
                                               "<externalRef href='ext.rng'/></define></include>"));
  // The handle is a raw pointer, created and released inside the callback, so no grammar is
  // carried from one run into the next.
  EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
    int status = 99;
    QuorvelRng *rng = quorvel_rng_parse_file(path.c_str(), &status);
    // With 0, or when the chosen failure was not reached, the run was undisturbed and must
    // succeed. Otherwise a null result is acceptable and just its status is checked.
    if (failing == 0 || !qvtest::alloc_failure_fired()) {
      EXPECT_EQ(status, 0) << quorvel_last_error();
      EXPECT_NE(rng, nullptr);
    } else if (rng == nullptr) {
      EXPECT_EQ(status, -2);
    }
    // Also reached with a null handle after a failed read, so the function has to accept one.
    quorvel_rng_free(rng);
  }), 0);
}

TEST(RngRead, AllocationFailures) {
  // Chosen to touch many parts of the reader at once: an attribute with a choice of values, a data
  // type with a pattern parameter, and two definitions of d, of which one carries combine.
  const std::string text =
      start("<element name='r'><ref name='d'/><attribute name='x'><choice><value>1</value><value>2</value></choice>"
            "</attribute></element>",
            "<define name='d' combine='choice'><element name='a'><data type='integer'>"
            "<param name='pattern'>[0-9]+</param></data></element></define>"
            "<define name='d'><element name='b'><text/></element></define>");
  EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
    int status = 99;
    QuorvelRng *rng = quorvel_rng_parse(text.data(), text.size(), &status);
    if (failing == 0 || !qvtest::alloc_failure_fired()) {
      EXPECT_EQ(status, 0);
      EXPECT_NE(rng, nullptr);
    } else if (rng == nullptr) {
      // From memory, -1 is accepted beside -2; the file test above accepts just -2.
      EXPECT_TRUE(status == -1 || status == -2) << status;
    }
    quorvel_rng_free(rng);
  }), 0);
}

}  // namespace

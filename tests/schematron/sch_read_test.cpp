// Reading Schematron schemas: the root checks, failures with their messages,
// phases, variables and their substitution, abstract patterns and rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "schema/schematron/sch_model.h"
#include "tests/schematron/sch_fixture.h"

namespace {

using schtest::parse;
using schtest::rule_schema;
using schtest::schema_of;

// Checks schema reading from the outside and from the inside. The first tests go through the
// public parse calls and compare status, returned pointer and last error message. The later ones
// call the text helpers directly: sch_substitute_typed() puts values in for references,
// sch_prefix_branches() makes rule contexts match at any depth, sch_quote_literal() writes a
// string as an XPath literal, and sch_has_undefined_reference() finds references that remain. The
// helpers that build text return memory the caller releases with rt_free().
struct ReadCase {
  const char *name;
  std::string schema;
  int status;
  // Null leaves the message unchecked, as for the text that is not well-formed, where only the
  // status is fixed.
  const char *message;  // expected quorvel_last_error() on failure
};

TEST(SchematronRead, StatusAndMessageTable) {
  // Each instance brings its own copy of the let v, so the second instance defines the name again.
  // The message says "globally", unlike the one for two lets written in a single pattern.
  const std::string abstract_twice = schema_of(
      "<sch:pattern abstract='true' id='ap'><sch:let name='v' value='1'/>"
      "<sch:rule context='a'><sch:assert test='$v'>m</sch:assert></sch:rule></sch:pattern>"
      "<sch:pattern is-a='ap'/><sch:pattern is-a='ap'/>");
  // In "later variable" the let a refers to b before b is defined; the reference survives and is
  // reported where $a is used, so the message names the assert and not the let. An empty value
  // counts as no definition at all. A reference within quotes is plain text and passes.
  const ReadCase cases[] = {
      {"wrong root", "<foo/>", -2, "root element must be schema"},
      {"no namespace root", "<schema><pattern><rule context='a'/></pattern></schema>", 0, nullptr},
      {"bad binding", schema_of("", "queryBinding='foo'"), -2, "unsupported queryBinding 'foo' (xslt supported)"},
      {"xslt", schema_of("", "queryBinding='xslt'"), 0, nullptr},
      {"xslt2", schema_of("", "queryBinding='xslt2'"), 0, nullptr},
      {"xslt3", schema_of("", "queryBinding='xslt3'"), 0, nullptr},
      {"not well-formed", "<schema>", -2, nullptr},
      {"two schema lets",
       schema_of("<sch:let name='v' value='1'/><sch:let name='v' value='2'/>"), -2,
       "variable 'v' multiply defined in schema scope"},
      {"later variable",
       schema_of("<sch:let name='a' value='$b'/><sch:let name='b' value='1'/>"
                 "<sch:pattern><sch:rule context='x'><sch:assert test='$a'>m</sch:assert></sch:rule></sch:pattern>"),
       -2, "undefined variable in assert"},
      {"foreign extends",
       schema_of("<sch:pattern><sch:rule abstract='true' id='r'><sch:assert test='1'>m</sch:assert></sch:rule>"
                 "</sch:pattern><sch:pattern><sch:rule context='a'><sch:extends rule='r'/></sch:rule></sch:pattern>"),
       -2, "extends of unknown or foreign rule 'r'"},
      {"abstract twice", abstract_twice, -2, "variable 'v' multiply defined globally"},
      {"pattern lets",
       schema_of("<sch:pattern><sch:let name='v' value='1'/><sch:let name='v' value='2'/></sch:pattern>"), -2,
       "variable 'v' multiply defined in pattern"},
      {"rule lets",
       rule_schema("a", "<sch:let name='v' value='1'/><sch:let name='v' value='2'/>"), -2,
       "variable 'v' multiply defined in rule"},
      {"context", rule_schema("$nope", ""), -2, "undefined variable in rule context"},
      {"value-of", rule_schema("a", "<sch:assert test='1'>x<sch:value-of select='$nope'/></sch:assert>"), -2,
       "undefined variable in value-of/@select"},
      {"documents", schema_of("<sch:pattern documents='$d'/>"), -2, "undefined variable in @documents"},
      {"reference in a literal passes", rule_schema("a", "<sch:assert test=\"'$nope'\">m</sch:assert>"), 0, nullptr},
      {"empty value is undefined",
       schema_of("<sch:let name='e' value=''/><sch:pattern><sch:rule context='a'>"
                 "<sch:assert test='$e'>m</sch:assert></sch:rule></sch:pattern>"),
       -2, "undefined variable in assert"},
  };
  for (const ReadCase &c : cases) {
    // No case expects 99, so a parse that leaves the status unwritten fails the comparison below.
    int status = 99;
    QuorvelSchematron *schema = parse(c.schema, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(schema == nullptr, c.status != 0) << c.name;
    if (c.message != nullptr) {
      EXPECT_STREQ(quorvel_last_error(), c.message) << c.name;
    }
    if (schema != nullptr) {
      EXPECT_EQ(quorvel_schematron_error(schema), nullptr) << c.name;
    }
    // Failed cases pass null here, which the free call has to accept.
    quorvel_schematron_free(schema);
  }
}

TEST(SchematronRead, NullAndFileEntries) {
  int status = 99;
  EXPECT_EQ(quorvel_schematron_parse(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, -4);
  EXPECT_EQ(quorvel_schematron_parse_file(nullptr, &status), nullptr);
  EXPECT_EQ(status, -4);
  EXPECT_EQ(quorvel_schematron_parse_file("/nonexistent/dir/schema.sch", &status), nullptr);
  EXPECT_EQ(status, -7);
  EXPECT_EQ(quorvel_schematron_error(nullptr), nullptr);
  quorvel_schematron_free(nullptr);

  // mkstemp() writes the final name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char path[] = "/tmp/qv_schematron_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = schema_of("<sch:pattern><sch:rule context='a'><sch:assert test='b'>m</sch:assert>"
                                     "</sch:rule></sch:pattern>",
                                     "defaultPhase='none'");
  // The stream takes over fd, so fclose() closes both; it also flushes the text, which must happen
  // before the file is parsed.
  FILE *file = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  QuorvelSchematron *schema = quorvel_schematron_parse_file(path, &status);
  // Removed before the assertion, which would otherwise leave the file behind on failure.
  std::remove(path);
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quorvel_schematron_error(schema), nullptr);
  // The file entry applies the default phase, which activates nothing here.
  QuorvelDocument *instance = schtest::doc("<a/>");
  // <a/> has no b child, so the assert would fail if its pattern ran; 1 shows that it did not.
  EXPECT_EQ(quorvel_schematron_valid(schema, instance), 1);
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

struct SubstituteCase {
  const char *text;
  const char *expected;
};

TEST(SchematronRead, SubstitutionPutsValuesInAsOperands) {
  // The last field tells variables (0) from parameters (1). A variable goes in as one operand, in
  // parentheses: $x * 3 becomes (1 + 2) * 3, which is 9, where bare text would give 7. A parameter
  // goes in unchanged, since it may be part of a path. The casts are there because the fields are
  // not const; the literals must not be written to.
  SchematronLet table[] = {{const_cast<char *>("x"), const_cast<char *>("1 + 2"), 0},
                           {const_cast<char *>("p"), const_cast<char *>("item"), 1},
                           {const_cast<char *>("e"), const_cast<char *>(""), 0}};
  const SubstituteCase cases[] = {
      {"$x * 3", "(1 + 2) * 3"},
      {"'$x'", "'1 + 2'"},  // inside a literal the value is text
      {"$p/@id", "item/@id"},  // parameters are macro text
      {"$e", "$e"},
      {"$unknown + $x", "$unknown + (1 + 2)"},
      {"$x-1", "$x-1"},  // the name runs on over '-'
      {"no references", "no references"},
  };
  for (const SubstituteCase &c : cases) {
    char *out = qv::sch_substitute_typed(c.text, table, 3);
    EXPECT_STREQ(out, c.expected) << c.text;
    qv::rt_free(out);
  }
}

TEST(SchematronRead, BranchesGetTheDescendantPrefix) {
  SchematronLet table[] = {{const_cast<char *>("v"), const_cast<char *>("a | b"), 0},
                           {const_cast<char *>("p"), const_cast<char *>("item"), 1}};
  // Only a '|' at the top level separates branches, not one in a predicate, a literal or
  // parentheses, nor the operator ||. Branches that start with '/' or '(' and empty ones get no
  // prefix. A variable may hold a union, so "//" before it would not do; its value is evaluated at
  // every node with '!' instead, and the path step after it restores document order and drops
  // duplicates. A parameter is replaced first and then prefixed like written text.
  const SubstituteCase cases[] = {
      {"a", "//a"},
      {"a | b", "//a | //b"},
      {"/r/a|b", "/r/a|//b"},
      {"(a)|b[c | d]", "(a)|//b[c | d]"},
      {"a[@x = '|'] | b", "//a[@x = '|'] | //b"},
      {"concat(a || b)", "//concat(a || b)"},
      {"$v", "(/descendant-or-self::node() ! (a | b))/."},
      {"$v/c", "(/descendant-or-self::node() ! (a | b))/c"},
      {"$p", "//item"},
      {"a|", "//a|"},
  };
  for (const SubstituteCase &c : cases) {
    char *out = qv::sch_prefix_branches(c.text, table, 2);
    EXPECT_STREQ(out, c.expected) << c.text;
    qv::rt_free(out);
  }
}

TEST(SchematronRead, QuotedTextDoublesApostrophes) {
  // The last case has two apostrophes, doubled to four, plus the two delimiters: six in all.
  const SubstituteCase cases[] = {{"it's", "'it''s'"}, {"plain", "'plain'"}, {"''", "''''''"}};
  for (const SubstituteCase &c : cases) {
    char *out = qv::sch_quote_literal(c.text);
    EXPECT_STREQ(out, c.expected) << c.text;
    qv::rt_free(out);
  }
}

TEST(SchematronRead, UndefinedReferenceCheck) {
  // A '$' counts when a name character follows it directly, digits included, so "$1" is reported
  // while "$ a" and a lone "$" are not. In x'$a'$b the quoted part is skipped and the scan goes on
  // to find $b.
  const struct {
    const char *text;
    bool undefined;
  } cases[] = {{"$a", true},   {"$_a", true},  {"'$a'", false}, {"\"$a\"", false},
               {"$ a", false}, {"$", false},   {"x'$a'$b", true}, {"$1", true}};
  for (const auto &c : cases) EXPECT_EQ(qv::sch_has_undefined_reference(c.text), c.undefined) << c.text;
}

}  // namespace

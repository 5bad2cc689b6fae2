// Schematron runs: firings and the SVRL report, rule selection, phases,
// key(), schema-scope variables with element content, and the faults of
// substitution and prefixing seen end to end.
#include <gtest/gtest.h>

#include <string>

#include "core/records/document.h"
#include "tests/schematron/sch_fixture.h"

namespace {

using schtest::doc;
using schtest::firings;
using schtest::parse;
using schtest::rule_schema;
using schtest::schema_of;

// A row of a run table, shared by two tests. An expected line holds the kind (assert or report),
// the test, the location, a colon and the message. Parameters of an abstract pattern are already
// filled in within the test ('@$att' shows as @id), while let variables keep their names
// ($target). In these rows a location step carries a position such as a[1] when the element has a
// sibling of the same name, and none otherwise.
struct RunCase {
  const char *name;
  std::string schema;
  const char *instance;
  const char *expected;  // firings, one line each
  // What quorvel_schematron_valid must return: 0 once an assert has failed, and 1 when nothing
  // fired or only reports did, so a row can expect firings and still be valid.
  int valid;
};

// A test that does not compile counts as false, so the row with '((' expects the assert to fire
// and the report beside it to stay silent. Within one pattern a node goes to the first rule whose
// context matches it, while separate patterns each check the node on their own.
TEST(SchematronRun, FiringsTable) {
  // Two rows tell evaluation apart from plain text pasting. With x as '1 + 2', $x * 3 must be 9;
  // pasted without grouping it would read 1 + 2 * 3, which is 7. For a context of a | b both
  // branches must reach any depth, and the firings come in document order: /r/x/b precedes /r/a
  // although a is written first.
  const RunCase cases[] = {
      {"failed assert", rule_schema("a", "<sch:assert test='@id'>needs id</sch:assert>"), "<r><a/><a id='1'/></r>",
       "assert @id /r/a[1]: needs id\n", 0},
      {"true report only", rule_schema("a", "<sch:report test='@id'>has id</sch:report>"), "<r><a id='1'/></r>",
       "report @id /r/a: has id\n", 1},
      {"broken tests", rule_schema("a", "<sch:assert test='(('>a</sch:assert><sch:report test='(('>r</sch:report>"),
       "<a/>", "assert (( /a: a\n", 0},
      {"first rule of a pattern takes the node",
       schema_of("<sch:pattern><sch:rule context='a[@k]'><sch:assert test='false()'>one</sch:assert></sch:rule>"
                 "<sch:rule context='a'><sch:assert test='false()'>two</sch:assert></sch:rule></sch:pattern>"),
       "<r><a k='1'/><a/></r>", "assert false() /r/a[1]: one\nassert false() /r/a[2]: two\n", 0},
      {"two patterns both check",
       schema_of("<sch:pattern><sch:rule context='a'><sch:assert test='false()'>one</sch:assert></sch:rule>"
                 "</sch:pattern><sch:pattern><sch:rule context='a'><sch:assert test='false()'>two</sch:assert>"
                 "</sch:rule></sch:pattern>"),
       "<a/>", "assert false() /a: one\nassert false() /a: two\n", 0},
      {"attribute context runs on the document node",
       rule_schema("@id", "<sch:assert test='count(r) = 1 and not(self::r)'>doc</sch:assert>"
                          "<sch:report test='true()'>seen</sch:report>"),
       "<r id='1'/>", "report true() /r/@id: seen\n", 1},
      {"text context runs on the parent",
       rule_schema("b/text()", "<sch:assert test='self::b'>parent</sch:assert><sch:report test='true()'>t</sch:report>"),
       "<r><b>x</b></r>", "report true() /r/b/text(): t\n", 1},
      {"absolute context as written", rule_schema("/r", "<sch:assert test='false()'>m</sch:assert>"),
       "<r><r/></r>", "assert false() /r: m\n", 0},
      {"union prefixes every branch", rule_schema("a | b", "<sch:assert test='false()'>m</sch:assert>"),
       "<r><x><b/></x><a/></r>", "assert false() /r/x/b: m\nassert false() /r/a: m\n", 0},
      {"variable is one operand",
       schema_of("<sch:let name='x' value='1 + 2'/><sch:pattern><sch:rule context='a'>"
                 "<sch:assert test='$x * 3 = 9'>m</sch:assert></sch:rule></sch:pattern>"),
       "<a/>", "", 1},
      {"context opened by a variable",
       schema_of("<sch:let name='c' value='a | b'/><sch:pattern><sch:rule context='$c'>"
                 "<sch:assert test='false()'>m</sch:assert></sch:rule></sch:pattern>"),
       "<r><x><b/></x><a/></r>", "assert false() /r/x/b: m\nassert false() /r/a: m\n", 0},
      {"text value with an apostrophe",
       schema_of("<sch:let name='t'>it's</sch:let><sch:pattern><sch:rule context='a'>"
                 "<sch:assert test='. = $t'>m</sch:assert></sch:rule></sch:pattern>"),
       "<a>it's</a>", "", 1},
      {"parameters of an abstract pattern",
       schema_of("<sch:pattern abstract='true' id='needs'><sch:rule context='$el'>"
                 "<sch:assert test='@$att'>missing</sch:assert></sch:rule></sch:pattern>"
                 "<sch:pattern is-a='needs'><sch:param name='el' value='a'/><sch:param name='att' value='id'/>"
                 "</sch:pattern>"),
       "<r><a/></r>", "assert @id /r/a: missing\n", 0},
      {"extends of an abstract rule",
       schema_of("<sch:pattern><sch:rule abstract='true' id='base'><sch:assert test='@id'>id</sch:assert></sch:rule>"
                 "<sch:rule context='a'><sch:extends rule='base'/><sch:assert test='@n'>n</sch:assert></sch:rule>"
                 "</sch:pattern>"),
       "<a/>", "assert @id /a: id\nassert @n /a: n\n", 0},
      {"names match elements in no namespace only",
       schema_of("<sch:pattern><sch:rule context='a'><sch:assert test='false()'>plain</sch:assert></sch:rule>"
                 "</sch:pattern><sch:pattern><sch:rule context='*'><sch:report test='self::a'>any</sch:report>"
                 "</sch:rule></sch:pattern>"),
       // The location selects the one a in no namespace: its namesakes in
       // other namespaces do not count in its position.
       "<r xmlns:n='urn:n'><n:a/><a xmlns='urn:d'/><a/></r>", "assert false() /r/a: plain\nreport self::a /r/a: any\n",
       0},
      {"simple context after a rule that takes nodes",
       schema_of("<sch:pattern><sch:rule context='a[1]'><sch:report test='true()'>first</sch:report></sch:rule>"
                 "<sch:rule context='a'><sch:report test='true()'>rest</sch:report></sch:rule></sch:pattern>"),
       "<r><a/><a/></r>", "report true() /r/a[1]: first\nreport true() /r/a[2]: rest\n", 1},
      {"empty message", rule_schema("a", "<sch:assert test='false()'/>"), "<a/>", "assert false() /a: \n", 0},
  };
  for (const RunCase &c : cases) {
    int status = 99;
    QuorvelSchematron *schema = parse(c.schema, &status);
    // This has to stop the test, because the lines below use the schema; the expectations after it
    // let the remaining rows go on and print the row's name.
    ASSERT_NE(schema, nullptr) << c.name << ": " << quorvel_last_error();
    QuorvelDocument *instance = doc(c.instance);
    // Schema and instance go through two runs here, one for the firings and one for the verdict,
    // so the first run must leave both in a state the second can use.
    EXPECT_EQ(firings(schema, instance), c.expected) << c.name;
    EXPECT_EQ(quorvel_schematron_valid(schema, instance), c.valid) << c.name;
    quorvel_document_free(instance);
    quorvel_schematron_free(schema);
  }
}

// The whole report is compared as text, which fixes the namespace declaration, the attribute order
// and the absence of whitespace. The message is written as &amp; in the schema, becomes a plain
// ampersand when parsed, and has to be escaped again when the report is serialized.
TEST(SchematronRun, ReportShapeAndNamespace) {
  QuorvelSchematron *schema = parse(rule_schema("a", "<sch:assert test='@id'>needs &amp; id</sch:assert>"));
  QuorvelDocument *instance = doc("<a/>");
  // The report is a document of its own that the caller frees, separately from the instance and
  // the schema.
  QuorvelDocument *report = quorvel_schematron_validate(schema, instance);
  EXPECT_EQ(schtest::serialize(report),
            "<svrl:schematron-output xmlns:svrl=\"http://purl.oclc.org/dsdl/svrl\"><svrl:failed-assert test=\"@id\" "
            "location=\"/a\"><svrl:text>needs &amp; id</svrl:text></svrl:failed-assert></svrl:schematron-output>");
  quorvel_document_free(report);
  // A null schema or a null instance gives no report. For the verdict a null schema gives 0, the
  // same value as a failed assert, so a caller cannot tell the two apart by the number alone.
  EXPECT_EQ(quorvel_schematron_validate(nullptr, instance), nullptr);
  EXPECT_EQ(quorvel_schematron_validate(schema, nullptr), nullptr);
  EXPECT_EQ(quorvel_schematron_valid(nullptr, instance), 0);
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

// The phase is settled when the schema is parsed, not when it is run, so each row parses the
// schema anew while a single instance serves all of them.
TEST(SchematronRun, Phases) {
  const std::string body =
      "<sch:phase id='p1'><sch:active pattern='one'/></sch:phase>"
      "<sch:phase id='p2'><sch:active pattern='two'/></sch:phase>"
      "<sch:pattern id='one'><sch:rule context='a'><sch:assert test='false()'>one</sch:assert></sch:rule></sch:pattern>"
      "<sch:pattern id='two'><sch:rule context='a'><sch:assert test='false()'>two</sch:assert></sch:rule></sch:pattern>";
  // A null phase and an empty one both mean that none was asked for: defaultPhase then decides,
  // and without it both patterns run. A phase passed in wins over defaultPhase, as in the row with
  // p1 and p2. An unknown phase still yields a schema, but one that fires nothing.
  const struct {
    const char *root_attributes;
    const char *phase;
    const char *expected;
  } cases[] = {
      {"", nullptr, "assert false() /a: one\nassert false() /a: two\n"},
      {"defaultPhase='p1'", nullptr, "assert false() /a: one\n"},
      {"defaultPhase='p1'", "p2", "assert false() /a: two\n"},
      {"defaultPhase='p1'", "", "assert false() /a: one\n"},
      {"", "", "assert false() /a: one\nassert false() /a: two\n"},
      {"", "unknown", ""},
      // "#ALL" runs every pattern, as the ISO skeleton does, also as the
      // default phase.
      {"", "#ALL", "assert false() /a: one\nassert false() /a: two\n"},
      {"defaultPhase='#ALL'", nullptr, "assert false() /a: one\nassert false() /a: two\n"},
  };
  QuorvelDocument *instance = doc("<a/>");
  for (const auto &c : cases) {
    QuorvelSchematron *schema = parse(schema_of(body, c.root_attributes), nullptr, c.phase);
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(firings(schema, instance), c.expected) << c.root_attributes << " / " << (c.phase ? c.phase : "NULL");
    quorvel_schematron_free(schema);
  }
  quorvel_document_free(instance);
}

// An instance of an abstract pattern is activated by its own id; naming
// the abstract pattern activates all its instances.
TEST(SchematronRun, PhasesOverInstancesOfAbstractPatterns) {
  // Parameters are replaced in the text of the expressions, even inside a string literal: with att
  // set to id, '@$att' turns into @id and the value-of select '$att' in quotes turns into the
  // literal 'id', so the message reads "missing id". That makes each firing show which instance of
  // the pattern it came from.
  const std::string body =
      "<sch:phase id='first'><sch:active pattern='needs-id'/></sch:phase>"
      "<sch:phase id='second'><sch:active pattern='needs-n'/></sch:phase>"
      "<sch:phase id='every'><sch:active pattern='needs'/></sch:phase>"
      "<sch:phase id='none'><sch:active pattern='plain'/></sch:phase>"
      "<sch:pattern abstract='true' id='needs'><sch:rule context='$el'>"
      "<sch:assert test='@$att'>missing <sch:value-of select=\"'$att'\"/></sch:assert></sch:rule></sch:pattern>"
      "<sch:pattern id='needs-id' is-a='needs'><sch:param name='el' value='a'/><sch:param name='att' value='id'/>"
      "</sch:pattern>"
      "<sch:pattern id='needs-n' is-a='needs'><sch:param name='el' value='a'/><sch:param name='att' value='n'/>"
      "</sch:pattern>"
      "<sch:pattern id='plain'><sch:rule context='b'><sch:assert test='false()'>plain</sch:assert></sch:rule>"
      "</sch:pattern>";
  // The phase 'every' names the abstract pattern and must give the same two firings as no phase at
  // all, because the pattern 'plain' looks for b elements and the instance has none. The phase
  // 'none' activates just that pattern and so fires nothing.
  const struct {
    const char *phase;
    const char *expected;
  } cases[] = {
      {"first", "assert @id /r/a: missing id\n"},
      {"second", "assert @n /r/a: missing n\n"},
      {"every", "assert @id /r/a: missing id\nassert @n /r/a: missing n\n"},
      {"none", ""},
      {nullptr, "assert @id /r/a: missing id\nassert @n /r/a: missing n\n"},
  };
  QuorvelDocument *instance = doc("<r><a/></r>");
  for (const auto &c : cases) {
    QuorvelSchematron *schema = parse(schema_of(body), nullptr, c.phase);
    ASSERT_NE(schema, nullptr) << quorvel_last_error();
    EXPECT_EQ(firings(schema, instance), c.expected) << (c.phase ? c.phase : "NULL");
    quorvel_schematron_free(schema);
  }
  quorvel_document_free(instance);
}

// A let in the active phase overrides a schema-wide let of the same name, which is allowed; two
// lets of one name within the same phase are refused.
TEST(SchematronRun, PhaseVariables) {
  const std::string body =
      "<sch:let name='n' value='1'/>"
      "<sch:phase id='p'><sch:let name='n' value='2'/><sch:active pattern='x'/></sch:phase>"
      "<sch:pattern id='x'><sch:rule context='a'><sch:assert test='count(b) = $n'>m</sch:assert></sch:rule>"
      "</sch:pattern>";
  // Two b elements make the verdicts differ: without a phase n is 1 and count(b) = 1 is false,
  // giving 0; in phase p n is 2 and the test holds, giving 1.
  QuorvelDocument *instance = doc("<a><b/><b/></a>");
  QuorvelSchematron *plain = parse(schema_of(body));
  QuorvelSchematron *phased = parse(schema_of(body), nullptr, "p");
  EXPECT_EQ(quorvel_schematron_valid(plain, instance), 0);
  EXPECT_EQ(quorvel_schematron_valid(phased, instance), 1);
  quorvel_schematron_free(plain);
  quorvel_schematron_free(phased);
  int status = 0;
  // The duplicate makes parsing itself fail when phase p is selected, so there is no schema to
  // free here.
  EXPECT_EQ(parse(schema_of("<sch:phase id='p'><sch:let name='v' value='1'/><sch:let name='v' value='2'/></sch:phase>"
                            "<sch:pattern/>"),
                  &status, "p"),
            nullptr);
  // The error text is read straight after the failed parse, and it names both the variable and the
  // scope of the clash.
  EXPECT_STREQ(quorvel_last_error(), "variable 'v' multiply defined in phase");
  quorvel_document_free(instance);
}

// The value of a key's use expression is split at whitespace, and an element is found by any one
// of the tokens. A token has to match whole: 're' finds neither 'red' nor 'reddish'.
TEST(SchematronRun, KeyFindsTokens) {
  // The second item repeats its token and has blanks around it. It must still be found once, so
  // key('k', 'blue') gives "12" and not "122".
  QuorvelDocument *instance =
      doc("<r><item n='1' tags='red blue'/><item n='2' tags=' blue\tblue '/><item n='3' tags='reddish'/></r>");
  // A key name that no sch:key declares gives an empty result here rather than an error, since the
  // schema does declare other keys. Key t takes its value from element content, the constant text
  // it's, so all three items share it and "123" is expected. Its argument is written with &quot;
  // because the expression stands inside a double-quoted attribute and the literal holds an
  // apostrophe.
  const struct {
    const char *expression;
    const char *expected;  // n of the items found, in order
  } cases[] = {
      {"key('k', 'blue')", "12"},  {"key('k', 'red')", "1"},  {"key('k', 're')", ""},
      {"key('k', 'reddish')", "3"}, {"key('nope', 'red')", ""}, {"key('', 'red')", ""},
      {"key('t', &quot;it's&quot;)", "123"}, {"(key('k', 'blue') | key('k', 'red'))", "12"},
  };
  for (const auto &c : cases) {
    // The context "/" makes the test run once for the whole document. For the first row it reads
    // string-join(key('k', 'blue')/@n, '') = '12', so a valid verdict means that exactly those
    // items were found, in that order.
    std::string compare = rule_schema("/", std::string("<sch:assert test=\"string-join(") + c.expression +
                                               "/@n, '') = '" + c.expected + "'\">m</sch:assert>");
    // rule_schema takes no top-level declarations, so the keys are spliced in before the pattern.
    // This relies on the generated text containing "<sch:pattern>" spelled just so; otherwise find
    // gives npos and insert throws.
    compare.insert(compare.find("<sch:pattern>"),
                   "<sch:key name='k' match='item' use='@tags'/><sch:key name='t' match='item'>it's</sch:key>");
    QuorvelSchematron *checker = parse(compare);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(quorvel_schematron_valid(checker, instance), 1) << c.expression;
    quorvel_schematron_free(checker);
  }
  // Outside a run key() is unknown again.
  EXPECT_EQ(quorvel_xpath_eval(instance, nullptr, "key('k','blue')"), nullptr);
  // The run hangs its key data on the instance through this field and has to clear it again, or
  // later queries on the document would still see keys of a schema that may be freed.
  EXPECT_EQ(instance->key_context, nullptr);
  quorvel_document_free(instance);
}

// current() inside a test, a let value or a value-of is the node the
// rule's tests run at, also within predicates whose context moved on.
TEST(SchematronRun, CurrentIsTheRuleContext) {
  // In //def[@id = current()/@to] a plain @to would be looked up on the def, while current() stays
  // at the ref: the ref to 'b' has no matching def and fires. In the nested row not(. is
  // current()) leaves the node itself out; without it item[2], which has no twin, would be
  // reported too. For a text() context current() is the parent element, the node the tests are run
  // at.
  const RunCase cases[] = {
      {"predicate compares with the context",
       rule_schema("ref", "<sch:assert test='//def[@id = current()/@to]'>dangling <sch:value-of select='@to'/>"
                          "</sch:assert>"),
       "<r><def id='a'/><ref to='a'/><ref to='b'/></r>", "assert //def[@id = current()/@to] /r/ref[2]: dangling b\n", 0},
      {"bare current() is the context",
       rule_schema("a", "<sch:assert test='count(current() | .) = 1 and current()/@n = 1'>m</sch:assert>"),
       "<r><a n='1'/><a n='2'/></r>", "assert count(current() | .) = 1 and current()/@n = 1 /r/a[2]: m\n", 0},
      {"nested predicates",
       rule_schema("item", "<sch:report test='../item[@k = current()/@k][not(. is current())]'>twin</sch:report>"),
       "<r><item k='1'/><item k='2'/><item k='1'/></r>",
       "report ../item[@k = current()/@k][not(. is current())] /r/item[1]: twin\n"
       "report ../item[@k = current()/@k][not(. is current())] /r/item[3]: twin\n",
       1},
      {"let value of the rule",
       schema_of("<sch:pattern><sch:rule context='ref'><sch:let name='target' value='//def[@id = current()/@to]'/>"
                 "<sch:assert test='$target'>dangling</sch:assert></sch:rule></sch:pattern>"),
       "<r><def id='a'/><ref to='a'/><ref to='b'/></r>", "assert $target /r/ref[2]: dangling\n",
       0},
      {"value-of in the message",
       rule_schema("ref", "<sch:report test='true()'><sch:value-of select='count(//ref[@to = current()/@to])'/>"
                          "</sch:report>"),
       "<r><ref to='a'/><ref to='a'/></r>", "report true() /r/ref[1]: 2\nreport true() /r/ref[2]: 2\n", 1},
      {"text context: the parent",
       rule_schema("b/text()", "<sch:assert test='current()/self::b'>m</sch:assert>"), "<r><b>x</b></r>", "", 1},
  };
  // Same steps as the loop of FiringsTable, with one more check that the function does not outlive
  // the run.
  for (const RunCase &c : cases) {
    QuorvelSchematron *schema = parse(c.schema);
    ASSERT_NE(schema, nullptr) << c.name << ": " << quorvel_last_error();
    QuorvelDocument *instance = doc(c.instance);
    EXPECT_EQ(firings(schema, instance), c.expected) << c.name;
    EXPECT_EQ(quorvel_schematron_valid(schema, instance), c.valid) << c.name;
    // Outside a run current() is unknown again.
    EXPECT_EQ(quorvel_xpath_eval(instance, nullptr, "current()"), nullptr) << c.name;
    quorvel_document_free(instance);
    quorvel_schematron_free(schema);
  }
}

// With no sch:key in the schema, key() is an unknown function and the test does not compile. The
// assert therefore fires although a count of 0 would satisfy it, and the report stays silent. This
// differs from a wrong key name in a schema that has keys, which just finds nothing.
TEST(SchematronRun, KeyWithoutKeysIsUnknown) {
  QuorvelSchematron *schema = parse(rule_schema("a", "<sch:assert test=\"count(key('k', 'v')) = 0\">m</sch:assert>"
                                                     "<sch:report test=\"key('k', 'v')\">r</sch:report>"));
  QuorvelDocument *instance = doc("<a/>");
  EXPECT_EQ(firings(schema, instance), "assert count(key('k', 'v')) = 0 /a: m\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronRun, KeyMatchUnionCoversEveryBranch) {
  QuorvelSchematron *schema =
      parse(schema_of("<sch:key name='k' match='a | b' use='@id'/><sch:pattern><sch:rule context='ref'>"
                      "<sch:assert test=\"key('k', @to)\">dangling</sch:assert></sch:rule></sch:pattern>"));
  // The a and b elements sit one level below the root's children, so both branches of the match
  // must be searched at any depth. A match that extended only its first branch would lose the b,
  // and ref[2] would be reported as dangling along with ref[3].
  QuorvelDocument *instance = doc("<r><x><a id='1'/><b id='2'/></x><ref to='1'/><ref to='2'/><ref to='3'/></r>");
  EXPECT_EQ(firings(schema, instance), "assert key('k', @to) /r/ref[3]: dangling\n");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

// Elements inside a let are linked into the instance while the run lasts, which is why //code
// finds them, and are taken out again afterwards. The caller's document has to come back
// unchanged.
TEST(SchematronRun, LetContentIsVisibleDuringTheRunOnly) {
  const std::string text = schema_of(
      "<sch:let name='codes'><code>A</code><code>B</code></sch:let>"
      "<sch:pattern><sch:rule context='item'><sch:assert test='@c = //code'>unknown code</sch:assert>"
      "</sch:rule></sch:pattern>");
  QuorvelSchematron *schema = parse(text);
  ASSERT_NE(schema, nullptr);
  QuorvelDocument *instance = doc("<r><item c='A'/><item c='C'/></r>");
  // Taken before the first run as the reference for the comparison after each run.
  const std::string before = schtest::serialize(instance);
  // The second pass catches what the first may have left behind, such as code elements still
  // linked in, or let content that was used up and is missing from the schema.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(firings(schema, instance), "assert @c = //code /r/item[2]: unknown code\n") << run;
    EXPECT_EQ(schtest::serialize(instance), before) << run;
  }
  // The query looks for leftovers by another way than serializing: an element index that still
  // listed the code elements would give 2 here even if the tree itself were clean.
  QuorvelXPathResult *codes = quorvel_xpath_eval(instance, nullptr, "count(//code)");
  EXPECT_EQ(quorvel_xpath_result_number(codes), 0);
  quorvel_xpath_result_free(codes);
  quorvel_document_free(instance);

  // A document built through the interface has an empty top-level list:
  // its root stays reachable and comes first.
  QuorvelDocument *built = quorvel_document_create();
  QuorvelElement *root = quorvel_element_create(built, "r");
  // The steps below reach the tree through the document's root, so the test stops if the root
  // could not be set.
  ASSERT_EQ(quorvel_document_set_root(built, root), QUORVEL_OK);
  QuorvelElement *item = quorvel_element_create_child(quorvel_document_root(built), "item");
  quorvel_element_set_attribute(item, "c", "B");
  // The item's code B is among the let's codes, so nothing fires. An empty result also needs the
  // root to be found in this document, and the same parsed schema serves a second instance.
  EXPECT_EQ(firings(schema, built), "");
  EXPECT_EQ(schtest::serialize(built), "<r><item c=\"B\"/></r>");
  quorvel_document_free(built);
  quorvel_schematron_free(schema);
}

// Keys cover the linked let elements as well as the instance's own. For 'A' key c finds the first
// code, whose text is A, and the second, whose text "B A" has A as a token, hence '1,2'; key i
// finds the two items, hence 2.
TEST(SchematronRun, KeyOverLetElements) {
  QuorvelSchematron *schema = parse(schema_of(
      "<sch:let name='codes'><code n='1'>A</code><code n='2'>B A</code></sch:let>"
      "<sch:key name='c' match='code' use='.'/><sch:key name='i' match='item' use='@c'/>"
      "<sch:pattern><sch:rule context='item'><sch:assert test=\"string-join(key('c', @c)/@n, ',') = '1,2' and "
      "count(key('i', @c)) = 2\">m</sch:assert></sch:rule></sch:pattern>"));
  ASSERT_NE(schema, nullptr);
  QuorvelDocument *instance = doc("<r><item c='A'/><item c='A'/></r>");
  EXPECT_EQ(firings(schema, instance), "");
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

// Linking and unlinking let elements changes the tree, and the raised counter is the sign that
// anything cached from the earlier state is out of date.
TEST(SchematronRun, RaisesTheMutationCounter) {
  QuorvelSchematron *schema = parse(schema_of("<sch:let name='v'><x/><x/></sch:let><sch:pattern><sch:rule context='a'>"
                                              "<sch:assert test='count(//x) = 2'>m</sch:assert></sch:rule></sch:pattern>"));
  QuorvelDocument *instance = doc("<r><a/></r>");
  // An element index built before the run does not hide the linked element.
  QuorvelXPathResult *warm = quorvel_xpath_eval(instance, nullptr, "//a");
  quorvel_xpath_result_free(warm);
  // Read after the warming query, so that a rise seen later can come only from the run.
  const uint32_t before = instance->mutation_counter;
  EXPECT_EQ(quorvel_schematron_valid(schema, instance), 1);
  // Only a rise is required, not a number of steps, so the run may change the tree in as many
  // operations as it likes.
  EXPECT_GT(instance->mutation_counter, before);
  // This covers the opposite case to the warmed index: one built during the run, with two x
  // elements in it, must not be used once they are unlinked.
  QuorvelXPathResult *after = quorvel_xpath_eval(instance, nullptr, "count(//x)");
  EXPECT_EQ(quorvel_xpath_result_number(after), 0);
  quorvel_xpath_result_free(after);
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

}  // namespace

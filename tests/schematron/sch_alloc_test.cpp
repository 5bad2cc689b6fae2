// Reading and running under allocation failures: no crash, no leak, and a
// run that lost memory never calls the document valid.
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_failure.h"
#include "tests/schematron/sch_fixture.h"
#include "core/records/document.h"

namespace {

// Runs parsing and validation through run_with_alloc_failures, which calls each body with a
// number: the call with 0 must succeed, the others may lose an allocation part way. The schema
// packs lets, a key, a phase, abstract patterns and abstract rules into one text, so that many
// different allocations are reached. In it $r leads through $m to $n, which is 2 both at schema
// level and in phase 'p'. A schema parsed outside a body is shared by all its calls, so no call
// may damage it.
const std::string kSchema = schtest::schema_of(
    "<sch:let name='codes'><code>A</code><code>B</code></sch:let><sch:let name='n' value='1 + 1'/>"
    "<sch:key name='k' match='item' use='@c'/>"
    "<sch:phase id='p'><sch:let name='n' value='2'/><sch:active pattern='main'/></sch:phase>"
    "<sch:pattern abstract='true' id='ap'><sch:rule context='$el'><sch:assert test='@c'>no c</sch:assert>"
    "</sch:rule></sch:pattern>"
    "<sch:pattern is-a='ap'><sch:param name='el' value='item'/></sch:pattern>"
    "<sch:pattern id='main'><sch:let name='m' value='$n'/>"
    "<sch:rule abstract='true' id='base'><sch:report test='true()'>seen</sch:report></sch:rule>"
    "<sch:rule context='item | other'><sch:extends rule='base'/><sch:let name='r' value='$m'/>"
    "<sch:assert test=\"@c = //code and count(key('k', @c)) = 1 and $r = 2\">bad <sch:value-of select='@c'/>"
    "</sch:assert></sch:rule><sch:rule context='item'><sch:assert test='false()'>never</sch:assert></sch:rule>"
    "</sch:pattern>");

TEST(SchematronAlloc, ReadUnderFailures) {
  const long points = qvtest::run_with_alloc_failures([](long failing) {
    int status = 99;
    QuorvelSchematron *schema = schtest::parse(kSchema, &status);
    if (failing == 0) {
      ASSERT_NE(schema, nullptr);
    }
    // A null schema and a non-zero status must come together. Because status starts at 99, a parse
    // that returns a schema without writing 0 fails here too.
    EXPECT_EQ(schema == nullptr, status != 0);
    quorvel_schematron_free(schema);
  });
  EXPECT_GT(points, 10);
}

TEST(SchematronAlloc, RunUnderFailures) {
  QuorvelSchematron *schema = schtest::parse(kSchema, nullptr, "p");
  ASSERT_NE(schema, nullptr);
  const long points = qvtest::run_with_alloc_failures([schema](long failing) {
    QuorvelDocument *instance = schtest::doc("<r><item c='A'/><item c='B'/></r>");
    // Parsing the instance can itself be what failed. The return ends only this call of the
    // lambda, not the test.
    if (instance == nullptr) return;
    const int valid = quorvel_schematron_valid(schema, instance);
    if (failing == 0) {
      EXPECT_EQ(valid, 1);
    }
    QuorvelDocument *report = quorvel_schematron_validate(schema, instance);
    if (failing == 0) {
      ASSERT_NE(report, nullptr);
    }
    quorvel_document_free(report);
    // The schema calls key(), so a run may attach key data to the instance; it must be detached
    // again even when the run broke off early.
    EXPECT_EQ(instance->key_context, nullptr);
    quorvel_document_free(instance);
  });
  EXPECT_GT(points, 10);
  quorvel_schematron_free(schema);
}

TEST(SchematronAlloc, LostMemoryIsNeverValid) {
  QuorvelSchematron *schema = schtest::parse(kSchema, nullptr, "p");
  ASSERT_NE(schema, nullptr);
  QuorvelDocument *instance = schtest::doc("<r><item c='A'/><item c='B'/></r>");
  const long points = qvtest::run_with_alloc_failures([schema, instance](long failing) {
    const int valid = quorvel_schematron_valid(schema, instance);
    if (failing == 0) {
      // Without a fired failure the run lost nothing and may rightly be valid, so 0 is demanded
      // only once one has fired.
      EXPECT_EQ(valid, 1);
    } else if (qvtest::alloc_failure_fired()) {
      EXPECT_EQ(valid, 0) << failing;
    }
  });
  EXPECT_GT(points, 10);
  // The same schema and instance must give the right answer again after all the failed runs.
  EXPECT_EQ(quorvel_schematron_valid(schema, instance), 1);
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronAlloc, InvalidStaysInvalidUnderFailures) {
  QuorvelSchematron *schema = schtest::parse(kSchema);
  ASSERT_NE(schema, nullptr);
  qvtest::run_with_alloc_failures([schema](long) {
    QuorvelDocument *instance = schtest::doc("<r><item c='Z'/></r>");
    if (instance == nullptr) return;
    EXPECT_EQ(quorvel_schematron_valid(schema, instance), 0);
    quorvel_document_free(instance);
  });
  quorvel_schematron_free(schema);
}

}  // namespace

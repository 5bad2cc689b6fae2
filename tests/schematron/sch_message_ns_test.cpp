// Messages filled by value-of and name, and prefixes bound by ns elements
// for rule contexts, tests, let values and value-of.
#include <gtest/gtest.h>

#include "schematron/sch_fixture.h"

namespace {

struct Case {
  std::string schema;
  std::string instance;
  std::string firings;
};

void check(const Case &c) {
  int status = 99;
  QuorvelSchematron *schema = schtest::parse(c.schema, &status);
  ASSERT_NE(schema, nullptr) << c.schema << ": " << quorvel_last_error();
  QuorvelDocument *instance = schtest::doc(c.instance);
  ASSERT_NE(instance, nullptr) << c.instance;
  EXPECT_EQ(schtest::firings(schema, instance), c.firings) << c.schema;
  quorvel_document_free(instance);
  quorvel_schematron_free(schema);
}

TEST(SchematronMessages, ValueOfAndNameFillTheText) {
  const Case cases[] = {
      {schtest::rule_schema("item", "<sch:assert test=\"@id = 'b'\">item <sch:value-of select='@id'/> is a "
                                    "<sch:name/></sch:assert>"),
       "<list><item id='a'/><item id='b'/></list>", "assert @id = 'b' /list/item[1]: item a is a item\n"},
      // name with a path, value-of of a number and of a variable, inside
      // other markup of the message.
      {schtest::rule_schema("list", "<sch:let name='n' value='count(item)'/>"
                                    "<sch:report test='item'><sch:emph><sch:name path='item[2]'/></sch:emph> of "
                                    "<sch:value-of select='$n'/> (<sch:value-of select='$n * 2'/>)</sch:report>"),
       "<list><item/><entry/><item/></list>", "report item /list: item of 2 (4)\n"},
      // A select that selects nothing gives the empty string.
      {schtest::rule_schema("item", "<sch:report test='true()'>[<sch:value-of select='@none'/>]</sch:report>"),
       "<item/>", "report true() /item: []\n"},
  };
  for (const Case &c : cases) check(c);
}

TEST(SchematronMessages, NsElementsBindPrefixes) {
  const std::string ns = "<sch:ns prefix='db' uri='http://docbook.org/ns/docbook'/>";
  const std::string instance =
      "<article xmlns='http://docbook.org/ns/docbook'><section xml:id='s'><title>T</title></section>"
      "<section><para/></section></article>";
  const Case cases[] = {
      {schtest::schema_of(ns + "<sch:pattern><sch:rule context='db:section'><sch:let name='t' value='db:title'/>"
                               "<sch:assert test='$t'>section without <sch:value-of select=\"name(db:para)\"/> "
                               "title</sch:assert></sch:rule></sch:pattern>"),
       instance, "assert $t /*:article[namespace-uri()='http://docbook.org/ns/docbook'][1]/*:section[namespace-uri()='"
       "http://docbook.org/ns/docbook'][2]: section without para title\n"},
      // Without the binding nothing matches: the prefix is unknown.
      {schtest::rule_schema("section", "<sch:assert test='title'>no title</sch:assert>"), instance, ""},
  };
  for (const Case &c : cases) check(c);
  int status = 99;
  EXPECT_EQ(schtest::parse(schtest::schema_of("<sch:ns prefix='db'/>"), &status), nullptr);
  EXPECT_EQ(status, -2);
}

}  // namespace

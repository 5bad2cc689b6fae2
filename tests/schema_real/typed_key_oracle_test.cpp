// Key, unique and keyref fields compare values in their types' value
// spaces: pairs of values of one type, as element text and as attributes,
// under xs:key and xs:unique, and keyrefs whose fields have another type
// than the key's, with libxml2's verdict on the same documents in the same
// run as the oracle.
//
// Kept difference: libxml2 holds -0 and 0 of xs:int (and of the other
// integer types derived below xs:integer) for two values; they are one
// integer, so the library reports the duplicate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "schema_real/libxml2_schema_peer.h"

namespace {

struct Pair {
  const char *type;
  const char *first;
  const char *second;
};

const Pair kPairs[] = {
    {"xs:decimal", "5", "5.0"},      {"xs:decimal", "5", "5.1"},      {"xs:decimal", "-0.0", "0"},
    {"xs:decimal", "+1.50", "1.5"},  {"xs:decimal", "007", "7.000"},  {"xs:integer", "05", "5"},
    {"xs:int", "-0", "0"},           {"xs:long", "12", "13"},         {"xs:double", "1e1", "10.0"},
    {"xs:double", "1e1", "10.5"},    {"xs:double", "0", "-0"},        {"xs:float", "1.5", "1.50E0"},
    {"xs:string", "5", "5.0"},       {"xs:string", "a", "a"},         {"xs:token", "a", "b"},
    {"xs:nonNegativeInteger", "+3", "3"},
};

TEST(TypedKeyOracle, FieldsCompareByValueAsLibxml2Does) {
  size_t compared = 0;
  std::vector<std::string> differences;
  for (const char *constraint : {"key", "unique"}) {
    for (bool attribute : {false, true}) {
      for (const Pair &p : kPairs) {
        const std::string field = attribute ? "@v" : "v";
        const std::string item =
            attribute ? std::string("<xs:attribute name='v' type='") + p.type + "'/>"
                      : std::string("<xs:sequence><xs:element name='v' type='") + p.type + "'/></xs:sequence>";
        const std::string schema =
            std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'>"
                        "<xs:complexType><xs:sequence><xs:element name='i' maxOccurs='unbounded'><xs:complexType>") +
            item + "</xs:complexType></xs:element></xs:sequence></xs:complexType><xs:" + constraint +
            " name='k'><xs:selector xpath='i'/><xs:field xpath='" + field + "'/></xs:" + constraint +
            "></xs:element></xs:schema>";
        auto one = [&](const char *v) {
          return attribute ? std::string("<i v='") + v + "'/>" : std::string("<i><v>") + v + "</v></i>";
        };
        const std::string doc = "<r>" + one(p.first) + one(p.second) + "</r>";
        int status = 99;
        QuorvelXsd *xsd = quorvel_xsd_compile(schema.data(), schema.size(), &status);
        ASSERT_EQ(status, QUORVEL_OK) << schema;
        qvtest::Libxml2SchemaPeer peer(schema);
        ASSERT_NE(peer.schema, nullptr) << schema;
        QuorvelDocument *parsed = quorvel_parse_string(doc.data(), doc.size(), nullptr);
        const int ours = quorvel_xsd_validate(xsd, parsed);
        const int theirs = peer.verdict(doc);
        ++compared;
        const bool signed_zero = std::string(p.type) == "xs:int" && std::string(p.first) == "-0";
        if (signed_zero) {
          EXPECT_EQ(ours, 0) << doc;  // the kept difference
          EXPECT_EQ(theirs, 1) << doc;
        } else if (ours != theirs)
          differences.push_back("ours " + std::to_string(ours) + ", libxml2 " + std::to_string(theirs) + ": " +
                                constraint + " " + p.type + " " + doc);
        quorvel_document_free(parsed);
        quorvel_xsd_free(xsd);
      }
    }
  }
  for (const std::string &d : differences) ADD_FAILURE() << d;
  EXPECT_EQ(compared, 64u);
}

// A keyref matches a key only by value and type: 1 of xs:decimal matches
// 1.0 of xs:decimal, not 1 of xs:string.
TEST(TypedKeyOracle, KeyrefsMatchByValueAsLibxml2Does) {
  struct Case {
    const char *key_type;
    const char *ref_type;
    const char *key;
    const char *ref;
  } cases[] = {
      {"xs:decimal", "xs:decimal", "1.0", "1"},   {"xs:decimal", "xs:integer", "1.0", "1"},
      {"xs:decimal", "xs:string", "1", "1"},      {"xs:string", "xs:string", "1.0", "1"},
      {"xs:double", "xs:double", "100", "1e2"},   {"xs:decimal", "xs:decimal", "2", "1"},
  };
  for (const Case &c : cases) {
    const std::string schema =
        std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:complexType>"
                    "<xs:sequence><xs:element name='k' type='") +
        c.key_type + "'/><xs:element name='f' type='" + c.ref_type +
        "'/></xs:sequence></xs:complexType><xs:key name='key'><xs:selector xpath='k'/><xs:field xpath='.'/>"
        "</xs:key><xs:keyref name='ref' refer='key'><xs:selector xpath='f'/><xs:field xpath='.'/></xs:keyref>"
        "</xs:element></xs:schema>";
    const std::string doc = std::string("<r><k>") + c.key + "</k><f>" + c.ref + "</f></r>";
    int status = 99;
    QuorvelXsd *xsd = quorvel_xsd_compile(schema.data(), schema.size(), &status);
    ASSERT_EQ(status, QUORVEL_OK) << schema;
    qvtest::Libxml2SchemaPeer peer(schema);
    QuorvelDocument *parsed = quorvel_parse_string(doc.data(), doc.size(), nullptr);
    EXPECT_EQ(quorvel_xsd_validate(xsd, parsed), peer.verdict(doc)) << c.key_type << " / " << c.ref_type << " " << doc;
    quorvel_document_free(parsed);
    quorvel_xsd_free(xsd);
  }
}

}  // namespace

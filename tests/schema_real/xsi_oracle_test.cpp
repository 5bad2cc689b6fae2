// xsi:type and xsi:nil on generated schemas, with libxml2's verdict on the
// same documents in the same run as the oracle: chains of complex types
// derived by extension and restriction with random block sets, element
// declarations with random block and nillable, every pairing of a
// declaration with a named type, with and without xsi:nil; then built-in
// simple types substituted for one another.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quorvel.h"
#include "schema_real/libxml2_schema_peer.h"

namespace {


// A small deterministic generator: the same cases on every run.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33) % n;
  }

 private:
  uint64_t state_;
};

// Concatenation by appending (g++ 12 reports a false -Wrestrict on some
// chains of operator+ over temporaries).
std::string cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &p : parts) out.append(p);
  return out;
}

const char *const kBlocks[] = {"", " block='extension'", " block='restriction'", " block='#all'"};

using Peer = qvtest::Libxml2SchemaPeer;

struct Counts {
  size_t valid = 0;
  size_t invalid = 0;
};

// Validates each document with both and counts the verdicts compared.
Counts compare(const std::string &schema, const std::vector<std::string> &documents) {
  int status = 99;
  QuorvelXsd *xsd = quorvel_xsd_compile(schema.data(), schema.size(), &status);
  EXPECT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd) : "") << "\n" << schema;
  Peer peer(schema);
  EXPECT_NE(peer.valid, nullptr) << schema;
  Counts compared;
  for (const std::string &document : documents) {
    if (!xsd || !peer.valid) break;
    QuorvelDocument *doc = quorvel_parse_string(document.data(), document.size(), nullptr);
    EXPECT_NE(doc, nullptr) << document;
    if (!doc) continue;
    int ours = quorvel_xsd_validate(xsd, doc);
    EXPECT_EQ(ours, peer.verdict(document))
        << document << "\n"
        << (quorvel_xsd_error_count(xsd) ? quorvel_xsd_error_at(xsd, 0) : "(no message)") << "\n"
        << schema;
    quorvel_document_free(doc);
    ++(ours == 1 ? compared.valid : compared.invalid);
  }
  quorvel_xsd_free(xsd);
  return compared;
}

TEST(XsiOracle, ComplexTypeChainsWithBlockAndNil) {
  constexpr size_t kTypes = 7;
  constexpr size_t kDeclarations = 5;
  Counts compared;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Random random(seed);
    // Type 0 holds one element; each later type derives from an earlier
    // one, by extension (one more optional element) or by restriction
    // (the base's content repeated).
    std::vector<std::vector<std::string>> content(kTypes);
    std::string schema = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
    content[0] = {"<xs:element name='a' type='xs:string'/>"};
    schema += cat({"<xs:complexType name='T0'", kBlocks[random.below(4)], "><xs:sequence>", content[0][0],
                   "</xs:sequence></xs:complexType>"});
    for (size_t t = 1; t < kTypes; ++t) {
      size_t base = random.below(static_cast<uint32_t>(t));
      bool extension = random.below(2) == 0;
      const char *method = extension ? "extension" : "restriction";
      std::string head = cat({"<xs:complexType name='T", std::to_string(t), "'", kBlocks[random.below(4)],
                              "><xs:complexContent><xs:", method, " base='T", std::to_string(base), "'><xs:sequence>"});
      std::string own;
      if (extension) {
        content[t] = content[base];
        std::string added = cat({"<xs:element name='e", std::to_string(t), "' type='xs:int' minOccurs='0'/>"});
        content[t].push_back(added);
        own = added;
      } else {
        content[t] = content[base];
        for (const std::string &particle : content[t]) own += particle;
      }
      schema += cat({head, own, "</xs:sequence></xs:", method, "></xs:complexContent></xs:complexType>"});
    }
    std::string choice;
    for (size_t d = 0; d < kDeclarations; ++d)
      choice += cat({"<xs:element name='d", std::to_string(d), "' type='T", std::to_string(random.below(kTypes)), "'",
                     kBlocks[random.below(4)], random.below(2) ? " nillable='true'" : "", "/>"});
    schema += cat({"<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>", choice,
                   "</xs:choice></xs:complexType></xs:element></xs:schema>"});
    std::vector<std::string> documents;
    for (size_t d = 0; d < kDeclarations; ++d) {
      std::string element = cat({"d", std::to_string(d)});
      for (size_t t = 0; t <= kTypes; ++t) {
        std::string type = t < kTypes ? cat({" xsi:type='T", std::to_string(t), "'"}) : "";
        const char *nils[] = {"", " xsi:nil='true'", " xsi:nil='false'"};
        for (const char *nil : nils) {
          bool empty = random.below(3) == 0;
          documents.push_back(cat({"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><", element, type, nil,
                                   empty ? "/>" : cat({"><a>x</a></", element, ">"}), "</r>"}));
        }
      }
    }
    Counts counts = compare(schema, documents);
    compared.valid += counts.valid;
    compared.invalid += counts.invalid;
  }
  // Both verdicts are well represented.
  EXPECT_GT(compared.valid, 150u);
  EXPECT_GT(compared.invalid, 150u);
}

TEST(XsiOracle, BuiltInSimpleTypesStandForTheirBases) {
  const char *const types[] = {"xs:decimal", "xs:integer", "xs:int",   "xs:byte",    "xs:unsignedByte",
                               "xs:string",  "xs:token",   "xs:NCName", "xs:language", "xs:date",
                               "xs:anySimpleType"};
  const char *const values[] = {"7", "-300", "1.5", "en", "2020-01-02", "a b"};
  std::string schema = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                       "<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>";
  size_t n = sizeof types / sizeof types[0];
  for (size_t i = 0; i < n; ++i)
    schema += cat({"<xs:element name='v", std::to_string(i), "' type='", types[i], "' nillable='true'/>"});
  schema += "</xs:choice></xs:complexType></xs:element></xs:schema>";
  std::vector<std::string> documents;
  for (size_t declared = 0; declared < n; ++declared)
    for (size_t named = 0; named < n; ++named)
      for (const char *value : values) {
        std::string element = cat({"v", std::to_string(declared)});
        documents.push_back(cat({"<r xmlns:xs='http://www.w3.org/2001/XMLSchema' "
                                 "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><",
                                 element, " xsi:type='", types[named], "'>", value, "</", element, "></r>"}));
      }
  Counts counts = compare(schema, documents);
  EXPECT_EQ(counts.valid + counts.invalid, documents.size());
  EXPECT_GT(counts.valid, 50u);
  EXPECT_GT(counts.invalid, 100u);
}

}  // namespace

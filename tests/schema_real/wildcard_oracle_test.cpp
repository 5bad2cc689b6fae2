// Element wildcards on generated schemas, with libxml2's verdict on the
// same documents in the same run as the oracle: every processContents
// (strict requires a global declaration for the child, lax validates
// against one when it exists, skip checks nothing below the child) with
// every kind of namespace constraint, with and without a target namespace,
// after an element particle of the same name or not, over children of
// declared and undeclared names in the target namespace, another one and
// none, with valid and invalid content.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "schema_real/libxml2_schema_peer.h"

namespace {


using Peer = qvtest::Libxml2SchemaPeer;

const char *const kProcess[] = {"strict", "lax", "skip"};
const char *const kNamespaces[] = {"##any", "##other", "##local", "##targetNamespace", "urn:o",
                                   "##local urn:o", "##targetNamespace ##local"};
// A child's namespace: the target one (or none without), another, none.
enum ChildNs { kTarget, kOther, kNone };

std::string child(const char *name, ChildNs ns, const char *content) {
  const std::string text = std::string(">") + content + "</";
  switch (ns) {
    case kTarget:
      return std::string("<") + name + text + name + ">";
    case kOther:
      return std::string("<o:") + name + " xmlns:o='urn:o'" + text + "o:" + name + ">";
    case kNone:
      return std::string("<") + name + " xmlns=''" + text + name + ">";
  }
  return "";
}

TEST(WildcardOracle, ProcessContentsAgreesWithLibxml2) {
  size_t compared = 0;
  size_t valid = 0;
  std::vector<std::string> differences;
  for (bool target : {false, true}) {
    for (const char *process : kProcess) {
      for (const char *ns : kNamespaces) {
        for (int lead = 0; lead < 3; ++lead) {
          // lead 0: the wildcard alone; 1: a reference to `a` before it;
          // 2: a local `a` (of type xs:string) before it.
          std::string schema = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
          if (target) schema += " targetNamespace='urn:t' xmlns='urn:t' elementFormDefault='qualified'";
          schema += "><xs:element name='root'><xs:complexType><xs:sequence>";
          if (lead == 1) schema += "<xs:element ref='a'/>";
          if (lead == 2) schema += "<xs:element name='a' type='xs:string'/>";
          schema += std::string("<xs:any processContents='") + process + "' namespace='" + ns +
                    "' minOccurs='0' maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>"
                    "<xs:element name='a' type='xs:int'/><xs:element name='b' type='xs:int'/></xs:schema>";
          int status = 99;
          QuorvelXsd *xsd = quorvel_xsd_compile(schema.data(), schema.size(), &status);
          Peer peer(schema);
          ASSERT_EQ(status == QUORVEL_OK, peer.schema != nullptr) << schema;
          if (status != QUORVEL_OK) {
            quorvel_xsd_free(xsd);
            continue;
          }
          const char *names[] = {"a", "b", "c"};
          const ChildNs spaces[] = {kTarget, kOther, kNone};
          const char *contents[] = {"5", "x"};
          for (const char *name : names) {
            for (ChildNs space : spaces) {
              if (!target && space == kNone) continue;  // the same as kTarget
              for (const char *content : contents) {
                std::string doc = target ? "<root xmlns='urn:t'>" : "<root>";
                if (lead != 0) doc += child("a", kTarget, "7");
                doc += child(name, space, content) + "</root>";
                QuorvelDocument *parsed = quorvel_parse_string(doc.data(), doc.size(), nullptr);
                ASSERT_NE(parsed, nullptr) << doc;
                const int ours = quorvel_xsd_validate(xsd, parsed) == 1 ? 1 : 0;
                quorvel_document_free(parsed);
                const int theirs = peer.verdict(doc);
                ++compared;
                valid += theirs == 1;
                if (ours != theirs)
                  differences.push_back("ours " + std::to_string(ours) + ", libxml2 " + std::to_string(theirs) +
                                        "\n  " + schema + "\n  " + doc);
              }
            }
          }
          quorvel_xsd_free(xsd);
        }
      }
    }
  }
  for (const std::string &d : differences) ADD_FAILURE() << d;
  EXPECT_GT(compared, 1000u);
  EXPECT_GT(valid, 200u);
}

}  // namespace

// DTD validation of undeclared attributes (XML 1.0 3.3.1, Attribute Value
// Type: every attribute must be declared), with libxml2's DTD validator
// (what xmllint --valid runs) as the oracle: a table of cases and generated
// documents mixing declared and undeclared attributes, prefixed names,
// namespace declarations and xml: attributes.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "dtd_test_support.h"
#include "parser/dtd/dtd_validate.h"
#include "support/seeded_rng.h"
#include "support/tree_builder.h"

namespace {

using dtdtest::DtdPtr;
using qvtest::DocPtr;

// The library's verdict on the document against the internal subset,
// with the message of a failure.
int quorvel_verdict(const std::string &subset, const std::string &body, std::string *message) {
  DtdPtr dtd = dtdtest::parse(subset);
  DocPtr doc(quorvel_parse_string(body.data(), body.size(), nullptr));
  if (!dtd || !doc) return -2;
  QuorvelDtdError error{};
  int result = quorvel_dtd_validate(doc.get(), dtd.get(), &error);
  *message = error.message ? error.message : "";
  quorvel_dtd_error_free(&error);
  return result;
}

// libxml2's verdict on <!DOCTYPE root [subset]>body: 1 valid, 0 invalid.
int libxml2_verdict(const std::string &root, const std::string &subset, const std::string &body) {
  const std::string text = "<!DOCTYPE " + root + " [" + subset + "]>" + body;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return -1;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "case.xml", nullptr,
                                    XML_PARSE_DTDVALID | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                        XML_PARSE_NOWARNING);
  const int verdict = doc && ctxt->wellFormed ? (ctxt->valid ? 1 : 0) : -1;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return verdict;
}

struct Case {
  const char *subset;
  const char *body;
  int valid;
  const char *message;  // the library's message when invalid
};

// Every element is declared in these cases, so that they keep to
// attributes.
TEST(DtdAttributeDeclared, TableAgreesWithLibxml2) {
  const Case cases[] = {
      {"<!ELEMENT r EMPTY>", "<r/>", 1, ""},
      {"<!ELEMENT r EMPTY>", "<r a='1'/>", 0, "Attribute 'a' of element 'r' is not declared"},
      {"<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED>", "<r a='1'/>", 1, ""},
      {"<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED>", "<r a='1' b='2'/>", 0,
       "Attribute 'b' of element 'r' is not declared"},
      // A declaration for another element does not count.
      {"<!ELEMENT r (x)><!ELEMENT x EMPTY><!ATTLIST r b CDATA #IMPLIED>", "<r><x b='1'/></r>", 0,
       "Attribute 'b' of element 'x' is not declared"},
      // Namespace declarations are attributes to a DTD.
      {"<!ELEMENT r EMPTY>", "<r xmlns='urn:d'/>", 0, "Attribute 'xmlns' of element 'r' is not declared"},
      {"<!ELEMENT r EMPTY><!ATTLIST r xmlns CDATA #FIXED 'urn:d'>", "<r xmlns='urn:d'/>", 1, ""},
      {"<!ELEMENT r EMPTY>", "<r xmlns:p='urn:p'/>", 0, "Attribute 'xmlns:p' of element 'r' is not declared"},
      {"<!ELEMENT r EMPTY><!ATTLIST r xmlns:p CDATA #IMPLIED>", "<r xmlns:p='urn:p'/>", 1, ""},
      // Prefixed names are matched as written.
      {"<!ELEMENT r EMPTY><!ATTLIST r xmlns:p CDATA #IMPLIED p:a CDATA #IMPLIED>", "<r xmlns:p='urn:p' p:a='1'/>",
       1, ""},
      {"<!ELEMENT r EMPTY><!ATTLIST r xmlns:q CDATA #IMPLIED q:a CDATA #IMPLIED>", "<r xmlns:q='urn:p' a='1'/>", 0,
       "Attribute 'a' of element 'r' is not declared"},
      {"<!ELEMENT r EMPTY>", "<r xml:lang='en'/>", 0, "Attribute 'xml:lang' of element 'r' is not declared"},
      {"<!ELEMENT r EMPTY><!ATTLIST r xml:lang NMTOKEN #IMPLIED>", "<r xml:lang='en'/>", 1, ""},
      // Defaulted attributes are declared ones.
      {"<!ELEMENT r EMPTY><!ATTLIST r a CDATA 'd'>", "<r/>", 1, ""},
      {"<!ELEMENT r (x*)><!ELEMENT x EMPTY><!ATTLIST x id ID #IMPLIED>", "<r><x id='a'/><x id='b' c='1'/></r>", 0,
       "Attribute 'c' of element 'x' is not declared"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.subset) + " " + c.body);
    std::string message;
    EXPECT_EQ(quorvel_verdict(c.subset, c.body, &message), c.valid);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(libxml2_verdict("r", c.subset, c.body), c.valid);
  }
}

// Generated documents: a root with a few children, each element with a
// few attributes drawn from names the DTD declares for it, names declared
// for another element, prefixed names and namespace declarations.
TEST(DtdAttributeDeclared, GeneratedDocumentsAgreeWithLibxml2) {
  const char *const elements[] = {"r", "a", "b"};
  const char *const names[] = {"x", "y", "p:x", "xmlns:p", "xml:space", "z"};
  const char *const values[] = {"1", "urn:p", "preserve"};
  qv_test::Rng rng{0x5EED0A77};
  int invalid = 0;
  for (int round = 0; round < 300; ++round) {
    // Declarations: each (element, attribute) pair declared or not.
    std::string subset = "<!ELEMENT r (a|b)*><!ELEMENT a EMPTY><!ELEMENT b EMPTY>";
    for (int e = 0; e < 3; ++e) {
      for (const char *name : names) {
        if (rng.below(2)) continue;
        const char *type = std::string(name) == "xml:space" ? "(default|preserve)" : "CDATA";
        subset += std::string("<!ATTLIST ") + elements[e] + " " + name + " " + type + " #IMPLIED>";
      }
    }
    auto element = [&](int e) {
      std::string text = std::string("<") + elements[e];
      bool used[6] = {};
      bool prefixed = false, bound = false;
      for (size_t n = rng.below(3); n > 0; --n) {
        size_t k = rng.below(6);
        if (used[k]) continue;
        used[k] = true;
        prefixed |= k == 2;
        bound |= k == 3;
        text += std::string(" ") + names[k] + "='" + (k == 3 ? "urn:p" : k == 4 ? "preserve" : rng.pick(values)) + "'";
      }
      if (prefixed && !bound) text += " xmlns:p='urn:p'";
      return text + "/>";
    };
    std::string body = element(0);
    body.pop_back();
    body.pop_back();
    body += ">";
    for (size_t n = rng.below(4); n > 0; --n) body += element(1 + static_cast<int>(rng.below(2)));
    body += "</r>";
    SCOPED_TRACE(subset + " " + body);
    std::string message;
    const int ours = quorvel_verdict(subset, body, &message);
    EXPECT_EQ(ours, libxml2_verdict("r", subset, body)) << message;
    invalid += ours == 0;
  }
  // The generator reaches both verdicts.
  EXPECT_GT(invalid, 30);
  EXPECT_LT(invalid, 290);
}

}  // namespace

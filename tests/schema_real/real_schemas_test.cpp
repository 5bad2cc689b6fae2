// Real schemas as Debian ships them (docbook5-xml, python3-xmlschema):
// the schema documents validated as instances of the schema for schemas,
// and DocBook 5 documents of our own, valid and with one defect each,
// against docbook.xsd and docbook.rng. Every verdict is compared with
// libxml2's in the same run. Skipped, saying so, when the packages are
// absent.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/relaxng.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

namespace fs = std::filesystem;

// Both directories are fixed install paths, so each test first checks for the files it needs there
// and skips when they are absent.
const std::string kDocbook = "/usr/share/xml/docbook/schema";
const std::string kXmlschema = "/usr/lib/python3/dist-packages/xmlschema/schemas";
// QUORVEL_TEST_DATA_DIR is a macro the build must define as a string. The file names in kDocuments
// are relative to this directory.
const std::string kData = std::string(QUORVEL_TEST_DATA_DIR) + "/docbook5";

bool have(const std::string &path) { return fs::exists(path); }

// The schema for schemas imports the XML namespace's schema from the web;
// libxml2 reads the copy docbook5-xml ships instead.
xmlParserInputPtr local_loader(const char *url, const char *id, xmlParserCtxtPtr context) {
  // The fallback refuses network addresses, so no other URL can make a verdict depend on a
  // connection.
  static xmlExternalEntityLoader fallback = nullptr;
  if (fallback == nullptr) fallback = xmlNoNetExternalEntityLoader;
  // The null test comes first because building a std::string from a null pointer is undefined.
  if (url != nullptr && std::string(url) == "http://www.w3.org/2001/xml.xsd")
    return xmlNewInputFromFile(context, (kDocbook + "/xsd/5.0/xml.xsd").c_str());
  return fallback(url, id, context);
}

// Has the variadic signature libxml2 wants for its message handlers. Dropping the text loses
// nothing here, since the verdicts are taken from return codes.
void silent(void *, const char *, ...) {}

// Constructing an object installs the loader and the silent handler in libxml2's global state, and
// the static methods rely on that. Each test therefore creates a peer before its first call to xsd
// or rng. Nothing restores the settings when the peer goes out of scope.
class Libxml2 {
 public:
  Libxml2() {
    xmlSetExternalEntityLoader(local_loader);
    xmlSetGenericErrorFunc(nullptr, silent);
  }
  // 1 valid, 0 invalid, -1 the schema does not compile.
  static int xsd(const std::string &schema, const std::string &document) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schema.c_str());
    xmlSchemaSetParserErrors(parser, silent, silent, nullptr);
    xmlSchemaPtr compiled = xmlSchemaParse(parser);
    // The parser context is needed only for compiling and is freed before the null check, so the
    // early return leaks nothing.
    xmlSchemaFreeParserCtxt(parser);
    if (compiled == nullptr) return -1;
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(compiled);
    xmlSchemaSetValidErrors(valid, silent, silent, nullptr);
    // Zero means valid. A positive error code and the -1 of an internal failure both become 0
    // below, so unlike rng this method keeps -1 for the schema alone.
    int result = xmlSchemaValidateFile(valid, document.c_str(), 0);
    // The validation context refers to the compiled schema, so it goes first.
    xmlSchemaFreeValidCtxt(valid);
    xmlSchemaFree(compiled);
    return result == 0 ? 1 : 0;
  }
  // 1 valid, 0 invalid, -1 when either the schema does not compile or the document does not parse.
  static int rng(const std::string &schema, const std::string &document) {
    xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(schema.c_str());
    xmlRelaxNGSetParserErrors(parser, silent, silent, nullptr);
    xmlRelaxNGPtr compiled = xmlRelaxNGParse(parser);
    xmlRelaxNGFreeParserCtxt(parser);
    if (compiled == nullptr) return -1;
    xmlDocPtr doc = xmlReadFile(document.c_str(), nullptr, XML_PARSE_NONET);
    int result = -1;
    if (doc != nullptr) {
      xmlRelaxNGValidCtxtPtr valid = xmlRelaxNGNewValidCtxt(compiled);
      xmlRelaxNGSetValidErrors(valid, silent, silent, nullptr);
      result = xmlRelaxNGValidateDoc(valid, doc) == 0 ? 1 : 0;
      // The context is released before the document and the schema it worked on.
      xmlRelaxNGFreeValidCtxt(valid);
      xmlFreeDoc(doc);
    }
    xmlRelaxNGFree(compiled);
    return result;
  }
};

// Deleters for the C handles. std::unique_ptr calls them only for a non-null pointer, so a failed
// compile or parse never reaches the free functions.
struct XsdFree {
  void operator()(QuorvelXsd *x) const { quorvel_xsd_free(x); }
};
struct RngFree {
  void operator()(QuorvelRng *r) const { quorvel_rng_free(r); }
};
struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

// A failure is recorded with EXPECT because gtest's fatal assertions need a function returning
// void. The handle is returned even then, so callers assert on it themselves before using it.
std::unique_ptr<QuorvelXsd, XsdFree> compile_xsd(const std::string &path) {
  int status = 99;
  std::unique_ptr<QuorvelXsd, XsdFree> xsd(quorvel_xsd_compile_file(path.c_str(), &status));
  EXPECT_EQ(status, QUORVEL_OK) << path << ": " << (xsd ? quorvel_xsd_error(xsd.get()) : "");
  return xsd;
}

// Returns null after recording the failure. The loops then continue with the next document, so one
// unreadable file does not hide the results of the others.
DocPtr read(const std::string &path) {
  int status = 99;
  DocPtr doc(quorvel_parse_file(path.c_str(), &status));
  EXPECT_TRUE(doc) << path << " status " << status;
  return doc;
}

// Joins the messages held by the schema handle, one per line. They belong to the handle and not to
// the document, so call this right after the validation in question.
std::string messages(QuorvelXsd *xsd) {
  std::string out;
  for (uint64_t i = 0; i < quorvel_xsd_error_count(xsd); ++i) out += std::string(quorvel_xsd_error_at(xsd, i)) + "\n";
  return out;
}

TEST(RealSchemas, SchemaDocumentsAreValidAgainstTheSchemaForSchemas) {
  const std::string sfs = kXmlschema + "/XSD_1.0/XMLSchema.xsd";
  // One file from each package stands for the whole package.
  if (!have(sfs) || !have(kDocbook + "/xsd/5.0/docbook.xsd"))
    GTEST_SKIP() << "python3-xmlschema or docbook5-xml is not installed: no real schemas to read";
  Libxml2 peer;
  auto xsd = compile_xsd(sfs);
  ASSERT_TRUE(xsd);
  // libxml2 refuses a QName with the prefix xml (always bound, never
  // declared) as an attribute's ref: its verdict is compared only on the
  // documents without one.
  struct SchemaDocument {
    std::string path;
    // When false, only our own verdict is checked for that document.
    bool libxml2_reads_it;
  };
  const SchemaDocument documents[] = {
      {kDocbook + "/xsd/5.0/docbook.xsd", false},     {kDocbook + "/xsd/5.0/xlink.xsd", true},
      {kDocbook + "/xsd/5.0/xml.xsd", true},          {kXmlschema + "/XSD_1.0/XMLSchema.xsd", false},
      {kXmlschema + "/WSDL/wsdl.xsd", true},          {kXmlschema + "/WSDL/wsdl-soap.xsd", true},
      {kXmlschema + "/WSDL/soap-envelope.xsd", true}, {kXmlschema + "/WSDL/soap-encoding.xsd", true},
      {kXmlschema + "/XHTML/xhtml1-strict.xsd", false}, {kXmlschema + "/XLINK/xlink.xsd", false},
  };
  for (const SchemaDocument &d : documents) {
    DocPtr doc = read(d.path);
    if (!doc) continue;
    EXPECT_EQ(quorvel_xsd_validate(xsd.get(), doc.get()), 1) << d.path << "\n" << messages(xsd.get());
    if (d.libxml2_reads_it) {
      EXPECT_EQ(Libxml2::xsd(sfs, d.path), 1) << "libxml2 on " << d.path;
    }
  }
  // The schema for schemas refuses a schema document with a defect.
  const std::string text =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'/><xs:bogus/></xs:schema>";
  // No status is requested, as the assertion on the handle already covers failure.
  DocPtr broken(quorvel_parse_string(text.data(), text.size(), nullptr));
  ASSERT_TRUE(broken);
  EXPECT_EQ(quorvel_xsd_validate(xsd.get(), broken.get()), 0);
  // Looking for the element's name ensures that the refusal is about xs:bogus and not about
  // something else in the document.
  EXPECT_NE(messages(xsd.get()).find("bogus"), std::string::npos) << messages(xsd.get());
}

struct Document {
  const char *file;
  // Also decides the expected verdict in both DocBook tests: null means 1, anything else 0.
  const char *defect;  // a text the XML Schema message names (elements by expanded name); NULL for a valid document
  // The summary of the RELAX NG validation: where the defect is and what
  // it says (jing names the same element, line and expectation).
  const char *rng_summary;
};

// A row with a defect also has a RELAX NG summary, and a valid row has neither. A summary may stop
// early: the one for unknown-element.xml ends after "end-tag, ", leaving the remaining expected
// names open.
constexpr Document kDocuments[] = {
    {"article.xml", nullptr, nullptr},
    {"book.xml", nullptr, nullptr},
    {"wrong-child-order.xml", "(at '{http://docbook.org/ns/docbook}title'): element '{http://docbook.org/ns/docbook}title' is not allowed in '{http://docbook.org/ns/docbook}section'",
     "4:18: error: element \"para\" not allowed yet; missing required element \"title\""},
    {"missing-required-attribute.xml", "attribute 'cols': required but absent",
     "4:26: error: element \"tgroup\" missing required attribute \"cols\""},
    {"bad-enumerated-value.xml", "value 'greek' is not one of arabic, upperalpha, loweralpha, upperroman",
     "4:35: error: value of attribute \"numeration\" is invalid; must be equal to \"arabic\", \"loweralpha\", "
     "\"lowerroman\", \"upperalpha\" or \"upperroman\""},
    {"unknown-element.xml", "element '{http://docbook.org/ns/docbook}blink' is not allowed in '{http://docbook.org/ns/docbook}para'",
     "4:18: error: element \"blink\" not allowed anywhere; expected the element end-tag, "},
    {"empty-list.xml", "content of '{http://docbook.org/ns/docbook}orderedlist' is incomplete",
     "4:17: error: element \"orderedlist\" incomplete; missing required element \"listitem\""},
    {"text-in-element-only.xml", "element '{http://docbook.org/ns/docbook}listitem': character data is not allowed",
     "4:48: error: element \"listitem\" contains character data but the content model allows none"},
};

TEST(RealSchemas, DocbookDocumentsAgainstDocbookXsd) {
  const std::string schema = kDocbook + "/xsd/5.0/docbook.xsd";
  if (!have(schema)) GTEST_SKIP() << "docbook5-xml is not installed: no docbook.xsd to compile";
  Libxml2 peer;
  auto xsd = compile_xsd(schema);
  ASSERT_TRUE(xsd);
  for (const Document &d : kDocuments) {
    const std::string path = kData + "/" + d.file;
    DocPtr doc = read(path);
    if (!doc) continue;
    int verdict = quorvel_xsd_validate(xsd.get(), doc.get());
    EXPECT_EQ(verdict, d.defect == nullptr ? 1 : 0) << d.file << "\n" << messages(xsd.get());
    // Compared with our verdict and not with the table, so a disagreement between the two engines
    // is reported by itself. If libxml2 cannot compile the schema, its -1 matches neither 0 nor 1.
    EXPECT_EQ(Libxml2::xsd(schema, path), verdict) << "libxml2 on " << d.file;
    if (d.defect != nullptr) {
      // A substring is enough, since the validation may report further messages around the one
      // named.
      EXPECT_NE(messages(xsd.get()).find(d.defect), std::string::npos) << d.file << "\n" << messages(xsd.get());
    }
  }
}

TEST(RealSchemas, DocbookDocumentsAgainstDocbookRng) {
  const std::string schema = kDocbook + "/rng/5.0/docbook.rng";
  if (!have(schema)) GTEST_SKIP() << "docbook5-xml is not installed: no docbook.rng to read";
  Libxml2 peer;
  int status = 99;
  std::unique_ptr<QuorvelRng, RngFree> rng(quorvel_rng_parse_file(schema.c_str(), &status));
  // With no handle to ask, the reason comes from quorvel_last_error.
  ASSERT_TRUE(rng) << quorvel_last_error();
  for (const Document &d : kDocuments) {
    const std::string path = kData + "/" + d.file;
    DocPtr doc = read(path);
    if (!doc) continue;
    int verdict = quorvel_rng_validate(rng.get(), doc.get());
    EXPECT_EQ(verdict, d.defect == nullptr ? 1 : 0) << d.file;
    EXPECT_EQ(Libxml2::rng(schema, path), verdict) << "libxml2 on " << d.file;
    if (d.rng_summary != nullptr) {
      const char *summary = quorvel_rng_error(rng.get());
      // Fatal, because the next line builds a std::string from the pointer.
      ASSERT_NE(summary, nullptr) << d.file;
      // rfind with position 0 can match only at the start, so this is a prefix test: a summary
      // beginning "4:26: error: element" passes for the missing attribute, while the same text
      // further in gives npos and fails.
      EXPECT_EQ(std::string(summary).rfind(d.rng_summary, 0), 0u) << d.file << "\n" << summary;
    }
  }
}

}  // namespace

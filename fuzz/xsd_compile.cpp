// XML Schema texts: compiled, then every captured simple type is checked
// against the values that follow the schema in the input, every built-in
// datatype against the same values, and every declared element's content
// model against child sequences made of those values.
//
// Input: the schema text, then (after a NUL byte) values separated by line
// feeds.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "schema/xsd/model/model.h"

namespace {

const char *const kBuiltins[] = {"xs:string", "xs:token",   "xs:Name",     "xs:NCName",       "xs:language",
                                 "xs:anyURI", "xs:QName",   "xs:boolean",  "xs:decimal",      "xs:int",
                                 "xs:double", "xs:date",    "xs:dateTime", "xs:time",         "xs:gMonthDay",
                                 "xs:duration", "xs:hexBinary", "xs:base64Binary", "xs:unsignedLong", "xs:gDay"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  const void *nul = std::memchr(text, 0, size);
  // Without a NUL the whole input is schema and no values exist, so the value loops do nothing and
  // each element is tried with an empty child sequence only. For the six bytes "ab", NUL, "x",
  // line feed, "y", the length is 2 and the values are "x" and "y".
  const size_t schema_length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - text) : size;
  std::vector<std::string> values;
  if (nul) {
    std::string rest(text + schema_length + 1, size - schema_length - 1);
    size_t start = 0;
    // Takes at most 16 values and drops the text after them. Empty pieces count: an empty rest
    // gives one empty value, and a final line feed adds another. A later NUL stays inside its
    // value, but c_str() readers stop there.
    while (values.size() < 16) {
      size_t end = rest.find('\n', start);
      values.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string &v : values)
    for (const char *type : kBuiltins) {
      int verdict = quorvel_xsd_builtin_valid(type, v.c_str());
      if (verdict != 0 && verdict != 1) qvfuzz::fail("built-in verdict out of range", type);
    }

  // 99 is outside the accepted statuses, so a compile that never writes its status is caught
  // below.
  int status = 99;
  QuorvelXsd *xsd = quorvel_xsd_compile(text, schema_length, &status);
  if (status != 0 && status != -1 && status != -2) qvfuzz::fail("unexpected status");
  if (!xsd) {
    if (status == 0) qvfuzz::fail("no handle with status 0");
    return 0;
  }
  // A handle may also come with a failure status; it must then carry an error text, and the checks
  // below still run on it.
  const char *error = quorvel_xsd_error(xsd);
  if ((status == 0) != (error == nullptr)) qvfuzz::fail("status and compile error disagree");
  if (error) (void)std::strlen(error);
  (void)quorvel_xsd_declaration_count(xsd);

  // These pointers borrow from the strings in values, which must stay unchanged until the last
  // content check.
  std::vector<const char *> children;
  for (const std::string &v : values) children.push_back(v.c_str());
  int types = 0;
  for (const XsdSimpleType *t = xsd->simple_types; t && types < 64; t = t->next, ++types)
    for (const std::string &v : values) {
      int verdict = quorvel_xsd_simple_valid(xsd, t->name, v.c_str());
      if (verdict != 0 && verdict != 1) qvfuzz::fail("simple verdict out of range", t->name);
    }
  int elements = 0;
  for (const XsdElementDecl *e = xsd->elements; e && elements < 64; e = e->next, ++elements)
    for (size_t n = 0; n <= children.size(); ++n) {
      int verdict = quorvel_xsd_content_valid(xsd, e->name, children.data(), nullptr, n);
      if (verdict != 0 && verdict != 1) qvfuzz::fail("content verdict out of range", e->name);
    }
  quorvel_xsd_free(xsd);
  return 0;
}

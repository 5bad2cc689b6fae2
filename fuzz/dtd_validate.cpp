// DTD validation of documents against declarations from the input.
//
// Input: declarations, a zero byte, then a document body. The declarations
// are read as a stand-alone DTD and the body parsed on its own; the
// document is validated against the DTD, and against the DTD of its own
// internal subset when the declarations are also given as one. The result
// must be one of the documented values, with the error record filled
// exactly on failure.
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

void check(QuorvelDocument *doc, QuorvelDtd *dtd) {
  QuorvelDtdError error{};
  int result = quorvel_dtd_validate(doc, dtd, &error);
  if (result < -1 || result > 1) qvfuzz::fail("validation result out of range");
  if (result == 1 && (error.message || error.element)) qvfuzz::fail("a valid document with an error record");
  if (result == 0 && error.message && !error.element) qvfuzz::fail("a failure without its element");
  quorvel_dtd_error_free(&error);
  if (error.message || error.element || error.reserved) qvfuzz::fail("error record not cleared");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t split = input.find('\0');
  std::string declarations = input.substr(0, split);
  std::string body = split == std::string::npos ? "<a/>" : input.substr(split + 1);

  QuorvelDtd *dtd = quorvel_dtd_parse(declarations.data(), declarations.size());
  QuorvelDocument *doc = quorvel_parse_string(body.data(), body.size(), nullptr);
  if (dtd && doc) {
    check(doc, dtd);
    check(doc, dtd);  // again: the IDs of the first call are gone
  }
  // The same declarations as the document's internal subset.
  std::string whole = "<!DOCTYPE a [" + declarations + "]>" + body;
  QuorvelDocument *own = quorvel_parse_string(whole.data(), whole.size(), nullptr);
  if (QuorvelDtd *internal = own ? quorvel_document_get_dtd(own) : nullptr) check(own, internal);
  quorvel_document_free(own);
  quorvel_document_free(doc);
  quorvel_dtd_free(dtd);
  return 0;
}

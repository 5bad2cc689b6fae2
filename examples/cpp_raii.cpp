// The C interface from C++: std::unique_ptr with the library's release
// functions as deleters, so every handle is freed on every path.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "quorvel.h"

namespace {

// Stateless deleters that tie each handle type to its own release function, because the default
// deleter of unique_ptr would call delete on memory the library allocated. unique_ptr skips the
// deleter for a null pointer, so a failed call needs no cleanup.
struct DocumentFree {
  void operator()(QuorvelDocument *doc) const { quorvel_document_free(doc); }
};
struct ResultFree {
  void operator()(QuorvelXPathResult *result) const { quorvel_xpath_result_free(result); }
};
struct StringFree {
  void operator()(char *text) const { quorvel_free_string(text); }
};
using Document = std::unique_ptr<QuorvelDocument, DocumentFree>;
using Result = std::unique_ptr<QuorvelXPathResult, ResultFree>;
using String = std::unique_ptr<char, StringFree>;

Document parse(std::string_view xml) {
  int status = 0;
  // The length travels with the pointer since a string_view need not end in a NUL.
  Document doc(quorvel_parse_string(xml.data(), xml.size(), &status));
  if (!doc) {
    int line = 0, column = 0;
    quorvel_last_error_position(&line, &column);
    std::fprintf(stderr, "%d:%d: %s\n", line, column, quorvel_last_error());
  }
  return doc;
}

std::string evaluate(QuorvelDocument *doc, const char *expression) {
  Result result(quorvel_xpath_eval(doc, nullptr, expression));
  if (!result) return std::string("error: ") + quorvel_document_last_error(doc);
  String text(quorvel_xpath_result_string(result.get()));
  // The return value is a std::string copy, built before text and result are destroyed, so nothing
  // returned points into freed memory.
  return text ? text.get() : "";
}

}  // namespace

int main() {
  Document doc = parse("<team><member role='lead'>Ada</member><member>Alan</member></team>");
  if (!doc) return 1;
  // For the two members above, the count is 2 and the join gives "Ada, Alan".
  for (const char *expression : {"count(//member)", "//member[@role = 'lead']", "string-join(//member, ', ')"})
    std::printf("%s = %s\n", expression, evaluate(doc.get(), expression).c_str());

  quorvel_element_set_attribute(quorvel_document_root(doc.get()), "size", "2");
  String text(quorvel_document_serialize(doc.get(), nullptr));
  std::printf("%s\n", text ? text.get() : "");
  quorvel_thread_cleanup();
  return 0;
}

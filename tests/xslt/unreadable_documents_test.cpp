// A document that document() cannot read or that is not namespace
// well-formed gives no node, as XSLT 1.0 section 12.1 lets a processor
// recover, but never in silence: the reason reaches the caller as a
// message that does not terminate the run. doc() fails with the reason,
// doc-available() answers false without a message.
//
// Kept difference with xsltproc: for a file whose prefixes are not bound,
// xsltproc prints a namespace error and still gives the tree it built;
// here the file gives no node, and the message says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

struct Outcome {
  std::string result;  // "<failed: ...>" when the run fails
  std::vector<std::string> messages;
};

Outcome run(const std::string &stylesheet_path, const std::string &document_path) {
  Outcome out;
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file(stylesheet_path.c_str()));
  xslttest::DocumentPtr doc(quorvel_parse_file(document_path.c_str(), nullptr));
  if (!xslt || !doc) return {"<no stylesheet or source>", {}};
  QuorvelXsltMessages *messages = quorvel_xslt_messages_new();
  QuorvelXsltInvocation how{};
  how.on_message = quorvel_xslt_messages_keep;
  how.message_user_data = messages;
  char *text = nullptr;
  if (quorvel_xslt_invoke(xslt.get(), doc.get(), &how, &text) == 0 && text) {
    out.result = text;
  } else {
    out.result = std::string("<failed: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  }
  quorvel_free_string(text);
  for (size_t i = 0; i < quorvel_xslt_messages_count(messages); ++i)
    out.messages.emplace_back(quorvel_xslt_messages_text(messages, i, nullptr));
  quorvel_xslt_messages_free(messages);
  return out;
}

TEST(UnreadableDocuments, DocumentWarnsAndDocFailsWithTheReason) {
  xslttest::ScratchFolder folder;
  folder.write("unbound.xml", "<a><p:b/></a>");
  folder.write("broken.xml", "<a><b></a>");
  folder.write("good.xml", "<a><b/></a>");
  const std::string source = folder.write("d.xml", "<d/>");
  struct Row {
    const char *what;
    const char *call;
    const char *result_part;   // in the result when the run succeeds
    const char *message_part;  // in the one message; nullptr: no message
    const char *error_part;    // in the run's error; nullptr: the run succeeds
  };
  const Row rows[] = {
      {"unbound prefix", "count(document('unbound.xml'))", "<r>0</r>", "p", nullptr},
      {"not well-formed", "count(document('broken.xml'))", "<r>0</r>", "broken.xml", nullptr},
      {"missing file", "count(document('missing.xml'))", "<r>0</r>", "missing.xml", nullptr},
      {"twice: one message", "count(document('unbound.xml') | document('unbound.xml'))", "<r>0</r>", "unbound.xml",
       nullptr},
      {"a good file", "count(document('good.xml')//b)", "<r>1</r>", nullptr, nullptr},
      {"doc-available", "doc-available('unbound.xml')", "<r>false</r>", nullptr, nullptr},
      {"doc()", "count(doc('unbound.xml'))", nullptr, nullptr, "FODC0002"},
  };
  int index = 0;
  for (const Row &row : rows) {
    const std::string version = std::string(row.call).find("doc") == 0 ? "2.0" : "1.0";
    const std::string sheet = folder.write(
        "t" + std::to_string(index++) + ".xsl",
        "<xsl:stylesheet version='" + version + "' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output omit-xml-declaration='yes'/><xsl:template match='/'><r><xsl:value-of select=\"" +
            row.call + "\"/></r></xsl:template></xsl:stylesheet>");
    Outcome got = run(sheet, source);
    if (row.error_part) {
      EXPECT_NE(got.result.find(row.error_part), std::string::npos) << row.what << ": " << got.result;
      EXPECT_NE(got.result.find("unbound.xml"), std::string::npos) << row.what << ": " << got.result;
      continue;
    }
    EXPECT_NE(got.result.find(row.result_part), std::string::npos) << row.what << ": " << got.result;
    if (!row.message_part) {
      EXPECT_TRUE(got.messages.empty()) << row.what << ": " << (got.messages.empty() ? "" : got.messages[0]);
      continue;
    }
    ASSERT_EQ(got.messages.size(), 1u) << row.what;
    EXPECT_NE(got.messages[0].find("document("), std::string::npos) << got.messages[0];
    EXPECT_NE(got.messages[0].find(row.message_part), std::string::npos) << got.messages[0];
  }
}

}  // namespace

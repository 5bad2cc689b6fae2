// quorvel_xslt_invoke: initial template, initial mode, parameters as
// expressions or plain strings, and the xsl:message handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "tests/xslt/xslt_fixture.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

// The two vectors run in parallel: the same index in both belongs to one message.
struct Received {
  std::vector<std::string> texts;
  std::vector<int> terminates;
};

// The text is copied by its length, so nothing here relies on a terminator or on the buffer
// outliving the call. The user data must point to a Received.
void collect(const char *text, size_t length, int terminate, void *user_data) {
  auto *received = static_cast<Received *>(user_data);
  received->texts.emplace_back(text, length);
  received->terminates.push_back(terminate);
}

// The principal result text, or "<failed>" with the status.
std::string invoke(const std::string &sheet, const char *source_text, const QuorvelXsltInvocation &how) {
  XsltPtr xslt = xslttest::parse(sheet);
  if (!xslt) return "<no stylesheet>";
  // Without a source text this stays null, and the null is passed on to test a run that has no
  // source document.
  DocumentPtr source;
  if (source_text) source = xslttest::parse_document(source_text);
  char *text = nullptr;
  QuorvelStatus status = quorvel_xslt_invoke(xslt.get(), source.get(), &how, &text);
  // The number in this text is the status itself, so the expected strings below name exact codes.
  // The output is not freed on this path, which relies on a failed call leaving it null.
  if (status != QUORVEL_OK) return "<failed " + std::to_string(status) + ">";
  std::string out = text ? text : "";
  quorvel_free_string(text);
  return out;
}

// The text output method keeps markup out of the results. In mode m there is no rule for r, so the
// built-in one carries on to its children, and an a prints $p + 1.
const std::string kSheet = xslttest::stylesheet(
    "<xsl:output method='text'/>"
    "<xsl:param name='p' select='0'/>"
    "<xsl:template match='/'>root:<xsl:value-of select='$p'/></xsl:template>"
    "<xsl:template match='/' mode='m'>m:<xsl:apply-templates mode='m'/></xsl:template>"
    "<xsl:template match='a' mode='m'>a<xsl:value-of select='$p + 1'/></xsl:template>"
    "<xsl:template name='main'>main:<xsl:value-of select='$p'/>:<xsl:value-of select='count(//a)'/></xsl:template>",
    "2.0");

TEST(XsltInvoke, StartsWhereTheInvocationSays) {
  // The two kinds treat the value differently: 40 + 2 is evaluated to 42, while the plain string
  // is kept character for character. Its mixed quotes and apostrophe would not parse as an
  // expression.
  QuorvelXsltParam number{"p", "40 + 2", QUORVEL_XSLT_PARAM_XPATH};
  QuorvelXsltParam plain{"p", "it's \"x\"", QUORVEL_XSLT_PARAM_STRING};
  // A named template can run without a source, and count(//a) is then 0, giving main:0:0. With
  // neither a source nor a template there is nowhere to start, and the status is -4. A template
  // name that does not exist gives -5.
  struct Case {
    const char *initial_template;
    const char *initial_mode;
    const QuorvelXsltParam *param;
    const char *source;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "<r><a/></r>", "root:0"},
      {nullptr, nullptr, &number, "<r><a/></r>", "root:42"},
      {nullptr, nullptr, &plain, "<r><a/></r>", "root:it's \"x\""},
      {nullptr, "m", nullptr, "<r><a/><a/></r>", "m:a1a1"},
      {nullptr, "m", &number, "<a/>", "m:a43"},
      {"main", nullptr, &number, "<r><a/><a/></r>", "main:42:2"},
      {"main", nullptr, nullptr, nullptr, "main:0:0"},
      {"missing", nullptr, nullptr, "<r/>", "<failed -5>"},
      {nullptr, nullptr, nullptr, nullptr, "<failed -4>"},
  };
  for (const Case &c : cases) {
    QuorvelXsltInvocation how{};
    how.initial_template = c.initial_template;
    how.initial_mode = c.initial_mode;
    how.params = c.param;
    // The count has to follow the pointer, so that a row without a parameter does not announce
    // one.
    how.param_count = c.param ? 1 : 0;
    EXPECT_EQ(invoke(kSheet, c.source, how), c.expected)
        << (c.initial_template ? c.initial_template : "-") << " / " << (c.initial_mode ? c.initial_mode : "-");
  }
}

TEST(XsltInvoke, MissingTemplateIsNamedInTheMessage) {
  QuorvelXsltInvocation how{};
  how.initial_template = "nowhere";
  EXPECT_EQ(invoke(kSheet, "<r/>", how), "<failed -5>");
  // The message is read after invoke has returned, so it must outlast the stylesheet and source
  // used there.
  EXPECT_NE(std::string(quorvel_last_error()).find("nowhere"), std::string::npos) << quorvel_last_error();
}

TEST(XsltInvoke, MessagesReachTheHandlerWithTheirTerminateFlag) {
  const std::string sheet = xslttest::stylesheet(
      "<xsl:template match='/'><out/><xsl:for-each select='//m'><xsl:message><xsl:value-of select='.'/>"
      "</xsl:message></xsl:for-each><xsl:if test='//stop'><xsl:message terminate='yes'>bye</xsl:message>"
      "</xsl:if></xsl:template>");
  Received received;
  QuorvelXsltInvocation how{};
  how.on_message = collect;
  how.message_user_data = &received;
  EXPECT_NE(invoke(sheet, "<r><m>one</m><m>two &lt;x&gt;</m></r>", how).find("<out/>"), std::string::npos);
  // The handler gets the string value of the message, so the escaped characters in the source
  // arrive as plain angle brackets.
  EXPECT_EQ(received.texts, (std::vector<std::string>{"one", "two <x>"}));
  EXPECT_EQ(received.terminates, (std::vector<int>{0, 0}));

  // The invocation still points to this object, so it is emptied in place to keep the first run's
  // messages out of the second comparison.
  received = {};
  // A terminating message fails the run, yet the handler has received it, with flag 1, after the
  // ordinary message that came before.
  EXPECT_EQ(invoke(sheet, "<r><m>first</m><stop/></r>", how), "<failed -5>");
  EXPECT_EQ(received.texts, (std::vector<std::string>{"first", "bye"}));
  EXPECT_EQ(received.terminates, (std::vector<int>{0, 1}));
}

TEST(XsltInvoke, RejectsParametersWithoutValues) {
  // The name is one the stylesheet declares, so the null value alone accounts for the refusal.
  QuorvelXsltParam broken{"p", nullptr, QUORVEL_XSLT_PARAM_STRING};
  QuorvelXsltInvocation how{};
  how.params = &broken;
  how.param_count = 1;
  EXPECT_EQ(invoke(kSheet, "<r/>", how), "<failed -5>");
  // The pointer starts as a non-null dummy that must never be read or freed. Finding null
  // afterwards proves that the output is cleared even when the other arguments are rejected.
  char *text = reinterpret_cast<char *>(1);
  EXPECT_EQ(quorvel_xslt_invoke(nullptr, nullptr, nullptr, &text), QUORVEL_ERROR_NULL);
  EXPECT_EQ(text, nullptr);
}

TEST(XsltInvoke, SurvivesAllocationFailures) {
  XsltPtr xslt = xslttest::parse(kSheet);
  ASSERT_NE(xslt, nullptr);
  // The stylesheet declares p but not q, so the pair covers a plain string, an evaluated
  // expression and a name nobody reads.
  QuorvelXsltParam params[] = {{"p", "plain", QUORVEL_XSLT_PARAM_STRING}, {"q", "1 + 1", QUORVEL_XSLT_PARAM_XPATH}};
  long points = qvtest::run_with_alloc_failures([&](long) {
    Received received;
    QuorvelXsltInvocation how{};
    how.initial_template = "main";
    how.params = params;
    how.param_count = 2;
    how.on_message = collect;
    how.message_user_data = &received;
    char *text = nullptr;
    QuorvelStatus status = quorvel_xslt_invoke(xslt.get(), nullptr, &how, &text);
    // Success must come with a text and failure with none, so a caller can never be handed a
    // partial result to release.
    EXPECT_TRUE(status == QUORVEL_OK ? text != nullptr : text == nullptr);
    quorvel_free_string(text);
  });
  EXPECT_GT(points, 5);
}

}  // namespace

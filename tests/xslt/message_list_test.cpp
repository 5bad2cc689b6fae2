// xsl:message texts kept in a caller-owned list through
// quorvel_xslt_messages_keep: order, terminate flags, reuse after clearing,
// one stylesheet shared by threads, and running out of memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "tests/xslt/xslt_fixture.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

// Lets a unique_ptr own a list, so it is freed even when a failed ASSERT leaves the test early.
struct MessagesFree {
  void operator()(QuorvelXsltMessages *list) const { quorvel_xslt_messages_free(list); }
};
using MessagesPtr = std::unique_ptr<QuorvelXsltMessages, MessagesFree>;

// What one run gave. texts and terminated run in parallel, entry i of both belonging to message i,
// and the texts are copies that outlive the list.
struct RunOutcome {
  QuorvelStatus status;
  std::string output;
  std::vector<std::string> texts;
  std::vector<int> terminated;
};

// Runs the stylesheet over the source with the list as message keeper and
// reads the list back.
RunOutcome run_kept(const QuorvelXslt *xslt, QuorvelDocument *source, QuorvelXsltMessages *list) {
  // The empty braces zero the fields that are not set below.
  QuorvelXsltInvocation how{};
  how.on_message = quorvel_xslt_messages_keep;
  how.message_user_data = list;
  char *text = nullptr;
  // Braced initialisers are evaluated from left to right, so the invocation has filled text before
  // the second one reads it. A null result becomes an empty string.
  RunOutcome run{quorvel_xslt_invoke(xslt, source, &how, &text), text ? text : "", {}, {}};
  quorvel_free_string(text);
  // The list is read whatever the status was, since the messages before a terminating one are part
  // of what the tests check. Entries from earlier runs are read too unless the caller cleared the
  // list.
  for (size_t i = 0; i < quorvel_xslt_messages_count(list); ++i) {
    size_t length = 0;
    const char *message = quorvel_xslt_messages_text(list, i, &length);
    run.texts.emplace_back(message, length);
    run.terminated.push_back(quorvel_xslt_messages_terminated(list, i));
  }
  return run;
}

// Source documents: <r> with `count` children <m n="i"/>.
std::string numbered(int count) {
  // A count of 0 gives "<r></r>", a source for which the loops over r/m send no message.
  std::string text = "<r>";
  for (int i = 1; i <= count; ++i) text += "<m n='" + std::to_string(i) + "'/>";
  return text + "</r>";
}

// The texts expected from a stylesheet that writes the prefix and @n for each m of
// numbered(count): "x" and 3 give x1, x2, x3, and a count of 0 gives an empty list.
std::vector<std::string> numbered_texts(const std::string &prefix, int count) {
  std::vector<std::string> texts;
  for (int i = 1; i <= count; ++i) texts.push_back(prefix + std::to_string(i));
  return texts;
}

// Each row gets a fresh list and is checked for status, texts and flags together, so a message
// that is lost, repeated or out of order shows up as a difference in the vectors.
TEST(XsltMessageList, KeepsEveryMessageInOrderWithItsTerminateFlag) {
  struct Case {
    const char *name;
    std::string body;  // declarations of a 1.0 stylesheet
    std::string source;
    QuorvelStatus status;
    std::vector<std::string> texts;
    std::vector<int> terminated;
  } cases[] = {
      {"no message", "<xsl:template match='/'><out/></xsl:template>", "<r/>", QUORVEL_OK, {}, {}},
      {"terminate no",
       "<xsl:template match='/'><xsl:message terminate='no'>a</xsl:message><out/></xsl:template>", "<r/>",
       QUORVEL_OK, {"a"}, {0}},
      {"terminate yes ends the run",
       "<xsl:template match='/'><xsl:message>before</xsl:message><xsl:message terminate='yes'>stop "
       "<xsl:value-of select='name(*)'/></xsl:message><xsl:message>never</xsl:message></xsl:template>",
       "<r/>", QUORVEL_ERROR_INVALID, {"before", "stop r"}, {0, 1}},
      {"empty and non-ASCII texts",
       "<xsl:template match='/'><xsl:message/><xsl:message>caf\xC3\xA9 &#x1F600; &lt;&amp;</xsl:message></xsl:template>",
       "<r/>", QUORVEL_OK, {"", "caf\xC3\xA9 \xF0\x9F\x98\x80 <&"}, {0, 0}},
      {"a template rule run for 300 nodes",
       "<xsl:template match='/'><xsl:apply-templates select='r/m'/></xsl:template>"
       "<xsl:template match='m'><xsl:message>m<xsl:value-of select='@n'/></xsl:message></xsl:template>",
       numbered(300), QUORVEL_OK, numbered_texts("m", 300), std::vector<int>(300, 0)},
      {"a named template called from a loop, then a terminating message",
       "<xsl:template match='/'><xsl:for-each select='r/m'><xsl:call-template name='say'/></xsl:for-each>"
       "<xsl:message terminate='yes'>end</xsl:message></xsl:template>"
       "<xsl:template name='say'><xsl:message>n<xsl:value-of select='@n'/></xsl:message></xsl:template>",
       numbered(40), QUORVEL_ERROR_INVALID, numbered_texts("n", 40), std::vector<int>(40, 0)},
      {"a message from a global variable's content",
       "<xsl:variable name='g'><xsl:message>global</xsl:message>v</xsl:variable>"
       "<xsl:template match='/'><xsl:value-of select='$g'/><xsl:message>body</xsl:message></xsl:template>",
       "<r/>", QUORVEL_OK, {"global", "body"}, {0, 0}},
  };
  // Row 5 is the named template called from a loop. Its helpers build only the 40 messages of the
  // loop, so the terminating one is added here, making 41 texts with the last flag 1. A row
  // inserted before it would shift this index.
  cases[5].texts.push_back("end");
  cases[5].terminated.push_back(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    XsltPtr xslt = xslttest::parse(xslttest::stylesheet(c.body));
    ASSERT_NE(xslt, nullptr) << quorvel_last_error();
    DocumentPtr source = xslttest::parse_document(c.source);
    MessagesPtr list(quorvel_xslt_messages_new());
    ASSERT_NE(list, nullptr);
    RunOutcome run = run_kept(xslt.get(), source.get(), list.get());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.texts, c.texts);
    EXPECT_EQ(run.terminated, c.terminated);
    EXPECT_EQ(quorvel_xslt_messages_dropped(list.get()), 0u);
    // A terminating message is the last one kept, so the error text is built from it: the third
    // row expects "XTMM9000: stop r".
    if (c.status != QUORVEL_OK) {
      EXPECT_EQ(quorvel_last_error(), "XTMM9000: " + c.texts.back());
    }
  }
}

TEST(XsltMessageList, ClearingMakesTheListReadyForTheNextRun) {
  XsltPtr xslt = xslttest::parse(xslttest::stylesheet(
      "<xsl:template match='/'><xsl:for-each select='r/m'><xsl:message>x<xsl:value-of select='@n'/>"
      "</xsl:message></xsl:for-each></xsl:template>"));
  ASSERT_NE(xslt, nullptr);
  MessagesPtr list(quorvel_xslt_messages_new());
  // The counts go down as well as up, so entries left from a longer run would show: after 5
  // messages the next run must leave none, and after 17 only 2.
  for (int count : {5, 0, 17, 2}) {
    DocumentPtr source = xslttest::parse_document(numbered(count));
    quorvel_xslt_messages_clear(list.get());
    EXPECT_EQ(run_kept(xslt.get(), source.get(), list.get()).texts, numbered_texts("x", count));
  }
  // Without clearing, a second run appends.
  DocumentPtr source = xslttest::parse_document(numbered(3));
  // The last round left 2 messages and this run adds 3, which gives the 5 expected below.
  run_kept(xslt.get(), source.get(), list.get());
  EXPECT_EQ(quorvel_xslt_messages_count(list.get()), 5u);
}

TEST(XsltMessageList, OutOfRangeAndNullAreHarmless) {
  // Starts at a value that is neither zero nor a real length, so the check below proves that the
  // call sets it to 0 even when it returns null.
  size_t length = 99;
  EXPECT_EQ(quorvel_xslt_messages_text(nullptr, 0, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(quorvel_xslt_messages_count(nullptr), 0u);
  EXPECT_EQ(quorvel_xslt_messages_terminated(nullptr, 0), 0);
  EXPECT_EQ(quorvel_xslt_messages_dropped(nullptr), 0u);
  // This call and the two after it pass a null list; they have no result to check and only have to
  // return.
  quorvel_xslt_messages_keep("x", 1, 0, nullptr);
  quorvel_xslt_messages_clear(nullptr);
  quorvel_xslt_messages_free(nullptr);
  MessagesPtr list(quorvel_xslt_messages_new());
  // The length is shorter than the string, so only "ab" may be kept. Reading it back with
  // EXPECT_STREQ also shows that the kept text ends in a null byte of its own.
  quorvel_xslt_messages_keep("abc", 2, 1, list.get());
  // Index 1 is the first one past the end, as the list holds a single message.
  EXPECT_EQ(quorvel_xslt_messages_text(list.get(), 1, &length), nullptr);
  EXPECT_STREQ(quorvel_xslt_messages_text(list.get(), 0, nullptr), "ab");
  EXPECT_EQ(quorvel_xslt_messages_terminated(list.get(), 0), 1);
}

// One compiled stylesheet, two threads, each with its own list and its own
// sources: every list holds exactly its own run's messages.
TEST(XsltMessageList, AStylesheetSharedByThreadsKeepsEachRunsMessagesApart) {
  // Each text joins the t attribute of the source's root to the number of the m element, as in
  // "a1" or "b1", so a message that reached the other thread's list could be told apart.
  XsltPtr xslt = xslttest::parse(xslttest::stylesheet(
      "<xsl:template match='/'><xsl:apply-templates select='r/m'/></xsl:template>"
      "<xsl:template match='m'><xsl:message><xsl:value-of select='concat(/r/@t, @n)'/></xsl:message>"
      "</xsl:template>"));
  ASSERT_NE(xslt, nullptr);
  // One counter for each thread. A thread writes only its own element, and the test reads them
  // after both joins, so no lock is needed.
  std::vector<int> failures(2, 0);
  auto work = [&](int thread) {
    MessagesPtr list(quorvel_xslt_messages_new());
    const std::string tag = thread == 0 ? "a" : "b";
    for (int round = 0; round < 60; ++round) {
      // Gives 1 to 25 messages, with different counts for the two threads in the same round: round
      // 0 has 1 for the first and 4 for the second.
      int count = 1 + (round * 7 + thread * 3) % 25;
      std::string text = numbered(count);
      // Position 2 is just after "<r", so the root becomes "<r t='a'>". This relies on numbered()
      // starting with "<r>".
      text.insert(2, " t='" + tag + "'");
      DocumentPtr source = xslttest::parse_document(text);
      quorvel_xslt_messages_clear(list.get());
      RunOutcome run = run_kept(xslt.get(), source.get(), list.get());
      if (run.status != QUORVEL_OK || run.texts != numbered_texts(tag, count)) ++failures[thread];
    }
    quorvel_thread_cleanup();
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures, (std::vector<int>{0, 0}));
}

// Counts the messages the run hands over, then keeps them in the list.
struct CountingKeeper {
  QuorvelXsltMessages *list;
  size_t calls;
};

// Here user_data is the CountingKeeper and not the list itself. The call is counted before the
// message is kept, so one that finds no memory still counts as handed over.
void count_and_keep(const char *text, size_t length, int terminate, void *user_data) {
  auto *keeper = static_cast<CountingKeeper *>(user_data);
  ++keeper->calls;
  quorvel_xslt_messages_keep(text, length, terminate, keeper->list);
}

TEST(XsltMessageList, RunningOutOfMemoryDropsMessagesVisibly) {
  XsltPtr xslt = xslttest::parse(xslttest::stylesheet(
      "<xsl:template match='/'><xsl:for-each select='r/m'><xsl:message>m<xsl:value-of select='@n'/>"
      "</xsl:message></xsl:for-each><out/></xsl:template>"));
  ASSERT_NE(xslt, nullptr);
  // The stylesheet and source are built once outside the callback, so the callback holds just the
  // making of the list, the run and the checks.
  DocumentPtr source = xslttest::parse_document(numbered(12));
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    CountingKeeper keeper{quorvel_xslt_messages_new(), 0};
    // Making the list can itself run out of memory. There is nothing to run or free then.
    if (keeper.list == nullptr) return;
    QuorvelXsltInvocation how{};
    how.on_message = count_and_keep;
    how.message_user_data = &keeper;
    char *text = nullptr;
    // count_and_keep() returns nothing, so it cannot tell the run that a message was dropped. The
    // status may therefore be QUORVEL_OK with messages missing, and the dropped count is what
    // reveals it.
    QuorvelStatus status = quorvel_xslt_invoke(xslt.get(), source.get(), &how, &text);
    // Every message handed over is either kept, in order, or counted as dropped.
    size_t kept = quorvel_xslt_messages_count(keeper.list);
    EXPECT_EQ(kept + quorvel_xslt_messages_dropped(keeper.list), keeper.calls) << failing;
    for (size_t i = 0; i < kept; ++i) {
      // Only the first letter is compared, because after a drop the entry at i need not be message
      // i + 1.
      EXPECT_EQ(std::string(quorvel_xslt_messages_text(keeper.list, i, nullptr)).substr(0, 1), "m") << failing;
    }
    // With failing at 0 the run has to succeed and keep all 12 messages, which is the baseline for
    // the other rounds.
    if (failing == 0) {
      EXPECT_EQ(status, QUORVEL_OK);
      EXPECT_EQ(kept, 12u);
    }
    // A run that reports success wrote its whole result.
    if (status == QUORVEL_OK) {
      EXPECT_NE(std::string(text ? text : "").find("<out/>"), std::string::npos)
          << failing << " calls " << keeper.calls << " kept " << kept << " text [" << (text ? text : "(null)") << "]";
    }
    // Plain pointers are used in this callback, so both have to be freed here at the end of every
    // round that got a list.
    quorvel_free_string(text);
    quorvel_xslt_messages_free(keeper.list);
  });
  // The source has 12 m elements, so this asks for more failure points than the run has messages
  // and catches a loop that stopped early.
  EXPECT_GT(points, 12);
}

}  // namespace

// How deep templates and functions may call each other: a named template
// called last (in tail position), the rule xsl:apply-templates chooses
// last, and a stylesheet function called in tail position of the select
// that ends a function's body run in the caller's place, in constant
// stack; other calls nest as deep as the thread's stack holds, with no
// fixed count of levels, and past that the run fails with a message that
// names the stack and the template, never a crash. The stylesheets are in
// tests/data/xslt/recursion_depth.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "quorvel.h"
#include "suite_case_check.h"

namespace {

struct Outcome {
  bool ok = false;
  std::string text;  // the result, or the error of a failed run
};

struct Run {
  const char *sheet;
  long depth;
  Outcome outcome;
};

Outcome transform(const char *sheet, long depth) {
  Outcome outcome;
  const std::string path = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/recursion_depth/" + sheet;
  QuorvelXslt *xslt = quorvel_xslt_parse_file(path.c_str());
  const std::string source = "<r depth=\"" + std::to_string(depth) + "\"/>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(source.data(), source.size(), &status);
  char *result = xslt && doc ? quorvel_xslt_apply_string(xslt, doc) : nullptr;
  outcome.ok = result != nullptr;
  const char *error = quorvel_last_error();
  outcome.text = result ? result : error ? error : "";
  quorvel_free_string(result);
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
  quorvel_thread_cleanup();
  return outcome;
}

void *run_on_thread(void *data) {
  auto *run = static_cast<Run *>(data);
  run->outcome = transform(run->sheet, run->depth);
  return nullptr;
}

// The transform on a thread of its own with a stack of `stack_bytes`.
Outcome transform_on_stack(const char *sheet, long depth, size_t stack_bytes) {
  Run run{sheet, depth, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  bool started = pthread_create(&thread, &attributes, run_on_thread, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return Outcome{false, "no thread"};
  pthread_join(thread, nullptr);
  return run.outcome;
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Templates and functions calling each other last run at any depth on
// the default stack: from xsl:choose branches and xsl:if, with text and
// temporary trees passed on (the expected results are Saxon-HE's).
TEST(RecursionDepth, TailCallsRunInConstantStack) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/recursion_depth/";
  const char *cases[] = {
      "tail_template",        // one template, 100,000 calls from an xsl:otherwise
      "tail_choice",          // two templates in turn, a temporary tree handed on at each call
      "tail_apply",           // rules in two modes applied last, 100,000 siblings each way
      "tail_function_forms",  // functions called last from if, choose, let, other types; 100,000 each
  };
  for (const char *name : cases) xslttest::expect_suite_case(folder, name);
}

// On a large stack, calls that are not tail calls run far past any fixed
// count of levels: functions, and templates whose output wraps the next.
TEST(RecursionDepth, LargeStacksHoldDeepRecursion) {
  constexpr size_t kStack = size_t{512} << 20;
  Outcome functions = transform_on_stack("nested_function.xsl", 8000, kStack);
  ASSERT_TRUE(functions.ok) << functions.text;
  EXPECT_NE(functions.text.find("<r>24000</r>"), std::string::npos) << functions.text.substr(0, 200);

  Outcome nested = transform_on_stack("nested_output.xsl", 12000, kStack);
  ASSERT_TRUE(nested.ok) << nested.text.substr(0, 300);
  EXPECT_EQ(count_of(nested.text, "<d"), 12000u);  // the innermost one empty: <d/>
}

// Recursion deeper than the stack fails the run with a message that says
// so and names the template or function, on the default stack and on a
// small one.
TEST(RecursionDepth, RecursionPastTheStackFailsWithAMessage) {
  struct Case {
    const char *sheet;
    const char *names;  // the template or function the message names
  } cases[] = {
      {"nested_output.xsl", "down"},
      {"nested_function.xsl", "count"},
  };
  for (const Case &c : cases) {
    for (size_t stack : {size_t{0}, size_t{1} << 20}) {
      Outcome run = stack == 0 ? transform(c.sheet, 5000000) : transform_on_stack(c.sheet, 5000000, stack);
      ASSERT_FALSE(run.ok) << c.sheet << " " << stack;
      EXPECT_NE(run.text.find("stack"), std::string::npos) << c.sheet << " " << stack << ": " << run.text;
      EXPECT_NE(run.text.find(c.names), std::string::npos) << c.sheet << " " << stack << ": " << run.text;
    }
  }
}

// A function called last in tail position runs at any depth on the
// default stack and on a small one.
TEST(RecursionDepth, TailFunctionCallsRunOnSmallStacks) {
  for (size_t stack : {size_t{0}, size_t{1} << 20}) {
    Outcome run = stack == 0 ? transform("tail_function.xsl", 300000) : transform_on_stack("tail_function.xsl", 300000, stack);
    ASSERT_TRUE(run.ok) << stack << ": " << run.text;
    EXPECT_NE(run.text.find("<r>900000</r>"), std::string::npos) << run.text.substr(0, 200);
  }
}

// Tail calls that would go round without end (the same node and nothing
// passed on, the same arguments) fail the run with a message instead of
// running for ever.
TEST(RecursionDepth, EndlessTailCallsFailWithAMessage) {
  struct Case {
    const char *sheet;
    const char *names;
  } cases[] = {
      {"endless_apply.xsl", "template matching r"},
      {"endless_function.xsl", "loop"},
  };
  for (const Case &c : cases) {
    Outcome run = transform(c.sheet, 4);
    ASSERT_FALSE(run.ok) << c.sheet;
    EXPECT_NE(run.text.find("stack"), std::string::npos) << c.sheet << ": " << run.text;
    EXPECT_NE(run.text.find(c.names), std::string::npos) << c.sheet << ": " << run.text;
  }
}

}  // namespace

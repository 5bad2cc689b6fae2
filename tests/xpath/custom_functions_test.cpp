// Caller-registered functions and the document's own registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "forms_fixture.h"
#include "schema/schematron/sch_run_state.h"
#include "support/alloc_failure.h"
#include "xpath/eval/custom_registry.h"
#include "xpath/eval/function_registry.h"
#include "xslt/model/transform_state.h"

namespace {

using formstest::show;

// What record_args saw. The arguments and count describe the latest call only, while calls adds up
// over the whole test.
struct Seen {
  std::vector<std::string> args;
  unsigned count = 0;
  int calls = 0;
};

// Copies the strings into the Seen passed as user_data before clearing the array, so the test can
// read them after the call. The answer is a heap copy that passes to the library.
char *record_args(char **args, unsigned count, void *user_data) {
  auto *seen = static_cast<Seen *>(user_data);
  seen->args.assign(args, args + count);
  seen->count = count;
  ++seen->calls;
  // The callback may scribble over its array; the library frees its own copy.
  for (unsigned i = 0; i < count; ++i) args[i] = nullptr;
  return strdup("answer");
}

// The leading '!' tells its answer from that of the built-in concat: 'x' and 'b' give "!xb" here
// and "xb" there.
char *shout(char **args, unsigned count, void *) {
  std::string joined = "!";
  for (unsigned i = 0; i < count; ++i) joined += args[i];
  return strdup(joined.c_str());
}

// Stands for a callback that fails: it returns no string, so the call has no result.
char *refuse(char **, unsigned, void *) { return nullptr; }

const char *kDoc = "<r><a>x</a><a>y</a></r>";

TEST(CustomFunctions, CallbackGetsArgumentStrings) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  Seen seen;
  // The registration keeps the address of seen, so seen has to outlive the evaluations that call
  // f.
  ASSERT_EQ(quorvel_xpath_register_function(doc.get(), "f", record_args, &seen), 0);
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "f('a', 1)")), "answer");
  EXPECT_EQ(seen.count, 2u);
  // The number 1 arrives as the text "1", since callbacks receive strings whatever the argument's
  // type.
  EXPECT_EQ(seen.args, (std::vector<std::string>{"a", "1"}));
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "f()")), "answer");
  EXPECT_EQ(seen.count, 0u);
  // A failing argument fails the call before the callback runs.
  int calls = seen.calls;
  EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, "f($nope)"), nullptr);
  // The counter is compared with its value before the evaluation, because the two earlier calls
  // have already raised it.
  EXPECT_EQ(seen.calls, calls);
  // A NULL return fails the call without a message of its own.
  ASSERT_EQ(quorvel_xpath_register_function(doc.get(), "g", refuse, nullptr), 0);
  std::strcpy(doc->error_text, "kept");
  EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, "g()"), nullptr);
}

TEST(CustomFunctions, OverrideIsPerDocument) {
  xptest::DocPtr mine = xptest::parse(kDoc);
  xptest::DocPtr other = xptest::parse(kDoc);
  ASSERT_EQ(quorvel_xpath_register_function(mine.get(), "concat", shout, nullptr), 0);
  EXPECT_EQ(show(mine.get(), quorvel_xpath_eval(mine.get(), nullptr, "concat(//a[1], 'b')")), "!xb");
  EXPECT_EQ(show(other.get(), quorvel_xpath_eval(other.get(), nullptr, "concat(//a[1], 'b')")), "xb");
  // The first registration of a name stays in effect.
  ASSERT_EQ(quorvel_xpath_register_function(mine.get(), "concat", refuse, nullptr), 0);
  // Had the second registration replaced the first, refuse would run and there would be no result;
  // "!xb" shows that shout still answers. Registering the name again still returns 0.
  EXPECT_EQ(show(mine.get(), quorvel_xpath_eval(mine.get(), nullptr, "concat(//a[1], 'b')")), "!xb");
}

TEST(CustomFunctions, RegisteringDropsTheCachedRegistry) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  EXPECT_EQ(quorvel_xpath_build_custom_registry(doc.get()), nullptr);  // the standard one serves
  ASSERT_EQ(quorvel_xpath_register_function(doc.get(), "f", shout, nullptr), 0);
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "f('1')")), "!1");
  // The evaluation above built this registry and left it on the document; a further build returns
  // the same pointer instead of assembling another.
  XPathRegistry *cached = doc->function_registry;
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(quorvel_xpath_build_custom_registry(doc.get()), cached);
  ASSERT_EQ(quorvel_xpath_register_function(doc.get(), "h", shout, nullptr), 0);
  // A registry assembled before h was registered would not know it, so registering clears the
  // pointer and the next evaluation builds afresh. The local variable cached must not be used
  // after this.
  EXPECT_EQ(doc->function_registry, nullptr);
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "h('2')")), "!2");
  EXPECT_EQ(quorvel_exslt_enable(doc.get()), 0);
  EXPECT_EQ(doc->function_registry, nullptr);
  // Enabling EXSLT dropped the registry too, yet f is found again after the rebuild. count(//a) is
  // 2, passed as "2", hence "!2".
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "f(count(//a))")), "!2");
  EXPECT_EQ(quorvel_exslt_enable(nullptr), -4);
  EXPECT_EQ(quorvel_xpath_register_function(nullptr, "f", shout, nullptr), -4);
  EXPECT_EQ(quorvel_xpath_register_function(doc.get(), nullptr, shout, nullptr), -4);
  EXPECT_EQ(quorvel_xpath_register_function(doc.get(), "f", nullptr, nullptr), -4);
}

// A document under a transformation copies a shared template and puts its
// own transform state on the entries that take it.
TEST(CustomFunctions, TransformDocumentsGetTheirOwnRegistry) {
  xptest::DocPtr a = xptest::parse(kDoc);
  xptest::DocPtr b = xptest::parse(kDoc);
  // Zero-filled run states: no stylesheet, so no functions of their own.
  XsltTransformState state_a{}, state_b{};
  a->transform_state = &state_a;
  b->transform_state = &state_b;
  XPathRegistry *ra = quorvel_xpath_build_custom_registry(a.get());
  XPathRegistry *rb = quorvel_xpath_build_custom_registry(b.get());
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_NE(ra, rb);
  EXPECT_EQ(ra->count, rb->count);
  EXPECT_NE(xpath_function_registry_get(ra, "count"), nullptr);
  // The document's own copy still carries the standard functions beside the entries tied to its
  // state.
  EXPECT_EQ(show(a.get(), quorvel_xpath_eval(a.get(), nullptr, "count(//a)")), "2");
  // The states are declared after the documents and so are destroyed first; clearing the pointers
  // keeps the documents from holding dead addresses while they are freed.
  a->transform_state = b->transform_state = nullptr;
}

TEST(CustomFunctions, KeyContextRegistersKey) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // The context of a run of a schema without keys: "key" is registered
  // and finds nothing.
  QuorvelSchematron schema{};
  SchematronKeyContext key_context{&schema, doc.get(), nullptr, nullptr, nullptr};
  // Set before the first evaluation, because that is when the registry is assembled and "key"
  // added to it.
  doc->key_context = &key_context;
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, "count(key('k', 'v'))")), "0");
  const XPathFunctionEntry *key = xpath_function_registry_get(doc->function_registry, "key");
  ASSERT_NE(key, nullptr);
  // The entry holds the address of the context itself, not of a copy, so the context must live as
  // long as "key" can be called.
  EXPECT_EQ(key->user_data, &key_context);
  doc->key_context = nullptr;
}

TEST(CustomFunctionsAllocFailure, RegistrationAndAssembly) {
  // Any step may fail in a given round, so each result is checked before use and the document is
  // freed in every round that parsed one.
  long points = qvtest::run_with_alloc_failures([](long) {
    QuorvelDocument *doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr);
    if (doc == nullptr) return;
    int first = quorvel_xpath_register_function(doc, "f", shout, nullptr);
    int second = quorvel_xpath_register_function(doc, "g", shout, nullptr);
    // Either registration may fail by itself: 0 is success and -1 the failure allowed here, so the
    // second is tried whatever the first gave.
    EXPECT_TRUE(first == 0 || first == -1);
    EXPECT_TRUE(second == 0 || second == -1);
    if (QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, "f('1')")) {
      // The text is compared only if f was registered. Turning the result into a string allocates
      // as well, so text may be null even then.
      if (first == 0) {
        char *text = quorvel_xpath_result_string(r);
        if (text != nullptr) {
          EXPECT_STREQ(text, "!1");
        }
        quorvel_free_string(text);
      }
      quorvel_xpath_result_free(r);
    }
    quorvel_document_free(doc);
  });
  // Guards against a run that passes because hardly any allocation was put to the test.
  EXPECT_GT(points, 5);
}

}  // namespace

// Variable sets, namespace sets and the evaluation entries that take them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "forms_fixture.h"
#include "support/alloc_failure.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/result.h"
#include "xpath/eval/variable_scope.h"

namespace {

using formstest::show;

TEST(VariableSets, SettersAndKinds) {
  QuorvelXPathVariableSet *set = quorvel_xpath_variable_set_new();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(quorvel_xpath_variable_set_number(set, "x", 2.5), 0);
  EXPECT_EQ(quorvel_xpath_variable_set_boolean(set, "x", 1), -1);  // another kind: refused
  EXPECT_EQ(xpath_variable_set_get(set, "x")->kind, XPATH_VAR_NUMBER);
  EXPECT_EQ(xpath_variable_set_get(set, "x")->value.number, 2.5);
  EXPECT_EQ(quorvel_xpath_variable_set_number(set, "x", 3), 0);  // same kind: updated
  EXPECT_EQ(xpath_variable_set_get(set, "x")->value.number, 3);
  EXPECT_EQ(quorvel_xpath_variable_set_string(set, "s", nullptr), 0);
  EXPECT_STREQ(xpath_variable_set_get(set, "s")->value.string, "");
  EXPECT_EQ(quorvel_xpath_variable_set_boolean(set, "b", 42), 0);
  EXPECT_EQ(xpath_variable_set_get(set, "b")->value.boolean, 1);
  EXPECT_EQ(quorvel_xpath_variable_set_boolean(set, "", 1), -1);
  EXPECT_EQ(quorvel_xpath_variable_set_boolean(nullptr, "a", 1), -4);
  EXPECT_EQ(quorvel_xpath_variable_set_string(set, nullptr, "v"), -4);
  // Names are exact, prefix included.
  EXPECT_EQ(quorvel_xpath_variable_set_string(set, "p:s", "q"), 0);
  EXPECT_EQ(xpath_variable_set_get(set, "s")->value.string[0], '\0');
  quorvel_xpath_variable_set_free(set);
  quorvel_xpath_variable_set_free(nullptr);
}

TEST(VariableSets, InternalEntries) {
  XPathVariableEntry *fresh = xpath_variable_new("n", XPATH_VAR_NUMBER);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(std::isnan(fresh->value.number));
  EXPECT_EQ(xpath_variable_set_string(fresh, "x"), 0);  // not a string variable
  xpath_variable_free(fresh);
  EXPECT_EQ(xpath_variable_new("n", 0), nullptr);
  EXPECT_EQ(xpath_variable_new("", XPATH_VAR_STRING), nullptr);

  QuorvelXPathVariableSet *set = xpath_variable_set_new();
  for (const char *name : {"a", "b", "c"}) ASSERT_NE(xpath_variable_set_add(set, name, XPATH_VAR_STRING), nullptr);
  EXPECT_EQ(xpath_variable_set_add(set, "b", XPATH_VAR_NUMBER), nullptr);
  EXPECT_EQ(xpath_variable_set_remove(set, "b"), 1);
  EXPECT_EQ(xpath_variable_set_remove(set, "b"), 0);
  ASSERT_EQ(set->count, 2u);
  EXPECT_STREQ(set->entries[0]->name, "a");
  EXPECT_STREQ(set->entries[1]->name, "c");
  // Growth past the first eight entries.
  char name[8];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(name, sizeof name, "v%d", i);
    ASSERT_NE(xpath_variable_set_add(set, name, XPATH_VAR_NODESET), nullptr);
  }
  EXPECT_EQ(set->count, 22u);
  EXPECT_NE(xpath_variable_set_get(set, "v19"), nullptr);
  xpath_variable_set_free(set);
}

// Past a few entries a set finds names through its index: it must keep
// answering the first entry of a name as entries are removed from the middle
// or the end, replaced in place, or added twice, and a name the set lacks is
// looked up in its fallback set.
TEST(VariableSets, IndexedLookupAndFallback) {
  QuorvelXPathVariableSet *set = xpath_variable_set_new();
  char name[16];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, "v%d", i);
    XPathVariableEntry *entry = xpath_variable_set_add(set, name, XPATH_VAR_NUMBER);
    ASSERT_NE(entry, nullptr);
    entry->value.number = i;
  }
  EXPECT_EQ(xpath_variable_set_remove(set, "v5"), 1);   // from the middle
  EXPECT_EQ(xpath_variable_set_remove(set, "v39"), 1);  // the last
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, "v%d", i);
    const XPathVariableEntry *entry = xpath_variable_set_get(set, name);
    if (i == 5 || i == 39) {
      EXPECT_EQ(entry, nullptr) << name;
      EXPECT_EQ(xpath_variable_set_find(set, name), set->count) << name;
    } else {
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_EQ(entry->value.number, i) << name;
    }
  }
  // A second entry of a name stays behind the first until the first goes.
  XPathVariableEntry *second = xpath_variable_new("v10", XPATH_VAR_STRING);
  ASSERT_TRUE(xpath_variable_set_attach(set, second));
  EXPECT_EQ(xpath_variable_set_get(set, "v10")->kind, XPATH_VAR_NUMBER);
  EXPECT_EQ(xpath_variable_set_remove(set, "v10"), 1);
  EXPECT_EQ(xpath_variable_set_get(set, "v10"), second);
  // Replacing in place keeps every other place.
  uint64_t at = xpath_variable_set_find(set, "v20");
  ASSERT_LT(at, set->count);
  XPathVariableEntry *old = xpath_variable_set_swap(set, at, xpath_variable_new("v20", XPATH_VAR_BOOLEAN));
  EXPECT_EQ(old->value.number, 20);
  xpath_variable_free(old);
  EXPECT_EQ(xpath_variable_set_get(set, "v20")->kind, XPATH_VAR_BOOLEAN);
  EXPECT_EQ(xpath_variable_set_get(set, "v21")->value.number, 21);

  // The fallback answers what the set lacks; the set's own entry comes first.
  QuorvelXPathVariableSet *inner = xpath_variable_set_new();
  inner->fallback = set;
  EXPECT_EQ(xpath_variable_set_get(inner, "v30")->value.number, 30);
  EXPECT_EQ(xpath_variable_set_find(inner, "v30"), inner->count);
  ASSERT_NE(xpath_variable_set_add(inner, "v30", XPATH_VAR_STRING), nullptr);  // not the outer one
  EXPECT_EQ(xpath_variable_set_get(inner, "v30")->kind, XPATH_VAR_STRING);
  EXPECT_EQ(xpath_variable_set_get(inner, "nope"), nullptr);
  xpath_variable_set_clear(set);
  EXPECT_EQ(xpath_variable_set_get(inner, "v31"), nullptr);
  xpath_variable_set_free(inner);
  xpath_variable_set_free(set);
}

// A resolver is asked only for names no set of the chain holds, once per
// miss; what it attaches is then found without asking again.
TEST(VariableSets, ResolverAnswersWhatTheChainLacks) {
  struct Asked {
    QuorvelXPathVariableSet *outer;
    int calls = 0;
    static XPathVariableEntry *resolve(void *data, const char *name) {
      auto *asked = static_cast<Asked *>(data);
      ++asked->calls;
      if (std::strncmp(name, "lazy", 4) != 0) return nullptr;
      XPathVariableEntry *entry = xpath_variable_set_add(asked->outer, name, XPATH_VAR_NUMBER);
      if (entry) entry->value.number = 7;
      return entry;
    }
  };
  QuorvelXPathVariableSet *outer = xpath_variable_set_new();
  QuorvelXPathVariableSet *inner = xpath_variable_set_new();
  ASSERT_TRUE(outer && inner);
  Asked asked{outer};
  outer->resolve = Asked::resolve;
  outer->resolve_data = &asked;
  inner->fallback = outer;
  xpath_variable_set_add(inner, "lazy_local", XPATH_VAR_STRING);
  xpath_variable_set_add(outer, "plain", XPATH_VAR_BOOLEAN);
  EXPECT_EQ(xpath_variable_set_get(inner, "lazy_local")->kind, XPATH_VAR_STRING);
  EXPECT_EQ(xpath_variable_set_get(inner, "plain")->kind, XPATH_VAR_BOOLEAN);
  EXPECT_EQ(asked.calls, 0);
  EXPECT_EQ(xpath_variable_set_get(inner, "lazy_one")->value.number, 7);
  EXPECT_EQ(xpath_variable_set_get(inner, "lazy_one")->value.number, 7);
  EXPECT_EQ(asked.calls, 1);
  EXPECT_EQ(xpath_variable_set_get(inner, "missing"), nullptr);
  EXPECT_EQ(asked.calls, 2);
  xpath_variable_set_free(inner);
  xpath_variable_set_free(outer);
}

// Temporary bindings in an indexed set hide an entry in its place and put it
// back; a new name goes away again; the others keep answering throughout.
TEST(VariableSets, TemporaryBindingsInAnIndexedSet) {
  QuorvelXPathVariableSet *set = xpath_variable_set_new();
  char name[16];
  for (int i = 0; i < 30; ++i) {
    std::snprintf(name, sizeof name, "v%d", i);
    ASSERT_EQ(quorvel_xpath_variable_set_number(set, name, i), 0);
  }
  XPathHiddenVariable hidden, added;
  QuorvelXPathResult *text = xpath_result_new(QUORVEL_XPATH_STRING);
  ASSERT_NE(text, nullptr);
  text->value.string = qv::rt_strdup("s");
  ASSERT_TRUE(xpath_bind_result(set, "v7", text, &hidden));
  QuorvelXPathResult *flag = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  ASSERT_NE(flag, nullptr);
  ASSERT_TRUE(xpath_bind_result(set, "fresh", flag, &added));
  EXPECT_STREQ(xpath_variable_set_get(set, "v7")->value.string, "s");
  EXPECT_NE(xpath_variable_set_get(set, "fresh"), nullptr);
  EXPECT_EQ(xpath_variable_set_get(set, "v8")->value.number, 8);
  xpath_unbind(set, "fresh", &added);
  xpath_unbind(set, "v7", &hidden);
  EXPECT_EQ(set->count, 30u);
  EXPECT_EQ(xpath_variable_set_get(set, "fresh"), nullptr);
  EXPECT_EQ(xpath_variable_set_get(set, "v7")->value.number, 7);
  EXPECT_EQ(set->entries[7], xpath_variable_set_get(set, "v7"));
  xpath_variable_set_free(set);
}

// Scopes opening and closing in an indexed set: the last entry leaves the
// index by itself, and every name still in the set must stay reachable
// through the probe runs it shared (wrapping around the table too), and
// every name gone must be gone. Generated runs checked against a plain
// list; removals from the middle and re-adds of the same name mixed in.
std::string numbered_name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "v%d", n);
  return name;
}

TEST(VariableSets, ScopesClosingKeepEveryProbeRun) {
  std::mt19937 random(20261214);
  for (int run = 0; run < 40; ++run) {
    QuorvelXPathVariableSet *set = xpath_variable_set_new();
    ASSERT_NE(set, nullptr);
    std::vector<std::string> model;
    int next = 0;
    for (int step = 0; step < 600; ++step) {
      unsigned choice = random() % 10;
      if (choice < 6 || model.empty()) {
        // Short names over a small alphabet crowd the slots.
        std::string name = numbered_name(next++ % (20 + run * 5));
        if (xpath_variable_set_get(set, name.c_str())) continue;
        ASSERT_EQ(quorvel_xpath_variable_set_number(set, name.c_str(), step), 0);
        model.push_back(name);
      } else if (choice < 9) {
        ASSERT_EQ(xpath_variable_set_remove(set, model.back().c_str()), 1);
        model.pop_back();
      } else {
        size_t at = random() % model.size();
        ASSERT_EQ(xpath_variable_set_remove(set, model[at].c_str()), 1);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      }
      ASSERT_EQ(set->count, model.size());
      for (size_t i = 0; i < model.size(); ++i) {
        XPathVariableEntry *entry = xpath_variable_set_get(set, model[i].c_str());
        ASSERT_EQ(entry, set->entries[i]) << "run " << run << " step " << step << " name " << model[i];
      }
    }
    for (int i = 0; i < next; ++i) {
      std::string name = numbered_name(i % (20 + run * 5));
      bool present = false;
      for (const std::string &kept : model) present = present || kept == name;
      EXPECT_EQ(xpath_variable_set_get(set, name.c_str()) != nullptr, present) << name;
    }
    xpath_variable_set_free(set);
  }
}

TEST(NamespaceSets, AddLookupAndPairs) {
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_NE(ns, nullptr);
  EXPECT_EQ(quorvel_xpath_ns_set_add(ns, "", "urn:x"), -4);
  EXPECT_EQ(quorvel_xpath_ns_set_add(ns, "p", ""), -4);
  EXPECT_EQ(quorvel_xpath_ns_set_add(ns, "p", nullptr), -4);
  EXPECT_EQ(quorvel_xpath_ns_set_add(nullptr, "p", "urn:x"), -4);
  EXPECT_EQ(quorvel_xpath_ns_set_add(ns, "p", "urn:one"), 0);
  EXPECT_EQ(quorvel_xpath_ns_set_add(ns, "p", "urn:two"), 0);
  EXPECT_EQ(ns->count, 1u);
  EXPECT_STREQ(quorvel_xpath_ns_lookup(ns, "p", 1), "urn:two");
  EXPECT_EQ(quorvel_xpath_ns_lookup(ns, "pq", 1), quorvel_xpath_ns_lookup(ns, "p", 1));  // by length
  EXPECT_EQ(quorvel_xpath_ns_lookup(ns, "p", 0), nullptr);
  quorvel_xpath_ns_set_free(ns);

  const char *good[] = {"a", "urn:a", "b", "urn:b"};
  QuorvelXPathNamespaceSet *pairs = quorvel_xpath_ns_set_new_from_pairs(good, 2);
  ASSERT_NE(pairs, nullptr);
  EXPECT_STREQ(quorvel_xpath_ns_lookup(pairs, "b", 1), "urn:b");
  quorvel_xpath_ns_set_free(pairs);
  const char *empty_uri[] = {"a", "urn:a", "b", ""};
  EXPECT_EQ(quorvel_xpath_ns_set_new_from_pairs(empty_uri, 2), nullptr);
  EXPECT_EQ(quorvel_xpath_ns_set_new_from_pairs(good, 0), nullptr);
  EXPECT_EQ(quorvel_xpath_ns_set_new_from_pairs(nullptr, 1), nullptr);
}

const char *kNsDoc = "<r xmlns:q='urn:x'><q:a>1</q:a><q:a>2</q:a><a>3</a></r>";

TEST(EvaluationWithBindings, EveryEntryPoint) {
  xptest::DocPtr doc = xptest::parse(kNsDoc);
  const char *pairs[] = {"z", "urn:x"};
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "n", 2), 0);
  QuorvelElement *root = xptest::element_named(doc.get(), "r");
  QuorvelNode *r = xptest::node_of(root);

  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval_ns(doc.get(), nullptr, "count(//z:a)", ns)), "2");
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval_ns(doc.get(), r, "count(z:a)", ns)), "2");
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval_with_vars(doc.get(), "$n * 3", vars)), "6");
  EXPECT_EQ(show(doc.get(), quorvel_xpath_eval_with_vars_context(doc.get(), r, "data(a[1]) + $n", vars)), "5");

  QuorvelXPathCompiled *c = quorvel_xpath_compile("count(z:a) + $n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(show(doc.get(), quorvel_xpath_compiled_eval_ns_vars(c, doc.get(), r, ns, vars)), "4");
  // Without the namespace set z is bound nowhere: a static error.
  EXPECT_EQ(quorvel_xpath_compiled_eval_vars(c, doc.get(), r, vars), nullptr);
  EXPECT_EQ(std::string(quorvel_document_last_error(doc.get())).substr(0, 8), "XPST0081");
  EXPECT_EQ(quorvel_xpath_compiled_eval_ns(c, doc.get(), r, ns), nullptr);      // $n unbound
  EXPECT_NE(std::strstr(quorvel_document_last_error(doc.get()), "n"), nullptr);
  EXPECT_EQ(quorvel_xpath_compiled_eval_ns_vars(nullptr, doc.get(), r, ns, vars), nullptr);
  EXPECT_EQ(quorvel_xpath_compiled_eval_ns_vars(c, nullptr, r, ns, vars), nullptr);
  quorvel_xpath_compiled_free(c);

  // The processor entry: position passed through, size 0 read as 1.
  QuorvelXPathCompiled *pos = quorvel_xpath_compile("position() * 10 + last()");
  EXPECT_EQ(show(doc.get(), quorvel_xpath_compiled_eval_ctx(pos, doc.get(), r, nullptr, nullptr, 3, 0)), "31");
  EXPECT_EQ(show(doc.get(), quorvel_xpath_compiled_eval_ctx(pos, doc.get(), r, ns, vars, 2, 5)), "25");
  quorvel_xpath_compiled_free(pos);

  // A syntax error of a one-shot entry goes to the thread's last-error text.
  std::strcpy(doc->error_text, "before");
  EXPECT_EQ(quorvel_xpath_eval_with_vars(doc.get(), "1 +", vars), nullptr);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "before");
  EXPECT_NE(std::strlen(quorvel_last_error()), 0u);
  EXPECT_EQ(quorvel_xpath_eval_ns(nullptr, nullptr, "1", ns), nullptr);
  EXPECT_EQ(quorvel_xpath_eval_with_vars(doc.get(), nullptr, vars), nullptr);

  quorvel_xpath_variable_set_free(vars);
  quorvel_xpath_ns_set_free(ns);
}

// An integer variable is an xs:integer of every digit: a double would make
// 2^53 + 1 the same as 2^53 and fail "instance of xs:integer".
TEST(EvaluationWithBindings, IntegerVariablesKeepTypeAndDigits) {
  xptest::DocPtr doc = xptest::parse("<r><a>1</a></r>");
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_integer(vars, "big", 9007199254740993LL), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_integer(vars, "min", INT64_MIN), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_integer(vars, "two", 2), 0);
  const formstest::Case cases[] = {
      {"string($big)", "9007199254740993"},
      {"$big instance of xs:integer", "true"},
      {"$big - 9007199254740992", "1"},
      {"$big idiv 3", "3002399751580331"},
      {"string($min)", "-9223372036854775808"},
      {"$two * 3", "6"},
      {"$two div 4", "0.5"},
      {"(10, 20, 30)[$two]", "N20"},  // an item of a sequence, its type shown
      {"//a[$two - 1]", "<a>"},
      {"sum(($two, 1))", "3"},
  };
  for (const auto &c : cases) EXPECT_EQ(formstest::eval(doc.get(), c.expression, vars), c.expected) << c.expression;
  // Rebinding keeps one entry; another kind under the name is refused.
  ASSERT_EQ(quorvel_xpath_variable_set_integer(vars, "two", 5), 0);
  EXPECT_EQ(formstest::eval(doc.get(), "$two + 1", vars), "6");
  ASSERT_EQ(quorvel_xpath_variable_set_boolean(vars, "b", 1), 0);
  EXPECT_EQ(quorvel_xpath_variable_set_integer(vars, "b", 1), -1);
  EXPECT_EQ(quorvel_xpath_variable_set_integer(nullptr, "x", 1), -4);
  EXPECT_EQ(quorvel_xpath_variable_set_integer(vars, nullptr, 1), -4);
  quorvel_xpath_variable_set_free(vars);
}

TEST(BindingSetsAllocFailure, EveryConstructorAndSetter) {
  long points = qvtest::run_with_alloc_failures([](long) {
    QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
    if (vars != nullptr) {
      for (int i = 0; i < 10; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "v%d", i);
        int status = quorvel_xpath_variable_set_string(vars, name, "text");
        EXPECT_TRUE(status == 0 || status == -1);
        name[0] = 'i';
        status = quorvel_xpath_variable_set_integer(vars, name, i);
        EXPECT_TRUE(status == 0 || status == -1);
      }
      quorvel_xpath_variable_set_free(vars);
    }
    const char *pairs[] = {"a", "urn:a", "b", "urn:b"};
    quorvel_xpath_ns_set_free(quorvel_xpath_ns_set_new_from_pairs(pairs, 1));
    if (QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new()) {
      int first = quorvel_xpath_ns_set_add(ns, "p", "urn:1");
      int second = quorvel_xpath_ns_set_add(ns, "p", "urn:2");
      if (first == 0) {
        EXPECT_STREQ(quorvel_xpath_ns_lookup(ns, "p", 1), second == 0 ? "urn:2" : "urn:1");
      }
      quorvel_xpath_ns_set_free(ns);
    }
  });
  EXPECT_GT(points, 10);
}

}  // namespace

// A Schematron run: every active pattern's rules are evaluated on the
// instance, each selected node is checked by the first rule of the pattern
// that selects it, and each firing is written into an SVRL report.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/records/document.h"
#include "core/errors/last_error.h"
#include "schema/schematron/sch_run.h"
#include "schema/schematron/sch_run_state.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/conversions.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/eval/user_functions.h"

namespace {

constexpr const char *kSvrlNamespace = "http://purl.oclc.org/dsdl/svrl";

// The nodes already taken by a rule of the pattern: a set of addresses with
// open addressing, doubling from 16.
class HandledSet {
 public:
  HandledSet() = default;
  ~HandledSet() { qv::rt_free(slots_); }
  HandledSet(const HandledSet &) = delete;
  HandledSet &operator=(const HandledSet &) = delete;

  bool contains(const QuorvelNode *node) const {
    if (slots_ == nullptr) return false;
    for (uint64_t i = hash(node) & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      if (slots_[i] == node) return true;
      if (slots_[i] == nullptr) return false;
    }
  }
  // False when the set cannot grow: the node is then not recorded.
  bool add(const QuorvelNode *node) {
    if ((count_ + 1) * 2 > capacity_ && !grow()) return false;
    place(slots_, capacity_, node);
    ++count_;
    return true;
  }
  void clear() {
    qv::rt_free(slots_);
    slots_ = nullptr;
    count_ = capacity_ = 0;
  }

 private:
  static uint64_t hash(const QuorvelNode *node) {
    auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
    return (value >> 4) * 0x9E3779B97F4A7C15ull >> 16;
  }
  static void place(const QuorvelNode **slots, uint64_t capacity, const QuorvelNode *node) {
    uint64_t i = hash(node) & (capacity - 1);
    while (slots[i] != nullptr) i = (i + 1) & (capacity - 1);
    slots[i] = node;
  }
  bool grow() {
    const uint64_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    auto *slots = static_cast<const QuorvelNode **>(qv::rt_calloc(capacity, sizeof(QuorvelNode *)));
    if (slots == nullptr) return false;
    for (uint64_t i = 0; i < capacity_; ++i)
      if (slots_[i] != nullptr) place(slots, capacity, slots_[i]);
    qv::rt_free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  const QuorvelNode **slots_ = nullptr;
  uint64_t count_ = 0;
  uint64_t capacity_ = 0;
};

struct RunState {
  const QuorvelSchematron *schema;
  QuorvelDocument *instance;
  QuorvelElement *report_root;
  uint64_t failed;
  bool complete;
  qv::SchSimpleContexts simple;
  SchematronKeyContext *functions;  // what key() and current() read; NULL when neither is registered
};

QuorvelDocument *new_report(QuorvelElement **root) {
  QuorvelDocument *report = quorvel_document_create_with_arena_size(65536);
  if (report == nullptr) return nullptr;
  QuorvelElement *element = quorvel_element_create(report, "svrl:schematron-output");
  if (element == nullptr || quorvel_document_set_root_ex(report, element, root) != QUORVEL_OK ||
      quorvel_element_set_attribute(*root, "xmlns:svrl", kSvrlNamespace) != QUORVEL_OK) {
    quorvel_document_free(report);
    return nullptr;
  }
  return report;
}

// Whether the test holds; a failed evaluation holds for nothing.
bool test_holds(QuorvelXPathResult *result) {
  if (result == nullptr) return false;
  if (result->kind == QUORVEL_XPATH_NUMBER) return result->value.number != 0 && !std::isnan(result->value.number);
  return xpath_to_boolean(result) != 0;
}

void record_firing(RunState &run, const SchematronAssertion &assertion, QuorvelNode *selected,
                   QuorvelNode *context) {
  QuorvelElement *firing = quorvel_element_create_child(
      run.report_root, assertion.kind == 0 ? "svrl:failed-assert" : "svrl:successful-report");
  if (firing == nullptr) {
    run.complete = false;
    return;
  }
  const char *test = assertion.shown != nullptr ? assertion.shown : assertion.test;
  if (quorvel_element_set_attribute(firing, "test", test) != QUORVEL_OK) run.complete = false;
  char *location = qv::sch_location(selected);
  if (location != nullptr && quorvel_element_set_attribute(firing, "location", location) != QUORVEL_OK)
    run.complete = false;
  quorvel_free_string(location);
  QuorvelElement *text = quorvel_element_create_child(firing, "svrl:text");
  const char *message = assertion.message != nullptr ? assertion.message : "";
  char *filled = nullptr;
  if (qv::sch_message_has_expressions(message)) {
    filled = qv::sch_message_fill(message, run.instance, context, run.schema->namespaces);
    if (filled == nullptr) run.complete = false;
    message = filled != nullptr ? filled : "";
  }
  if (text == nullptr || quorvel_element_set_text(text, message) != QUORVEL_OK) run.complete = false;
  qv::rt_free(filled);
  for (uint64_t i = 0; i < assertion.diagnostic_count; ++i) {
    const SchematronDiagnostic &diagnostic = assertion.diagnostics[i];
    QuorvelElement *reference = quorvel_element_create_child(firing, "svrl:diagnostic-reference");
    if (reference == nullptr ||
        quorvel_element_set_attribute(reference, "diagnostic", diagnostic.id) != QUORVEL_OK) {
      run.complete = false;
      continue;
    }
    char *filled_text = nullptr;
    const char *shown = diagnostic.message;
    if (qv::sch_message_has_expressions(shown)) {
      filled_text = qv::sch_message_fill(shown, run.instance, context, run.schema->namespaces);
      if (filled_text == nullptr) run.complete = false;
      shown = filled_text != nullptr ? filled_text : "";
    }
    if (quorvel_element_set_text(reference, shown) != QUORVEL_OK) run.complete = false;
    qv::rt_free(filled_text);
  }
}

// The node the tests of a rule run at for a selected node of the given kind.
QuorvelNode *assertion_context(QuorvelDocument *instance, QuorvelNode *node, int kind) {
  if (kind == QUORVEL_XPATH_ITEM_ELEMENT) return node;
  if (kind == QUORVEL_XPATH_ITEM_TEXT || node->kind == QUORVEL_NODE_COMMENT || node->kind == QUORVEL_NODE_PI ||
      node->kind == QUORVEL_NODE_ENTITY_REF) {
    if (QuorvelNode *parent = quorvel_node_parent(node)) return parent;
  }
  QuorvelNode *document_node = quorvel_document_get_node(instance);
  return document_node != nullptr ? document_node : &document_root_element(instance)->header;
}

// The rule's tests compiled once for all its nodes, evaluated in one
// context prepared once and reset for each node. A test that does not
// compile stays NULL and is evaluated from its text at each node, so that
// its failure is reported where every failed evaluation is (the document's
// error text); the thread's last-error text is left as it was.
class CompiledTests {
 public:
  CompiledTests(const SchematronRule &rule, QuorvelDocument *instance, QuorvelXPathNamespaceSet *namespaces)
      : rule_(rule), namespaces_(namespaces) {
    if (rule.assertion_count == 0 || !xpath_context_build(&fresh_, instance, nullptr)) return;
    fresh_.namespaces = namespaces;
    tests_ = static_cast<QuorvelXPathCompiled **>(qv::rt_calloc(rule.assertion_count, sizeof(QuorvelXPathCompiled *)));
    if (tests_ == nullptr) return;
    qv::LastErrorSnapshot saved;
    qv::save_last_error(&saved);
    bool refused = false;
    for (uint64_t a = 0; a < rule.assertion_count; ++a) {
      tests_[a] = quorvel_xpath_compile(rule.assertions[a].test);
      refused = refused || tests_[a] == nullptr;
    }
    if (refused) qv::restore_last_error(saved);
    std::memcpy(static_cast<void *>(&ctx_), &fresh_, sizeof ctx_);
  }
  ~CompiledTests() {
    xpath_context_cleanup(&ctx_);
    if (tests_ != nullptr)
      for (uint64_t a = 0; a < rule_.assertion_count; ++a) quorvel_xpath_compiled_free(tests_[a]);
    qv::rt_free(tests_);
  }
  CompiledTests(const CompiledTests &) = delete;
  CompiledTests &operator=(const CompiledTests &) = delete;

  QuorvelXPathResult *evaluate(QuorvelDocument *instance, QuorvelNode *context, uint64_t index) {
    if (tests_ == nullptr || tests_[index] == nullptr)
      return quorvel_xpath_eval_ns(instance, context, rule_.assertions[index].test, namespaces_);
    // What an evaluation leaves in the context (documents it opened, nodes
    // it constructed) is released before the next one starts afresh.
    if (ctx_.opened_count != 0 || ctx_.constructor_count != 0 || ctx_.query_namespace_count != 0)
      xpath_context_cleanup(&ctx_);
    if (ctx_.registry == nullptr) std::memcpy(static_cast<void *>(&ctx_), &fresh_, sizeof ctx_);
    // The fields an evaluation reads at its start; it restores the others.
    ctx_.context_node = context;
    ctx_.position = 1;
    ctx_.size = 1;
    ctx_.message[0] = '\0';
    ctx_.error_code[0] = '\0';
    ctx_.context_item = nullptr;
    ctx_.function_data = nullptr;
    ctx_.depth = 0;
    xpath_context_set_language(&ctx_, static_cast<XPathLanguage>(tests_[index]->language));
    return xpath_context_run(&ctx_, tests_[index]->tree);
  }

 private:
  const SchematronRule &rule_;
  QuorvelXPathNamespaceSet *namespaces_;
  QuorvelXPathCompiled **tests_ = nullptr;
  XPathEvalContext fresh_{};  // as built, owning nothing
  XPathEvalContext ctx_{};
};

void check_node(RunState &run, const SchematronRule &rule, CompiledTests &tests, QuorvelNode *node, int kind) {
  QuorvelNode *context = assertion_context(run.instance, node, kind);
  if (run.functions != nullptr) run.functions->current = context;
  for (uint64_t a = 0; a < rule.assertion_count; ++a) {
    const SchematronAssertion &assertion = rule.assertions[a];
    QuorvelXPathResult *outcome = tests.evaluate(run.instance, context, a);
    const bool holds = test_holds(outcome);
    xpath_result_free(outcome);
    if (holds == (assertion.kind == 0)) continue;
    if (assertion.kind == 0) ++run.failed;
    record_firing(run, assertion, node, context);
  }
}

// A node already taken by an earlier rule of the pattern is passed over;
// otherwise it is recorded (when `record`) and checked.
bool take(HandledSet &handled, QuorvelNode *node, bool record) {
  if (handled.contains(node)) return false;
  if (record) (void)handled.add(node);
  return true;
}

void run_rule(RunState &run, const SchematronRule &rule, HandledSet &handled, bool record) {
  if (const qv::SchSimpleRule *simple = qv::sch_simple_context_of(run.simple, &rule)) {
    CompiledTests tests(rule, run.instance, run.schema->namespaces);
    for (uint64_t i = 0; i < simple->count; ++i)
      if (take(handled, simple->nodes[i], record))
        check_node(run, rule, tests, simple->nodes[i], QUORVEL_XPATH_ITEM_ELEMENT);
    return;
  }
  QuorvelXPathResult *selected = quorvel_xpath_eval_ns(run.instance, nullptr, rule.context, run.schema->namespaces);
  if (selected == nullptr || quorvel_xpath_result_type(selected) != QUORVEL_XPATH_NODESET) {
    xpath_result_free(selected);
    return;
  }
  CompiledTests tests(rule, run.instance, run.schema->namespaces);
  const size_t count = quorvel_xpath_result_count(selected);
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(selected, i);
    if (node != nullptr && take(handled, node, record))
      check_node(run, rule, tests, node, quorvel_xpath_result_node_kind(selected, i));
  }
  xpath_result_free(selected);
}

// Whether an expression of an active rule may call current(): a test or a
// message naming it (a let value is already part of the tests).
bool calls_current(const QuorvelSchematron *schema) {
  for (uint64_t p = 0; p < schema->pattern_count; ++p) {
    const SchematronPattern &pattern = schema->patterns[p];
    if (pattern.active == 0) continue;
    for (uint64_t r = 0; r < pattern.rule_count; ++r)
      for (uint64_t a = 0; a < pattern.rules[r].assertion_count; ++a) {
        const SchematronAssertion &assertion = pattern.rules[r].assertions[a];
        if (std::strstr(assertion.test, "current") != nullptr ||
            (assertion.message != nullptr && std::strstr(assertion.message, "current") != nullptr))
          return true;
      }
  }
  return false;
}

void run_patterns(RunState &run) {
  HandledSet handled;
  for (uint64_t p = 0; p < run.schema->pattern_count; ++p) {
    const SchematronPattern &pattern = run.schema->patterns[p];
    if (pattern.active == 0) continue;
    for (uint64_t r = 0; r < pattern.rule_count; ++r) {
      // The last rule needs no record: no later rule of the pattern looks.
      run_rule(run, pattern.rules[r], handled, r + 1 < pattern.rule_count);
    }
    handled.clear();
  }
}

}  // namespace

namespace qv {

QuorvelDocument *sch_run(const QuorvelSchematron *schema, QuorvelDocument *instance, uint64_t *failed,
                         bool *complete) {
  *failed = 0;
  *complete = false;
  RunState run{schema, instance, nullptr, 0, true, {}, nullptr};
  QuorvelDocument *report = new_report(&run.report_root);
  if (report == nullptr) return nullptr;
  const unsigned long failures_before = failed_allocations();
  SchFragmentList fragments;
  if (!sch_link_fragments(schema, instance, fragments)) run.complete = false;
  sch_simple_contexts_collect(schema, instance, run.simple);
  // key() and current() are registered for the run only when the schema
  // has keys or may call current(): the document's registry is rebuilt
  // for them, before the run and after it.
  SchematronKeyContext keys{schema, instance, nullptr, &run.simple, nullptr};
  if (schema->key_count > 0 || calls_current(schema)) {
    if (schema->key_count > 0)
      keys.tables = static_cast<SchematronKeyTable **>(rt_calloc(schema->key_count, sizeof(SchematronKeyTable *)));
    if (schema->key_count == 0 || keys.tables != nullptr) {
      instance->key_context = &keys;
      xpath_document_drop_registry(instance);
      run.functions = &keys;
    } else {
      run.complete = false;
    }
  }
  run_patterns(run);
  sch_simple_contexts_free(run.simple);
  if (run.functions != nullptr) {
    instance->key_context = nullptr;
    xpath_document_drop_registry(instance);
    if (keys.tables != nullptr)
      for (uint64_t i = 0; i < schema->key_count; ++i) sch_key_table_free(keys.tables[i]);
    rt_free(keys.tables);
  }
  sch_unlink_fragments(instance, fragments);
  // Memory that ran out anywhere in the run may have hidden a firing.
  if (failed_allocations() != failures_before) run.complete = false;
  *failed = run.failed;
  *complete = run.complete;
  return report;
}

}  // namespace qv

extern "C" {

QUORVEL_API QuorvelDocument *quorvel_schematron_validate(QuorvelSchematron *schema, QuorvelDocument *doc) {
  if (schema == nullptr || doc == nullptr) return nullptr;
  uint64_t failed = 0;
  bool complete = false;
  return qv::sch_run(schema, doc, &failed, &complete);
}

QUORVEL_API int quorvel_schematron_valid(QuorvelSchematron *schema, QuorvelDocument *doc) {
  if (schema == nullptr || doc == nullptr) return 0;
  uint64_t failed = 0;
  bool complete = false;
  QuorvelDocument *report = qv::sch_run(schema, doc, &failed, &complete);
  if (report == nullptr) return 0;
  quorvel_document_free(report);
  return failed == 0 && complete ? 1 : 0;
}

}  // extern "C"

// The lone child step read for its string value.
#include "xpath/eval/child_step_text.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "xpath/context/axes.h"
#include "xpath/values/carrier_text.h"

namespace {

// The second text wins when present; otherwise the test's main text is the name.
const char *test_local_name(const XPathAstNode *test) {
  return test->second_text != nullptr ? test->second_text : test->text;
}

// A missing URI and an empty one both mean no namespace. The cast is there because the getter
// takes a non-const element.
bool in_no_namespace(const QuorvelElement *element) {
  const char *uri = quorvel_element_get_namespace_uri(const_cast<QuorvelElement *>(element));
  return uri == nullptr || uri[0] == '\0';
}

}  // namespace

// Having the name test as the sole child rules out predicates, and the step text must be absent or
// exactly "child".
const XPathAstNode *xpath_lone_child_name_test(const XPathAstNode *step) {
  if (step == nullptr || step->kind != XPATH_AST_STEP || step->child_count != 1) return nullptr;
  const XPathAstNode *test = step->children[0];
  if (test == nullptr || test->kind != XPATH_AST_NAME_TEST || test->prefix != nullptr ||
      test->axis != XPATH_AXIS_CHILD || (step->text != nullptr && std::strcmp(step->text, "child") != 0))
    return nullptr;
  const char *local = test_local_name(test);
  // A name that still contains a colon is refused even though `prefix` is NULL, because it could
  // not equal a bare local name.
  if (local == nullptr || std::strchr(local, ':') != nullptr) return nullptr;
  return test;
}

bool xpath_child_step_text(XPathEvalContext *ctx, const XPathAstNode *step, const QuorvelNode *context, char **out) {
  if (context == nullptr || context->kind != QUORVEL_NODE_ELEMENT) return false;
  const XPathAstNode *test = xpath_lone_child_name_test(step);
  if (test == nullptr) return false;
  const char *local = test_local_name(test);
  // Compares local names first, so the fuller test runs only on likely children. For the step `a`
  // over children b, a, a, the second child answers if it passes and the third is never visited; a
  // namesake that fails the test is skipped and the search goes on.
  for (QuorvelElement *child = element_first_child_element(reinterpret_cast<const QuorvelElement *>(context));
       child != nullptr; child = element_next_element(child)) {
    const char *name = element_local_name(child);
    if (name == nullptr || std::strcmp(name, local) != 0) continue;
    if (ctx != nullptr ? matches_node_test(ctx, &child->header, test) != 0 : in_no_namespace(child)) {
      *out = get_node_text(&child->header);
      return true;
    }
  }
  *out = qv::rt_strdup("");
  // Finding no match still counts as an answer, so callers must check *out for NULL separately
  // from the return value.
  return true;
}

// Function-call dispatch: position() and last() from the context, then the
// registry by the name as written, then by the local part when the prefix is
// bound to one of the namespaces whose functions the registry holds (by the
// library's own prefix for the EXSLT strings, sets and math namespaces).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/growable_array.h"

#include "xpath/front/ast.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"
#include "xpath/context/language_rules.h"
#include "xpath/eval/function_lookup.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/result.h"

namespace {

constexpr std::string_view kFunctionsNs = "http://www.w3.org/2005/xpath-functions";
constexpr std::string_view kSchemaNs = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view kMathNs = "http://www.w3.org/2005/xpath-functions/math";
constexpr std::string_view kMapNs = "http://www.w3.org/2005/xpath-functions/map";
constexpr std::string_view kArrayNs = "http://www.w3.org/2005/xpath-functions/array";
constexpr std::string_view kErrorsNs = "http://www.w3.org/2005/xqt-errors";

struct PreboundPrefix {
  std::string_view prefix;
  std::string_view uri;
};
constexpr PreboundPrefix kPrebound[] = {
    {"fn", kFunctionsNs}, {"xs", kSchemaNs},     {"math", kMathNs},
    {"map", kMapNs},      {"array", kArrayNs}, {"err", kErrorsNs},
};

// Namespaces whose functions are registered under their local names.
constexpr std::string_view kAcceptedNs[] = {
    kFunctionsNs,
    kMathNs,
    kMapNs,
    kArrayNs,
    kSchemaNs,
    "http://exslt.org/common",
    "http://exslt.org/sets",
    "http://exslt.org/strings",
    "http://exslt.org/math",
    "http://exslt.org/dates-and-times",
    "http://exslt.org/regular-expressions",
    "http://exslt.org/dynamic",
    "http://www.w3.org/1999/XSL/Transform",
    "http://xmlsoft.org/XSLT/namespace",
};

// EXSLT namespaces whose functions are registered under a prefixed name:
// a call through any prefix bound to one reaches that entry only, never a
// standard function of the same local name (str:tokenize, not tokenize).
struct PrefixedNamespace {
  std::string_view uri;
  std::string_view prefix;
  std::string_view own_prefix = {};  // tried first: names shared with a standard namespace
};
constexpr PrefixedNamespace kPrefixedNs[] = {
    {"http://exslt.org/strings", "str"},
    {"http://exslt.org/sets", "set"},
    {"http://exslt.org/math", "math", "exslt-math"},
    {"http://exslt.org/dates-and-times", "date"},
    {"http://exslt.org/dynamic", "dyn"},
    {"http://exslt.org/regular-expressions", "regexp"},
    {"http://exslt.org/common", "exslt"},
};

// The standard namespaces whose functions are registered under the
// recommendation's own prefix (math:sqrt, map:get, array:size, xs:date): a
// call through any prefix bound to one reaches that entry or none, never a
// function of the same local name in another namespace (array:count is not
// fn:count).
constexpr PrefixedNamespace kStandardPrefixedNs[] = {
    {kMathNs, "math"},
    {kMapNs, "map"},
    {kArrayNs, "array"},
    {kSchemaNs, "xs"},
};

const char *resolve_call_prefix(XPathEvalContext *ctx, std::string_view prefix) {
  const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, prefix.data(), prefix.size());
  if (uri != nullptr) return uri;
  for (const PreboundPrefix &p : kPrebound)
    if (p.prefix == prefix) return p.uri.data();
  return nullptr;
}

bool accepted_namespace(const char *uri) {
  for (std::string_view ns : kAcceptedNs)
    if (ns == uri) return true;
  return false;
}

const XPathFunctionEntry *find_under(XPathEvalContext *ctx, std::string_view prefix, const char *local) {
  char prefixed[160];
  std::snprintf(prefixed, sizeof prefixed, "%.*s:%.127s", static_cast<int>(prefix.size()), prefix.data(), local);
  return xpath_function_registry_get(ctx->registry, prefixed);
}

const XPathFunctionEntry *find_prefixed(XPathEvalContext *ctx, const PrefixedNamespace &ns, const char *local) {
  const XPathFunctionEntry *entry = ns.own_prefix.empty() ? nullptr : find_under(ctx, ns.own_prefix, local);
  return entry != nullptr ? entry : find_under(ctx, ns.prefix, local);
}

// A call through a prefix the expression binds to one of the EXSLT
// namespaces above reaches that namespace's function before any entry of
// the same written name (math:sin bound to EXSLT math is not the standard
// math:sin). NULL when the prefix is bound otherwise or not at all.
const XPathFunctionEntry *find_bound_exslt(XPathEvalContext *ctx, const char *name) {
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr || colon[1] == '\0' || ctx->namespaces == nullptr) return nullptr;
  const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, name, static_cast<size_t>(colon - name));
  if (uri == nullptr) return nullptr;
  for (const PrefixedNamespace &ns : kPrefixedNs)
    if (ns.uri == uri) return find_prefixed(ctx, ns, colon + 1);
  return nullptr;
}

// The entry for a prefixed name whose prefix is bound to an accepted
// namespace, looked up by its local part (cut to 127 bytes).
const XPathFunctionEntry *find_by_namespace(XPathEvalContext *ctx, const char *name) {
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr || colon[1] == '\0') return nullptr;
  const char *uri = resolve_call_prefix(ctx, std::string_view(name, colon - name));
  if (uri == nullptr || !accepted_namespace(uri)) return nullptr;
  for (const PrefixedNamespace &ns : kPrefixedNs) {
    if (ns.uri != uri) continue;
    return find_prefixed(ctx, ns, colon + 1);
  }
  for (const PrefixedNamespace &ns : kStandardPrefixedNs)
    if (ns.uri == uri) return find_prefixed(ctx, ns, colon + 1);
  char local[128];
  size_t length = std::strlen(colon + 1);
  if (length >= sizeof local) length = sizeof local - 1;
  std::memcpy(local, colon + 1, length);
  local[length] = '\0';
  return xpath_function_registry_get(ctx->registry, local);
}

QuorvelXPathResult *number_result(double value) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NUMBER);
  if (result != nullptr) result->value.number = value;
  return result;
}

// XPST0017: no function of this name and arity; for a known name, the
// arities it takes.
void unknown_function(XPathEvalContext *ctx, const char *name, size_t count, const XPathFunctionEntry *entry) {
  int low = entry == nullptr || entry->min_args < 0 ? 0 : entry->min_args;
  int high = entry == nullptr ? 0 : entry->max_args;
  if (entry == nullptr)
    xpath_context_error(ctx, "XPST0017: Unknown function %s#%zu", name, count);
  else if (high < 0)
    xpath_context_error(ctx, "XPST0017: Unknown function %s#%zu (%s takes %d or more arguments)", name, count, name,
                        low);
  else if (low == high)
    xpath_context_error(ctx, "XPST0017: Unknown function %s#%zu (%s takes %d argument%s)", name, count, name, low,
                        low == 1 ? "" : "s");
  else
    xpath_context_error(ctx, "XPST0017: Unknown function %s#%zu (%s takes %d to %d arguments)", name, count, name,
                        low, high);
  std::memcpy(ctx->error_code, "XPST0017", 9);
}

// A function name whose prefix is bound nowhere: neither one of the
// prefixes every expression knows (the standard ones, the library's EXSLT
// prefixes, local) nor one the context binds.
}  // namespace

bool xpath_prefix_unbound(XPathEvalContext *ctx, const char *name) {
  if (name[0] == '{' || (name[0] == 'Q' && name[1] == '{')) return false;
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr || colon == name) return false;
  const std::string_view prefix(name, static_cast<size_t>(colon - name));
  for (const PreboundPrefix &bound : kPrebound)
    if (bound.prefix == prefix) return false;
  // The library's own EXSLT prefixes, and XQuery's predeclared local.
  for (const PrefixedNamespace &ns : kPrefixedNs)
    if (ns.prefix == prefix) return false;
  if (prefix == "local") return false;
  return xpath_expr_prefix_uri(ctx, name, prefix.size()) == nullptr;
}

namespace {

// A static error the recommendation names for the node, or none: a
// comparison chained without parentheses under the XPath 2.0 and later
// grammar (XPST0003).
bool refuse_chained_comparison(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->kind != XPATH_AST_OPERATOR || !node->chained_comparison || !xpath_typed_rules(ctx)) return false;
  xpath_context_error(ctx, "XPST0003: a comparison cannot be the operand of another without parentheses");
  std::memcpy(ctx->error_code, "XPST0003", 9);
  return true;
}

}  // namespace

bool xpath_check_function_calls(XPathEvalContext *ctx, const XPathAstNode *tree) {
  if (ctx == nullptr || tree == nullptr || ctx->registry == nullptr) return true;
  qv::GrowableArray<const XPathAstNode *, 32> pending;
  if (!pending.push(tree)) return true;  // no memory: the calls are checked when made
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop();
    for (uint64_t i = 0; i < node->child_count; ++i)
      if (node->children[i] != nullptr && !pending.push(node->children[i])) return true;
    if (refuse_chained_comparison(ctx, node)) return false;
    if (node->text == nullptr) continue;
    const char *name = node->text;
    size_t count = node->child_count;
    char referenced[400];
    if (node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_NAMED_FUNCTION_REF) {
      // name#arity names a function as a call of that many arguments does.
      const char *hash = std::strrchr(name, '#');
      const size_t length = hash != nullptr ? static_cast<size_t>(hash - name) : 0;
      if (length == 0 || length >= sizeof referenced) continue;
      std::memcpy(referenced, name, length);
      referenced[length] = '\0';
      name = referenced;
      std::from_chars(hash + 1, hash + std::strlen(hash), count);
    } else if (node->kind != XPATH_AST_FUNCTION_CALL) {
      continue;
    }
    if (count == 0 && (std::strcmp(name, "position") == 0 || std::strcmp(name, "last") == 0)) continue;
    const XPathFunctionEntry *entry = xpath_find_function(ctx, name);
    if (entry != nullptr && count >= static_cast<size_t>(entry->min_args < 0 ? 0 : entry->min_args) &&
        (entry->max_args < 0 || count <= static_cast<size_t>(entry->max_args)))
      continue;
    if (entry == nullptr && xpath_prefix_unbound(ctx, name)) {
      xpath_context_error(ctx, "XPST0081: The prefix of the function name %s is not bound to a namespace", name);
      std::memcpy(ctx->error_code, "XPST0081", 9);
      return false;
    }
    unknown_function(ctx, name, count, entry);
    return false;
  }
  return true;
}

namespace {

// An expanded name `{uri}local` (how the parser keeps `Q{uri}local`; the
// `Q` form is taken too): the namespace is given, not a prefix. NULL for
// a namespace no built-in function lives in.
const XPathFunctionEntry *find_expanded(XPathEvalContext *ctx, const char *name) {
  if (name[0] == 'Q') ++name;
  const char *close = std::strchr(name, '}');
  if (close == nullptr || close[1] == '\0') return nullptr;
  const std::string_view uri(name + 1, static_cast<size_t>(close - name - 1));
  for (const PrefixedNamespace &ns : kPrefixedNs)
    if (ns.uri == uri) return find_prefixed(ctx, ns, close + 1);
  for (const PrefixedNamespace &ns : kStandardPrefixedNs)
    if (ns.uri == uri) return find_prefixed(ctx, ns, close + 1);
  return uri == kFunctionsNs ? xpath_function_registry_get(ctx->registry, close + 1) : nullptr;
}

// A function registered under its expanded name "{uri}local" (a
// stylesheet's own), reached through a prefix bound in the expression or
// through Q{uri}local.
const XPathFunctionEntry *find_by_expanded_key(XPathEvalContext *ctx, const char *name) {
  if (name[0] == 'Q' && name[1] == '{') return xpath_function_registry_get(ctx->registry, name + 1);
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr || colon == name || name[0] == '{') return nullptr;
  const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, name, static_cast<size_t>(colon - name));
  if (uri == nullptr || *uri == '\0') return nullptr;
  char key[512];
  const int length = std::snprintf(key, sizeof key, "{%s}%s", uri, colon + 1);
  if (length < 0 || static_cast<size_t>(length) >= sizeof key) return nullptr;
  return xpath_function_registry_get(ctx->registry, key);
}

}  // namespace

const XPathFunctionEntry *xpath_find_function(XPathEvalContext *ctx, const char *name) {
  if (ctx == nullptr || name == nullptr || ctx->registry == nullptr) return nullptr;
  const bool expanded = name[0] == '{' || (name[0] == 'Q' && name[1] == '{');
  // A function registered under its expanded name (a stylesheet's or a
  // query's own) is found as written.
  const XPathFunctionEntry *entry = expanded ? nullptr : find_bound_exslt(ctx, name);
  if (entry == nullptr) entry = xpath_function_registry_get(ctx->registry, name);
  if (entry == nullptr) entry = expanded ? find_expanded(ctx, name) : find_by_namespace(ctx, name);
  if (entry == nullptr) entry = find_by_expanded_key(ctx, name);
  return entry;
}

namespace {

// The standard functions whose form of that many arguments takes the
// context item as an argument left out (F&O 3.1 §1.5).
struct FocusForm {
  std::string_view name;
  size_t arity;
};
constexpr FocusForm kFocusForms[] = {
    {"string", 0},      {"string-length", 0}, {"normalize-space", 0}, {"number", 0},       {"name", 0},
    {"local-name", 0},  {"namespace-uri", 0}, {"root", 0},            {"base-uri", 0},     {"document-uri", 0},
    {"data", 0},        {"generate-id", 0},   {"path", 0},            {"has-children", 0}, {"node-name", 0},
    {"nilled", 0},      {"lang", 1},          {"id", 1},              {"idref", 1},        {"element-with-id", 1},
};

bool reads_focus(std::string_view name, size_t count) {
  if (name.substr(0, 3) == "fn:") name.remove_prefix(3);
  for (const FocusForm &form : kFocusForms)
    if (form.arity == count && form.name == name) return true;
  return false;
}

}  // namespace

QuorvelXPathResult *evaluate_function_call_impl(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (ctx == nullptr) return nullptr;
  if (node == nullptr || node->kind != XPATH_AST_FUNCTION_CALL) {
    xpath_context_error(ctx, "Invalid function call node");
    return nullptr;
  }
  const char *name = node->text;
  if (name == nullptr) {
    xpath_context_error(ctx, "Function call missing name");
    return nullptr;
  }
  // Without a focus the registry's handlers answer (XPDY0002).
  if (node->child_count == 0 && ctx->context_node != nullptr) {
    if (std::strcmp(name, "position") == 0) return number_result(static_cast<double>(ctx->position));
    if (std::strcmp(name, "last") == 0) return number_result(static_cast<double>(ctx->size));
  }
  if (ctx->registry == nullptr) {
    xpath_context_error(ctx, "Function registry not initialized");
    return nullptr;
  }
  const XPathFunctionEntry *entry = xpath_find_function(ctx, name);
  size_t count = node->child_count;
  if (entry == nullptr) {
    unknown_function(ctx, name, count, nullptr);
    return nullptr;
  }
  if (count < static_cast<size_t>(entry->min_args < 0 ? 0 : entry->min_args) ||
      (entry->max_args >= 0 && count > static_cast<size_t>(entry->max_args))) {
    unknown_function(ctx, name, count, entry);
    return nullptr;
  }
  if (ctx->context_node == nullptr && reads_focus(name, count)) {
    xpath_absent_focus_error(ctx, name);
    return nullptr;
  }
  // The entry may move if the handler registers functions; keep what the
  // call needs.
  XPathFunctionHandler handler = entry->handler;
  void *user_data = entry->user_data;
  int min_args = entry->min_args;
  int max_args = entry->max_args;
  void *saved = ctx->function_data;
  ctx->function_data = user_data;
  QuorvelXPathResult *result = handler(ctx, node->children, count, user_data, min_args, max_args);
  ctx->function_data = saved;
  return result;
}

// Function items: building inline functions and named function references
// as carrier texts, and calling them. An inline function carries no
// closure: its parameters are bound in the context's variable set for the
// call (hiding, then restoring, variables of the same names, whatever their
// kind), and it refers to its body by the address of the body's syntax
// node, so it is valid while the syntax tree holding it lives.
#include "xpath/eval/function_items.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/ast.h"
#include "xpath/front/declared_signature.h"
#include "xpath/eval/declared_conversion.h"
#include "xpath/index/map_index.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/front/packed_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/eval/function_lookup.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/inline_function_text.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/value_carrier.h"
#include "xpath/eval/variable_scope.h"

namespace {

constexpr size_t kMaxNameBytes = 383;
constexpr size_t kMaxReferenceText = 447;
constexpr size_t kMaxReferenceArguments = 16;
constexpr const char kInlinePrefix[] = "\x03" "FN\x02";
constexpr const char kReferencePrefix[] = "\x03" "FR";

bool starts_with(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Where the parameter names end: the 0x02 before the address.
const char *address_mark(const char *params) { return std::strrchr(params, kCarrierEntryStart); }

// Parameter names of an inline function, as one writable copy whose names
// are NUL-terminated in place.
struct Parameters {
  char *copy = nullptr;
  const char *names[128];  // the parser keeps parameter texts under 256 bytes
  size_t count = 0;
  bool load(const char *function_item) {
    const char *params = function_item + std::strlen(kInlinePrefix);
    const char *mark = address_mark(params);
    if (mark == nullptr) return false;
    copy = qv::rt_strndup(params, static_cast<size_t>(mark - params));
    if (copy == nullptr) return false;
    for (char *p = copy; *p != '\0' && count < sizeof names / sizeof names[0];) {
      char *end = std::strchr(p, '\x01');
      if (end != nullptr) *end = '\0';
      if (std::strlen(p) > kMaxNameBytes) p[kMaxNameBytes] = '\0';
      names[count++] = p;
      if (end == nullptr) break;
      p = end + 1;
    }
    return true;
  }
  ~Parameters() { qv::rt_free(copy); }
};

// Binds the parameters to argument sequences (produced by
// `argument(i, &set)`: false when the call must fail, else a new sequence
// the call then owns), runs the body and restores.
template <typename Argument>
QuorvelXPathResult *call_inline(XPathEvalContext *ctx, const char *function_item, Argument argument) {
  const XPathAstNode *body = xpath_inline_function_node(function_item);
  Parameters params;
  if (body == nullptr || !params.load(function_item)) return nullptr;
  // A function with declared types converts its arguments and its result.
  const XPathAstNode *signature = xpath_is_declared_signature(body) ? body : nullptr;
  if (signature != nullptr) body = signature->children[0];
  // Every argument is evaluated in the caller's bindings before any
  // parameter is bound.
  size_t slots = params.count > 0 ? params.count : 1;
  auto *sets = static_cast<XPathNodeArray **>(qv::rt_calloc(slots, sizeof(XPathNodeArray *)));
  auto *hidden = static_cast<XPathHiddenVariable *>(qv::rt_calloc(slots, sizeof(XPathHiddenVariable)));
  bool ok = sets != nullptr && hidden != nullptr;
  for (size_t i = 0; ok && i < params.count; ++i) ok = argument(i, &sets[i]) && sets[i] != nullptr;
  for (size_t i = 0; ok && signature != nullptr && i < params.count; ++i)
    ok = (sets[i] = xpath_declared_items(ctx, xpath_signature_type(signature, i), sets[i], i + 1)) != nullptr;
  XPathScope scope;
  size_t bound = 0;
  ok = ok && xpath_scope_open(&scope, ctx);
  for (; ok && bound < params.count; ++bound) {
    ok = xpath_bind_nodes(ctx->variables, params.names[bound], sets[bound], &hidden[bound]);
    sets[bound] = nullptr;  // the binding owns it now, or has freed it
  }
  QuorvelXPathResult *result = ok ? evaluate_expr(ctx, body) : nullptr;
  for (size_t i = bound; i-- > 0;) xpath_unbind(ctx->variables, params.names[i], &hidden[i]);
  qv::rt_free(hidden);
  if (sets != nullptr)
    for (size_t i = 0; i < params.count; ++i) xpath_nodeset_free(sets[i]);
  qv::rt_free(sets);
  xpath_scope_close(&scope);
  if (signature != nullptr) result = xpath_declared_value(ctx, xpath_signature_type(signature, params.count), result);
  return result;
}

// A new sequence of the items an argument text stands for (none for NULL);
// NULL when memory runs out.
XPathNodeArray *text_items(XPathEvalContext *ctx, const char *text) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  set->owns_carriers = 1;
  set->sequence = 1;
  if (text != nullptr && !xpath_item_text_add(ctx, set, text)) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  return set;
}

// The name of a named reference ("\x03FRname#arity"), cut at '#'.
bool reference_name(const char *function_item, char name[kMaxNameBytes + 1]) {
  const char *start = function_item + std::strlen(kReferencePrefix);
  const char *hash = std::strchr(start, '#');
  size_t length = hash != nullptr ? static_cast<size_t>(hash - start) : std::strlen(start);
  if (length > kMaxNameBytes) length = kMaxNameBytes;
  std::memcpy(name, start, length);
  name[length] = '\0';
  return length > 0;
}

QuorvelXPathResult *call_named(XPathEvalContext *ctx, const char *name, XPathAstNode **args, size_t count) {
  XPathAstNode call{};
  call.kind = XPATH_AST_FUNCTION_CALL;
  call.text = const_cast<char *>(name);
  call.children = args;
  call.child_count = count;
  call.child_capacity = count;
  return evaluate_function_call_impl(ctx, &call);
}

// The arguments of a call through a named function reference, bound as
// variables under names no expression can write, so that each argument
// keeps its items and their types: a number stays a number, a string a
// string, a node a node (XPath 3.1 §3.1.5.2 applies the function
// conversion rules to the values themselves). An array or map stays one
// item, whatever it holds.
class ReferenceArguments {
 public:
  ReferenceArguments(XPathEvalContext *ctx, XPathAstNode **nodes) : ctx_(ctx), nodes_(nodes) {}
  ReferenceArguments(const ReferenceArguments &) = delete;
  ReferenceArguments &operator=(const ReferenceArguments &) = delete;
  ~ReferenceArguments() {
    for (size_t i = bound_; i-- > 0;) xpath_unbind(ctx_->variables, kNames[i], &hidden_[i]);
    for (size_t i = 0; i < kMaxReferenceArguments; ++i) ast_node_free(nodes_[i]);
    if (open_) xpath_scope_close(&scope_);
  }

  // Binds the texts (NULL passes an empty text); false when memory runs out.
  bool bind(char **texts, size_t count) {
    open_ = xpath_scope_open(&scope_, ctx_);
    if (!open_) return false;
    for (size_t i = 0; i < count; ++i) {
      XPathNodeArray *set = text_items(ctx_, texts[i]);
      if (set == nullptr || !xpath_bind_nodes(ctx_->variables, kNames[i], set, &hidden_[i])) return false;
      ++bound_;
      XPathAstNode *node = ast_node_new(XPATH_AST_VARIABLE);
      if (node == nullptr || (node->text = qv::rt_strdup(kNames[i])) == nullptr) {
        ast_node_free(node);
        return false;
      }
      nodes_[i] = node;
    }
    return true;
  }

 private:
  static constexpr const char *kNames[kMaxReferenceArguments] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8",
                                                                 " 9", " 10", " 11", " 12", " 13", " 14", " 15", " 16"};

  XPathEvalContext *ctx_;
  XPathAstNode **nodes_;
  XPathScope scope_;
  bool open_ = false;
  size_t bound_ = 0;
  XPathHiddenVariable hidden_[kMaxReferenceArguments] = {};
};

// The function item a value holds as its first item, or NULL.
const char *function_item_of(const QuorvelXPathResult *value) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr ||
      value->value.nodes->count == 0)
    return nullptr;
  const QuorvelNode *item = value->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const char *text = as_carrier(item)->text;
  return carrier_is_function(text) ? text : nullptr;
}

// The map or array a value holds as its only item, or NULL.
const char *map_item_of(const QuorvelXPathResult *value) {
  const char *text = xpath_sole_carrier_text(value);
  return text != nullptr && xpath_carrier_is_map(text) ? text : nullptr;
}

// The text of an inline function: its parameter names (joined by 0x01)
// and the address of its body.
void append_inline_function(PackedText &text, const char *parameters, const XPathAstNode *body) {
  char address[17];
  std::snprintf(address, sizeof address, "%016" PRIx64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(body)));
  text.append(kInlinePrefix);
  text.append(parameters != nullptr ? parameters : "");
  text.append(kCarrierEntryStart);
  text.append(address);
}

}  // namespace

// The name a reference keeps: the registry's own name for a function
// registered under its expanded name, so that the item reaches it from
// any expression, whatever prefixes that binds; else the name as written.
std::string_view reference_target(XPathEvalContext *ctx, std::string_view written) {
  char name[kMaxNameBytes + 1];
  if (ctx == nullptr || written.size() > kMaxNameBytes || written.empty() || written.front() == '{') return written;
  std::memcpy(name, written.data(), written.size());
  name[written.size()] = '\0';
  const XPathFunctionEntry *entry = xpath_find_function(ctx, name);
  return entry != nullptr && entry->name != nullptr && entry->name[0] == '{' ? std::string_view(entry->name)
                                                                             : written;
}

QuorvelXPathResult *evaluate_function_item(XPathEvalContext *ctx, const XPathAstNode *node) {
  PackedText text;
  if (ast_operator(node) == XPATH_OP_NAMED_FUNCTION_REF) {
    const std::string_view written = node->text != nullptr ? node->text : "";
    const size_t hash = written.rfind('#');
    const std::string_view target = reference_target(ctx, written.substr(0, hash));
    const std::string_view arity = hash == std::string_view::npos ? std::string_view() : written.substr(hash);
    if (target.size() + arity.size() > kMaxReferenceText) return nullptr;
    text.append(kReferencePrefix);
    text.append(target.data(), target.size());
    text.append(arity.data(), arity.size());
  } else {
    if (node->child_count == 0) return nullptr;
    append_inline_function(text, node->text, node->children[0]);
  }
  return text.failed() ? nullptr : xpath_single_carrier_result(text.data(), text.size());
}

char *xpath_inline_function_text(const char *parameters, const XPathAstNode *body) {
  PackedText text;
  append_inline_function(text, parameters, body);
  if (text.failed()) return nullptr;
  return qv::rt_strndup(text.data(), text.size());
}

// A map or array called as a function of its key: the value under the
// key; an array index out of range is FOAY0001.
QuorvelXPathResult *call_map(XPathEvalContext *ctx, const QuorvelNode *map_item, const XPathAstNode *node) {
  const char *map = as_carrier(map_item)->text;
  if (node->child_count != 2) {
    xpath_context_error(ctx, "XPTY0004: A map or array takes exactly one argument");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    return nullptr;
  }
  QuorvelXPathResult *key = evaluate_expr(ctx, node->children[1]);
  // A map is looked up by the typed key, an array by the position's text.
  char *text = key == nullptr                  ? nullptr
               : xpath_carrier_is_plain_map(map) ? xpath_map_key_text(ctx, key)
                                                 : xpath_value_text(ctx, key);
  if (text != nullptr && key->kind == QUORVEL_XPATH_NODESET && !xpath_carrier_is_plain_map(map)) {
    const char *value = carrier_text_value(text);
    std::memmove(text, value, std::strlen(value) + 1);
  }
  xpath_result_free(key);
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (xpath_carrier_is_map(map) && !xpath_carrier_is_plain_map(map)) {
    // The member is found through the array's index (one probe once the
    // array is indexed); only a miss counts the members, for the message.
    uint64_t index = 0;
    auto parsed = std::from_chars(text, text + std::strlen(text), index);
    char digits[24] = {};
    bool valid = parsed.ec == std::errc() && *parsed.ptr == '\0' && index >= 1;
    const std::string_view position(digits, valid ? std::to_chars(digits, digits + 23, index).ptr - digits : 0);
    std::string_view field, value;
    const int state = valid ? xpath_array_find_indexed(ctx, map_item, map, position, &value) : 0;
    if (state < 0) {
      qv::rt_free(text);
      return nullptr;
    }
    const bool held = state == 1;
    // The member is read under the position as the array writes it (an
    // untyped '07' is position 7).
    if (held) std::memcpy(text, digits, position.size() + 1);
    size_t count = 0;
    CarrierFieldReader reader{};
    if (!held) carrier_fields_begin(map, &reader);
    // Only a miss checks that the text is an array throughout.
    if (!held && xpath_carrier_is_array(map)) {
      while (carrier_fields_next(&reader, &field, &value)) ++count;
      xpath_context_error(ctx, "FOAY0001: Array index %s out of bounds (1 to %zu)", text, count);
      std::memcpy(ctx->error_code, "FOAY0001", 9);
      qv::rt_free(text);
      return nullptr;
    }
  }
  result = xpath_map_lookup(ctx, map_item, text);
  qv::rt_free(text);
  return result;
}

namespace {

// XPTY0004 for a dynamic call whose target is not one function item, or
// one that declares another number of parameters than the call passes
// (XPath 3.1 section 3.2.2). Always NULL.
QuorvelXPathResult *dynamic_call_error(XPathEvalContext *ctx, const char *what) {
  xpath_context_error(ctx, "XPTY0004: the target of a dynamic function call %s", what);
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return nullptr;
}

size_t item_count(const QuorvelXPathResult *value) {
  if (value->kind != QUORVEL_XPATH_NODESET) return 1;
  if (value->value.nodes == nullptr || value->value.nodes->count == 0) return 0;
  return xpath_item_is_marker(value->value.nodes->items[0]) ? 0 : value->value.nodes->count;
}

}  // namespace

QuorvelXPathResult *evaluate_dynamic_call(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return nullptr;
  QuorvelXPathResult *function = evaluate_expr(ctx, node->children[0]);
  if (function == nullptr) return nullptr;
  const char *item = function_item_of(function);
  const char *map = item == nullptr ? map_item_of(function) : nullptr;
  const int64_t arity = item != nullptr ? carrier_function_arity(item) : -1;
  if ((item == nullptr && map == nullptr) || item_count(function) != 1) {
    xpath_result_free(function);
    return dynamic_call_error(ctx, "is not a single function item");
  }
  if (arity >= 0 && static_cast<size_t>(arity) != node->child_count - 1) {
    xpath_result_free(function);
    return dynamic_call_error(ctx, "takes another number of arguments");
  }
  QuorvelXPathResult *result = nullptr;
  if (map != nullptr) {
    result = call_map(ctx, function->value.nodes->items[0], node);
  } else if (item != nullptr && starts_with(item, kReferencePrefix)) {
    char name[kMaxNameBytes + 1];
    if (reference_name(item, name)) result = call_named(ctx, name, node->children + 1, node->child_count - 1);
  } else if (item != nullptr) {
    result = call_inline(ctx, item, [&](size_t i, XPathNodeArray **set) {
      // A missing argument is one empty item; a failing one fails the call.
      // The items themselves are bound, so that each keeps its type.
      if (i + 1 >= node->child_count) return (*set = text_items(ctx, "")) != nullptr;
      QuorvelXPathResult *value = evaluate_expr(ctx, node->children[i + 1]);
      if (value == nullptr) return false;
      *set = xpath_result_take_items(ctx, value);
      return *set != nullptr;
    });
  }
  xpath_result_free(function);
  return result;
}

QuorvelXPathResult *xpath_call_function_item(XPathEvalContext *ctx, const char *function_item, char **argument_texts,
                                             size_t count) {
  if (ctx == nullptr || function_item == nullptr || !carrier_is_function(function_item)) return nullptr;
  if (starts_with(function_item, kInlinePrefix))
    return call_inline(ctx, function_item, [&](size_t i, XPathNodeArray **set) {
      return (*set = text_items(ctx, i < count ? argument_texts[i] : nullptr)) != nullptr;
    });
  char name[kMaxNameBytes + 1];
  if (!reference_name(function_item, name)) return nullptr;
  if (count > kMaxReferenceArguments) count = kMaxReferenceArguments;
  XPathAstNode *args[kMaxReferenceArguments] = {};
  ReferenceArguments arguments(ctx, args);
  return arguments.bind(argument_texts, count) ? call_named(ctx, name, args, count) : nullptr;
}

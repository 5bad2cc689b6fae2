// Location paths, steps, node tests and the path after a primary expression.
#include <cstring>
#include <string_view>
#include <utility>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xpath/front/parser_internal.h"

namespace {

bool is_slash(uint32_t kind) { return kind == XPATH_TOKEN_SLASH || kind == XPATH_TOKEN_DOUBLE_SLASH; }

// `/` followed by a function call: `/name(`.
bool is_kind_test_word(const XPathToken &token) {
  std::string_view word(token.text, static_cast<size_t>(token.length));
  return token.kind == XPATH_TOKEN_NCNAME &&
         (word == "element" || word == "attribute" || word == "schema-element" || word == "schema-attribute");
}

// document-node( and namespace-node(: node tests, not calls.
bool is_document_or_namespace_word(const XPathToken &token) {
  std::string_view word(token.text, static_cast<size_t>(token.length));
  return token.kind == XPATH_TOKEN_NCNAME && (word == "document-node" || word == "namespace-node");
}

// The token after a separator starts a postfix expression rather than an
// axis step: a parenthesized expression, a variable reference, a literal,
// an array constructor, a function call, a named function reference, an
// inline function, or a map or curly array constructor.
bool call_follows_slash(const XPathParseState *state) {
  if (!is_slash(kind_at(state))) return false;
  uint32_t next = kind_at(state, 1);
  if (next == XPATH_TOKEN_LPAREN || next == XPATH_TOKEN_DOLLAR || next == XPATH_TOKEN_STRING ||
      next == XPATH_TOKEN_NUMBER || next == XPATH_TOKEN_LBRACKET)
    return true;
  if (!is_name_kind(next)) return false;
  const XPathToken &word = token_at(state, 1);
  const uint32_t after = kind_at(state, 2);
  if (after == XPATH_TOKEN_HASH) return true;
  if (after == XPATH_TOKEN_LBRACE) {
    std::string_view text = token_view(word);
    return next == XPATH_TOKEN_NCNAME && (text == "map" || text == "array");
  }
  return after == XPATH_TOKEN_LPAREN && !is_kind_test_word(word) && !is_document_or_namespace_word(word);
}

// Reads predicates onto a step; false (the step freed) on failure.
bool parse_predicates(XPathParseState *state, XPathAstNode *step) {
  while (kind_at(state) == XPATH_TOKEN_LBRACKET) {
    advance_token(state);
    if (!ast_node_append(step, parse_expr(state))) {
      ast_node_free(step);
      return false;
    }
    if (!consume_token(state, XPATH_TOKEN_RBRACKET, "Expected ']' to end predicate")) {
      ast_node_free(step);
      return false;
    }
  }
  return true;
}

// A step after a separator: there `.` is the context node, so predicates
// after it filter each node on its own, as after any other step
// (`a/.[1]` keeps every `a`); a leading `.` keeps its predicates for the
// filter over the context item, whatever kind of item it is.
XPathAstNode *separated_step(XPathParseState *state) {
  XPathAstNode *step = parse_step(state);
  return step != nullptr && parse_predicates(state, step) ? step : nullptr;
}

// Appends the step after a separator (the current token); `//` first adds
// a descendant-or-self step.
bool append_separated_step(XPathParseState *state, XPathAstNode *path) {
  bool descendants = kind_at(state) == XPATH_TOKEN_DOUBLE_SLASH;
  advance_token(state);
  if (descendants && !ast_node_append(path, make_descendant_or_self_step())) return false;
  return ast_node_append(path, separated_step(state));
}

// Appends `first` (a step already read, or NULL when it failed), then one
// more step after each `/` or `//`. With `stop_at_call`, a `/name(` ends the
// path there.
XPathAstNode *append_steps(XPathParseState *state, XPathAstNode *path, XPathAstNode *first, bool stop_at_call) {
  if (!path) {
    ast_node_free(first);
    return nullptr;
  }
  if (!ast_node_append(path, first)) {
    ast_node_free(path);
    return nullptr;
  }
  while (is_slash(kind_at(state)) && !(stop_at_call && call_follows_slash(state))) {
    if (!append_separated_step(state, path)) {
      ast_node_free(path);
      return nullptr;
    }
  }
  return path;
}

XPathAstNode *parse_steps(XPathParseState *state, XPathAstNode *path, bool stop_at_call) {
  if (!path) return nullptr;
  return append_steps(state, path, separated_step(state), stop_at_call);
}

// A relative path started by a separator (the current token), in which
// function calls are not steps.
XPathAstNode *parse_separated_path(XPathParseState *state) {
  XPathAstNode *path = ast_node_new(XPATH_AST_RELATIVE_PATH);
  bool descendants = kind_at(state) == XPATH_TOKEN_DOUBLE_SLASH;
  advance_token(state);
  if (descendants && !ast_node_append(path, make_descendant_or_self_step())) {
    ast_node_free(path);
    return nullptr;
  }
  return parse_steps(state, path, true);
}

// The expression's nodes and their descendants, for `E//(...)` (XPath 3.1
// §3.3.1.1: `//` stands for `/descendant-or-self::node()/`); the current
// token is the `//`, left for the caller. NULL (the expression freed) when
// memory runs out.
XPathAstNode *descendants_of(XPathAstNode *expression) {
  XPathAstNode *path = ast_node_new(XPATH_AST_RELATIVE_PATH);
  if (!path || !ast_node_append(path, make_descendant_or_self_step())) {
    ast_node_free(path);
    ast_node_free(expression);
    return nullptr;
  }
  XPathAstNode *map = make_binary(XPATH_OP_SIMPLE_MAP, expression, path);
  if (map) map->path_step = 1;
  return map;
}

// The separator before an expression step: after `//` the step applies to
// the descendants-or-self of the expression's nodes.
XPathAstNode *before_expression_step(XPathParseState *state, XPathAstNode *expression) {
  bool descendants = kind_at(state) == XPATH_TOKEN_DOUBLE_SLASH;
  advance_token(state);
  return descendants ? descendants_of(expression) : expression;
}

// `/name(...)`, `/(...)` or `/$v` after an expression (or the same after
// `//`): a simple map over the expression and the step, and over a
// following relative path. The current token is the separator.
XPathAstNode *join_call_step(XPathParseState *state, XPathAstNode *expression) {
  expression = before_expression_step(state, expression);
  if (!expression) return nullptr;
  XPathAstNode *call = parse_postfix_step(state);
  if (!call) {
    ast_node_free(expression);
    return nullptr;
  }
  XPathAstNode *map = make_binary(XPATH_OP_SIMPLE_MAP, expression, call);
  if (map) map->path_step = 1;
  while (map && is_slash(kind_at(state))) {
    XPathAstNode *rest = nullptr;
    if (call_follows_slash(state)) {
      map = before_expression_step(state, map);
      if (!map) return nullptr;
      rest = parse_postfix_step(state);
    } else {
      rest = parse_separated_path(state);
    }
    map = rest ? make_binary(XPATH_OP_SIMPLE_MAP, map, rest) : (ast_node_free(map), nullptr);
    if (map) map->path_step = 1;
  }
  return map;
}

// The relative path whose first step is read; see
// parse_relative_location_path.
XPathAstNode *relative_path_from(XPathParseState *state, XPathAstNode *first) {
  if (!first) return nullptr;
  XPathAstNode *path = append_steps(state, ast_node_new(XPATH_AST_RELATIVE_PATH), first, true);
  if (path && call_follows_slash(state)) return join_call_step(state, path);
  return path;
}

// Puts an absolute path in place of the relative path at the left end of a
// simple-map chain, taking over its steps, so the chain stays on top.
XPathAstNode *root_chain(XPathAstNode *absolute, XPathAstNode *chain) {
  XPathAstNode *parent = chain;
  while (parent->children[0]->kind == XPATH_AST_OPERATOR && ast_operator(parent->children[0]) == XPATH_OP_SIMPLE_MAP)
    parent = parent->children[0];
  XPathAstNode *relative = parent->children[0];
  for (uint64_t i = 0; i < relative->child_count; ++i) {
    XPathAstNode *step = relative->children[i];
    relative->children[i] = nullptr;
    if (!ast_node_append(absolute, step)) {
      ast_node_free(absolute);
      ast_node_free(chain);
      return nullptr;
    }
  }
  parent->children[0] = absolute;
  ast_node_free(relative);
  return chain;
}

bool is_simple_map(const XPathAstNode *node) {
  return node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_SIMPLE_MAP;
}

// Attaches the relative path after `/` or `//` to an absolute path node.
XPathAstNode *attach_relative(XPathParseState *state, XPathAstNode *absolute) {
  XPathAstNode *relative = parse_relative_location_path(state);
  if (!relative) {
    ast_node_free(absolute);
    return nullptr;
  }
  if (is_simple_map(relative)) return root_chain(absolute, relative);
  return ast_node_append(absolute, relative) ? absolute : (ast_node_free(absolute), nullptr);
}

// `*:name`, written without white space.
bool local_wildcard_follows(const XPathParseState *state) {
  const XPathToken &star = token_at(state);
  const XPathToken &colon = token_at(state, 1);
  const XPathToken &name = token_at(state, 2);
  return star.kind == XPATH_TOKEN_STAR && colon.kind == XPATH_TOKEN_COLON && name.kind == XPATH_TOKEN_NCNAME &&
         colon.text == star.text + 1 && name.text == colon.text + 1;
}

// `/f(...)`, `//(...)`, `/$v`, `/42`: the root, then the expression step
// over it (or over its descendants after `//`).
XPathAstNode *root_expression_step(XPathParseState *state) {
  XPathAstNode *root = ast_node_new(XPATH_AST_ABSOLUTE_PATH);
  return root != nullptr ? join_call_step(state, root) : nullptr;
}

XPathAstNode *parse_descendant_path(XPathParseState *state) {
  if (call_follows_slash(state)) return root_expression_step(state);
  advance_token(state);
  XPathAstNode *absolute = ast_node_new(XPATH_AST_ABSOLUTE_PATH);
  if (!absolute) return nullptr;
  if (kind_at(state) == XPATH_TOKEN_STAR && kind_at(state, 1) != XPATH_TOKEN_LBRACKET &&
      !local_wildcard_follows(state)) {
    // `//*` without predicates: one descendant-or-self step with a
    // wildcard, which selects the same elements. With predicates the path
    // stays /descendant-or-self::node()/child::*[...], since a predicate
    // may count positions among each parent's children (`//*[1]`).
    advance_token(state);
    XPathAstNode *step =
        make_step("descendant-or-self", XPATH_AXIS_DESCENDANT_OR_SELF, ast_node_new(XPATH_AST_WILDCARD));
    if (!step || !parse_predicates(state, step) || !ast_node_append(absolute, step)) {
      ast_node_free(absolute);
      return nullptr;
    }
    return parse_path_continuation(state, absolute);
  }
  if (!ast_node_append(absolute, make_descendant_or_self_step())) {
    ast_node_free(absolute);
    return nullptr;
  }
  return attach_relative(state, absolute);
}

XPathAstNode *parse_root_path(XPathParseState *state) {
  if (call_follows_slash(state)) return root_expression_step(state);
  advance_token(state);
  XPathAstNode *absolute = ast_node_new(XPATH_AST_ABSOLUTE_PATH);
  if (!absolute) return nullptr;
  // A step follows only where a token can start one (after '/', names and
  // '*' are node tests); otherwise `/` is the root alone, as in «/ = $x».
  uint32_t next = kind_at(state);
  bool step = is_name_kind(next) || (next >= XPATH_TOKEN_AND && next <= XPATH_TOKEN_MOD) ||
              next == XPATH_TOKEN_STAR || next == XPATH_TOKEN_AT || next == XPATH_TOKEN_DOT ||
              next == XPATH_TOKEN_DOUBLE_DOT || (next >= XPATH_TOKEN_ANCESTOR && next <= XPATH_TOKEN_NODE);
  return step ? attach_relative(state, absolute) : absolute;
}

// The text of a string-literal token without its quotes, undecoded.
char *unquoted(const XPathToken &token) {
  if (token.length >= 2 && token.text[0] == token.text[token.length - 1])
    return qv::rt_strndup(token.text + 1, static_cast<size_t>(token.length - 2));
  return qv::rt_strndup(token.text, static_cast<size_t>(token.length));
}

XPathAstNode *parse_node_type_test(XPathParseState *state) {
  const XPathToken &keyword = token_at(state);
  XPathAstNode *test = make_named(XPATH_AST_NODE_TYPE_TEST, keyword.text, static_cast<size_t>(keyword.length));
  if (!test) return nullptr;
  advance_token(state, 2);  // the keyword and its '('
  // processing-instruction(target): the target as a literal, or from
  // XPath 2.0 on as a plain name.
  bool pi_name = kind_at(state) == XPATH_TOKEN_NCNAME && keyword.length == 22 &&
                 std::strncmp(keyword.text, "processing-instruction", 22) == 0;
  if (pi_name) {
    const XPathToken &name = token_at(state);
    test->second_text = qv::rt_strndup(name.text, static_cast<size_t>(name.length));
    advance_token(state);
    if (!test->second_text) {
      ast_node_free(test);
      return nullptr;
    }
  } else if (kind_at(state) == XPATH_TOKEN_STRING) {
    test->second_text = unquoted(token_at(state));
    advance_token(state);
    if (!test->second_text) {
      ast_node_free(test);
      return nullptr;
    }
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after node type")) {
    ast_node_free(test);
    return nullptr;
  }
  return test;
}

// `p:*`: the lexer drops the colon, so the name is followed by `*` with only
// a colon and white space between them in the text.
bool prefix_wildcard_follows(const XPathParseState *state) {
  const XPathToken &name = token_at(state);
  const XPathToken &star = token_at(state, 1);
  if (name.kind != XPATH_TOKEN_NCNAME || star.kind != XPATH_TOKEN_STAR) return false;
  const char *cursor = name.text + name.length;
  if (cursor >= star.text || *cursor != ':') return false;
  for (++cursor; cursor < star.text; ++cursor)
    if (*cursor != ' ' && *cursor != '\t' && *cursor != '\n' && *cursor != '\r' && *cursor != '\v' && *cursor != '\f')
      return false;
  return true;
}

// `Q{uri}*`: the lexer gives the braced part `{uri}` alone, then the `*`.
bool braced_wildcard_follows(const XPathParseState *state) {
  const XPathToken &name = token_at(state);
  const XPathToken &star = token_at(state, 1);
  return name.kind == XPATH_TOKEN_QNAME && name.length >= 2 && name.text[0] == '{' &&
         name.text[name.length - 1] == '}' && star.kind == XPATH_TOKEN_STAR && star.text == name.text + name.length;
}

XPathAstNode *make_name_test(const XPathToken &token) {
  XPathAstNode *test = make_named(XPATH_AST_NAME_TEST, token.text, static_cast<size_t>(token.length));
  if (!test) return nullptr;
  // An EQName arrives as `{uri}local`: its prefix is kept as `{uri`, which
  // prefix resolution reads as the namespace itself.
  const char *name = test->text;
  const char *colon = token.kind != XPATH_TOKEN_QNAME ? nullptr
                      : name[0] == '{'                ? std::strchr(name, '}')
                                                      : std::strchr(name, ':');
  if (colon) {
    test->prefix = qv::rt_strndup(name, static_cast<size_t>(colon - name));
    test->second_text = qv::rt_strdup(colon + 1);
  } else {
    test->second_text = qv::rt_strdup(test->text);
  }
  if ((colon && !test->prefix) || !test->second_text) {
    ast_node_free(test);
    return nullptr;
  }
  return test;
}

// element(), element(N), element(*, T), attribute(...) and the schema-
// forms: a wildcard or a name test (type names are read and passed over,
// every node being untyped here); kind_checked adds the kind where the
// step's axis does not imply it.
XPathAstNode *parse_element_kind_test(XPathParseState *state) {
  const bool schema_form = token_view(token_at(state)).substr(0, 7) == "schema-";
  advance_token(state, 2);  // the keyword and its '('
  XPathAstNode *test = nullptr;
  const XPathToken &token = token_at(state);
  if (schema_form) {
    // schema-element(N) and schema-attribute(N) take exactly one name, and
    // no schema is in scope to declare it.
    if (is_name_kind(token.kind))
      set_state_error(state, "XPST0008: no declaration of %.*s is in scope (line %d, column %d)", int(token.length),
                      token.text, token.line, token.column);
    else
      set_state_error(state, "XPST0003: a schema kind test takes one name (line %d, column %d)", token.line,
                      token.column);
    return nullptr;
  }
  if (token.kind == XPATH_TOKEN_STAR || token.kind == XPATH_TOKEN_RPAREN) {
    if (token.kind == XPATH_TOKEN_STAR) advance_token(state);
    test = ast_node_new(XPATH_AST_WILDCARD);
  } else if (is_name_kind(token.kind) || (token.kind >= XPATH_TOKEN_AND && token.kind <= XPATH_TOKEN_MOD) ||
             (token.kind >= XPATH_TOKEN_ANCESTOR && token.kind <= XPATH_TOKEN_NODE)) {
    advance_token(state);
    test = make_name_test(token);
  }
  if (!test) {
    set_state_error(state, "Expected a name or '*' in a kind test at line %d, column %d", token.line, token.column);
    return nullptr;
  }
  if (kind_at(state) == XPATH_TOKEN_COMMA) {
    advance_token(state);
    if (is_name_kind(kind_at(state))) advance_token(state);
    if (kind_at(state) == XPATH_TOKEN_QUESTION) advance_token(state);
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after kind test")) {
    ast_node_free(test);
    return nullptr;
  }
  return test;
}

// document-node(), document-node(element(N)) (or schema-element(N)) and
// namespace-node(): a node type test named for the kind; the document
// form keeps its element's local name (or "*") and prefix.
XPathAstNode *parse_document_or_namespace_test(XPathParseState *state) {
  const XPathToken &keyword = token_at(state);
  XPathAstNode *test = make_named(XPATH_AST_NODE_TYPE_TEST, keyword.text, static_cast<size_t>(keyword.length));
  if (!test) return nullptr;
  const bool document = keyword.length > 0 && keyword.text[0] == 'd';
  advance_token(state, 2);  // the keyword and its '('
  bool attribute = false;
  if (document && element_kind_test_follows(state, &attribute) && !attribute) {
    // No schema is in scope here, so no schema-element name is declared.
    const XPathToken &word = token_at(state);
    if (std::string_view(word.text, static_cast<size_t>(word.length)) == "schema-element") {
      const XPathToken &name = token_at(state, 2);
      set_state_error(state, "XPST0008: schema-element(%.*s): no element declaration of that name is in scope",
                      int(name.length), name.text);
      ast_node_free(test);
      return nullptr;
    }
    XPathAstNode *inner = parse_element_kind_test(state);
    if (!inner) {
      ast_node_free(test);
      return nullptr;
    }
    if (inner->kind == XPATH_AST_WILDCARD) {
      test->second_text = qv::rt_strdup("*");
    } else {
      std::swap(test->second_text, inner->second_text);
      std::swap(test->prefix, inner->prefix);
    }
    ast_node_free(inner);
    if (!test->second_text) {
      ast_node_free(test);
      return nullptr;
    }
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after kind test")) {
    ast_node_free(test);
    return nullptr;
  }
  return test;
}

// An element() or attribute() test read as a wildcard or name test, on an
// axis whose principal node kind is not the test's kind: the test becomes a
// kind test, which checks the node kind on top of the name ("element" or
// "attribute" in the text, the local name (or NULL for any) and prefix kept).
XPathAstNode *kind_checked(XPathAstNode *test, XPathAxis axis, bool attribute_test) {
  if (!test) return nullptr;
  const bool principal = axis == XPATH_AXIS_ATTRIBUTE ? attribute_test : !attribute_test && axis != XPATH_AXIS_NAMESPACE;
  if (principal) return test;
  char *kind = qv::rt_strdup(attribute_test ? "attribute" : "element");
  if (!kind) {
    ast_node_free(test);
    return nullptr;
  }
  qv::rt_free(test->text);
  test->text = kind;
  test->kind = XPATH_AST_NODE_TYPE_TEST;
  return test;
}

// The node test after an axis, element() and attribute() checked against
// the axis's principal node kind.
XPathAstNode *parse_axis_node_test(XPathParseState *state, XPathAxis axis) {
  bool attribute_test = false;
  if (!element_kind_test_follows(state, &attribute_test)) return parse_node_test(state);
  return kind_checked(parse_node_test(state), axis, attribute_test);
}

}  // namespace

bool document_or_namespace_test_follows(const XPathParseState *state) {
  return kind_at(state, 1) == XPATH_TOKEN_LPAREN && is_document_or_namespace_word(token_at(state));
}

bool element_kind_test_follows(const XPathParseState *state, bool *attribute) {
  const XPathToken &token = token_at(state);
  if (kind_at(state, 1) != XPATH_TOKEN_LPAREN || !is_kind_test_word(token)) return false;
  std::string_view word(token.text, static_cast<size_t>(token.length));
  if (attribute) *attribute = word == "attribute" || word == "schema-attribute";
  return true;
}

XPathAstNode *parse_location_path(XPathParseState *state) {
  switch (kind_at(state)) {
    case XPATH_TOKEN_DOUBLE_SLASH: return parse_descendant_path(state);
    case XPATH_TOKEN_SLASH: return parse_root_path(state);
    default: break;
  }
  // A lone step stands for itself, with no path node to make and drop.
  XPathAstNode *first = parse_step(state);
  if (!first || !is_slash(kind_at(state))) return first;
  XPathAstNode *path = relative_path_from(state, first);
  if (path && path->kind == XPATH_AST_RELATIVE_PATH && path->child_count == 1) {
    XPathAstNode *step = path->children[0];
    path->child_count = 0;
    ast_node_free(path);
    return step;
  }
  return path;
}

XPathAstNode *parse_relative_location_path(XPathParseState *state) {
  return relative_path_from(state, separated_step(state));
}

XPathAstNode *parse_step(XPathParseState *state) {
  const XPathToken &token = token_at(state);
  switch (token.kind) {
    case XPATH_TOKEN_DOUBLE_DOT: {
      advance_token(state);
      XPathAstNode *parent = make_step("parent", XPATH_AXIS_PARENT, make_node_type_test("node"));
      return parent != nullptr && parse_predicates(state, parent) ? parent : nullptr;
    }
    case XPATH_TOKEN_DOT:
      advance_token(state);
      return make_step("self", XPATH_AXIS_SELF, make_node_type_test("node"));
    default: break;
  }
  XPathAstNode *step = nullptr;
  if (token.kind == XPATH_TOKEN_AT) {
    advance_token(state);
    step = make_step("attribute", XPATH_AXIS_ATTRIBUTE, parse_axis_node_test(state, XPATH_AXIS_ATTRIBUTE));
  } else if (is_axis_kind(token.kind)) {
    char *axis_name = token_to_string(token);
    if (!axis_name) return nullptr;
    advance_token(state, 2);  // the axis name and its "::"
    const XPathAxis axis = xpath_axis_from_name(axis_name);
    step = make_step(axis_name, axis, parse_axis_node_test(state, axis));
    qv::rt_free(axis_name);
  } else {
    // An abbreviated step whose test is an attribute test is on the
    // attribute axis, one whose test is namespace-node() on the namespace
    // axis (XPath 3.1 §3.3.5).
    bool attribute_test = false;
    if (element_kind_test_follows(state, &attribute_test) && attribute_test)
      step = make_step("attribute", XPATH_AXIS_ATTRIBUTE, parse_node_test(state));
    else if (document_or_namespace_test_follows(state) && token_at(state).text[0] == 'n')
      step = make_step("namespace", XPATH_AXIS_NAMESPACE, parse_node_test(state));
    else
      step = make_step("child", XPATH_AXIS_CHILD, parse_node_test(state));
  }
  if (!step || !parse_predicates(state, step)) return nullptr;
  return step;
}

XPathAstNode *parse_node_test(XPathParseState *state) {
  const XPathToken &token = token_at(state);
  if (token.kind == XPATH_TOKEN_EOF) {
    qv::set_last_error(token.line, token.column, "Expected node test, got end of expression");
    set_state_error(state, "Expected node test at EOF");
    return nullptr;
  }
  if (is_node_type_kind(token.kind)) return parse_node_type_test(state);
  if (element_kind_test_follows(state)) return parse_element_kind_test(state);
  if (document_or_namespace_test_follows(state)) return parse_document_or_namespace_test(state);
  if (prefix_wildcard_follows(state)) {
    XPathAstNode *wildcard = make_named(XPATH_AST_WILDCARD, "*", 1);
    if (wildcard && !(wildcard->prefix = token_to_string(token))) {
      ast_node_free(wildcard);
      wildcard = nullptr;
    }
    advance_token(state, 2);
    return wildcard;
  }
  if (braced_wildcard_follows(state)) {
    // `Q{uri}*`: any local name in that namespace, a wildcard whose prefix
    // is `{uri`, which prefix resolution reads as the namespace itself.
    XPathAstNode *wildcard = make_named(XPATH_AST_WILDCARD, "*", 1);
    if (wildcard && !(wildcard->prefix = token_to_string(token))) {
      ast_node_free(wildcard);
      wildcard = nullptr;
    }
    if (wildcard) wildcard->prefix[std::strlen(wildcard->prefix) - 1] = 0;  // the '}'
    advance_token(state, 2);
    return wildcard;
  }
  if (local_wildcard_follows(state)) {
    // `*:name`: any namespace, this local name. A wildcard under the
    // prefix "*" with the local name beside it.
    const XPathToken &local = token_at(state, 2);
    XPathAstNode *wildcard = make_named(XPATH_AST_WILDCARD, "*", 1);
    if (wildcard && (!(wildcard->prefix = qv::rt_strdup("*")) ||
                     !(wildcard->second_text = qv::rt_strndup(local.text, static_cast<size_t>(local.length))))) {
      ast_node_free(wildcard);
      wildcard = nullptr;
    }
    advance_token(state, 3);
    return wildcard;
  }
  if (token.kind == XPATH_TOKEN_STAR) {
    advance_token(state);
    return ast_node_new(XPATH_AST_WILDCARD);
  }
  if (is_name_kind(token.kind) || (token.kind >= XPATH_TOKEN_AND && token.kind <= XPATH_TOKEN_MOD)) {
    advance_token(state);
    return make_name_test(token);
  }
  if (token.length > 0) qv::set_last_error(token.line, token.column, "Expected node test");
  set_state_error(state, "Expected node test at line %d, column %d", token.line, token.column);
  return nullptr;
}

XPathAstNode *parse_path_continuation(XPathParseState *state, XPathAstNode *expression) {
  if (!expression) return nullptr;
  if (call_follows_slash(state)) return join_call_step(state, expression);
  if (!is_slash(kind_at(state))) return expression;
  XPathAstNode *path = ast_node_new(XPATH_AST_PATH);
  bool descendants = kind_at(state) == XPATH_TOKEN_DOUBLE_SLASH;
  advance_token(state);
  if (!ast_node_append(path, expression)) {
    ast_node_free(path);
    return nullptr;
  }
  if (descendants && !ast_node_append(path, make_descendant_or_self_step())) {
    ast_node_free(path);
    return nullptr;
  }
  XPathAstNode *relative = parse_relative_location_path(state);
  if (relative && is_simple_map(relative)) {
    // `E/a/f()`: the chain of expression steps stays on top and the path
    // `E/a` takes the place of its leftmost operand, so the steps map over
    // the nodes the path reaches, whichever tree they are in.
    XPathAstNode *parent = relative;
    while (is_simple_map(parent->children[0])) parent = parent->children[0];
    XPathAstNode *leftmost = parent->children[0];
    parent->children[0] = nullptr;
    if (!ast_node_append(path, leftmost)) {  // leftmost is freed on failure
      ast_node_free(path);
      ast_node_free(relative);
      return nullptr;
    }
    parent->children[0] = path;
    return relative;
  }
  if (!ast_node_append(path, relative)) {
    ast_node_free(path);
    return nullptr;
  }
  return path;
}

// The prolog: version declaration and `declare` declarations.
#include "core/memory/alloc.h"
#include "xpath/front/declared_signature.h"
#include "xquery/front_end.h"
#include "xquery/scan_chars.h"
#include "xquery/span.h"

using namespace xq;

namespace {

// The declared types of a function's parameters, then of its result;
// freed unless handed to the signature.
struct XqDeclaredTypes {
  // One slot for each parameter and one for the result, so a function can declare at most 255
  // parameters; read_type_between refuses a type once the array is full.
  static constexpr size_t kMax = 256;
  char *types[kMax] = {};
  size_t count = 0;
  XqDeclaredTypes() = default;
  XqDeclaredTypes(const XqDeclaredTypes &) = delete;
  XqDeclaredTypes &operator=(const XqDeclaredTypes &) = delete;
  ~XqDeclaredTypes() {
    for (char *type : types) qv::rt_free(type);
  }
};

// Appends the declaration, or frees what it owns when it cannot.
bool keep_declaration(QuorvelXQuery *query, XQueryPrologDecl &declaration) {
  // On success the query's array holds these same pointers, and on failure they are freed below,
  // so a caller must not free any of them after this call. Fields a declaration does not use have
  // to be null, which `XQueryPrologDecl declaration{}` ensures.
  if (xq_append_declaration(query, declaration)) return true;
  qv::rt_free(declaration.name);
  qv::rt_free(declaration.uri);
  qv::rt_free(declaration.parameters);
  ast_node_free(declaration.expression);
  return false;
}

// A string copy that must succeed.
bool copy_text(std::string_view text, char *&copy) {
  copy = qv::rt_strndup(text.data(), text.size());
  return copy != nullptr;
}

// `xquery version "v" [encoding "e"];`: consumed only when complete.
bool read_version(XqCursor &cursor) {
  XqCursor probe = cursor;
  // read_prolog has already seen the word, so these six bytes exist. Both literals are read for
  // their syntax only; neither the version nor the encoding is kept.
  probe.p += 6;  // "xquery"
  std::string_view literal;
  if (!take_word(probe, "version") || !read_string_literal(probe, literal)) return false;
  if (take_word(probe, "encoding") && !read_string_literal(probe, literal)) return false;
  if (!take_text(probe, ";")) return false;
  cursor = probe;
  return true;
}

bool read_namespace(XqCursor &cursor, QuorvelXQuery *query) {
  scan_ws(cursor);
  std::string_view prefix = peek_word(cursor);
  cursor.p += prefix.size();
  std::string_view uri;
  if (prefix.empty() || !take_text(cursor, "=") || !read_string_literal(cursor, uri)) return false;
  take_text(cursor, ";");
  XQueryPrologDecl declaration{};
  declaration.kind = XQ_DECL_NAMESPACE;
  if (!copy_text(prefix, declaration.name) || !copy_text(uri, declaration.uri)) {
    // The name is copied first, so when either copy fails `uri` is null and only the name can be
    // left to release.
    qv::rt_free(declaration.name);
    return false;
  }
  return keep_declaration(query, declaration);
}

// After `as`: skips the type up to `:=` or the word "external" at depth 0.
bool skip_variable_type(XqCursor &cursor) {
  int64_t depth = 0;
  const char *p = cursor.p;
  const char *end = cursor.end;
  while (p < end) {
    char c = *p;
    if (is_quote(c)) {
      p = skip_quoted(p, end);
      if (!p) return false;
      continue;
    }
    if (depth == 0) {
      // A ';' here means the declaration ended with neither a value nor `external`, which is
      // refused.
      if (c == ';') return false;
      if (starts_with(p, end, ":=")) break;
      if (is_word_start(c)) {
        // Words are taken whole, so a type name such as `externals` does not stop the scan as
        // `external` does.
        const char *word_end = skip_word_bytes(p, end);
        if (std::string_view(p, static_cast<size_t>(word_end - p)) == "external") break;
        p = word_end;
        continue;
      }
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    ++p;
  }
  cursor.p = p;
  // False when the text ran out before a stop was found. Otherwise the cursor stands on `:=` or
  // `external`, which read_variable takes next.
  return p < end;
}

// The expression after `:=` up to the first ';' at depth 0 or the end of
// the text; the ';' is consumed.
XPathAstNode *read_variable_value(XqCursor &cursor) {
  const char *start = cursor.p;
  // Brackets and string literals hide a ';', so in `concat("a;", "b"); $x` the value ends after
  // the closing parenthesis.
  bool at_semicolon = skip_to_depth0(cursor, ";");
  XPathAstNode *value = parse_expr_span(start, cursor.p);
  if (at_semicolon) ++cursor.p;
  return value;
}

bool read_variable(XqCursor &cursor, QuorvelXQuery *query) {
  XQueryPrologDecl declaration{};
  declaration.kind = XQ_DECL_VARIABLE;
  declaration.name = parse_dollar_name(cursor);
  bool ok = declaration.name != nullptr;
  char *type = nullptr;
  if (ok && take_word(cursor, "as")) {
    // Backs up over the two bytes of `as`, because xpath_read_declared_type is given the type
    // together with that word, just as read_function passes it.
    const char *start = cursor.p - 2;
    ok = skip_variable_type(cursor) && xpath_read_declared_type(start, static_cast<size_t>(cursor.p - start), &type);
  }
  if (ok && take_word(cursor, "external")) {
    declaration.external = 1;
    // An external variable may carry a default after `:=`; without one `expression` stays null,
    // which is not an error here.
    if (take_text(cursor, ":=")) ok = (declaration.expression = read_variable_value(cursor)) != nullptr;
    else take_text(cursor, ";");
  } else if (ok) {
    ok = take_text(cursor, ":=") && (declaration.expression = read_variable_value(cursor)) != nullptr;
  }
  // The value, given or external, must match a declared type as it is.
  if (ok && declaration.expression) ok = (declaration.expression = xpath_declared_binding(declaration.expression, type)) != nullptr;
  else qv::rt_free(type);
  // The type has been either handed to xpath_declared_binding or freed, so this function no longer
  // owns it.
  type = nullptr;
  if (!ok) {
    qv::rt_free(declaration.name);
    ast_node_free(declaration.expression);
    return false;
  }
  return keep_declaration(query, declaration);
}

// `name($a as t, $b) as t { body }`. Every parameter name is kept, joined
// by the byte 0x01, however long the list grows.
// The declared type written between `from` and the cursor (nothing, or
// `as T`), into the next slot of `types`.
bool read_type_between(const char *from, const XqCursor &cursor, XqDeclaredTypes &types) {
  // A slot is counted even when reading its type fails; the destructor of `types` then releases
  // whatever it holds.
  if (types.count == XqDeclaredTypes::kMax) return false;
  return xpath_read_declared_type(from, static_cast<size_t>(cursor.p - from), &types.types[types.count++]);
}

bool read_function(XqCursor &cursor, QuorvelXQuery *query) {
  scan_ws(cursor);
  // Name bytes include ':', so a prefixed name such as `local:f` is read and stored as one piece.
  const char *name_end = skip_name_bytes(cursor.p, cursor.end);
  std::string_view name(cursor.p, static_cast<size_t>(name_end - cursor.p));
  cursor.p = name_end;
  if (name.empty() || !take_text(cursor, "(")) return false;
  XqBuffer parameters;
  XqDeclaredTypes types;
  uint64_t arity = 0;
  if (!take_text(cursor, ")")) {
    for (;;) {
      char *parameter = parse_dollar_name(cursor);
      if (!parameter) return false;
      // The separator goes before each name but the first: `$a, $b` gives `a`, 0x01, `b` and an
      // arity of 2.
      if (arity++) buf_byte(parameters, '\x01');
      buf_str(parameters, parameter);
      qv::rt_free(parameter);
      const char *type = cursor.p;
      // The type ends at the first ',' or ')' outside nested brackets, so the comma in `$a as
      // map(xs:string, item())` does not split the parameter. An untyped parameter takes a slot
      // too, which keeps slots and parameters in step.
      if (!skip_to_depth0(cursor, ",)") || !read_type_between(type, cursor, types)) return false;
      // Steps over the stop byte: ')' closes the list, while ',' leads to another parameter.
      if (*cursor.p++ == ')') break;
    }
  }
  const char *result_type = cursor.p;
  // A failed append to `parameters` is noticed only here, once for the whole list. The text
  // between ')' and '{' is the result type and fills the last slot.
  if (parameters.failed || !skip_to_depth0(cursor, "{") || !read_type_between(result_type, cursor, types))
    return false;
  const char *body = cursor.p + 1;
  // The body runs to the matching '}' or the end of the text.
  const char *p = matching_brace(cursor.p, cursor.end);
  if (!p) p = cursor.end;
  XQueryPrologDecl declaration{};
  declaration.kind = XQ_DECL_FUNCTION;
  declaration.arity = arity;
  // The last slot is the result, hence `count - 1` parameter types: `f($a as xs:integer, $b) as
  // xs:string` fills three slots and passes 2, and a function without parameters passes 0.
  declaration.expression = xpath_declared_signature(parse_expr_span(body, p), types.types, types.count - 1);
  cursor.p = p < cursor.end ? p + 1 : p;
  take_text(cursor, ";");
  if (!declaration.expression || !copy_text(name, declaration.name)) {
    ast_node_free(declaration.expression);
    return false;
  }
  // Taken only after the last early return, so until then the buffer still owns the names and the
  // error paths need not free them.
  declaration.parameters = parameters.take();
  return keep_declaration(query, declaration);
}

bool read_default(XqCursor &cursor, QuorvelXQuery *query) {
  scan_ws(cursor);
  std::string_view which = peek_word(cursor);
  cursor.p += which.size();
  bool element = which == "element";
  bool with_namespace = false;
  std::string_view literal;
  if (element || which == "function" || which == "collation") {
    // The word `namespace` is optional for these three, but it decides below whether an element
    // default keeps its URI.
    with_namespace = take_word(cursor, "namespace");
  } else if (which == "order") {
    if (!take_word(cursor, "empty")) take_word(cursor, "namespace");
  } else {
    return false;
  }
  if (!read_string_literal(cursor, literal)) return false;
  take_text(cursor, ";");
  XQueryPrologDecl declaration{};
  // Only `element` affects the query. The others must still be well formed, and they are recorded
  // without their text.
  declaration.kind = element ? XQ_DECL_DEFAULT_ELEMENT_NAMESPACE : XQ_DECL_NO_EFFECT;
  if (element && with_namespace && !copy_text(literal, declaration.uri)) return false;
  return keep_declaration(query, declaration);
}

bool read_base_uri(XqCursor &cursor, QuorvelXQuery *query) {
  std::string_view literal;
  if (!read_string_literal(cursor, literal)) return false;
  take_text(cursor, ";");
  // The URI is checked for syntax and dropped; the record only shows that the declaration was
  // there.
  XQueryPrologDecl declaration{};
  declaration.kind = XQ_DECL_NO_EFFECT;
  return keep_declaration(query, declaration);
}

}  // namespace

bool skip_to_depth0(XqCursor &cursor, std::string_view stops) {
  int64_t depth = 0;
  const char *p = cursor.p;
  while (p < cursor.end) {
    char c = *p;
    if (is_quote(c)) {
      p = skip_quoted(p, cursor.end);
      if (!p) break;
      continue;
    }
    // Stops are tested before the depth changes, so a bracket can itself be a stop, as '{' and ')'
    // are for read_function. With the stops `,)`, the text `(a, b), c` stops at the second comma.
    if (depth == 0 && stops.find(c) != std::string_view::npos) {
      cursor.p = p;
      return true;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    // A closing bracket with no opener leaves the depth at 0 instead of making it negative, so
    // later stops are still seen.
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    ++p;
  }
  // No stop, or an unclosed literal: the cursor goes to the end, and callers that accept this
  // treat the rest of the text as the span.
  cursor.p = cursor.end;
  return false;
}

// True means the prolog is over and the cursor stands at the body; false means a declaration was
// malformed. Declarations read before a failure stay in the query, and compile_query releases them
// through xq_free.
bool read_prolog(XqCursor &cursor, QuorvelXQuery *query) {
  for (;;) {
    scan_ws(cursor);
    std::string_view word = peek_word(cursor);
    const char *after = cursor.p + word.size();
    bool spaced = after < cursor.end && is_space(*after);
    if (word == "xquery") {
      if (!read_version(cursor)) return true;  // the body begins at "xquery"
      continue;
    }
    // `declare` opens a declaration only when white space follows, so a body such as `declare/x`
    // is left alone. The cursor has not moved past the word yet, so the body keeps it.
    if (word != "declare" || !spaced) return true;
    cursor.p = after;
    scan_ws(cursor);
    std::string_view kind = peek_word(cursor);
    cursor.p += kind.size();
    // Stays false for an unknown kind, which refuses the query.
    bool ok = false;
    if (kind == "namespace") ok = read_namespace(cursor, query);
    else if (kind == "variable") ok = read_variable(cursor, query);
    else if (kind == "function") ok = read_function(cursor, query);
    else if (kind == "default") ok = read_default(cursor, query);
    else if (kind == "base-uri") ok = read_base_uri(cursor, query);
    if (!ok) return false;
  }
}

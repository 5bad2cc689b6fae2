// The grammar of patterns (XSLT 3.0 §5.5.2, production Pattern30): a
// pattern is a union of paths whose steps use only the child, descendant,
// attribute, self, descendant-or-self and namespace axes; a path may start
// at "/", "//", a variable or a call of doc, id, element-with-id, key or
// root whose arguments are variables or literals; "." with predicates
// stands alone. The text is read token by token with the XPath lexer, the
// parentheses counted rather than followed by recursion, the predicates
// (expressions of any form) passed over whole.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "xpath/front/lexer.h"
#include "xslt/compile/pattern_grammar.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr std::string_view kFunctionNamespace = "{http://www.w3.org/2005/xpath-functions}";

bool is_name_token(uint32_t kind) {
  return kind == XPATH_TOKEN_NCNAME || kind == XPATH_TOKEN_QNAME || (kind >= XPATH_TOKEN_AND && kind <= XPATH_TOKEN_MOD);
}

bool is_axis_token(uint32_t kind) { return kind >= XPATH_TOKEN_ANCESTOR && kind <= XPATH_TOKEN_SELF; }

bool is_node_type_token(uint32_t kind) {
  return kind >= XPATH_TOKEN_COMMENT && kind <= XPATH_TOKEN_NODE;
}

std::string_view word_of(const XPathToken &token) {
  return std::string_view(token.text, static_cast<size_t>(token.length));
}

// The axes a pattern step may name.
bool pattern_axis(uint32_t kind) {
  return kind == XPATH_TOKEN_CHILD || kind == XPATH_TOKEN_DESCENDANT || kind == XPATH_TOKEN_ATTRIBUTE ||
         kind == XPATH_TOKEN_SELF || kind == XPATH_TOKEN_DESCENDANT_OR_SELF || kind == XPATH_TOKEN_NAMESPACE;
}

bool is_kind_test_word(std::string_view word) {
  return word == "element" || word == "attribute" || word == "schema-element" || word == "schema-attribute" ||
         word == "document-node" || word == "namespace-node";
}

// The local name of a function name as written ("fn:key", "Q{...}key" and
// "key" alike), with whether its namespace may be the function namespace.
bool outer_function_name(std::string_view name) {
  if (name.substr(0, 1) == "{") {
    if (name.substr(0, kFunctionNamespace.size()) != kFunctionNamespace) return false;
    name.remove_prefix(kFunctionNamespace.size());
  } else if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    name.remove_prefix(colon + 1);  // the prefix's namespace is checked when the call is compiled
  }
  return name == "doc" || name == "id" || name == "element-with-id" || name == "key" || name == "root";
}

enum class Place {
  kPathStart,  // where a path begins: at the start, after a union operator or "("
  kStep,       // after "/" or "//": a step must follow
  kAfterRoot,  // after a "/" that stands alone
  kAfterStep,  // after a step and its predicates
};

class PatternReader {
 public:
  PatternReader(const char *text, size_t length) {
    xpath_lexer_init(&lexer_, text, length);
    token_ = xpath_lexer_next_token(&lexer_);
  }

  // The first place where the text leaves the grammar, described; NULL when
  // it is a pattern.
  const char *fault() {
    if (token_.kind == XPATH_TOKEN_DOT) {
      advance();
      if (!skip_predicates()) return fault_;
      return token_.kind == XPATH_TOKEN_EOF ? nullptr : "\".\" with predicates is a pattern of its own";
    }
    Place place = Place::kPathStart;
    int depth = 0;
    for (;;) {
      switch (place) {
        case Place::kPathStart:
          // An empty alternative ("a | | b", a match of spaces) is passed
          // over, as the split into alternatives skips it.
          if (token_.kind == XPATH_TOKEN_PIPE && depth == 0) {
            advance();
          } else if (token_.kind == XPATH_TOKEN_EOF && depth == 0) {
            return nullptr;
          } else if (!path_start(place, depth)) {
            return fault_;
          }
          break;
        case Place::kStep:
          if (!step(place, depth)) return fault_;
          break;
        case Place::kAfterRoot:
        case Place::kAfterStep: {
          uint32_t kind = token_.kind;
          if (kind == XPATH_TOKEN_EOF) return depth == 0 ? nullptr : "a parenthesis is not closed";
          if (kind == XPATH_TOKEN_PIPE || (kind == XPATH_TOKEN_NCNAME && is_set_operator(word_of(token_)))) {
            advance();
            place = Place::kPathStart;
          } else if (kind == XPATH_TOKEN_RPAREN && depth > 0) {
            --depth;
            advance();
            if (!skip_predicates()) return fault_;
            place = Place::kAfterStep;
          } else if (place == Place::kAfterStep && (kind == XPATH_TOKEN_SLASH || kind == XPATH_TOKEN_DOUBLE_SLASH)) {
            advance();
            place = Place::kStep;
          } else if (place == Place::kAfterRoot && kind == XPATH_TOKEN_LBRACKET) {
            return "\"/\" takes no predicate (write (/)[...])";
          } else {
            return "an operator or expression where a path continues";
          }
          break;
        }
      }
    }
  }

 private:
  static bool is_set_operator(std::string_view word) {
    return word == "union" || word == "intersect" || word == "except";
  }

  void advance() { token_ = xpath_lexer_next_token(&lexer_); }

  XPathToken peek() const {
    XPathLexer copy = lexer_;
    copy.expression_start = nullptr;  // a look ahead leaves no error behind
    return xpath_lexer_next_token(&copy);
  }

  bool fail(const char *what) {
    fault_ = what;
    return false;
  }

  // Passes over the predicates at the current token, each an expression
  // of any form between balanced brackets.
  bool skip_predicates() {
    while (token_.kind == XPATH_TOKEN_LBRACKET) {
      int open = 0;
      do {
        if (token_.kind == XPATH_TOKEN_EOF) return fail("a predicate is not closed");
        if (token_.kind == XPATH_TOKEN_LBRACKET) ++open;
        else if (token_.kind == XPATH_TOKEN_RBRACKET) --open;
        advance();
      } while (open > 0);
    }
    return true;
  }

  // Passes over a kind test's parenthesized arguments (names and types,
  // possibly a nested element test).
  bool skip_arguments() {
    int open = 0;
    do {
      if (token_.kind == XPATH_TOKEN_EOF) return fail("a kind test is not closed");
      if (token_.kind == XPATH_TOKEN_LPAREN) ++open;
      else if (token_.kind == XPATH_TOKEN_RPAREN) --open;
      advance();
    } while (open > 0);
    return true;
  }

  bool path_start(Place &place, int &depth) {
    uint32_t kind = token_.kind;
    if (kind == XPATH_TOKEN_SLASH) {
      advance();
      place = starts_step(token_.kind) ? Place::kStep : Place::kAfterRoot;
      return true;
    }
    if (kind == XPATH_TOKEN_DOUBLE_SLASH) {
      advance();
      place = Place::kStep;
      return true;
    }
    if (kind == XPATH_TOKEN_DOLLAR) {
      advance();
      if (!is_name_token(token_.kind)) return fail("a variable reference without a name");
      advance();
      place = Place::kAfterStep;
      return skip_predicates();
    }
    if (kind == XPATH_TOKEN_DOT) return fail("\".\" with predicates is a pattern of its own, not a part of one");
    if (is_name_token(kind) && peek().kind == XPATH_TOKEN_LPAREN && !is_kind_test_word(word_of(token_))) {
      place = Place::kAfterStep;
      return function_call();
    }
    return step(place, depth);
  }

  // A call of doc, id, element-with-id, key or root at the start of a path,
  // each argument a variable reference or a literal.
  bool function_call() {
    if (!outer_function_name(word_of(token_)))
      return fail("a path may start only with a call of doc, id, element-with-id, key or root");
    advance();
    advance();  // "("
    if (token_.kind != XPATH_TOKEN_RPAREN) {
      for (;;) {
        if (token_.kind == XPATH_TOKEN_DOLLAR) {
          advance();
          if (!is_name_token(token_.kind)) return fail("a variable reference without a name");
        } else if (token_.kind != XPATH_TOKEN_STRING && token_.kind != XPATH_TOKEN_NUMBER) {
          return fail("an argument of a function at the start of a pattern must be a variable or a literal");
        }
        advance();
        if (token_.kind == XPATH_TOKEN_RPAREN) break;
        if (token_.kind != XPATH_TOKEN_COMMA)
          return fail("an argument of a function at the start of a pattern must be a variable or a literal");
        advance();
      }
    }
    advance();  // ")"
    return skip_predicates();
  }

  static bool starts_step(uint32_t kind) {
    return is_name_token(kind) || is_axis_token(kind) || is_node_type_token(kind) || kind == XPATH_TOKEN_STAR ||
           kind == XPATH_TOKEN_AT || kind == XPATH_TOKEN_LPAREN || kind == XPATH_TOKEN_DOT ||
           kind == XPATH_TOKEN_DOUBLE_DOT;
  }

  bool step(Place &place, int &depth) {
    uint32_t kind = token_.kind;
    place = Place::kAfterStep;
    if (kind == XPATH_TOKEN_LPAREN) {
      ++depth;
      advance();
      place = Place::kPathStart;
      return true;
    }
    if (kind == XPATH_TOKEN_DOUBLE_DOT) return fail("\"..\" (the parent axis) in a pattern");
    if (kind == XPATH_TOKEN_DOT) {
      // "a/." is read as "a/self::node()", as other processors read it.
      advance();
      return skip_predicates();
    }
    if (is_axis_token(kind)) {
      if (!pattern_axis(kind)) return fail("a pattern may use only the child, descendant, attribute, self, "
                                           "descendant-or-self and namespace axes");
      advance();
      advance();  // "::"
    } else if (kind == XPATH_TOKEN_AT) {
      advance();
    }
    return node_test() && skip_predicates();
  }

  bool node_test() {
    uint32_t kind = token_.kind;
    if (kind == XPATH_TOKEN_STAR) {
      advance();
      if (token_.kind == XPATH_TOKEN_COLON) {  // *:name
        advance();
        if (!is_name_token(token_.kind)) return fail("a wildcard without its local name");
        advance();
      }
      return true;
    }
    if (is_node_type_token(kind) || (is_name_token(kind) && is_kind_test_word(word_of(token_)) &&
                                      peek().kind == XPATH_TOKEN_LPAREN)) {
      advance();
      return skip_arguments();
    }
    if (!is_name_token(kind)) return fail("a step without a node test");
    XPathToken next = peek();
    if (next.kind == XPATH_TOKEN_LPAREN) return fail("a function call as a step of a pattern");
    const char *name_end = token_.text + token_.length;
    bool braced = token_.length > 0 && name_end[-1] == '}';
    advance();
    // p:* and Q{uri}*: the name before the star is the namespace part (the
    // lexer keeps the colon of p:* out of the name).
    if (next.kind == XPATH_TOKEN_STAR && (braced ? next.text == name_end : *name_end == ':')) advance();
    return true;
  }

  XPathLexer lexer_{};
  XPathToken token_{};
  const char *fault_ = nullptr;
};

}  // namespace

bool xslt_pattern_grammar_fault(const char *pattern, char *message, size_t size) {
  if (!pattern) return false;
  PatternReader reader(pattern, std::strlen(pattern));
  const char *fault = reader.fault();
  if (!fault) return false;
  if (message && size > 0) std::snprintf(message, size, "XTSE0340: %s in the pattern \"%s\"", fault, pattern);
  return true;
}

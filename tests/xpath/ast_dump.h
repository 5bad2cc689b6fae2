// Test helper: syntax trees as compact S-expressions, and parsing a text
// into a tree or its messages.
#pragma once

#include <cstdio>
#include <string>

#include "xpath/front/ast.h"
#include "xpath/front/parse_state.h"

namespace xpathtest {

// Lets a test compare whole parses as strings. shape() takes an XPath text through parse(), which
// runs a parser state and copies its error out, then through dump(), which walks the tree
// recursively, and frees the tree at the end. dump() leans on operator_name() and printable() for
// readable operators and texts. Whoever calls parse() directly owns the tree and must release it
// with ast_node_free().
inline const char *operator_name(uint32_t code) {
  // Indexed by operator code, so the order must follow the codes in the tree: code 8 prints as +
  // and code 15 as neg.
  static const char *const names[] = {
      "or",      "and",   "=",       "!=",     "<",      "<=",        ">",        ">=",     "+",
      "-",       "*",     "div",     "mod",    "idiv",   "|",         "neg",      "if",     "for",
      "to",      "let",   "!",       "||",     "switch", "seq",       "instance", "castable", "cast",
      "treat",   "map",   "array",   "lookup", "fn",     "ref",       "dyncall",  "element", "attribute",
      "text",    "document", "pi",   "comment", "try",   "typeswitch", "is",      "<<",     ">>",
      "intersect", "except", "some", "every",  "bind",   "carray",
      "flwor",   "for-clause", "let-clause", "where", "order-by", "group-by", "count", "window", "edge",
  };
  return code < sizeof names / sizeof names[0] ? names[code] : "?";
}

// Control bytes of packed texts print as ^A, ^B.
inline std::string printable(const char *text) {
  std::string out;
  for (const char *c = text; c && *c; ++c) {
    // The cast keeps UTF-8 bytes from 0x80 up out of this branch where char is signed. Byte 0x01
    // becomes ^ followed by '@' + 1, which is A.
    if (static_cast<unsigned char>(*c) < 0x20) {
      out += '^';
      out += static_cast<char>('@' + *c);
    } else {
      out += *c;
    }
  }
  return out;
}

inline std::string dump(const XPathAstNode *node) {
  if (!node) return "NULL";
  std::string out;
  // Leaf kinds return from this first switch without parentheses. The rest go on to the second,
  // which opens a list that the children complete, as in (+ 1 2).
  switch (node->kind) {
    case XPATH_AST_NUMBER: {
      char value[64];
      // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
      std::snprintf(value, sizeof value, "%g", node->number);
      out.append(value);
      if (node->text) out.append(":").append(node->text);
      return out;
    }
    case XPATH_AST_STRING: return out.append("'").append(printable(node->text)).append("'");
    case XPATH_AST_VARIABLE: return out.append("$").append(node->text);
    case XPATH_AST_NAME_TEST:
      out.append(node->text);
      if (node->prefix) out.append("{").append(node->prefix).append("|").append(node->second_text).append("}");
      return out;
    case XPATH_AST_NODE_TYPE_TEST:
      return out.append(node->text).append("(").append(node->second_text ? node->second_text : "").append(")");
    case XPATH_AST_WILDCARD: return node->prefix ? out.append(node->prefix).append(":*") : out.append("*");
    default: break;
  }
  out.append("(");
  switch (node->kind) {
    case XPATH_AST_PATH: out.append("path"); break;
    case XPATH_AST_ABSOLUTE_PATH: out.append("abs"); break;
    case XPATH_AST_RELATIVE_PATH: out.append("rel"); break;
    case XPATH_AST_STEP: out.append(node->text ? node->text : "?").append(":").append(std::to_string(node->axis)); break;
    case XPATH_AST_FILTER: out.append("filter"); break;
    case XPATH_AST_FUNCTION_CALL: out.append("call ").append(node->text); break;
    case XPATH_AST_OPERATOR:
      // The operator code travels in the node's number field.
      out.append(operator_name(static_cast<uint32_t>(node->number)));
      if (node->text) out.append(" \"").append(printable(node->text)).append("\"");
      break;
    default: out.append("kind").append(std::to_string(node->kind));
  }
  for (uint64_t i = 0; i < node->child_count; ++i) out.append(" ").append(dump(node->children[i]));
  return out.append(")");
}

struct Parsed {
  XPathAstNode *tree = nullptr;
  std::string state_error;
};

inline Parsed parse(const std::string &text) {
  Parsed parsed;
  XPathParseState *state = xpath_parser_new(text.data(), text.size());
  if (!state) return parsed;
  parsed.tree = xpath_parse(state);
  // Copied before the state is freed; the tree lives on past it.
  parsed.state_error = state->error_text;
  xpath_parser_free(state);
  return parsed;
}

// The tree's dump, or "ERROR: <state message>".
inline std::string shape(const std::string &text) {
  Parsed parsed = parse(text);
  std::string out = parsed.tree ? dump(parsed.tree) : std::string("ERROR: ").append(parsed.state_error);
  ast_node_free(parsed.tree);
  return out;
}

}  // namespace xpathtest

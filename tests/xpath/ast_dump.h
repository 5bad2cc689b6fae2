// Test helper: syntax trees as compact S-expressions, and parsing a text
// into a tree or its messages.
#pragma once

#include <cstdio>
#include <string>

#include "xpath/ast.h"
#include "xpath/parse_state.h"

namespace xpathtest {

inline const char *operator_name(uint32_t code) {
  static const char *const names[] = {
      "or",      "and",   "=",       "!=",     "<",      "<=",        ">",        ">=",     "+",
      "-",       "*",     "div",     "mod",    "idiv",   "|",         "neg",      "if",     "for",
      "to",      "let",   "!",       "||",     "switch", "seq",       "instance", "castable", "cast",
      "treat",   "map",   "array",   "lookup", "fn",     "ref",       "dyncall",  "element", "attribute",
      "text",    "document", "pi",   "comment", "try",   "typeswitch", "is",      "<<",     ">>",
      "intersect", "except", "some", "every",  "bind",   "carray",
  };
  return code < sizeof names / sizeof names[0] ? names[code] : "?";
}

// Control bytes of packed texts print as ^A, ^B.
inline std::string printable(const char *text) {
  std::string out;
  for (const char *c = text; c && *c; ++c) {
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
  std::string head;
  switch (node->kind) {
    case XPATH_AST_PATH: head = "path"; break;
    case XPATH_AST_ABSOLUTE_PATH: head = "abs"; break;
    case XPATH_AST_RELATIVE_PATH: head = "rel"; break;
    case XPATH_AST_STEP: head = std::string(node->text ? node->text : "?") + ":" + std::to_string(node->axis); break;
    case XPATH_AST_FILTER: head = "filter"; break;
    case XPATH_AST_FUNCTION_CALL: head = std::string("call ") + node->text; break;
    case XPATH_AST_NUMBER: {
      char value[64];
      std::snprintf(value, sizeof value, "%g", node->number);
      return std::string(value) + (node->text ? std::string(":") + node->text : "");
    }
    case XPATH_AST_STRING: return "'" + printable(node->text) + "'";
    case XPATH_AST_VARIABLE: return std::string("$") + node->text;
    case XPATH_AST_NAME_TEST:
      return std::string(node->text) + (node->prefix ? std::string("{") + node->prefix + "|" + node->second_text + "}" : "");
    case XPATH_AST_NODE_TYPE_TEST:
      return std::string(node->text) + "(" + (node->second_text ? node->second_text : "") + ")";
    case XPATH_AST_WILDCARD: return node->prefix ? std::string(node->prefix) + ":*" : "*";
    case XPATH_AST_OPERATOR:
      head = operator_name(static_cast<uint32_t>(node->number));
      if (node->text) head += " \"" + printable(node->text) + "\"";
      break;
    default: head = "kind" + std::to_string(node->kind);
  }
  std::string out = "(" + head;
  for (uint64_t i = 0; i < node->child_count; ++i) out += " " + dump(node->children[i]);
  return out + ")";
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
  parsed.state_error = state->error_text;
  xpath_parser_free(state);
  return parsed;
}

// The tree's dump, or "ERROR: <state message>".
inline std::string shape(const std::string &text) {
  Parsed parsed = parse(text);
  std::string out = parsed.tree ? dump(parsed.tree) : "ERROR: " + parsed.state_error;
  ast_node_free(parsed.tree);
  return out;
}

}  // namespace xpathtest

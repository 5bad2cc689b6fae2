// Keyword recognition for scanned names, and the printed names of token kinds.
#include <cstring>
#include <string_view>

#include "xpath/front/lexer.h"

namespace {

// Decides whether a scanned name is a keyword or a plain name, and gives token kinds printable
// names. check_keyword picks one of three tables by what follows the name: axis names before "::",
// node-type names before '(', operator names otherwise. find_keyword searches a table and reports
// a miss as XPATH_TOKEN_NCNAME, which check_keyword either returns or takes as the cue to try
// further. Nothing here keeps state, so the answer depends on the arguments alone.
struct Keyword {
  std::string_view name;
  uint32_t kind;
};

constexpr Keyword kAxisNames[] = {
    {"self", XPATH_TOKEN_SELF},
    {"child", XPATH_TOKEN_CHILD},
    {"parent", XPATH_TOKEN_PARENT},
    {"ancestor", XPATH_TOKEN_ANCESTOR},
    {"attribute", XPATH_TOKEN_ATTRIBUTE},
    {"following", XPATH_TOKEN_FOLLOWING},
    {"namespace", XPATH_TOKEN_NAMESPACE},
    {"preceding", XPATH_TOKEN_PRECEDING},
    {"descendant", XPATH_TOKEN_DESCENDANT},
    {"ancestor-or-self", XPATH_TOKEN_ANCESTOR_OR_SELF},
    {"following-sibling", XPATH_TOKEN_FOLLOWING_SIBLING},
    {"preceding-sibling", XPATH_TOKEN_PRECEDING_SIBLING},
    {"descendant-or-self", XPATH_TOKEN_DESCENDANT_OR_SELF},
};

constexpr Keyword kNodeTypeNames[] = {
    {"text", XPATH_TOKEN_TEXT},
    {"node", XPATH_TOKEN_NODE},
    {"comment", XPATH_TOKEN_COMMENT},
    {"processing-instruction", XPATH_TOKEN_PROCESSING_INSTRUCTION},
};

constexpr Keyword kOperatorNames[] = {
    {"or", XPATH_TOKEN_OR},
    {"and", XPATH_TOKEN_AND},
    {"div", XPATH_TOKEN_DIV},
    {"mod", XPATH_TOKEN_MOD},
};

template <size_t N>
uint32_t find_keyword(const Keyword (&table)[N], std::string_view name) {
  for (const Keyword &keyword : table)
    if (keyword.name == name) return keyword.kind;
  return XPATH_TOKEN_NCNAME;
}

// Printed names by kind; kinds 11 to 13 and 51 to 58 have none.
constexpr const char *xpath_token_type_names[] = {
    "EOF", "SLASH", "DOUBLE_SLASH", "AT", "DOT", "DOUBLE_DOT", "LPAREN", "RPAREN", "LBRACKET",
    "RBRACKET", "COMMA", nullptr, nullptr, nullptr, "DOUBLE_COLON", "NCNAME", "QNAME", "STRING",
    "NUMBER", "EQUALS", "NOT_EQUALS", "LT", "LE", "GT", "GE", "PLUS", "MINUS", "STAR", "PIPE", "AND",
    "OR", "DIV", "MOD", "ANCESTOR", "ANCESTOR_OR_SELF", "ATTRIBUTE", "CHILD", "DESCENDANT",
    "DESCENDANT_OR_SELF", "FOLLOWING", "FOLLOWING_SIBLING", "NAMESPACE", "PARENT", "PRECEDING",
    "PRECEDING_SIBLING", "SELF", "COMMENT", "TEXT", "PROCESSING_INSTRUCTION", "NODE", "DOLLAR",
};

}  // namespace

const char *xpath_token_type_name(uint32_t kind) {
  constexpr size_t count = sizeof xpath_token_type_names / sizeof xpath_token_type_names[0];
  // The range test comes first because it guards the index. The table has 51 entries: kind 50
  // gives "DOLLAR", 51 fails the range test and 11 meets a null entry.
  if (kind >= count || !xpath_token_type_names[kind]) return "UNKNOWN";
  return xpath_token_type_names[kind];
}

uint32_t check_keyword(const char *name, size_t length, const char *next, const char *end) {
  std::string_view word(name, length);
  // White space may stand between an axis name and "::", and between a
  // node-type name and its '(' (`child :: x`, `comment ()`).
  while (next < end && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r')) ++next;
  // Axis names are keywords only before "::".
  if (end - next >= 2 && next[0] == ':' && next[1] == ':') {
    uint32_t axis = find_keyword(kAxisNames, word);
    // A miss falls through, so `div ::` still comes out as XPATH_TOKEN_DIV from the operator
    // table.
    if (axis != XPATH_TOKEN_NCNAME) return axis;
  }
  // Node-type names are keywords only before '('.
  if (next < end && *next == '(' && length != 3) {
    // The length test above sends `and (`, `div (` and `mod (` on to the operator table; `or` has
    // two letters and would otherwise miss among the node types and end as a plain name.
    if (word == "or") return XPATH_TOKEN_OR;
    return find_keyword(kNodeTypeNames, word);
  }
  // Position plays no part here: an element named `div` gets the operator kind too.
  return find_keyword(kOperatorNames, word);
}

// Parse state: tokenizing, the top level of a parse, and error reporting.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "quorvel.h"
#include "xpath/front/parser_internal.h"
#include "xpath/front/text_scan.h"

namespace {

// The parser recurses once per nested expression; however high a thread
// sets its nesting limit, the expression depth stays within what a thread's
// stack holds comfortably.
constexpr int32_t kNestingCeiling = 1024;

// Appends a token, doubling the array when it is full. A full buffer that
// is not the heap's (`fixed`) is copied into the first heap array.
bool push_token(XPathParseState *state, const XPathToken &token, uint64_t &capacity, const XPathToken *fixed) {
  // The test runs before the write, so a buffer of 32 holds 32 tokens and the 33rd moves them to
  // an array of 64.
  if (state->token_count == capacity) {
    uint64_t grown_capacity = capacity * 2;
    size_t bytes = static_cast<size_t>(grown_capacity) * sizeof(XPathToken);
    XPathToken *grown = nullptr;
    // Memory that did not come from the heap must not reach rt_realloc. After this first copy the
    // pointers differ, and later growth takes the other branch.
    if (state->tokens == fixed) {
      grown = static_cast<XPathToken *>(qv::rt_alloc(bytes));
      if (grown) std::memcpy(grown, state->tokens, static_cast<size_t>(state->token_count) * sizeof(XPathToken));
    } else {
      grown = static_cast<XPathToken *>(qv::rt_realloc(state->tokens, bytes));
    }
    // state->tokens and the capacity keep their old values here, so the caller's cleanup still
    // sees the array it has to free.
    if (!grown) return false;
    state->tokens = grown;
    capacity = grown_capacity;
  }
  state->tokens[state->token_count++] = token;
  return true;
}

// Tokenizes the whole text into the state, whose lexer and first token
// buffer (of `capacity` tokens) are in place; false when the token array
// cannot grow.
bool tokenize(XPathParseState *state, const char *text, size_t length, uint64_t capacity, const XPathToken *fixed) {
  xpath_lexer_init(state->lexer, text, length);
  int limit = quorvel_get_max_depth();
  // The smaller value wins: a limit of 5000 becomes 1024, a limit of 200 stays 200.
  state->max_depth = limit < kNestingCeiling ? limit : kNestingCeiling;
  for (;;) {
    XPathToken token = xpath_lexer_next_token(state->lexer);
    // The EOF token is stored before the loop ends, so token_count is at least 1 on success.
    // token_at and advance_token rely on that when they clamp to `token_count - 1`. A lexical
    // error does not give false here; xpath_parse finds it in the lexer's error text.
    if (!push_token(state, token, capacity, fixed)) return false;
    if (token.kind == XPATH_TOKEN_EOF) return true;
  }
}

// Tokens of most expressions fit here, so a one-call parse needs no heap
// for its state.
constexpr uint64_t kStackTokens = 32;

}  // namespace

XPathParseState *xpath_parser_new(const char *text, size_t length) {
  if (!text) return nullptr;
  // Zeroed memory puts the cursor at 0, leaves the error text empty and turns both XQuery flags
  // off. A caller that wants the query grammar must set them before xpath_parse.
  auto *state = static_cast<XPathParseState *>(qv::rt_calloc(1, sizeof(XPathParseState)));
  if (!state) return nullptr;
  state->lexer = static_cast<XPathLexer *>(qv::rt_alloc(sizeof(XPathLexer)));
  uint64_t capacity = 16;
  state->tokens = static_cast<XPathToken *>(qv::rt_alloc(static_cast<size_t>(capacity) * sizeof(XPathToken)));
  // The `||` chain keeps tokenize from running without its lexer or buffer. With a null `fixed`,
  // growth goes through rt_realloc from the start.
  if (!state->lexer || !state->tokens || !tokenize(state, text, length, capacity, nullptr)) {
    xpath_parser_free(state);
    return nullptr;
  }
  return state;
}

// Meant for states from xpath_parser_new only: the state in xpath_parse_text lives on the stack
// with its lexer. Trees are not freed here, they belong to whoever called the parse.
void xpath_parser_free(XPathParseState *state) {
  if (!state) return;
  qv::rt_free(state->tokens);
  qv::rt_free(state->lexer);
  qv::rt_free(state);
}

namespace {
std::atomic<uint64_t> g_parse_runs{0};
}  // namespace

uint64_t xpath_parse_counter() { return g_parse_runs.load(std::memory_order_relaxed); }

XPathAstNode *xpath_parse(XPathParseState *state) {
  if (!state || !state->tokens || state->token_count == 0) return nullptr;
  // Counted before the lexer's error is looked at, so a text that fails to tokenize properly
  // counts as a run too. Relaxed order is enough because no other data is published through the
  // counter.
  g_parse_runs.fetch_add(1, std::memory_order_relaxed);
  if (state->lexer && state->lexer->error_text[0]) {
    std::snprintf(state->error_text, sizeof state->error_text, "%s", state->lexer->error_text);
    return nullptr;
  }
  // Parsing starts at the current position and nothing rewinds it, so a second call on the same
  // state goes on where the first one stopped.
  XPathAstNode *tree = parse_expr(state);
  if (!tree) return nullptr;
  if (kind_at(state) == XPATH_TOKEN_COMMA) {
    XPathAstNode *sequence = ast_operator_new(XPATH_OP_SEQUENCE);
    if (!ast_node_append(sequence, tree)) {
      ast_node_free(sequence);
      return nullptr;
    }
    // From here `tree` names the whole sequence, so the check for leftover tokens below frees all
    // members at once.
    tree = sequence;
    while (kind_at(state) == XPATH_TOKEN_COMMA) {
      advance_token(state);
      if (!ast_node_append(sequence, parse_expr(state))) {
        ast_node_free(sequence);
        return nullptr;
      }
    }
  }
  const XPathToken &token = token_at(state);
  // An expression may end before the text does: `1 2` parses the 1 and stops at the second number,
  // which is an error and not a shorter result.
  if (token.kind != XPATH_TOKEN_EOF) {
    ast_node_free(tree);
    const char *name = xpath_token_type_name(token.kind);
    qv::set_last_error(token.line, token.column, "Unexpected token after expression: %s", name);
    set_state_error(state, "Unexpected token after expression: %s at line %d, column %d", name, token.line,
                    token.column);
    return nullptr;
  }
  return tree;
}

XPathAstNode *xpath_parse_text(const char *text, size_t length, char *message, size_t message_size,
                               bool *out_of_memory) {
  // Cleared before the null test, so a null text gives null without the flag, and also without a
  // message.
  if (out_of_memory) *out_of_memory = false;
  if (!text) return nullptr;
  XPathLexer lexer;
  XPathToken stack_tokens[kStackTokens];
  XPathParseState state{};
  state.lexer = &lexer;
  state.tokens = stack_tokens;
  XPathAstNode *tree = nullptr;
  if (!tokenize(&state, text, length, kStackTokens, stack_tokens)) {
    // `message` is not written on this path, so a caller has to look at the flag before it reads
    // the buffer.
    if (out_of_memory) *out_of_memory = true;
  } else {
    tree = xpath_parse(&state);
    if (!tree && message && message_size)
      std::snprintf(message, message_size, "%s", state.error_text[0] ? state.error_text : "XPath syntax error");
  }
  // The pointers differ only if the array outgrew the stack buffer, which takes more than 32
  // tokens with EOF included.
  if (state.tokens != stack_tokens) qv::rt_free(state.tokens);
  return tree;
}

char *token_to_string(const XPathToken &token) {
  if (!token.text || token.length == 0) return nullptr;
  return name_copy(token.text, static_cast<size_t>(token.length));
}

char *name_copy(const char *text, size_t length) {
  const std::string_view name(text, length);
  // Without a leading '{' or a '}' to match it, the text is copied unchanged.
  const size_t close = !name.empty() && name.front() == '{' ? name.find('}') : std::string_view::npos;
  if (close == std::string_view::npos) return qv::rt_strndup(text, length);
  const std::string_view uri = xpath_trim_space(name.substr(1, close - 1));
  const std::string_view rest = name.substr(close);  // the '}' and the local name
  // The two extra bytes are the '{' and the final zero. Collapsing only shortens the URI: for `{ a
  // b }x` this asks for 4 + 2 + 2 = 8 bytes, and `{a b}x` with its zero uses 7.
  char *copy = static_cast<char *>(qv::rt_alloc(uri.size() + rest.size() + 2));
  if (!copy) return nullptr;
  // The URI is whitespace-normalized as an xs:anyURI value is (XPath 3.1
  // §2.1.2 BracedURILiteral): each run of white space reads as one space.
  size_t at = 0;
  copy[at++] = '{';
  for (size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    // A space is written only if the last byte is not one already; `copy[at - 1]` is valid from
    // the first round because the '{' stands at index 0.
    if (!space) copy[at++] = c;
    else if (copy[at - 1] != ' ') copy[at++] = ' ';
  }
  std::memcpy(copy + at, rest.data(), rest.size());
  copy[at + rest.size()] = 0;
  return copy;
}

void set_state_error(XPathParseState *state, const char *format, ...) {
  // The first message wins. Inner functions fail first, so their more exact text survives what the
  // outer ones report on the way out.
  if (state->error_text[0]) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(state->error_text, sizeof state->error_text, format, args);
  va_end(args);
}

void report_expected(XPathParseState *state, const char *message) {
  const XPathToken &token = token_at(state);
  if (token.kind == XPATH_TOKEN_EOF) {
    qv::set_last_error(token.line, token.column, "%s", message);
    set_state_error(state, "%s at EOF", message);
    return;
  }
  const char *name = xpath_token_type_name(token.kind);
  qv::set_last_error(token.line, token.column, "%s (got %s)", message, name);
  set_state_error(state, "%s at line %d, column %d (got %s)", message, token.line, token.column, name);
}

// On a mismatch the cursor stays put, and a null message keeps the failure silent, so a caller may
// go on to test something else.
int consume_token(XPathParseState *state, uint32_t kind, const char *message) {
  if (kind_at(state) == kind) {
    advance_token(state);
    return 1;
  }
  if (message) report_expected(state, message);
  return 0;
}

int consume_word(XPathParseState *state, std::string_view word, const char *message) {
  // Matches plain-name tokens only; a word that the lexer marks as an operator, such as `div`,
  // would not be found this way.
  if (word_at(state, 0, word)) {
    advance_token(state);
    return 1;
  }
  if (message) report_expected(state, message);
  return 0;
}

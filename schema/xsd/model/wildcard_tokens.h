// Walking the tokens of a wildcard namespace list.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

// Tokens separated by single spaces (`any_space` false) or by any of space,
// tab, carriage return and line feed (`any_space` true); empty tokens are
// skipped. The tokenizer keeps its position in itself, never in shared state.
class WildcardTokens {
 public:
  WildcardTokens(const char *list, bool any_space) : at_(list ? list : ""), any_space_(any_space) {}
  bool next() {
    while (*at_ && separator(*at_)) ++at_;
    if (!*at_) return false;
    token_ = at_;
    while (*at_ && !separator(*at_)) ++at_;
    length_ = static_cast<size_t>(at_ - token_);
    return true;
  }
  const char *token() const { return token_; }
  size_t length() const { return length_; }
  bool is(const char *word) const { return std::strlen(word) == length_ && std::memcmp(token_, word, length_) == 0; }

 private:
  bool separator(char c) const { return c == ' ' || (any_space_ && (c == '\t' || c == '\r' || c == '\n')); }
  const char *at_;
  bool any_space_;
  const char *token_ = nullptr;
  size_t length_ = 0;
};

// True when `list` holds a token equal to the given bytes.
inline bool wildcard_has_token(const char *list, const char *token, size_t length, bool any_space) {
  for (WildcardTokens t(list, any_space); t.next();)
    if (t.length() == length && std::memcmp(t.token(), token, length) == 0) return true;
  return false;
}

// The namespace a token of a namespace list names, written to `out`: none
// ("") for ##local, `t` for ##targetNamespace, else the token itself;
// false for a token that does not fit.
inline bool wildcard_token_namespace(const WildcardTokens &token, const char *t, char *out, size_t size) {
  if (token.is("##local")) {
    out[0] = '\0';
  } else if (token.is("##targetNamespace")) {
    std::snprintf(out, size, "%s", t ? t : "");
  } else if (token.length() < size) {
    std::memcpy(out, token.token(), token.length());
    out[token.length()] = '\0';
  } else {
    return false;
  }
  return true;
}

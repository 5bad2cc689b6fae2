// The paths of identity constraints, read by the restricted XPath grammar
// that XML Schema gives them (Structures 3.11.6, c-selector-xpath and
// c-fields-xpaths): unions of relative child paths that may start with
// './/', of '.' and name tests, and for a field an attribute step at the end;
// every prefix they use is bound where they stand.
#include <cstring>
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kMessageSize = 400;

enum class Token { kEnd, kSlash, kDoubleSlash, kBar, kDot, kAt, kChildAxis, kAttributeAxis, kNameTest, kBad };

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool name_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

class Lexer {
 public:
  // `scope`: the element whose namespace declarations bind the prefixes.
  Lexer(const char *text, QuorvelElement *scope) : p_(text), scope_(scope) {}

  // Whether a prefix the path used was bound to no namespace.
  bool unbound() const { return unbound_; }

  Token next() {
    while (is_space(*p_)) ++p_;
    const char c = *p_;
    if (!c) return Token::kEnd;
    if (c == '/') {
      bool twice = p_[1] == '/';
      p_ += twice ? 2 : 1;
      return twice ? Token::kDoubleSlash : Token::kSlash;
    }
    if (c == '|') return ++p_, Token::kBar;
    if (c == '@') return ++p_, Token::kAt;
    if (c == '.') return ++p_, Token::kDot;
    if (c == '*') return ++p_, Token::kNameTest;
    if (!name_start(static_cast<unsigned char>(c))) return Token::kBad;
    const char *start = p_;
    while (name_char(static_cast<unsigned char>(*p_))) ++p_;
    std::string_view name(start, static_cast<size_t>(p_ - start));
    const char *after = p_;
    while (is_space(*after)) ++after;
    if (after[0] == ':' && after[1] == ':') {
      p_ = after + 2;
      if (name == "child") return Token::kChildAxis;
      if (name == "attribute") return Token::kAttributeAxis;
      return Token::kBad;
    }
    if (*p_ == ':') {  // a prefixed name or prefix:*
      note_prefix(name);
      ++p_;
      if (*p_ == '*') return ++p_, Token::kNameTest;
      if (!name_start(static_cast<unsigned char>(*p_))) return Token::kBad;
      while (name_char(static_cast<unsigned char>(*p_))) ++p_;
    }
    return Token::kNameTest;
  }

 private:
  void note_prefix(std::string_view prefix) {
    if (unbound_ || prefix == "xml" || prefix.size() >= kXsdLocalSize) return;
    char name[kXsdLocalSize];
    std::memcpy(name, prefix.data(), prefix.size());
    name[prefix.size()] = '\0';
    char uri[kXsdNsSize];
    xsd_ns_for_prefix(scope_, name, uri);
    unbound_ = !*uri;
  }

  const char *p_;
  QuorvelElement *scope_;
  bool unbound_ = false;
};

// Whether the lexer's text is a selector path (or, with `field`, a field
// path) by the grammar.
bool path_grammatical(Lexer &lexer, bool field) {
  Token t = lexer.next();
  for (;;) {  // one path of the union
    if (t == Token::kDot) {
      t = lexer.next();
      if (t == Token::kDoubleSlash) {
        t = lexer.next();
      } else if (t == Token::kSlash) {
        t = lexer.next();
      } else {
        // '.' on its own is a whole path.
        if (t == Token::kEnd) return true;
        if (t != Token::kBar) return false;
        t = lexer.next();
        continue;
      }
    }
    for (;;) {  // steps
      bool attribute = t == Token::kAt || t == Token::kAttributeAxis;
      if (attribute) {
        if (!field) return false;
        t = lexer.next();
        if (t != Token::kNameTest) return false;
        t = lexer.next();
        if (t == Token::kSlash) return false;  // the attribute step comes last
      } else if (t == Token::kDot) {
        t = lexer.next();
      } else {
        if (t == Token::kChildAxis) t = lexer.next();
        if (t != Token::kNameTest) return false;
        t = lexer.next();
      }
      if (t != Token::kSlash) break;
      t = lexer.next();
    }
    if (t == Token::kEnd) return true;
    if (t != Token::kBar) return false;
    t = lexer.next();
  }
}

// Whether `text` is a selector path (or, with `field`, a field path);
// *unbound tells whether it used a prefix `scope` does not bind.
bool path_valid(const char *text, bool field, QuorvelElement *scope, bool *unbound) {
  Lexer lexer(text, scope);
  const bool valid = path_grammatical(lexer, field);
  *unbound = lexer.unbound();
  return valid && !*unbound;
}

}  // namespace

int xsd_check_identity_paths(QuorvelXsd *xsd, QuorvelElement *root) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, true, &level)) {
    if (!xsd_in_xs(e)) continue;
    bool field = std::strcmp(xsd_local(e), "field") == 0;
    if (!field && std::strcmp(xsd_local(e), "selector") != 0) continue;
    const char *path = xsd_attr(e, "xpath");
    bool unbound = false;
    if (!path || path_valid(path, field, e, &unbound)) continue;
    if (unbound) {
      xsd_set_error_at(xsd, e, kMessageSize, "src-resolve: '%.200s' uses a prefix no namespace is declared for",
                       path);
      return -1;
    }
    xsd_set_error_at(xsd, e, kMessageSize, "%s: '%.200s' is not a %s path of an identity constraint",
                  field ? "c-fields-xpaths" : "c-selector-xpath", path, field ? "field" : "selector");
    return -1;
  }
  return 0;
}

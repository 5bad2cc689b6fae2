// The simplification run and its result: the simplified grammar written
// as RELAX NG text, one define per reachable definition.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "output/output_buffer.h"
#include "schema/relaxng/rng_simple.h"

namespace qv {
namespace {

constexpr const char *kSimpleTags[] = {
    "element", "attribute", "group", "interleave", "choice", "optional", "zeroOrMore", "oneOrMore", "list",
    "mixed",   "ref",       "parentRef", "empty",  "text",   "value",    "data",       "notAllowed", "externalRef",
    "grammar", "param",     "except",    "name",   "anyName", "nsName",  "start",      "define",     "include", "div",
};
constexpr int kSimpleMaxWriteDepth = 4096;

class SimpleWriter {
 public:
  explicit SimpleWriter(RngSimplifier &s) : s_(s) {}
  ~SimpleWriter() { output_buffer_destroy(out_); }
  SimpleWriter(const SimpleWriter &) = delete;
  SimpleWriter &operator=(const SimpleWriter &) = delete;

  char *run() {
    if (out_ == nullptr) return s_.out_of_memory(), nullptr;
    raw("<grammar xmlns=\"http://relaxng.org/ns/structure/1.0\"><start>");
    if (!pattern(s_.start, 0)) return nullptr;
    raw("</start>");
    char name[32];
    for (size_t i = 0; i < s_.defines.size(); ++i) {
      if (!s_.defines[i].reachable) continue;
      std::snprintf(name, sizeof name, "d%zu", i);
      raw("<define name=\"");
      raw(name);
      raw("\">");
      if (!pattern(s_.defines[i].body, 0)) return nullptr;
      raw("</define>");
    }
    raw("</grammar>");
    char *text = output_buffer_take(out_, nullptr);
    out_ = nullptr;
    if (text == nullptr) s_.out_of_memory();
    return text;
  }

 private:
  void raw(const char *text) { buffer_append(out_, text); }
  void escaped(const char *text) {
    for (const char *p = text; *p; ++p) {
      switch (*p) {
        case '&': raw("&amp;"); break;
        case '<': raw("&lt;"); break;
        case '>': raw("&gt;"); break;
        case '"': raw("&quot;"); break;
        case '\r': raw("&#13;"); break;
        case '\n': raw("&#10;"); break;
        case '\t': raw("&#9;"); break;
        default: buffer_append_char(out_, *p);
      }
    }
  }
  void attribute(const char *name, const char *value) {
    if (value == nullptr) return;
    buffer_append_char(out_, ' ');
    raw(name);
    raw("=\"");
    escaped(value);
    buffer_append_char(out_, '"');
  }

  static bool count_two(const SNode *n) { return n->first != nullptr && n->first->next != nullptr && n->first->next->next == nullptr; }
  bool wrapped(const char *tag, const SNode *inner, int depth) {
    buffer_append_char(out_, '<');
    raw(tag);
    buffer_append_char(out_, '>');
    // The inner pattern alone, without its following siblings.
    SNode copy = *inner;
    copy.next = nullptr;
    if (!pattern(&copy, depth + 1)) return false;
    raw("</");
    raw(tag);
    buffer_append_char(out_, '>');
    return true;
  }

  bool pattern(const SNode *n, int depth) {
    if (depth > kSimpleMaxWriteDepth || !stack_left()) return s_.fail(n->line, "patterns nested too deeply");
    const char *tag = kSimpleTags[n->kind];
    const SNode *first = n->first;
    // choice(oneOrMore(p), empty), choice(p, empty) and interleave(p, text)
    // are written back as zeroOrMore, optional and mixed, the forms the
    // diagnostics describe best.
    if (n->kind == kSChoice && count_two(n) && first->next->kind == kSEmpty) {
      const bool repeat = first->kind == kSOneOrMore;
      return wrapped(repeat ? "zeroOrMore" : "optional", repeat ? first->first : first, depth);
    }
    if (n->kind == kSInterleave && count_two(n) && first->next->kind == kSText && first->kind != kSText)
      return wrapped("mixed", first, depth);
    buffer_append_char(out_, '<');
    raw(tag);
    char name[32];
    switch (n->kind) {
      case kSRef:
        std::snprintf(name, sizeof name, "d%d", n->target);
        attribute("name", name);
        break;
      case kSData:
      case kSValue:
        attribute("type", n->type);
        attribute("datatypeLibrary", n->library);
        if (n->kind == kSValue) attribute("ns", n->ns);
        break;
      case kSParam:
        attribute("name", n->name);
        break;
      case kSName:
      case kSNsName:
        attribute("ns", n->ns);
        break;
      default:
        break;
    }
    // A single name is written as the name attribute, as the diagnostics
    // name what they expect from it.
    if ((n->kind == kSElement || n->kind == kSAttribute) && first->kind == kSName) {
      attribute("name", first->name);
      // An element's namespace is always written, "" included: it decides
      // the match. An attribute's "" is the reader's default.
      if (n->kind == kSElement || first->ns[0] != '\0') attribute("ns", first->ns);
      first = first->next;
    }
    buffer_append_char(out_, '>');
    if (n->kind == kSValue || n->kind == kSParam) escaped(n->text != nullptr ? n->text : "");
    if (n->kind == kSName) escaped(n->name);
    for (const SNode *c = first; c != nullptr; c = c->next)
      if (!pattern(c, depth + 1)) return false;
    raw("</");
    raw(tag);
    buffer_append_char(out_, '>');
    return true;
  }

  RngSimplifier &s_;
  OutputBuffer *out_ = output_buffer_create();
};

}  // namespace

RngSimplifier::~RngSimplifier() {
  for (size_t i = 0; i < blocks_.size(); ++i) rt_free(blocks_[i]);
}

SNode *RngSimplifier::node(SKind kind, int line) {
  auto *n = static_cast<SNode *>(rt_calloc(1, sizeof(SNode)));
  if (n == nullptr || !blocks_.push(n)) {
    rt_free(n);
    out_of_memory();
    return nullptr;
  }
  n->kind = kind;
  n->line = line;
  n->target = -1;
  return n;
}

const char *RngSimplifier::keep(const char *text, size_t length) {
  char *copy = rt_strndup(text, length);
  if (copy == nullptr || !blocks_.push(copy)) {
    rt_free(copy);
    out_of_memory();
    return nullptr;
  }
  return copy;
}

const char *RngSimplifier::keep(const char *text) { return text == nullptr ? nullptr : keep(text, std::strlen(text)); }

bool RngSimplifier::fail(int line, const char *format, ...) {
  if (!message_.empty()) return false;
  char text[224];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (line > 0) {
    message_.set("line %d: %s", line, text);
  } else {
    message_.set("%s", text);
  }
  return false;
}

bool RngSimplifier::out_of_memory() {
  if (message_.empty()) message_.set_out_of_memory();
  return false;
}

char *RngSimplifier::run(QuorvelDocument *document, const char *base) {
  QuorvelElement *root = quorvel_document_root(document);
  if (root == nullptr) return nullptr;
  if (!rng_in_namespace(root)) {
    fail(0, "root element is not in the RELAX NG namespace");
    return nullptr;
  }
  SNode *top = read_root(root, base, nullptr, 0, false);
  if (top == nullptr) return nullptr;
  if (!resolve(top) || !check_early() || !reduce() || !check()) return nullptr;
  return write();
}

char *RngSimplifier::write() {
  SimpleWriter writer(*this);
  return writer.run();
}

}  // namespace qv

// RELAX NG simplification (RELAX NG 1.0, sections 4 and 7): the grammar
// document is read into a tree of its own, checked against the syntax of
// RELAX NG, simplified (inherited attributes made explicit, external files
// read, nested grammars and their references resolved, combinations made)
// and checked against the restrictions of section 7. The result is written
// as a simple grammar text that the pattern reader takes.
#pragma once

#include <cstddef>

#include "core/memory/growable_array.h"
#include "quorvel.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {

enum SKind : int {
  kSElement, kSAttribute, kSGroup, kSInterleave, kSChoice, kSOptional, kSZeroOrMore, kSOneOrMore,
  kSList, kSMixed, kSRef, kSParentRef, kSEmpty, kSText, kSValue, kSData, kSNotAllowed, kSExternalRef,
  kSGrammar, kSParam, kSExcept, kSName, kSAnyName, kSNsName, kSStart, kSDefine, kSInclude, kSDiv,
};

struct SNode {
  SKind kind;
  int line;
  SNode *first;  // children
  SNode *next;   // following sibling
  const char *name;     // element, attribute: null once the name class is a child; define, ref, param: the name;
                        // name: the local name
  const char *ns;       // name, nsName, value: the namespace
  const char *library;  // data, value: the datatype library
  const char *type;     // data, value
  const char *combine;  // start, define
  const char *text;     // value, param
  SNode *loaded;        // include: the included grammar
  int target;           // ref: index of the definition once resolved
};

struct SDefine {
  const char *name;  // as written
  SNode *body;
  int line;
  int scope;
  bool reachable;
};

class RngSimplifier {
 public:
  explicit RngSimplifier(RngMessage &message) : message_(message) {}
  ~RngSimplifier();
  RngSimplifier(const RngSimplifier &) = delete;
  RngSimplifier &operator=(const RngSimplifier &) = delete;

  // The simple grammar text of the grammar document, owned by the caller
  // (rt_free); null with the message set when the grammar is in error.
  char *run(QuorvelDocument *document, const char *base);

  // Shared by the passes.
  SNode *node(SKind kind, int line);
  const char *keep(const char *text, size_t length);
  const char *keep(const char *text);
  bool fail(int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
  bool out_of_memory();
  bool failed() const { return !message_.empty(); }

  // Reading (rng_simple_read.cpp).
  SNode *read_root(QuorvelElement *root, const char *base, const char *ns, int file_depth, bool grammar_only);
  // Grammars and references (rng_simple_grammar.cpp).
  bool resolve(SNode *root);
  bool reduce();
  // Name classes and built-in datatypes, before anything is left out, and
  // the section 7 restrictions after (rng_simple_check.cpp).
  bool check_early();
  bool check();
  // The simple grammar text (rng_simple_write.cpp).
  char *write();

  GrowableArray<SDefine, 64> defines;
  SNode *start = nullptr;

 private:
  RngMessage &message_;
  GrowableArray<void *, 256> blocks_;
};

// True when the name class accepts the name.
bool rng_simple_name_matches(const SNode *name_class, const char *ns, const char *local);

}  // namespace qv

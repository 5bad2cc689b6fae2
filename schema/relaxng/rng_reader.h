// Reading RELAX NG grammars from parsed grammar documents.
#pragma once

#include <cstddef>

#include "parser/file_input.h"
#include "schema/relaxng/rng_model.h"

namespace qv {

inline constexpr const char *kRngNamespace = "http://relaxng.org/ns/structure/1.0";
// Includes and external references nest at most this many levels.
inline constexpr int kRngMaxFileDepth = 8;
// Pattern elements nest at most this many levels inside one grammar.
inline constexpr int kRngMaxPatternDepth = 1024;

// The message of a failed read (cut at 255 bytes) and whether memory ran
// out on the way.
struct RngMessage {
  char text[256];
  bool out_of_memory;

  bool empty() const { return text[0] == '\0'; }
  void set(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void set_out_of_memory();
};

// True when `element` is the RELAX NG element of that local name.
bool rng_is(QuorvelElement *element, const char *local_name);
bool rng_in_namespace(QuorvelElement *element);
// Heap copy of the attribute's value, or null when absent. `complete` turns
// false when the copy cannot be made.
char *rng_copy_attribute(QuorvelElement *element, const char *name, bool *complete);
char *rng_copy_text(const char *text, bool *complete);

// Reads one pattern element; null on its own failure (message set). A
// failure below it sets the message but leaves the pattern in place.
RngPattern *rng_parse_pattern(QuorvelElement *element, RngMessage &message, int depth);
// Reads the name class of an element or attribute pattern without @name
// (its first RELAX NG child) into the pattern. False with the message set.
bool rng_read_name_class(RngPattern *pattern, QuorvelElement *holder, RngMessage &message);
// Appends the patterns of the children of `element` to `parent`'s children.
void rng_parse_children_into(RngPattern *parent, QuorvelElement *element, RngMessage &message, int depth);

// Adds a definition, combining it with an existing one of that name.
// Takes the chain `patterns`. False with the message set on failure.
bool rng_add_define(RngGrammarDef *grammar, const char *name, const char *combine, RngPattern *patterns,
                    RngMessage &message);

// Combines the chain `patterns` into `define` as an interleave (combine
// "interleave") or a choice (any other value). Takes the chain.
bool rng_combine_into(RngDefine *define, const char *combine, RngPattern *patterns, RngMessage &message);

bool rng_parse_grammar_body(RngGrammarDef *grammar, QuorvelElement *grammar_element, RngMessage &message);

// Reads a whole simplified grammar document (the simplification has put
// included and externally referenced grammars in place). Null with
// `no_root` set for a document without root element, else null with the
// message set on failure.
RngGrammarDef *rng_parse_doc(QuorvelDocument *document, RngMessage &message, bool *no_root);

// The whole file with a NUL appended, or null (with the reason) when it
// cannot be read.
char *rng_slurp_file(const char *path, size_t *length, FileInputError *error);
// Reads and parses the grammar file that an include or externalRef (`what`)
// names: `href` itself when `absolute`, else relative to `base`. The path
// is left in `path`. Null with the message set when the file nests too
// deeply, cannot be read or is not well-formed.
QuorvelDocument *rng_load_grammar_file(const char *what, const char *href, bool absolute, const char *base,
                                       int depth, char (&path)[1024], RngMessage &message);
// Directory part of a path (up to its last / or \), written into `out`.
// Returns false when the path has no separator.
bool rng_directory_of(const char *path, char *out, size_t size);

}  // namespace qv

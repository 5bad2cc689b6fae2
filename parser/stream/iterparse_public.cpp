// The iterparse interface: iterators over buffers and files, the next
// finished element, the namespace table and the error.
#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "core/tree/root_registry.h"
#include "parser/stream/iterparse.h"
#include "parser/stream/pull.h"

namespace {

// Reads pull events in a loop, builds elements from them and leaves the loop whenever one is ready
// to hand out; the next call carries on from there. The constructors differ only in the pull
// parser they make, which the iterator owns from then on and which is freed at once if the
// iterator cannot be allocated. Mode 0 hands out the root's children, each in a document that
// lasts until the next call. Mode 1 hands out each element as it closes, all in one document that
// lasts as long as the iterator.
QuorvelIterparse *make_iterparse(QuorvelPull *pull, int mode, unsigned skip_flags) {
  if (!pull) return nullptr;
  auto *it = static_cast<QuorvelIterparse *>(qv::rt_calloc(1, sizeof(QuorvelIterparse)));
  if (!it) {
    quorvel_pull_free(pull);
    qv::set_last_error(0, 0, "out of memory");
    return nullptr;
  }
  new (&it->open) qv::GrowableArray<IterparseOpen, 64>();
  it->pull = pull;
  it->mode = mode == 1 ? 1 : 0;
  it->keep_first = (skip_flags & QUORVEL_PARSE_NO_DUP_ATTR_CHECK) ? 1 : 0;
  return it;
}

// Keeps the first error, which is also the thread's last error.
void hold_error(QuorvelIterparse *it, const char *message) {
  // The position fields must be filled in before the call, since they are passed on with the
  // message.
  if (it->error) return;
  it->error = qv::rt_strdup(message);
  qv::set_last_error(it->error_line, it->error_column, "%s", message);
}

QuorvelElement *finish(QuorvelIterparse *it) {
  it->finished = 1;
  return nullptr;
}

// An end-element event: the element handed out, or NULL to read on.
QuorvelElement *close_element(QuorvelIterparse *it) {
  // Pending text belongs to the closing element, so it is appended while depth still points there.
  iterparse_flush_text(it);
  if (it->depth == 0) return nullptr;
  if (it->depth == 1 && it->mode == 0) {
    it->depth = 0;  // the root, which was never built
    return nullptr;
  }
  const uint32_t closing = it->depth;
  QuorvelElement *element = closing <= it->open.size() ? it->open[closing - 1].element : nullptr;
  iterparse_rebuild_bindings(it);
  --it->depth;
  // closing was taken before the decrement and equals the depth this element's declarations were
  // pushed with.
  iterparse_pop_namespaces(it, closing);
  // In mode 0 only depth 2 is handed out: in <r><a><b/></a></r>, b closes at 3 and is read past,
  // then a closes at 2 and is returned with b inside.
  if (!element || (closing != 2 && it->mode != 1)) return nullptr;
  it->returned = element;
  it->returned_depth = closing;
  if (it->short_doc) quorvel_root_doc_memo_prime(element, it->short_doc);
  return element;
}

}  // namespace

extern "C" {

QuorvelIterparse *quorvel_iterparse_new_ex_flags(const char *text, size_t len, int mode, unsigned skip_flags) {
  return make_iterparse(quorvel_pull_new_flags(text, len, skip_flags), mode, skip_flags);
}

QuorvelIterparse *quorvel_iterparse_new_ex(const char *text, size_t len, int mode) {
  return quorvel_iterparse_new_ex_flags(text, len, mode, 0);
}

QuorvelIterparse *quorvel_iterparse_new(const char *text, size_t len) {
  return quorvel_iterparse_new_ex_flags(text, len, 0, 0);
}

QuorvelIterparse *quorvel_iterparse_new_in_place(const char *text, size_t len, int mode, unsigned skip_flags) {
  return make_iterparse(quorvel_pull_new_in_place(text, len, skip_flags), mode, skip_flags);
}

QuorvelIterparse *quorvel_iterparse_new_file_ex_flags(const char *path, int mode, unsigned skip_flags) {
  return make_iterparse(quorvel_pull_new_file_flags(path, skip_flags), mode, skip_flags);
}

QuorvelIterparse *quorvel_iterparse_new_file_ex(const char *path, int mode) {
  return quorvel_iterparse_new_file_ex_flags(path, mode, 0);
}

QuorvelIterparse *quorvel_iterparse_new_file(const char *path) { return quorvel_iterparse_new_file_ex_flags(path, 0, 0); }

QuorvelElement *quorvel_iterparse_next(QuorvelIterparse *it) {
  if (!it || it->finished) return nullptr;
  if (it->returned) {
    it->returned = nullptr;
    if (it->mode == 0) {
      // The short-lived document of the element handed out last goes.
      quorvel_document_free(it->short_doc);
      // Cleared so that iterparse_start_element makes a new document for the next child of the
      // root.
      it->short_doc = nullptr;
      it->depth = 1;
    }
  }
  while (const QuorvelPullEvent *event = quorvel_pull_next(it->pull)) {
    switch (event->kind) {
      case QUORVEL_PULL_CHARACTERS:
      case QUORVEL_PULL_CDATA:
        // Text is only collected here, so character data and CDATA sections that touch become one
        // text node: a<![CDATA[b]]>c is flushed as "abc".
        if (!iterparse_add_text(it, event->value, event->value_len)) {
          hold_error(it, "out of memory");
          return finish(it);
        }
        break;
      case QUORVEL_PULL_START_ELEMENT:
        // The text before a start tag goes to the parent first, which keeps it ahead of the new
        // child.
        iterparse_flush_text(it);
        if (!iterparse_start_element(it, event)) {
          hold_error(it, "out of memory");
          return finish(it);
        }
        break;
      case QUORVEL_PULL_START_PREFIX_MAPPING:
        if (!iterparse_push_namespace(it, event->name, event->value)) {
          hold_error(it, "out of memory");
          return finish(it);
        }
        break;
      case QUORVEL_PULL_END_ELEMENT:
        if (QuorvelElement *element = close_element(it)) return element;
        break;
      case QUORVEL_PULL_COMMENT:
      case QUORVEL_PULL_PROCESSING_INSTRUCTION:
        // Neither is built into the tree, but each ends the pending text: x<!--c-->y is flushed as
        // "x" and then "y".
        iterparse_flush_text(it);
        break;
      case QUORVEL_PULL_END_DOCUMENT:
        it->finished = 1;
        break;
      case QUORVEL_PULL_ERROR:
        // A fatal error (every error the parser reports today) ends the
        // iteration.
        if (!pull_error_is_fatal(it->pull)) break;
        if (!it->error) quorvel_pull_error_position(it->pull, &it->error_line, &it->error_column);
        hold_error(it, event->value ? event->value : "parse error");
        return finish(it);
      default:
        break;
    }
    if (it->finished) break;
  }
  // Depth is back at 0 once the root has closed, so anything above it means that the input stopped
  // inside an element.
  if (!it->error && it->depth > 0) hold_error(it, "truncated XML document");
  return finish(it);
}

// Looks in the table built when the last element closed, so the answer fits the element just
// handed out. The string belongs to the table and is freed at the next rebuild.
const char *quorvel_iterparse_ns_uri(QuorvelIterparse *it, const char *prefix) {
  if (!it) return nullptr;
  if (!prefix) prefix = "";
  for (size_t i = 0; i < it->binding_count; ++i)
    if (std::strcmp(it->bindings[i].prefix, prefix) == 0) return it->bindings[i].uri;
  return nullptr;
}

size_t quorvel_iterparse_ns_count(QuorvelIterparse *it) { return it ? it->binding_count : 0; }

// quorvel_iterparse_next returns NULL both at the end and on an error; this tells the two apart.
// The string belongs to the iterator.
const char *quorvel_iterparse_error(QuorvelIterparse *it) { return it ? it->error : nullptr; }

// Elements handed out live in these documents and go with them.
void quorvel_iterparse_free(QuorvelIterparse *it) {
  if (!it) return;
  quorvel_pull_free(it->pull);
  quorvel_document_free(it->short_doc);
  quorvel_document_free(it->doc);
  qv::rt_free(it->text);
  qv::rt_free(it->error);
  iterparse_free_namespaces(it);
  // Matches the placement new in make_iterparse: the memory came from rt_calloc, so no destructor
  // runs by itself.
  it->open.~GrowableArray();
  qv::rt_free(it);
}

// Gives 0 and 0 when the error has no place in the text, as when memory ran out.
void quorvel_iterparse_error_position(QuorvelIterparse *it, int *line, int *column) {
  if (line) *line = it ? it->error_line : 0;
  if (column) *column = it ? it->error_column : 0;
}

}  // extern "C"

// Root-document registry: maps topmost elements (parsed document roots,
// copies, elements whose name cannot carry their document) to their
// document, shared by all threads under one mutex, with a per-thread memo
// of the last answer. Elements taken out of a tree and elements made for a
// document name it before their local name instead (detached_names.h).
#pragma once

#include "core/records/node_records.h"

struct RootDocEntry {
  QuorvelElement *element;
  QuorvelDocument *document;
  RootDocEntry *next_in_bucket;     // also the free-list link
  RootDocEntry *next_in_document;
};

// Owning document of an element, or of a leaf node through its parent
// element; NULL when none is known. Never allocates.
QuorvelDocument *quorvel_element_get_document(const QuorvelElement *element);
// Maps the element to the document (moving an existing entry); when no
// entry can be had the element stays unregistered.
void quorvel_root_doc_register(QuorvelElement *element, QuorvelDocument *doc);
void quorvel_root_doc_unregister(QuorvelElement *element);
// Takes the thread's memo for (element, doc) when the registry maps the
// element to that document; otherwise leaves the memo alone.
void quorvel_root_doc_memo_prime(QuorvelElement *element, QuorvelDocument *doc);

// Document free, steps 1 and 15: clears the thread's memo when it names the
// document (raising the generation), and returns every entry of the
// document to the free list.
void root_registry_forget_memo_document(QuorvelDocument *doc);
void root_registry_release_document(QuorvelDocument *doc);
// quorvel_thread_cleanup: clears the thread's memo.
void root_registry_clear_thread_memo();
// The thread's memo when it is still valid (for diagnostics and tests).
bool root_registry_thread_memo(const QuorvelElement **root, QuorvelDocument **doc);

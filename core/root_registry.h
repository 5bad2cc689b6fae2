// Root-document registry: maps topmost elements to their document.
#pragma once

#include "core/node_records.h"

struct RootDocEntry {
  QuorvelElement *element;
  QuorvelDocument *document;
  RootDocEntry *next_in_bucket;
  RootDocEntry *next_in_document;
};

QuorvelDocument *quorvel_element_get_document(const QuorvelElement *element);
void quorvel_root_doc_register(QuorvelElement *element, QuorvelDocument *doc);
void quorvel_root_doc_unregister(QuorvelElement *element);
void quorvel_root_doc_memo_prime(QuorvelElement *element, QuorvelDocument *doc);

// Document free, steps 1 and 15: clears the thread's memo when it names the
// document (raising the generation), and returns every entry of the
// document to the free list.
void root_registry_forget_memo_document(QuorvelDocument *doc);
void root_registry_release_document(QuorvelDocument *doc);
// quorvel_thread_cleanup: clears the thread's memo.
void root_registry_clear_thread_memo();

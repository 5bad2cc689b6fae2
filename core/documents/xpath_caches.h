// What the XPath engine caches per document and per thread, released by the
// document and thread clean-up calls. The core declares the two releases and
// the XPath engine defines them, so the core does not depend on the engine.
#pragma once

struct QuorvelDocument;

// Frees the document's document-order rank table and clears its slot.
void xpath_document_release_rank_table(QuorvelDocument *doc);
// Frees the document's own function registry, then its list of
// caller-registered functions, and clears both fields.
void xpath_document_release_functions(QuorvelDocument *doc);
// Frees the calling thread's pooled XPath results and node arrays.
void xpath_thread_release_pools();

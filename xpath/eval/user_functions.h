// Caller-registered functions: the document's list of them and the handler
// that adapts a string callback to the registry's calling convention.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct XPathEvalContext;
struct XPathAstNode;
struct XPathRegistry;
struct XPathFunctionEntry;

// The user data a caller-registered function's registry entry carries.
struct XPathUserFunctionRecord {
  QuorvelXPathUserFunction callback;
  void *user_data;
};

// One node of the document's list, newest first.
struct DocumentUserFunction {
  char *name;  // heap copy; registry entries borrow it
  QuorvelXPathUserFunction callback;
  XPathUserFunctionRecord *record;  // heap
  DocumentUserFunction *next;
};

// Evaluates the arguments, passes their string values to the callback of
// the record that is the context's function data, and returns its text as
// a string result. NULL for a NULL context, another record, a failing
// argument (its message stays) or a NULL return (no message).
QuorvelXPathResult *custom_xpath_thunk(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                                       int min_args, int max_args);
// Frees the document's cached registry (entry array and record) and clears
// the field; the next evaluation assembles a new one.
void xpath_document_drop_registry(QuorvelDocument *doc);
// Copies the entries of a registry into a new one (capacity at least 8);
// NULL for a NULL source or when memory runs out.
XPathRegistry *xpath_registry_copy(const XPathFunctionEntry *entries, uint64_t count);

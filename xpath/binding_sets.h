// Variable sets and namespace sets: the records through which an evaluation
// binds variable names and namespace prefixes. Both are growable arrays
// searched by exact name.
#pragma once

#include <cstddef>
#include <cstdint>

struct XPathNodeArray;

enum XPathVariableKind : int32_t {
  XPATH_VAR_BOOLEAN = 1,
  XPATH_VAR_NUMBER = 2,
  XPATH_VAR_STRING = 3,
  XPATH_VAR_NODESET = 4,
};

struct XPathVariableEntry {
  char *name;  // heap copy
  int32_t kind;
  union {
    int32_t boolean;
    double number;
    char *string;           // owned
    XPathNodeArray *nodes;  // owned
  } value;
};

struct QuorvelXPathVariableSet {
  XPathVariableEntry **entries;
  uint64_t count;
  uint64_t capacity;
};

struct QuorvelXPathNamespaceSet {
  char **prefixes;  // heap strings
  char **uris;      // heap strings, parallel to the prefixes
  uint64_t count;
  uint64_t capacity;
};

// URI of the first prefix of that length and bytes; NULL for a NULL set or
// prefix, a length of 0 or no match.
const char *quorvel_xpath_ns_lookup(const QuorvelXPathNamespaceSet *set, const char *prefix,
                                    size_t length);

// Variable sets and namespace sets: the records through which an evaluation
// binds variable names and namespace prefixes. Both are growable arrays
// searched by exact name; a variable set past a few entries also keeps a
// hash index from name to place, so that a lookup does not grow with it.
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
  // A number bound through the public setter: an xs:double under the typed
  // rules, whatever its value (an untyped number that is whole reads as an
  // integer there).
  int32_t double_typed = 0;
};

struct QuorvelXPathVariableSet {
  XPathVariableEntry **entries;
  uint64_t count;
  uint64_t capacity;
  // Open-addressed index (linear probing, places filed in entry order; only
  // the last entry leaves it alone, any other removal rebuilds it): 0 free,
  // else place + 1 of the first entry of a name. Absent (NULL) for small sets, or when it could
  // not be had; lookups then scan the array.
  uint64_t *slots;
  uint64_t slot_capacity;  // a power of two
  uint64_t slot_used;      // taken slots
  // Consulted by xpath_variable_set_get for a name this set lacks
  // (borrowed): a set of outer bindings shared by many inner sets.
  const QuorvelXPathVariableSet *fallback;
  // Asked by xpath_variable_set_get for a name neither this set nor its
  // fallback holds, before giving up: a binding computed when first read
  // (it may attach its entry to the set). NULL: none.
  XPathVariableEntry *(*resolve)(void *data, const char *name);
  void *resolve_data;
};

struct QuorvelXPathNamespaceSet {
  char **prefixes;  // heap strings
  char **uris;      // heap strings, parallel to the prefixes
  uint64_t count;
  uint64_t capacity;
  // The namespace of unprefixed element names in the expressions this set
  // serves (XSLT's xpath-default-namespace); heap string, NULL for none.
  char *default_element = nullptr;
};

// Sets the namespace of unprefixed element names (NULL or "" for none);
// false when memory runs out.
bool xpath_ns_set_default_element(QuorvelXPathNamespaceSet *set, const char *uri);

// Variable entries and sets. Names are heap copies compared bytewise,
// prefix included; a set's array starts at 8 and doubles.
// A new entry with the default value of its kind (false, NaN, "", no nodes);
// NULL for kind 0 or an unknown kind, a NULL or empty name, or no memory.
XPathVariableEntry *xpath_variable_new(const char *name, int32_t kind);
// Frees the name, an owned string or node array, and the entry.
void xpath_variable_free(XPathVariableEntry *entry);
// 1 when the entry is a string variable and now holds a copy of the text
// ("" for NULL); 0 otherwise or when the copy fails (the old text stays).
int xpath_variable_set_string(XPathVariableEntry *entry, const char *text);
QuorvelXPathVariableSet *xpath_variable_set_new();
void xpath_variable_set_free(QuorvelXPathVariableSet *set);
// The entry of that name when it has that kind; NULL when it has another
// kind; otherwise a new entry appended. NULL for a NULL set, NULL or empty
// name, kind 0 or no memory.
XPathVariableEntry *xpath_variable_set_add(QuorvelXPathVariableSet *set, const char *name, int32_t kind);
// The first entry of that name, or NULL; a name the set lacks is looked up
// in its fallback set, and so on, then asked of the resolvers on the way.
XPathVariableEntry *xpath_variable_set_get(const QuorvelXPathVariableSet *set, const char *name);
// The place of the first entry of that name in this set alone (not its
// fallback); the count when there is none.
uint64_t xpath_variable_set_find(const QuorvelXPathVariableSet *set, const char *name);
// Puts an entry of the same name at the place, returning the one that was
// there (now the caller's).
XPathVariableEntry *xpath_variable_set_swap(QuorvelXPathVariableSet *set, uint64_t index, XPathVariableEntry *entry);
// Removes and frees every entry, keeping the array and the fallback.
void xpath_variable_set_clear(QuorvelXPathVariableSet *set);
// 1 when an entry was removed and freed (later entries keep their order).
int xpath_variable_set_remove(QuorvelXPathVariableSet *set, const char *name);
// Takes the first entry of that name out of the set without freeing it;
// NULL when there is none.
XPathVariableEntry *xpath_variable_set_detach(QuorvelXPathVariableSet *set, const char *name);
// Appends an entry the set then owns; false (entry untouched) when the
// array cannot grow.
bool xpath_variable_set_attach(QuorvelXPathVariableSet *set, XPathVariableEntry *entry);

// URI of the first prefix of that length and bytes; NULL for a NULL set or
// prefix, a length of 0 or no match.
const char *quorvel_xpath_ns_lookup(const QuorvelXPathNamespaceSet *set, const char *prefix,
                                    size_t length);

// Filling registries with the standard function table.
#pragma once

#include <cstdint>
#include <iterator>

#include "xpath/eval/function_registry.h"

// Adds the XPath 2.0 to 3.1 library rows ("exists" to "serialize") by
// find-or-append; NULL is ignored.
void xpath_register_fn31(XPathRegistry *registry);

// One row of a function table: name, handler and arity range.
struct StandardRow {
  const char *name;
  XPathFunctionHandler handler;
  int min_args;
  int max_args;
};

// Registers every row by find-or-append, with NULL user data.
template <size_t N>
void register_rows(XPathRegistry *registry, const StandardRow (&rows)[N]) {
  for (const StandardRow &row : rows)
    xpath_function_registry_register_ud(registry, row.name, row.handler, row.min_args, row.max_args, nullptr);
}

/*
 * Translates between a result and a variable entry by switching on the source's kind and copying
 * one scalar or pointer across, so a view is usable only while its source keeps that payload.
 */
#include "xpath/eval/variable_entry_view.h"

bool xpath_entry_view_of(const QuorvelXPathResult *value, XPathVariableEntry *entry) {
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET:
      entry->kind = XPATH_VAR_NODESET;
      entry->value.nodes = value->value.nodes;
      return true;
    case QUORVEL_XPATH_BOOLEAN:
      entry->kind = XPATH_VAR_BOOLEAN;
      entry->value.boolean = value->value.boolean ? 1 : 0;
      return true;
    case QUORVEL_XPATH_NUMBER:
      entry->kind = XPATH_VAR_NUMBER;
      entry->value.number = value->value.number;
      return true;
    case QUORVEL_XPATH_STRING:
      entry->kind = XPATH_VAR_STRING;
      entry->value.string = value->value.string;
      return true;
    default:
      // Nothing has been written by this point, so a refused value leaves the entry's former kind
      // and payload intact.
      return false;
  }
}

QuorvelXPathResult xpath_value_view_of(const XPathVariableEntry *entry) {
  // Value-initialised so that the fields not set below, such as the type name and the integer
  // flag, start out empty.
  QuorvelXPathResult value{};
  switch (entry->kind) {
    case XPATH_VAR_BOOLEAN:
      value.kind = QUORVEL_XPATH_BOOLEAN;
      value.value.boolean = entry->value.boolean;
      break;
    case XPATH_VAR_NUMBER:
      value.kind = QUORVEL_XPATH_NUMBER;
      value.value.number = entry->value.number;
      break;
    case XPATH_VAR_STRING:
      value.kind = QUORVEL_XPATH_STRING;
      value.value.string = entry->value.string;
      break;
    default:
      value.kind = QUORVEL_XPATH_NODESET;
      value.value.nodes = entry->value.nodes;
      break;
  }
  return value;
}

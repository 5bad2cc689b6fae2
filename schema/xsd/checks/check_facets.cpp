// Facet check at compile time: every pattern facet holds a regular
// expression, so a schema never carries a pattern that silently matches
// nothing.
#include "core/regex/schema_regex.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kMessageSize = 400;

// 0 when the pattern compiles, -1 (with the compile error set) when not.
int check_pattern(QuorvelXsd *xsd, QuorvelElement *facet) {
  const char *value = xsd_attr(facet, "value");
  if (!value) return 0;  // the schema for schemas reports the missing value
  const char *fault = "is not a valid regular expression";
  // XML Schema 1.0's grammar takes a '-' that bounds no range only first or
  // last in its group; 1.1's, libxml2's and the schemas people have take it
  // anywhere ("[A-Za-z0-9-_]"), so the 1.0 rule holds only where the caller
  // asked for 1.0.
  const bool rules_of_10 = !xsd->version_11 && xsd->asked_10;
  bool grammatical = rules_of_10 ? qv::schema10_regex_syntax_valid(value) : qv::schema_regex_syntax_valid(value);
  if (grammatical) {
    // Valid syntax still fails to compile when its groups nest deeper than
    // the thread's stack allows.
    bool out_of_memory = false;
    qv::SchemaRegexNode *tree = qv::schema_regex_compile(value, &out_of_memory);
    qv::node_free(tree);
    if (tree || out_of_memory || *value == '\0') return 0;
    fault = "nests its groups too deeply for the thread's stack";
  }
  QuorvelSourcePosition at{};
  quorvel_node_source_position(quorvel_element_as_node(facet), &at);
  xsd_set_error_pos(xsd, at.line, at.column, kMessageSize, "pattern @%u:%u: '%.200s' %s", at.line, at.column, value, fault);
  return -1;
}

}  // namespace

int xsd_check_facets(QuorvelXsd *xsd, QuorvelElement *root) {
  int depth = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, true, &depth)) {
    if (xsd_is(e, "pattern") && check_pattern(xsd, e) != 0) return -1;
  }
  return 0;
}

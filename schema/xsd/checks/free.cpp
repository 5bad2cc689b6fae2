// Releasing a compiled schema.
#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/checks/free.h"
#include "schema/xsd/reading/particles.h"
#include "schema/xsd/validation/validate.h"

namespace {

// Works for records linked through a member named next. The release function frees what the record
// owns but not the record, which is freed here; the successor is read beforehand because the
// record is gone afterwards.
template <typename Record, typename Release>
void free_list(Record *head, Release release) {
  while (head) {
    Record *next = head->next;
    release(head);
    qv::rt_free(head);
    head = next;
  }
}

}  // namespace

// Also called on schemas abandoned halfway through compiling. The object comes zeroed from
// rt_calloc, so lists that were never reached are null and their loops do nothing. The pointer
// itself must not be null.
void xsd_free_all(QuorvelXsd *xsd) {
  for (XsdSimpleType *t = xsd->simple_types; t;) {
    // Read before the call, since t is not to be touched once xsd_simple_type_free has had it.
    XsdSimpleType *next = t->next;
    xsd_simple_type_free(t);
    t = next;
  }
  free_list(xsd->elements, [](XsdElementDecl *e) {
    qv::rt_free(e->name);
    qv::rt_free(e->target_namespace);
    qv::rt_free(e->type_name);
    qv::rt_free(e->type_ns);
    xsd_alternatives_free(e->alternatives);
    qv::rt_free(e->fixed);
    qv::rt_free(e->substitution_head);
    qv::rt_free(e->substitution_head_ns);
    qv::rt_free(e->default_value);
  });
  // Complex types are particles chained through next_sibling.
  xsd_particles_free(xsd->complex_types);
  free_list(xsd->groups, [](XsdModelGroup *g) {
    qv::rt_free(g->name);
    qv::rt_free(g->target_namespace);
    xsd_particles_free(g->content);
  });
  xsd_particles_free(xsd->default_open_content);
  free_list(xsd->attribute_groups, [](XsdAttributeGroup *g) {
    qv::rt_free(g->name);
    qv::rt_free(g->target_namespace);
    xsd_attr_rows_free(g->rows);
    qv::rt_free(g->wildcard);
    qv::rt_free(g->wildcard_tns);
  });
  free_list(xsd->global_attributes, [](XsdGlobalAttribute *a) {
    qv::rt_free(a->name);
    qv::rt_free(a->target_namespace);
    qv::rt_free(a->type_name);
    qv::rt_free(a->fixed);
  });
  free_list(xsd->type_attrs, [](XsdComplexTypeAttrs *a) {
    qv::rt_free(a->type_name);
    qv::rt_free(a->target_namespace);
    qv::rt_free(a->own_wildcard);
    qv::rt_free(a->inherited_wildcard);
    qv::rt_free(a->own_wildcard_tns);
    qv::rt_free(a->inherited_wildcard_tns);
    xsd_attr_rows_free(a->rows);
  });
  free_list(xsd->identity_sets, [](XsdIdentityConstraintSet *s) {
    qv::rt_free(s->element_name);
    qv::rt_free(s->element_ns);
    xsd_identity_constraints_free(s->constraints);
  });
  // The strings go before the array that holds them.
  for (uint64_t i = 0; i < xsd->loaded_count; ++i) qv::rt_free(xsd->loaded_locations[i]);
  qv::rt_free(xsd->loaded_locations);
  qv::rt_free(xsd->target_namespace);
  qv::rt_free(xsd->base_directory);
  xsd_errors_clear(&xsd->errors);
  qv::rt_free(xsd->compile_error);
  // Last, because the lines above still read their pointers through the schema.
  qv::rt_free(xsd);
}

// Particle lists: deep copies, appending and release, all iterative so
// that content models of any depth are handled in bounded stack.
#pragma once

#include "schema/xsd/model/model.h"

// Deep copy of a particle list (kind, names, wildcard fields, bounds and
// members; not open content or assertions). NULL for NULL or when memory
// ran out (the handle is then marked).
XsdParticle *xsd_cm_copy_list(QuorvelXsd *xsd, const XsdParticle *list);
// Appends `tail` to the list and returns the head.
XsdParticle *xsd_particles_append(XsdParticle *list, XsdParticle *tail);
// Releases a list with every member, owned open-content wildcard and
// assertion.
void xsd_particles_free(XsdParticle *list);
// A list of more than one particle wrapped in a new sequence (1..1); the
// list itself otherwise. NULL when memory ran out (the list is then freed).
XsdParticle *xsd_wrap_sequence(QuorvelXsd *xsd, XsdParticle *list);
void xsd_assertions_free(XsdAssertion *list);

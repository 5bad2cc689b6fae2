// The attributes of the XML Schema instance namespace that change how an
// element is validated: xsi:type names the type to use in place of the
// declared one, xsi:nil="true" says the element stands for no value.
#pragma once

#include "schema/xsd/validation/validate.h"

// What an element's declaration (global or local) says of it.
struct XsdDeclared {
  const char *type_name;  // as the lookups take it
  const char *type_ns;    // namespace the type is looked up in
  bool defaulted;         // a default or fixed value stands in for empty content
  const char *fixed;      // its fixed value; NULL none
  bool nillable;
  uint32_t block;  // kXsdBlock* bits of the declaration
};

// Applies the element's xsi:type and xsi:nil: reports a type that does not
// exist or is not validly derived from the declared one, and xsi:nil where
// the declaration does not allow it. On return `declared` names the type
// to validate against; the result says the element is validly nil (its
// content is then not checked, its attributes are).
bool xsd_apply_xsi(XsdRun *run, QuorvelElement *element, const char *local, XsdDeclared *declared);

// Reports content of a nil element: it may have no element child and no
// character data.
void xsd_check_nil_content(XsdRun *run, QuorvelElement *element, const char *local);

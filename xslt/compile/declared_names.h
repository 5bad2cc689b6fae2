// Names and type names of a stylesheet rewritten at compile time into the
// forms the expression engine compares: variable names as expanded names,
// type names of the XML Schema namespace under the `xs` prefix.
#pragma once

#include "core/records/element.h"

// The name attribute of a variable, parameter or with-param as the name
// its references find it by: `{uri}local` for a prefixed name or an EQName
// `Q{uri}local`, the local name for `Q{}local`, else as written. A new heap
// string; NULL without the attribute or when memory runs out.
char *xslt_variable_name(QuorvelElement *element);

// The expression (or, `whole_type`, the sequence type) with each type name
// of the XML Schema namespace written as `xs:local`: names under another
// prefix bound to it, EQNames, and unprefixed type names where it is the
// element's xpath-default-namespace; and the prefixed name of an
// element(p:n) test as `Q{uri}n`. A new heap string; NULL when nothing
// changes or memory runs out.
char *xslt_schema_type_names(QuorvelElement *element, const char *text, bool whole_type);

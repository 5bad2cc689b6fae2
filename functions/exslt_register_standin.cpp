// Stand-in for the EXSLT registration until the EXSLT functions are built:
// a document with EXSLT enabled gets its own registry holding the standard
// functions only.
#include "xpath/registry_services.h"

void quorvel_exslt_register(XPathRegistry *) {}

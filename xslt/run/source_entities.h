// A source document whose external parsed entities were left unread.
#pragma once

#include "quorvel.h"

// When the document holds a reference to an external parsed entity that
// its parse did not read (the reference stays a node of its own) and it
// came from a file, that file read again with its external entities, as
// XSLT processors read their sources (xsltproc, Saxon-HE); else NULL. The
// caller owns the new document. NULL too when the file no longer reads.
QuorvelDocument *xslt_source_with_entities(QuorvelDocument *source);

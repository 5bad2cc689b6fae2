// Where the secondary results of a run (xsl:result-document, exsl:document)
// go: files named by their hrefs, resolved against a base, or a caller's
// writer; and the list of those that could not be written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct XsltCompiledStylesheet;

struct XsltSecondaryOutput {
  const char *base;                 // borrowed; NULL: hrefs as they stand
  QuorvelXsltResultWriter writer;   // NULL: files are written
  void *user_data;
  char *failures;                   // owned: one line per result not written
  size_t failure_length;
  uint32_t failure_count;
};

// The href resolved against the base: an absolute path or a file: URI's
// path stays as it is, a relative one is taken from the directory of the
// base (the base itself when it ends in "/"). A new heap string, NULL when
// memory runs out.
char *xslt_resolve_output_href(const char *base, const char *href);

// Hands one serialized result on: to the writer when there is one, else to
// the file it names (making the directories on its path). With
// `line_ended` the text ends with a line end (one is added when it has
// none). A result that cannot be written is recorded in `output` with the
// reason (when `output` is NULL it is passed over). False when it was not
// written.
bool xslt_write_secondary(XsltSecondaryOutput *output, const char *href, const char *text, bool line_ended);

// Whether a file of the stylesheet's output ends with a line end: markup
// (not the text method) of a 1.0 stylesheet, as xsltproc writes its files;
// from 2.0 a file holds the serialized text as it stands, as Saxon-HE
// writes it.
bool xslt_file_ends_line(const XsltCompiledStylesheet *stylesheet);

// The status of a finished run whose principal text is `text` (NULL: the
// run failed): -7 when a secondary result was not written, the list of
// them then the thread's last error. Releases the failure list.
QuorvelStatus xslt_finish_output(XsltSecondaryOutput *output, const char *text);

// Releases the failure list.
void xslt_secondary_output_clear(XsltSecondaryOutput *output);

/* Completes the xsl:message block of docs/errors.md: a stylesheet with two
 * messages, the second terminating, and a source document. The run must
 * fail with -5 and keep both messages. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

static const char kStylesheet[] =
    "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:template match='/'><xsl:message>seen <xsl:value-of select='count(//item)'/> items</xsl:message>"
    "<xsl:message terminate='yes'>stop</xsl:message></xsl:template></xsl:stylesheet>";
static const char kSource[] = "<list><item/><item/></list>";

int main(void) {
  QuorvelXslt *xslt = quorvel_xslt_parse(kStylesheet, strlen(kStylesheet));
  int parsed;
  QuorvelDocument *source = quorvel_parse_string(kSource, strlen(kSource), &parsed);
  if (!xslt || !source) return 2;
  {
/* SNIPPET */
    if (status != QUORVEL_ERROR_INVALID) return 3;
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  return 0;
}

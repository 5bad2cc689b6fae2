/* Completes the parse-error block of docs/errors.md with a text that is
 * not well-formed: the block must take its error branch. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

int main(void) {
  const char *text = "<order>\n  <item></order>";
  size_t len = strlen(text);
/* SNIPPET */
  if (doc) {
    quorvel_document_free(doc);
    return 1;
  }
  return status == QUORVEL_ERROR_PARSE ? 0 : 1;
}

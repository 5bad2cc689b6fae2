/* Parsing with error handling: a document that parses, then one that does
 * not, with the message, line and column of the first error. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

static void try_parse(const char *label, const char *xml) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml, strlen(xml), &status);
  if (doc) {
    printf("%s: parsed, root <%s>\n", label, quorvel_element_name(quorvel_document_root(doc)));
    quorvel_document_free(doc);
    return;
  }
  /* A failed parse returns NULL; the status says what kind of failure, the
   * thread's last error says what and where. */
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  printf("%s: status %d (%s) at line %d, column %d: %s\n", label, status, quorvel_status_string(status), line,
         column, quorvel_last_error());
}

int main(void) {
  try_parse("good", "<order id=\"7\"><item>tea</item></order>");
  try_parse("bad", "<order id=\"7\">\n  <item>tea</itme>\n</order>");
  quorvel_thread_cleanup();
  return 0;
}

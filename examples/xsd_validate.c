/* XML Schema validation: compile a schema file, validate documents, list
 * each message (they start with the line of the offending element).
 * Usage: xsd_validate SCHEMA DOCUMENT... */
#include <stdio.h>

#include "quorvel.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s SCHEMA DOCUMENT...\n", argv[0]);
    return 2;
  }
  int status = 0;
  QuorvelXsd *xsd = quorvel_xsd_compile_file(argv[1], &status);
  if (status != QUORVEL_OK) {
    /* A rejected schema still comes back as a handle holding the reason. */
    fprintf(stderr, "schema: %s\n", xsd ? quorvel_xsd_error(xsd) : quorvel_status_string(status));
    quorvel_xsd_free(xsd);
    return 1;
  }
  int invalid = 0;
  for (int i = 2; i < argc; i++) {
    QuorvelDocument *doc = quorvel_parse_file(argv[i], &status);
    if (!doc) {
      printf("%s: not well-formed: %s\n", argv[i], quorvel_last_error());
      invalid = 1;
      continue;
    }
    const char *base = argv[i];
    for (const char *p = argv[i]; *p; p++)
      if (*p == '/') base = p + 1;
    if (quorvel_xsd_validate(xsd, doc) == 1) {
      printf("%s: valid\n", base);
    } else {
      invalid = 1;
      uint64_t count = quorvel_xsd_error_count(xsd);
      printf("%s: %llu error(s)\n", base, (unsigned long long)count);
      for (uint64_t k = 0; k < count; k++) printf("  %s\n", quorvel_xsd_error_at(xsd, k));
    }
    quorvel_document_free(doc);
  }
  quorvel_xsd_free(xsd);
  quorvel_thread_cleanup();
  return invalid;
}

/* XSLT with a parameter: compile a stylesheet file once, transform a
 * document with the parameter "lang" set, print the serialized result.
 * Usage: xslt_transform STYLESHEET DOCUMENT [LANG] */
#include <stdio.h>

#include "quorvel.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s STYLESHEET DOCUMENT [LANG]\n", argv[0]);
    return 2;
  }
  QuorvelXslt *xslt = quorvel_xslt_parse_file(argv[1]);
  if (!xslt) {
    fprintf(stderr, "stylesheet: %s\n", quorvel_last_error());
    return 1;
  }
  int status = 0;
  QuorvelDocument *source = quorvel_parse_file(argv[2], &status);
  if (!source) {
    fprintf(stderr, "document: %s\n", quorvel_last_error());
    quorvel_xslt_free(xslt);
    return 1;
  }
  /* String parameters, as xsltproc's --stringparam: (name, value) pairs.
   * (quorvel_xslt_apply_string_params takes XPath expressions instead.) */
  const char *params[] = {"lang", argc > 3 ? argv[3] : "fr"};
  char *result = quorvel_xslt_apply_string_stringparams(xslt, source, params, 1);
  if (!result) {
    fprintf(stderr, "transform: %s\n", quorvel_last_error());
  } else {
    printf("%s", result);
    quorvel_free_string(result);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  quorvel_thread_cleanup();
  return result ? 0 : 1;
}

/* XSLT with a parameter: compile a stylesheet file once, transform a
 * document with the parameter "lang" set, print the serialized result and
 * then the xsl:message texts the run produced.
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
  /* A string parameter, as xsltproc's --stringparam (QUORVEL_XSLT_PARAM_XPATH
   * would evaluate the value as an XPath expression instead). */
  QuorvelXsltParam lang = {"lang", argc > 3 ? argv[3] : "fr", QUORVEL_XSLT_PARAM_STRING};
  /* The run's xsl:message texts are kept in a list of our own instead of
   * going to standard error. */
  QuorvelXsltMessages *messages = quorvel_xslt_messages_new();
  QuorvelXsltInvocation how = {0};
  how.params = &lang;
  how.param_count = 1;
  how.on_message = quorvel_xslt_messages_keep;
  how.message_user_data = messages;
  char *result = NULL;
  QuorvelStatus transformed = messages ? quorvel_xslt_invoke(xslt, source, &how, &result) : QUORVEL_ERROR_MEMORY;
  if (transformed != QUORVEL_OK) {
    fprintf(stderr, "transform: %s\n", quorvel_last_error());
  } else {
    printf("%s", result);
    quorvel_free_string(result);
  }
  for (size_t i = 0; i < quorvel_xslt_messages_count(messages); ++i)
    printf("message: %s\n", quorvel_xslt_messages_text(messages, i, NULL));
  quorvel_xslt_messages_free(messages);
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  quorvel_thread_cleanup();
  return transformed == QUORVEL_OK ? 0 : 1;
}

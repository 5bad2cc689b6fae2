/* Streaming: count elements and sum an attribute over a file of any size
 * with the pull parser, which reads the file piece by piece and never
 * builds a tree. Usage: stream_count FILE */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorvel.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  QuorvelPull *pull = quorvel_pull_new_file(argv[1]);
  if (!pull) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  unsigned long elements = 0, items = 0;
  double total = 0;
  int failed = 0;
  for (QuorvelPullEvent *event; (event = quorvel_pull_next(pull)) != NULL;) {
    if (event->kind == QUORVEL_PULL_ERROR) {
      fprintf(stderr, "error: %.*s\n", (int)event->value_len, event->value ? event->value : "");
      failed = 1;
      break;
    }
    if (event->kind != QUORVEL_PULL_START_ELEMENT) continue;
    elements++;
    if (strcmp(event->name, "item") != 0) continue;
    items++;
    /* Attributes of the current start element: name, value pairs. */
    for (size_t i = 0; i < quorvel_pull_attr_count(pull); i++)
      if (strcmp(quorvel_pull_attr_name(pull, i), "price") == 0) total += strtod(quorvel_pull_attr_value(pull, i), NULL);
  }
  quorvel_pull_free(pull);
  printf("%lu elements, %lu items, total price %.2f\n", elements, items, total);
  quorvel_thread_cleanup();
  return failed;
}

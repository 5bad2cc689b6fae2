/* A small tour of the public interface, compiled as C11. */
#include <stdio.h>

#include "quorvel.h"

int main(void) {
  int major = 0, minor = 0, patch = 0;
  quorvel_version_components(&major, &minor, &patch);
  printf("libquorvel %s (%d.%d.%d)\n", quorvel_version(), major, minor, patch);

  quorvel_set_max_depth(512);
  printf("nesting limit: %d, strict mode: %d\n", quorvel_get_max_depth(), quorvel_get_strict_mode());
  printf("status -6 reads \"%s\"\n", quorvel_status_string(QUORVEL_ERROR_NOT_FOUND));
  return 0;
}

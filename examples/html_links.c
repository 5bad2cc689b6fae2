/* HTML: parse a page by the HTML5 rules (malformed markup is repaired) and
 * list its links with XPath. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

static const char kPage[] =
    "<!DOCTYPE html><title>Links</title>"
    "<p>Read <a href=\"/docs/\">the docs</a>, <A HREF='/faq'>the FAQ</A>"
    "<p>and <a href=\"https://example.org/\">an outside page"; /* unclosed on purpose */

int main(void) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_html_string(kPage, strlen(kPage), &status);
  if (!doc) {
    fprintf(stderr, "cannot parse: %s\n", quorvel_status_string(status));
    return 1;
  }
  /* HTML element and attribute names are lower case in the tree. */
  QuorvelXPathResult *links = quorvel_xpath_eval(doc, NULL, "//a[@href]");
  size_t count = quorvel_xpath_result_count(links);
  printf("%zu links\n", count);
  for (size_t i = 0; i < count; i++) {
    QuorvelElement *a = quorvel_xpath_result_get(links, i);
    printf("  %s -> %s\n", quorvel_element_text(a), quorvel_element_attribute(a, "href"));
  }
  quorvel_xpath_result_free(links);
  quorvel_document_free(doc);
  quorvel_thread_cleanup();
  return 0;
}

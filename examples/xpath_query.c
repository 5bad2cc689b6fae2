/* XPath over a parsed document: a node set, a number and a string. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

static const char kCatalog[] =
    "<catalog>"
    "<book id=\"b1\" year=\"1999\"><title>XML in a Nutshell</title><price>39.95</price></book>"
    "<book id=\"b2\" year=\"2008\"><title>XSLT 2.0</title><price>44.50</price></book>"
    "<book id=\"b3\" year=\"2017\"><title>XQuery</title><price>29.00</price></book>"
    "</catalog>";

int main(void) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(kCatalog, strlen(kCatalog), &status);
  if (!doc) {
    fprintf(stderr, "parse failed: %s\n", quorvel_last_error());
    return 1;
  }

  /* A node set: walk its items. */
  QuorvelXPathResult *books = quorvel_xpath_eval(doc, NULL, "/catalog/book[@year > 2000]/title");
  if (books) {
    size_t count = quorvel_xpath_result_count(books);
    printf("%zu books after 2000:\n", count);
    for (size_t i = 0; i < count; i++)
      printf("  %s\n", quorvel_element_text(quorvel_xpath_result_get(books, i)));
    quorvel_xpath_result_free(books);
  }

  /* A number. */
  QuorvelXPathResult *total = quorvel_xpath_eval(doc, NULL, "sum(//price)");
  if (total) {
    printf("total price: %.2f\n", quorvel_xpath_result_number(total));
    quorvel_xpath_result_free(total);
  }

  /* Any result read as a string (a fresh string the caller frees). */
  QuorvelXPathResult *first = quorvel_xpath_eval(doc, NULL, "//book[1]/@id");
  if (first) {
    char *text = quorvel_xpath_result_string(first);
    printf("first id: %s\n", text ? text : "");
    quorvel_free_string(text);
    quorvel_xpath_result_free(first);
  }

  /* An expression that does not compile: NULL, the message on the document. */
  if (!quorvel_xpath_eval(doc, NULL, "//book[")) printf("error: %s\n", quorvel_document_last_error(doc));

  quorvel_document_free(doc);
  quorvel_thread_cleanup();
  return 0;
}

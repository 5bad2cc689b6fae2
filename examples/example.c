/* A small tour of the public interface, compiled as C11. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

/* Builds one document by hand and prints it, then parses a second one, queries, edits and frees
   it, and finally provokes failures to show how they are reported. The first document stays alive
   throughout, because the last calls use it again. */
int main(void) {
  int major = 0, minor = 0, patch = 0;
  quorvel_version_components(&major, &minor, &patch);
  printf("libquorvel %s (%d.%d.%d)\n", quorvel_version(), major, minor, patch);

  /* Per-thread settings. */
  quorvel_set_max_depth(512);
  printf("nesting limit: %d, strict mode: %d\n", quorvel_get_max_depth(), quorvel_get_strict_mode());

  /* A document with an XML declaration and top-level nodes. */
  QuorvelDocument *doc = quorvel_document_create();
  /* Creation takes no status argument, so the text printed is that of a fixed memory error code. */
  if (!doc) {
    fprintf(stderr, "cannot create a document: %s\n", quorvel_status_string(QUORVEL_ERROR_MEMORY));
    return 1;
  }
  quorvel_document_set_version(doc, "1.0");
  quorvel_document_set_encoding(doc, "UTF-8");
  quorvel_document_set_standalone(doc, 1);
  quorvel_document_add_pi(doc, "xml-stylesheet", "href=\"style.css\"");
  quorvel_document_add_comment(doc, " generated ");
  printf("version %s, encoding %s, standalone %d\n", quorvel_document_version(doc), quorvel_document_encoding(doc),
         quorvel_document_standalone(doc));
  printf("%ld processing instruction(s), %ld comment(s)\n", quorvel_document_pi_count(doc),
         quorvel_document_comment_count(doc));

  char *text = quorvel_serialize_document(doc);
  /* A NULL text must not reach printf, where %s with NULL is undefined. */
  if (text) {
    printf("%s\n", text);
    quorvel_free_string(text);
  }

  /* Parsing: a new document per call; failures leave their position. */
  const char *xml = "<?xml version=\"1.0\"?>\n<catalog><book id=\"b1\">XML &amp; you</book><book id=\"b2\"/></catalog>";
  int parse_status = 0;
  QuorvelDocument *parsed = quorvel_parse_string(xml, strlen(xml), &parse_status);
  if (parsed) {
    QuorvelElement *root = quorvel_document_root(parsed);
    /* No whitespace stands between catalog and its first book, so the first child node is that
       element and the id printed is b1; the child count is 2. */
    printf("parsed: root has %d child elements, first book id=%s\n", quorvel_element_child_count(root),
           quorvel_element_attribute(quorvel_node_as_element(quorvel_node_first_child(quorvel_element_as_node(root))),
                                     "id"));
    /* XPath: select the books that have an id, then read one value. */
    QuorvelXPathResult *books = quorvel_xpath_eval(parsed, NULL, "/catalog/book[@id]");
    /* NULL means the evaluation failed; a result that selects nothing is a separate case, caught
       by the count check below. */
    if (books) {
      size_t count = quorvel_xpath_result_count(books);
      printf("xpath /catalog/book[@id]: %zu node(s)", count);
      if (count > 0) {
        /* The string value of a node set is that of its first node, here "XML & you" with the
           entity already resolved. It is a separate allocation, freed apart from the result. */
        char *first = quorvel_xpath_result_string(books);
        printf(", first reads \"%s\"", first ? first : "");
        quorvel_free_string(first);
      }
      printf("\n");
      quorvel_xpath_result_free(books);
    }
    QuorvelXPathResult *id = quorvel_xpath_eval(parsed, NULL, "//book[2]/@id");
    if (id) {
      /* The second book has the id b2. */
      printf("xpath //book[2]/@id: %s\n", quorvel_xpath_result_node_value(id, 0));
      quorvel_xpath_result_free(id);
    }
    if (!quorvel_xpath_eval(parsed, NULL, "//book[")) printf("xpath //book[: %s\n", quorvel_document_last_error(parsed));

    /* Edit, then write the tree back out with two-space indentation. */
    QuorvelElement *book = quorvel_element_create_child(root, "book");
    quorvel_element_set_attribute(book, "id", "b3");
    quorvel_element_set_text(book, "Trees & <tags>");
    /* Indent by 2, write no XML declaration and name no encoding. */
    QuorvelSerializeOptions options = {2, 0, NULL};
    char *written = quorvel_document_serialize(parsed, &options);
    if (written) {
      printf("edited:\n%s\n", written);
      quorvel_free_string(written);
    }
    /* The root and book pointers belong to this document and must not be used after this call. */
    quorvel_document_free(parsed);
  }
  QuorvelDocument *broken = quorvel_parse_string("<a>\n<b></a>", 11, &parse_status);
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  printf("broken input -> %p, status %d: %s (line %d, column %d)\n", (void *)broken, parse_status,
         quorvel_last_error(), line, column);

  /* Errors come back as status codes with fixed texts. */
  QuorvelStatus status = quorvel_document_set_version(doc, "");
  printf("set_version(\"\") -> %d (%s)\n", status, quorvel_status_string(status));
  status = quorvel_document_absorb(doc, doc);
  printf("absorb(doc, doc) -> %d (%s)\n", status, quorvel_error_message(status));

  quorvel_document_free(doc);
  quorvel_thread_cleanup();
  return 0;
}

/* Edit a parsed document and save it: add an element, change an
 * attribute, remove a child, then write the file and read it back.
 * Usage: edit_and_save [output-path] (default: edited.xml) */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "edited.xml";
  const char *xml = "<config><server host=\"old.example\" port=\"80\"/><debug/></config>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml, strlen(xml), &status);
  if (!doc) {
    fprintf(stderr, "parse failed: %s\n", quorvel_last_error());
    return 1;
  }
  QuorvelElement *root = quorvel_document_root(doc);
  QuorvelElement *server = quorvel_element_first_child(root, "server");
  quorvel_element_set_attribute(server, "host", "new.example");

  /* New elements belong to the document; text is escaped on output. */
  QuorvelElement *note = quorvel_element_create_child(root, "note");
  quorvel_element_set_text(note, "moved <2026> & checked");

  /* Removing a child: it stays owned by the document until it is freed. */
  quorvel_element_remove_child(root, quorvel_element_as_node(quorvel_element_first_child(root, "debug")));

  QuorvelSerializeOptions options = {2, 1, "UTF-8"}; /* indent 2, with a declaration */
  status = quorvel_document_save_file(doc, path, &options);
  quorvel_document_free(doc);
  if (status != QUORVEL_OK) {
    fprintf(stderr, "save failed: %s\n", quorvel_status_string(status));
    return 1;
  }

  /* Read the file back and print it. */
  QuorvelDocument *again = quorvel_parse_file(path, &status);
  if (!again) {
    fprintf(stderr, "reading back failed: %s\n", quorvel_last_error());
    return 1;
  }
  char *text = quorvel_document_serialize(again, &options);
  printf("%s\n", text ? text : "");
  quorvel_free_string(text);
  quorvel_document_free(again);
  quorvel_thread_cleanup();
  return 0;
}

// What the editing calls refuse to store, so that every tree they build
// can be written as namespace-well-formed XML 1.0: characters XML cannot
// represent (or bytes that are not UTF-8), names that are not QNames,
// comments holding "--" or ending in '-', instructions named "xml" or
// holding "?>", CDATA sections holding "]]>", and prefixes bound nowhere.
//
// Each check returns true when the argument can be stored; otherwise it
// sets the thread's last error and the document's (when given) to a
// message naming the call, and returns false.
#pragma once

#include "core/records/node_records.h"

namespace qv {

// Text of a text node or an attribute value (`what` names it).
bool check_edit_chars(QuorvelDocument *doc, const char *call, const char *what, const char *text);
bool check_edit_comment(QuorvelDocument *doc, const char *call, const char *text);
bool check_edit_cdata(QuorvelDocument *doc, const char *call, const char *text);
// Either part may be NULL (not checked).
bool check_edit_pi(QuorvelDocument *doc, const char *call, const char *target, const char *data);
// An element name: a QName whose prefix is not "xmlns".
bool check_edit_element_name(QuorvelDocument *doc, const char *call, const char *name);
// An attribute name (a QName; "xmlns" and "xmlns:p" declare) and its
// value; a declaration must bind a prefix to a non-empty URI and keep
// "xml" and "xmlns" to their own.
bool check_edit_attribute(QuorvelDocument *doc, const char *call, const char *name, const char *value);
// A declaration added to an element's list (prefix NULL or "" = default).
bool check_edit_namespace(QuorvelDocument *doc, const char *call, const char *prefix, const char *uri);
// What the element itself already declares for the prefix (NULL or "" =
// the default namespace): NULL when nothing, else the URI ("" for none).
const char *declared_on_element(const QuorvelElement *element, const char *prefix);
// A second declaration of one prefix on one element cannot be written:
// refused unless it repeats the binding in force there (*repeat is then
// true and nothing needs adding).
bool check_edit_redeclaration(QuorvelDocument *doc, const char *call, const QuorvelElement *element,
                              const char *prefix, const char *uri, bool *repeat);
// The prefix of a name (if any) is "xml" or bound in the scope of the
// element (its declarations and those of its ancestors).
bool check_edit_prefix_bound(QuorvelDocument *doc, const char *call, const QuorvelElement *scope, const char *name);
// As check_edit_prefix_bound for an element in a tree (with a parent or as
// its document's root); a detached element takes its bindings when it is
// placed, and the writer refuses a prefix still unbound then.
bool check_edit_prefix_bound_if_placed(QuorvelDocument *doc, const char *call, const QuorvelElement *element,
                                       const char *name);
// Sets the thread's last error and the document's to the message.
void record_edit_refusal(QuorvelDocument *doc, const char *format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qv

// ID and IDREF values in an instance document: IDs are unique, and every
// IDREF names one of them (XML Schema Structures, Validation Rule: Validation
// Root Valid (ID/IDREF)).
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/validation/validate.h"

namespace {

// Both messages cut the identifier to 64 bytes, so their fixed text and the identifier fit in this
// size.
constexpr size_t kMessageSize = 200;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Once pushed, the copy belongs to the run, whose destructor frees it; if the push fails it is
// freed here. The element is kept by pointer and must stay alive until the references are
// resolved.
void keep_reference(XsdRun *run, const char *start, size_t length, QuorvelElement *element, const char *word,
                    const char *name, const char *name_ns) {
  char *copy = qv::rt_strndup(start, length);
  if (!copy) return;  // the run reports exhausted memory
  if (!run->id_references.push(XsdIdReference{copy, element, word, name, name_ns})) qv::rt_free(copy);
}

}  // namespace

XsdRun::~XsdRun() {
  for (size_t i = 0; i < id_references.size(); ++i) qv::rt_free(id_references[i].value);
}

// IDs are checked for uniqueness as they arrive, while references are only stored, since one may
// name an ID that comes later in the document. With list set, "a b" gives the tokens a and b;
// without it the whole value is one token, spaces included.
void xsd_note_identifier(XsdRun *run, const char *root, const char *value, QuorvelElement *element,
                         const char *word, const char *name, const char *name_ns, bool list) {
  if (!root || !value) return;
  bool id = std::strcmp(root, "xs:ID") == 0;
  bool reference = std::strcmp(root, "xs:IDREF") == 0;
  if (std::strcmp(root, "xs:IDREFS") == 0) reference = list = true;
  if (!id && !reference) return;
  for (const char *p = value; *p;) {
    while (list && is_space(*p)) ++p;
    const char *start = p;
    while (*p && !(list && is_space(*p))) ++p;
    // Trailing white space in a list leaves no token: "a " ends here on its second pass instead of
    // recording an empty identifier.
    if (p == start) break;
    auto length = static_cast<size_t>(p - start);
    if (reference) {
      keep_reference(run, start, length, element, word, name, name_ns);
      continue;
    }
    char *token = qv::rt_strndup(start, length);
    if (!token) return;  // the run reports exhausted memory
    // The lookup comes before the add, so the first use of an ID passes and each later one is
    // reported at its own element.
    if (run->ids.contains("", token)) {
      char text[kMessageSize];
      std::snprintf(text, sizeof text, "cvc-id.2: the ID '%.64s' is not unique", token);
      xsd_report_at(run, element, word, name, name_ns, text);
    } else {
      (void)run->ids.add("", token);  // a failure is reported as exhausted memory
    }
    qv::rt_free(token);
  }
}

// Call this once, after the last value has been noted: an earlier call would report references to
// IDs still to come, and the stored references are not cleared.
void xsd_resolve_id_references(XsdRun *run) {
  for (size_t i = 0; i < run->id_references.size(); ++i) {
    const XsdIdReference &r = run->id_references[i];
    if (run->ids.contains("", r.value)) continue;
    char text[kMessageSize];
    std::snprintf(text, sizeof text, "cvc-id.1: there is no ID '%.64s' for the IDREF", r.value);
    xsd_report_at(run, r.element, r.word, r.name, r.name_ns, text);
  }
}

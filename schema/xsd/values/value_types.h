// The built-in types of the values a validation run has accepted, kept when
// the schema has identity constraints: key, unique and keyref fields
// compare values in their types' value spaces, so `5` and `5.0` of
// xs:decimal are one key while `5` of xs:string and `5` of xs:decimal are
// two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "quorvel.h"
#include "schema/xsd/model/model.h"

// Values are noted by where they live: an element's text (no attribute
// name) or one of its attributes (by local name).
class XsdValueTypes {
 public:
  XsdValueTypes() = default;
  ~XsdValueTypes();
  XsdValueTypes(const XsdValueTypes &) = delete;
  XsdValueTypes &operator=(const XsdValueTypes &) = delete;

  // Notes the built-in root type of the value at `where`; a note that
  // finds no memory is dropped (the value then compares by its text).
  // `name` is the local name of the attribute (with `attribute`) or of the
  // element; values of names no field of the schema can end at are not
  // noted.
  void note(const QuorvelXsd *xsd, const QuorvelElement *element, const char *name, bool attribute,
            const char *root);
  // The root noted for that value, or NULL.
  const char *find(const QuorvelElement *element, const char *attribute) const;

 private:
  // The names the schema's fields can end at; values of other names are
  // never noted. Built at the first note.
  struct FieldName {
    const char *name;  // borrowed from the schema
    size_t length;
    bool attribute;
  };
  bool wanted(bool attribute, const char *local);
  const QuorvelXsd *xsd_ = nullptr;
  struct RootMemo {
    const char *root = nullptr;
    bool numeric = false;
  };
  static constexpr size_t kRootMemos = 32;
  RootMemo roots_[kRootMemos];
  bool names_built_ = false;
  bool any_element_ = false;
  bool any_attribute_ = false;
  qv::GrowableArray<FieldName, 8> names_;

  struct Slot {
    const QuorvelElement *element;
    const char *attribute;  // borrowed from the schema; NULL for the text
    const char *root;
  };
  bool grow();
  Slot *slots_ = nullptr;
  size_t capacity_ = 0;  // a power of two, or 0
  size_t used_ = 0;
};

// The key form of a field value of the built-in root type `root` (NULL:
// none): decimals (integers included), floats and doubles are written in
// one canonical form per value, tagged with their primitive type; other
// values are copied unchanged. NULL when memory runs out.
char *xsd_key_value(const char *root, const char *value);

// White-space normalization of values before they are checked against a
// simple type: kept (string), each tab, line feed and carriage return
// replaced by a space (normalizedString), or collapsed (every other
// built-in type, and lists): runs of white space become one space, leading
// and trailing white space goes.
#pragma once

#include "schema/xsd/model/model.h"

enum XsdWhiteSpace { kXsdPreserve = 0, kXsdReplace = 1, kXsdCollapse = 2 };

// The mode of a built-in type name ("xs:int").
XsdWhiteSpace xsd_builtin_white_space(const char *builtin_name);
// The mode of a simple type of the schema: its own whiteSpace facet, else
// that of its nearest base with one, else its built-in root's; lists
// collapse, unions keep the value for their members to normalize.
XsdWhiteSpace xsd_type_white_space(const QuorvelXsd *xsd, const XsdSimpleType *type);

// A value normalized by a mode: `value` points at the text itself when the
// mode changes nothing, else at a heap copy owned by the record. NULL when
// the copy cannot be made.
class XsdNormalizedValue {
 public:
  XsdNormalizedValue(const char *text, XsdWhiteSpace mode);
  ~XsdNormalizedValue();
  XsdNormalizedValue(const XsdNormalizedValue &) = delete;
  XsdNormalizedValue &operator=(const XsdNormalizedValue &) = delete;
  const char *value() const { return value_; }

 private:
  const char *value_;
  char *owned_ = nullptr;
};

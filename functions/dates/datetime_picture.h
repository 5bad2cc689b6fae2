// format-date, format-time and format-dateTime: a value written by a
// picture of [component] markers (XPath and XQuery Functions and Operators
// 3.1, section 9.8), names in English, the Gregorian calendar.
#pragma once

#include <string_view>

#include "functions/dates/datetime_lexical.h"

struct DtPictureError {
  const char *code;  // NULL when the call succeeded or memory ran out
  const char *message;
};

// Formats the lexical value (of the given kind) by the picture. `language`
// and `calendar` are the texts of the optional arguments ("" when absent);
// a language other than English adds the prefix "[Language: en]", a
// calendar other than AD or ISO "[Calendar: AD]". A new text (qv::rt_free);
// NULL with error->code set for a bad picture (FOFD1340), a component the
// value does not have (FOFD1350) or an unknown calendar (FOFD1340); NULL
// with no code when memory runs out. A value that does not parse gives "".
char *dt_picture_format(const char *value, DateTimeKind kind, std::string_view picture, std::string_view language,
                        std::string_view calendar, DtPictureError *error);

// The kind of a lexical value: a time has ':' as its third character, a
// dateTime a 'T'; anything else is read as a date.
DateTimeKind dt_kind_of(const char *value);

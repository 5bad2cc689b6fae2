// Composite carrier texts (maps, arrays, sequences) and the field escape
// that lets them nest: see carrier_format.h for the byte layout.
#pragma once

#include <cstddef>
#include <string_view>

// New heap texts; NULL when memory runs out. Fields are item texts.
char *xpath_carrier_map_encode(const std::string_view *keys, const std::string_view *values, size_t count);
char *xpath_carrier_array_encode(const std::string_view *members, size_t count);
char *xpath_carrier_sequence_encode(const std::string_view *items, size_t count);

// A map or an array: fields read by key.
bool xpath_carrier_is_map(const char *text);
// A map and not an array.
bool xpath_carrier_is_plain_map(const char *text);
bool xpath_carrier_is_sequence(const char *text);
// An array: written as one, with keys exactly "1" to "n" (no sign, no
// leading zeros), each once, in any order.
bool xpath_carrier_is_array(const char *text);

// Walks the fields of a map or sequence text. `next` gives the next entry
// in its escaped form (the key is empty for sequences); false at the end.
struct CarrierFieldReader {
  const char *cursor;          // at the 0x02 of the next entry, or the end
  bool sequence;
};
bool carrier_fields_begin(const char *text, CarrierFieldReader *reader);
bool carrier_fields_next(CarrierFieldReader *reader, std::string_view *key, std::string_view *value);

// Undoes the field escape into a new heap string, without the derived-type
// mark of the item (carrier_format.h); NULL when memory runs out or the
// escape is malformed (*malformed tells which).
char *xpath_carrier_field_decode(std::string_view escaped, bool *malformed);
// The same with the derived-type mark kept, for readers that make items of
// the text (xpath_item_text_add reads the mark).
char *xpath_carrier_field_decode_marked(std::string_view escaped, bool *malformed);

// Decoded fields as new heap strings (free with free_items): the members of
// an array in position order, the items of a sequence, or the keys and
// values of a map. 1 on success; 0 when the text is not of that form, an
// escape is malformed or memory runs out (outputs NULL and 0).
int xpath_carrier_array_members(const char *text, char ***members, size_t *count);
int xpath_carrier_sequence_items(const char *text, char ***items, size_t *count);
// The same with the derived-type marks of the values kept.
int xpath_carrier_map_entries_marked(const char *text, char ***keys, char ***values, size_t *count);
int xpath_carrier_array_members_marked(const char *text, char ***members, size_t *count);
int xpath_carrier_sequence_items_marked(const char *text, char ***items, size_t *count);
int xpath_carrier_map_entries(const char *text, char ***keys, char ***values, size_t *count);
void free_items(char **items, size_t count);

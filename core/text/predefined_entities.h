// The five entities every XML processor knows without a declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv {

struct PredefinedEntity {
  std::string_view name;
  const char *replacement;
};

// In the order lt, gt, amp, apos, quot.
inline constexpr PredefinedEntity _predefined_entities[] = {
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""},
};

// The replacement of the predefined entity with exactly this name, or NULL.
inline const char *predefined_entity_replacement(std::string_view name) {
  for (const PredefinedEntity &entity : _predefined_entities)
    if (entity.name == name) return entity.replacement;
  return nullptr;
}

// The predefined entity whose name starts `text` and is directly followed
// by ';', or NULL. `text` is NUL-terminated and starts after the '&'.
inline const PredefinedEntity *predefined_entity_at(const char *text) {
  for (const PredefinedEntity &entity : _predefined_entities)
    if (std::strncmp(text, entity.name.data(), entity.name.size()) == 0 && text[entity.name.size()] == ';')
      return &entity;
  return nullptr;
}


// Whether an internal declaration of the predefined entity `name` with this
// replacement text (character references already replaced) is one XML 1.0
// (4.6) allows. The built-in meaning stands either way; lt and amp must be
// escaped twice, their text a character reference to their own character
// ("&#60;", "&#x26;"), since a bare '<' or '&' would make markup of every
// reference. A text that refers to the entity itself ("&lt;") means the
// same and is let through. gt, apos and quot take any text.
inline bool predefined_redeclaration_allowed(std::string_view name, std::string_view text) {
  const char *character = predefined_entity_replacement(name);
  if (!character || (*character != '<' && *character != '&')) return character != nullptr;
  if (text.size() == name.size() + 2 && text[0] == '&' && text.substr(1, name.size()) == name && text.back() == ';')
    return true;
  if (text.size() < 4 || text[0] != '&' || text[1] != '#' || text.back() != ';') return false;
  const bool hex = text[2] == 'x';
  uint32_t code_point = 0;
  const std::string_view digits = text.substr(hex ? 3 : 2, text.size() - (hex ? 4 : 3));
  if (digits.empty() || digits.size() > 8) return false;
  for (char c : digits) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')) digit = static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    else return false;
    code_point = code_point * (hex ? 16 : 10) + digit;
  }
  return code_point == static_cast<unsigned char>(*character);
}

}  // namespace qv

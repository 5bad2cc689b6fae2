// The five entities every XML processor knows without a declaration.
#pragma once

#include <cstddef>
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

}  // namespace qv

// Detection of entity references other than the predefined ones.
#include <string_view>

#include "core/text/predefined_entities.h"
#include "quorvel.h"

namespace {

constexpr size_t kMaxEntityName = 64;

}  // namespace

extern "C" int quorvel_str_has_nonstandard_entity(const char *text, size_t len) {
  // The shortest reference, such as "&a;", takes three bytes.
  if (!text || len < 3) return 0;
  std::string_view s(text, len);
  for (size_t amp = s.find('&'); amp != std::string_view::npos; amp = s.find('&', amp + 1)) {
    size_t end = s.find_first_of("&;<", amp + 1);
    // Another '&' or a '<' before the ';' ends the attempt: in "a & b &x;" the search moves on
    // from the first '&' and reports x.
    if (end == std::string_view::npos || s[end] != ';') continue;
    std::string_view name = s.substr(amp + 1, end - amp - 1);
    if (name.empty() || name.size() > kMaxEntityName || name[0] == '#') continue;
    if (!qv::predefined_entity_replacement(name)) return 1;
  }
  return 0;
}

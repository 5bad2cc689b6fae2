// The character map an output uses: the mappings of the maps its
// use-character-maps names, resolved by priority into one table by code
// point, which the serializer applies to text and attribute values.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "xslt/output/result_serialize.h"

namespace {

// The mappings in force, highest priority first: the maps the output
// uses, the last named first; within a map its own characters, the last
// declared first, then the maps it uses, the last named first.
class MappingList {
 public:
  // Empty unless `read` (the output declarations use no map).
  MappingList(const XsltCompiledStylesheet *sheet, bool read) : sheet_(sheet) {
    if (!read) return;
    size_t maps = sheet->character_map_count;
    auto *stack = static_cast<Frame *>(qv::rt_alloc((maps + 1) * sizeof(Frame)));
    if (!stack) {
      failed_ = true;
      return;
    }
    for (size_t u = sheet->use_character_map_count; u-- > 0;) {
      size_t depth = 0;
      if (!push(stack, &depth, maps, sheet->use_character_maps[u])) continue;
      while (depth > 0 && !failed_) {
        Frame &top = stack[depth - 1];
        if (top.next_use == 0) {
          --depth;
          continue;
        }
        push(stack, &depth, maps, top.map->uses[--top.next_use]);
      }
    }
    qv::rt_free(stack);
  }
  MappingList(const MappingList &) = delete;
  MappingList &operator=(const MappingList &) = delete;

  size_t size() const { return failed_ ? 0 : items_.size(); }
  bool failed() const { return failed_; }
  const char *from(size_t i) const { return items_[i].from; }
  const char *to(size_t i) const { return items_[i].to; }

 private:
  struct Frame {
    const XsltCharacterMap *map;
    size_t next_use;
  };
  struct Mapping {
    const char *from;
    const char *to;
  };

  // Enters the map of that name (of the highest import precedence, the
  // last declared of those): its characters are added now, the maps it
  // uses as the walk comes back to it. The stack holds at most one frame
  // per map.
  bool push(Frame *stack, size_t *depth, size_t limit, const char *name) {
    const XsltCharacterMap *map = nullptr;
    for (size_t m = sheet_->character_map_count; m-- > 0;) {
      const XsltCharacterMap &candidate = sheet_->character_maps[m];
      if (candidate.name && std::strcmp(candidate.name, name) == 0 && (!map || candidate.import_rank > map->import_rank))
        map = &candidate;
    }
    if (!map || *depth >= limit) return false;
    for (size_t i = map->count; i-- > 0;)  // a later output-character overrides an earlier one
      if (map->characters[i] && *map->characters[i]) add(map->characters[i], map->strings[i] ? map->strings[i] : "");
    stack[(*depth)++] = {map, map->use_count};
    return true;
  }

  void add(const char *from, const char *to) {
    if (!items_.push(Mapping{from, to})) failed_ = true;
  }

  const XsltCompiledStylesheet *sheet_;
  qv::GrowableArray<Mapping, 0> items_;
  bool failed_ = false;
};


}  // namespace

XsltOutputCharacterMap::XsltOutputCharacterMap(const XsltCompiledStylesheet *stylesheet, bool html) {
  if (!stylesheet) return;
  // From 2.0 the html method writes a no-break space as "&nbsp;", as
  // Saxon-HE does; a map of the stylesheet's that names it comes first.
  const bool nbsp = html && stylesheet->version >= 2;
  const bool listed = stylesheet->use_character_map_count && stylesheet->character_map_count;
  if (!listed && !nbsp) return;
  MappingList list(stylesheet, listed);
  failed_ = list.failed();
  const size_t count = list.size() + (nbsp ? 1 : 0);
  if (!count) return;
  mappings_ = static_cast<CharacterMapping *>(qv::rt_alloc(count * sizeof(CharacterMapping)));
  if (!mappings_) {
    failed_ = true;
    return;
  }
  for (size_t i = 0; i < list.size(); ++i)
    mappings_[i] = {leading_code_point(list.from(i), nullptr), list.to(i), std::strlen(list.to(i))};
  if (nbsp) mappings_[list.size()] = {0xA0, "&nbsp;", 6};
  // By code point; of the mappings of one character the first in priority
  // stays.
  std::stable_sort(mappings_, mappings_ + count,
                   [](const CharacterMapping &a, const CharacterMapping &b) { return a.code_point < b.code_point; });
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i)
    if (kept == 0 || mappings_[kept - 1].code_point != mappings_[i].code_point) mappings_[kept++] = mappings_[i];
  map_ = {mappings_, kept};
}

XsltOutputCharacterMap::~XsltOutputCharacterMap() { qv::rt_free(mappings_); }

// The template indexes: the named-template hash for xsl:call-template and,
// per mode, the templates filed by the element name or by the element,
// attribute and value that their patterns require, plus a generic list of
// those that no key describes.
//
// The mode index is built in two passes over the templates: the first
// enters the keys and counts the entries of every list, the second fills
// lists sized exactly for them, so no list ever grows.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xslt/compile/xslt_compile.h"
#include "core/text/xml_chars.h"

namespace {

constexpr uint64_t kHashBasis = 0x14650fb0739d0383ULL;
constexpr uint64_t kHashPrime = 0x100000001b3ULL;
constexpr char kKeySeparator = '\x1f';

size_t power_of_two_at_least(size_t minimum, size_t wanted) {
  size_t size = minimum;
  while (size < wanted) size *= 2;
  return size;
}

// The modes found so far, by name: place + 1 in sheet->modes of each named
// mode, open-addressed and grown at half full, so that finding a template's
// mode takes the same time however many modes a generated stylesheet has.
// Without its table (no memory for it) the lookup scans the modes.
struct ModeTable {
  uint32_t *slots = nullptr;
  size_t size = 0;  // a power of two, or 0
  size_t used = 0;
  size_t capacity = 0;  // room of sheet->modes

  ModeTable() = default;
  ModeTable(const ModeTable &) = delete;
  ModeTable &operator=(const ModeTable &) = delete;
  ~ModeTable() { qv::rt_free(slots); }
};

struct IndexBuild {
  XsltCompiledStylesheet *sheet;
  size_t key_table_size;
  bool fill;  // second pass: the lists exist and are filled
  ModeTable *modes;
};

uint64_t name_hash_of(const char *text, size_t length) {
  uint64_t hash = kHashBasis;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= kHashPrime;
  }
  return hash;
}

bool same_name(const char *name, const char *mode, size_t length) {
  return !name || !mode ? name == mode : std::strncmp(name, mode, length) == 0 && name[length] == '\0';
}

void table_place(ModeTable &table, const XsltCompiledStylesheet *sheet, size_t index) {
  const char *name = sheet->modes[index].mode;
  size_t slot = xslt_hash_slot(name_hash_of(name, std::strlen(name)), table.size);
  while (table.slots[slot]) slot = (slot + 1) & (table.size - 1);
  table.slots[slot] = static_cast<uint32_t>(index + 1);
  ++table.used;
}

// Files the named mode at `index`, doubling the table at half full; a
// table that cannot grow is dropped, and lookups scan from then on.
void table_add(ModeTable &table, const XsltCompiledStylesheet *sheet, size_t index) {
  if (!sheet->modes[index].mode || index >= UINT32_MAX / 2) return;
  if ((table.used + 1) * 2 > table.size) {
    size_t size = power_of_two_at_least(64, (table.used + 1) * 4);
    auto *slots = static_cast<uint32_t *>(qv::rt_calloc(size, sizeof(uint32_t)));
    qv::rt_free(table.slots);
    table.slots = slots;
    table.size = slots ? size : 0;
    table.used = 0;
    if (!slots) return;
    for (size_t i = 0; i < index; ++i)
      if (sheet->modes[i].mode) table_place(table, sheet, i);
  }
  table_place(table, sheet, index);
}

// The mode already made of that name, through the table or by a scan.
XsltModeIndex *known_mode(IndexBuild &build, const char *mode, size_t length) {
  XsltCompiledStylesheet *sheet = build.sheet;
  const ModeTable &table = *build.modes;
  if (mode && table.size) {
    for (size_t slot = xslt_hash_slot(name_hash_of(mode, length), table.size); table.slots[slot];
         slot = (slot + 1) & (table.size - 1)) {
      XsltModeIndex *index = &sheet->modes[table.slots[slot] - 1];
      if (same_name(index->mode, mode, length)) return index;
    }
    return nullptr;
  }
  for (size_t i = 0; i < sheet->mode_count; ++i)
    if (same_name(sheet->modes[i].mode, mode, length)) return &sheet->modes[i];
  return nullptr;
}

void add_entry(XsltTemplate **array, size_t *count, XsltTemplate *tmpl, bool fill) {
  if (!fill) {
    ++*count;
  } else if (array) {
    array[(*count)++] = tmpl;
  }
}

// The index of a mode named by `length` bytes at `mode` (NULL: the
// unnamed mode), made on the first pass.
XsltModeIndex *find_mode(IndexBuild &build, const char *mode, size_t length) {
  if (XsltModeIndex *known = known_mode(build, mode, length)) return known;
  XsltCompiledStylesheet *sheet = build.sheet;
  if (build.fill) return nullptr;
  char *owned = nullptr;
  if (mode && !(owned = qv::rt_strndup(mode, length))) return nullptr;
  ModeTable &table = *build.modes;
  if (sheet->mode_count == table.capacity) {
    // The array grows by half again, not by one: a stylesheet may name
    // thousands of modes.
    size_t capacity = sheet->mode_count + sheet->mode_count / 2 + 4;
    auto *modes = static_cast<XsltModeIndex *>(qv::rt_realloc(sheet->modes, capacity * sizeof(XsltModeIndex)));
    if (!modes) {
      qv::rt_free(owned);
      return nullptr;
    }
    sheet->modes = modes;
    table.capacity = capacity;
  }
  XsltModeIndex *index = &sheet->modes[sheet->mode_count++];
  *index = {};
  index->mode = owned;
  index->owned_mode = owned;
  table_add(table, sheet, sheet->mode_count - 1);
  return index;
}


// Whether the tokens of `before` already name the mode `token` names (the
// unnamed one for "#default" and "#unnamed").
bool named_before(std::string_view before, std::string_view token, bool unnamed) {
  size_t at = 0;
  while (at < before.size()) {
    while (at < before.size() && qv::is_xml_space(before[at])) ++at;
    size_t end = at;
    while (end < before.size() && !qv::is_xml_space(before[end])) ++end;
    const std::string_view earlier = before.substr(at, end - at);
    if (!earlier.empty() && (earlier == token || (unnamed && (earlier == "#default" || earlier == "#unnamed"))))
      return true;
    at = end;
  }
  return false;
}

// Calls `each` once with every mode a template's mode attribute names: the
// white-space separated tokens, "#default" and "#unnamed" standing for the
// unnamed mode (as no attribute does), "#all" passed on as written; a mode
// named again (where the list is not refused as a static error) is passed
// over, so that no mode record holds the template twice.
template <typename Each>
void each_mode_token(const char *modes, Each each) {
  if (!modes) {
    each(nullptr, 0);
    return;
  }
  const char *p = modes;
  bool any = false;
  while (*p) {
    while (qv::is_xml_space(*p)) ++p;
    const char *start = p;
    while (*p && !qv::is_xml_space(*p)) ++p;
    std::string_view token(start, static_cast<size_t>(p - start));
    if (token.empty()) continue;
    const bool unnamed = token == "#default" || token == "#unnamed";
    if (any && named_before(std::string_view(modes, static_cast<size_t>(start - modes)), token, unnamed)) continue;
    any = true;
    if (unnamed)
      each(nullptr, 0);
    else
      each(start, token.size());
  }
  // An empty list is kept as the name "" (a mode no apply-templates names).
  if (!any) each(modes, 0);
}

constexpr std::string_view kAllModes = "#all";

// The name slot of an element name, entered on the first pass. The table
// is sized for every named alternative the mode's templates bring, so it
// never fills.
XsltNameSlot *name_slot(IndexBuild &build, XsltModeIndex *mode, const char *name) {
  if (!mode->name_slots) {
    if (build.fill) return nullptr;
    size_t size = power_of_two_at_least(8, mode->name_slot_count * 2);
    mode->name_slots = static_cast<XsltNameSlot *>(qv::rt_calloc(size, sizeof(XsltNameSlot)));
    if (!mode->name_slots) return nullptr;
    mode->name_slot_count = size;
  }
  size_t size = mode->name_slot_count;
  size_t slot = xslt_hash_slot(xslt_name_hash(name), size);
  for (size_t probes = 0; probes < size; ++probes, slot = (slot + 1) & (size - 1)) {
    XsltNameSlot &entry = mode->name_slots[slot];
    if (entry.key && std::strcmp(entry.key, name) == 0) return &entry;
    if (entry.key) continue;
    if (build.fill || mode->name_count >= size / 2) return nullptr;
    entry.key = name;
    ++mode->name_count;
    return &entry;
  }
  return nullptr;
}

XsltNameSlot *key_slot(IndexBuild &build, XsltModeIndex *mode, const XsltMatchPattern *pattern) {
  char key[kXsltSimpleNameMax + kXsltAttributeNameMax + kXsltAttributeValueMax + 3];
  size_t element_length = std::strlen(pattern->element_name);
  size_t attribute_length = std::strlen(pattern->attribute_name);
  size_t value_length = std::strlen(pattern->attribute_value);
  char *p = key;
  std::memcpy(p, pattern->element_name, element_length);
  p += element_length;
  *p++ = kKeySeparator;
  std::memcpy(p, pattern->attribute_name, attribute_length);
  p += attribute_length;
  *p++ = kKeySeparator;
  std::memcpy(p, pattern->attribute_value, value_length);
  p[value_length] = '\0';

  size_t size = build.key_table_size;
  if (!mode->key_slots) {
    if (build.fill) return nullptr;
    mode->key_slots = static_cast<XsltNameSlot *>(qv::rt_calloc(size, sizeof(XsltNameSlot)));
    if (!mode->key_slots) return nullptr;
    mode->key_slot_count = size;
  }
  size_t slot = xslt_hash_slot(xslt_name_hash(key), size);
  for (size_t probes = 0; probes < size; ++probes, slot = (slot + 1) & (size - 1)) {
    XsltNameSlot &entry = mode->key_slots[slot];
    if (entry.key && std::strcmp(entry.key, key) == 0) return &entry;
    if (entry.key) continue;
    if (build.fill || mode->key_count >= size - size / 4) return nullptr;
    entry.key = qv::rt_strdup(key);
    if (!entry.key) return nullptr;
    ++mode->key_count;
    return &entry;
  }
  return nullptr;
}

// The local name an element must have for the alternative to match it:
// the name its text starts with, else the name test of its last step
// ("chapter/title", "d:section//d:para"). NULL when it requires none.
const char *filed_name(const XsltMatchPattern *pattern) {
  if (pattern->has_element_name) return pattern->element_name;
  if (!pattern->steps_usable || pattern->step_count < 1) return nullptr;
  const XsltPatternStep &last = pattern->steps[pattern->step_count - 1];
  if (last.is_attribute || last.kind != kXsltStepName) return nullptr;
  return last.name;
}

void index_template_in(IndexBuild &build, XsltModeIndex *mode, XsltTemplate *tmpl) {
  add_entry(mode->templates, &mode->template_count, tmpl, build.fill);
  bool generic = false;
  for (const XsltMatchPattern *pattern = tmpl->patterns; pattern; pattern = pattern->next) {
    XsltNameSlot *slot = nullptr;
    if (pattern->has_attribute_key)
      slot = key_slot(build, mode, pattern);
    else if (const char *name = filed_name(pattern))
      slot = name_slot(build, mode, name);
    if (slot)
      add_entry(slot->templates, &slot->count, tmpl, build.fill);
    else
      generic = true;
  }
  if (generic) add_entry(mode->generic, &mode->generic_count, tmpl, build.fill);
}

// Files the template under each of its modes; a template for all modes
// goes into every mode's index, and into the index "#all" that modes
// without template rules of their own use.
void index_template(IndexBuild &build, XsltTemplate *tmpl) {
  if (!build.fill && !tmpl->patterns->next && tmpl->patterns->has_simple_name) {
    tmpl->simple_name = tmpl->patterns->simple_name;
    tmpl->simple_priority = tmpl->patterns->priority;
  }
  each_mode_token(tmpl->mode, [&](const char *name, size_t length) {
    if (name && std::string_view(name, length) == kAllModes) {
      for (size_t i = 0; i < build.sheet->mode_count; ++i) index_template_in(build, &build.sheet->modes[i], tmpl);
      return;
    }
    if (XsltModeIndex *mode = find_mode(build, name, length)) index_template_in(build, mode, tmpl);
  });
}

// Every mode the templates name gets its index before any is filled, so
// that templates for all modes reach each of them.
void make_mode_indexes(IndexBuild &build) {
  bool all = false;
  for (XsltTemplate *t = build.sheet->templates; t; t = t->next) {
    if (!t->patterns) continue;
    each_mode_token(t->mode, [&](const char *name, size_t length) {
      if (name && std::string_view(name, length) == kAllModes)
        all = true;
      else
        find_mode(build, name, length);
    });
  }
  if (all) find_mode(build, kAllModes.data(), kAllModes.size());
}

// Counts, per mode, the alternatives filed by element name alone, which
// sizes the mode's name table.
void count_named_alternatives(IndexBuild &build) {
  XsltCompiledStylesheet *sheet = build.sheet;
  for (XsltTemplate *t = sheet->templates; t; t = t->next) {
    size_t named = 0;
    for (const XsltMatchPattern *p = t->patterns; p; p = p->next)
      named += filed_name(p) && !p->has_attribute_key ? 1 : 0;
    if (named == 0) continue;
    each_mode_token(t->mode, [&](const char *name, size_t length) {
      if (name && std::string_view(name, length) == kAllModes) {
        for (size_t i = 0; i < sheet->mode_count; ++i) sheet->modes[i].name_slot_count += named;
      } else if (XsltModeIndex *mode = find_mode(build, name, length)) {
        mode->name_slot_count += named;
      }
    });
  }
}

// Between the passes: every counted list gets its array, and its count
// starts again from 0.
void allocate_lists(XsltModeIndex *mode) {
  auto allocate = [](XsltTemplate ***array, size_t *count) {
    *array = *count ? static_cast<XsltTemplate **>(qv::rt_calloc(*count, sizeof(XsltTemplate *))) : nullptr;
    *count = 0;
  };
  allocate(&mode->templates, &mode->template_count);
  allocate(&mode->generic, &mode->generic_count);
  for (size_t i = 0; mode->name_slots && i < mode->name_slot_count; ++i)
    allocate(&mode->name_slots[i].templates, &mode->name_slots[i].count);
  for (size_t i = 0; mode->key_slots && i < mode->key_slot_count; ++i)
    allocate(&mode->key_slots[i].templates, &mode->key_slots[i].count);
}

void build_named_hash(XsltCompiledStylesheet *sheet) {
  if (sheet->template_count == 0) return;
  size_t size = power_of_two_at_least(8, sheet->template_count * 2);
  auto **slots = static_cast<XsltTemplate **>(qv::rt_calloc(size, sizeof(XsltTemplate *)));
  if (!slots) return;
  for (XsltTemplate *t = sheet->templates; t; t = t->next) {
    if (!t->name) continue;
    size_t slot = xslt_hash_slot(xslt_name_hash(t->name), size);
    while (slots[slot] && std::strcmp(slots[slot]->name, t->name) != 0) slot = (slot + 1) & (size - 1);
    // The template of the highest import precedence is the one called,
    // wherever its module was compiled in the list.
    if (!slots[slot] || t->import_rank >= slots[slot]->import_rank) slots[slot] = t;
  }
  sheet->named_templates = slots;
  sheet->named_template_slots = size;
}

// Files the modes by name, once every mode is made (the array no longer
// moves). Without memory the table stays absent and lookups scan.
void build_mode_hash(XsltCompiledStylesheet *sheet) {
  for (size_t i = 0; i < sheet->mode_count; ++i) {
    const char *name = sheet->modes[i].mode;
    if (!name) sheet->unnamed_mode = &sheet->modes[i];
    else if (name == kAllModes) sheet->all_modes = &sheet->modes[i];
  }
  if (sheet->mode_count == 0 || sheet->mode_count >= UINT32_MAX / 2) return;
  size_t size = power_of_two_at_least(8, sheet->mode_count * 2);
  auto *slots = static_cast<uint32_t *>(qv::rt_calloc(size, sizeof(uint32_t)));
  if (!slots) return;
  for (size_t i = 0; i < sheet->mode_count; ++i) {
    const char *name = sheet->modes[i].mode;
    if (!name) continue;
    size_t slot = xslt_hash_slot(xslt_name_hash(name), size);
    while (slots[slot]) slot = (slot + 1) & (size - 1);
    slots[slot] = static_cast<uint32_t>(i + 1);
  }
  sheet->mode_slots = slots;
  sheet->mode_slot_count = size;
}

}  // namespace

const XsltModeIndex *xslt_hashed_mode(const XsltCompiledStylesheet *sheet, const char *mode) {
  if (!mode) return sheet->unnamed_mode;
  size_t size = sheet->mode_slot_count;
  for (size_t slot = xslt_hash_slot(xslt_name_hash(mode), size); sheet->mode_slots[slot];
       slot = (slot + 1) & (size - 1)) {
    const XsltModeIndex *index = &sheet->modes[sheet->mode_slots[slot] - 1];
    if (std::strcmp(index->mode, mode) == 0) return index;
  }
  return nullptr;
}

uint64_t xslt_name_hash(const char *text) {
  uint64_t hash = kHashBasis;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    hash ^= *p;
    hash *= kHashPrime;
  }
  return hash;
}

XsltTemplate *xslt_find_named_template(const XsltCompiledStylesheet *sheet, const char *name) {
  if (!sheet || !name || !sheet->named_templates) return nullptr;
  size_t size = sheet->named_template_slots;
  size_t slot = xslt_hash_slot(xslt_name_hash(name), size);
  for (size_t probes = 0; probes < size && sheet->named_templates[slot]; ++probes, slot = (slot + 1) & (size - 1))
    if (std::strcmp(sheet->named_templates[slot]->name, name) == 0) return sheet->named_templates[slot];
  return nullptr;
}

void xslt_build_template_indexes(XsltCompiledStylesheet *sheet) {
  if (!sheet) return;
  build_named_hash(sheet);
  size_t keyed = 0;
  for (XsltTemplate *t = sheet->templates; t; t = t->next)
    for (XsltMatchPattern *p = t->patterns; p; p = p->next) keyed += p->has_attribute_key ? 1 : 0;
  ModeTable modes;
  modes.capacity = sheet->mode_count;
  for (size_t i = 0; i < sheet->mode_count; ++i) table_add(modes, sheet, i);
  IndexBuild build{sheet, power_of_two_at_least(16, keyed * 2), false, &modes};
  make_mode_indexes(build);
  count_named_alternatives(build);
  for (XsltTemplate *t = sheet->templates; t; t = t->next)
    if (t->patterns) index_template(build, t);
  for (size_t i = 0; i < sheet->mode_count; ++i) allocate_lists(&sheet->modes[i]);
  build.fill = true;
  for (XsltTemplate *t = sheet->templates; t; t = t->next)
    if (t->patterns) index_template(build, t);
  build_mode_hash(sheet);
}

void xslt_free_template_indexes(XsltCompiledStylesheet *sheet) {
  qv::rt_free(sheet->named_templates);
  sheet->named_templates = nullptr;
  sheet->named_template_slots = 0;
  for (size_t i = 0; i < sheet->mode_count; ++i) {
    XsltModeIndex &mode = sheet->modes[i];
    qv::rt_free(mode.templates);
    qv::rt_free(mode.generic);
    for (size_t s = 0; mode.name_slots && s < mode.name_slot_count; ++s) qv::rt_free(mode.name_slots[s].templates);
    for (size_t s = 0; mode.key_slots && s < mode.key_slot_count; ++s) {
      qv::rt_free(mode.key_slots[s].templates);
      qv::rt_free(const_cast<char *>(mode.key_slots[s].key));
    }
    qv::rt_free(mode.name_slots);
    qv::rt_free(mode.key_slots);
    qv::rt_free(mode.owned_mode);
  }
  qv::rt_free(sheet->modes);
  sheet->modes = nullptr;
  sheet->mode_count = 0;
  qv::rt_free(sheet->mode_slots);
  sheet->mode_slots = nullptr;
  sheet->mode_slot_count = 0;
  sheet->unnamed_mode = nullptr;
  sheet->all_modes = nullptr;
}

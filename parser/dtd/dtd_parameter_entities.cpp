// Parameter entities inside declarations: substitution of their references,
// the caller's loader of external ones, and the limit on inserted text.
//
// External text reaches the DTD only through the loader the caller set;
// nothing here opens a file or a connection.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_lexer.h"
#include "parser/dtd/dtd_reader.h"

using namespace qv::dtd;

namespace {

// The substituted declaration being built on the heap. Every byte that
// does not come from the declaration itself is charged to the reader.
class SubstitutionBuffer {
 public:
  explicit SubstitutionBuffer(DtdReader &reader) : reader_(reader) {}
  ~SubstitutionBuffer() { qv::rt_free(data_); }
  SubstitutionBuffer(const SubstitutionBuffer &) = delete;
  SubstitutionBuffer &operator=(const SubstitutionBuffer &) = delete;

  bool append(const char *bytes, size_t count) {
    if (count == 0) return true;
    if (count > capacity_ - length_ && !grow(count)) return false;
    std::memcpy(data_ + length_, bytes, count);
    length_ += count;
    return true;
  }
  bool insert(std::string_view text) {
    return dtd_reader_charge(reader_, text.size()) && append(text.data(), text.size());
  }
  char *release(size_t *length) {
    *length = length_;
    char *data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  bool grow(size_t count) {
    size_t capacity = capacity_ ? capacity_ : 256;
    while (capacity - length_ < count && capacity <= SIZE_MAX / 2) capacity *= 2;
    void *grown = capacity - length_ >= count ? qv::rt_realloc(data_, capacity) : nullptr;
    if (!grown) {
      reader_.out_of_memory = true;
      dtd_mark_out_of_memory(reader_.dtd);
      return false;
    }
    data_ = static_cast<char *>(grown);
    capacity_ = capacity;
    return true;
  }

  DtdReader &reader_;
  char *data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

// Gives a loader's block back the way the caller's allocator expects.
struct LoadedText {
  char *data = nullptr;
  size_t length = 0;
  ~LoadedText() { qv::hook_free(data); }
};

bool load_external(QuorvelDtd *dtd, const DtdEntityDeclaration *entity, LoadedText *out) {
  out->data = dtd_load_external_entity(dtd, entity, &out->length);
  return out->data != nullptr;
}

}  // namespace

char *dtd_load_external_entity(QuorvelDtd *dtd, const DtdEntityDeclaration *entity, size_t *length) {
  *length = 0;
  if (!dtd->pe_loader || !entity->system_id) return nullptr;
  char *text = dtd->pe_loader(dtd->pe_loader_data, dtd_entity_location(entity), length, dtd);
  if (!text) {
    *length = 0;
    dtd_note_unread(dtd, dtd_entity_location(entity));
  }
  return text;
}

bool dtd_reader_charge(DtdReader &reader, uint64_t bytes) {
  if (reader.stopped) return false;
  if (bytes <= reader.limit - reader.inserted) {
    reader.inserted += bytes;
    return true;
  }
  reader.stopped = true;
  reader.dtd->malformed = 1;
  qv::set_last_error_message("Parameter entity expansion exceeds the limit of %llu bytes",
                             static_cast<unsigned long long>(reader.limit));
  return false;
}

void dtd_reader_too_deep(DtdReader &reader) {
  reader.dtd->malformed = 1;
  qv::set_last_error_message("Parameter entity references nested deeper than %d levels",
                             kDtdParameterEntityNestingLimit);
}

char *dtd_substitute_decl_pes(DtdReader &reader, const char *declaration, size_t length, int level,
                              size_t *out_length) {
  QuorvelDtd *dtd = reader.dtd;
  const char *p = declaration;
  const char *end = declaration + length;
  SubstitutionBuffer out(reader);
  bool replaced = false;
  while (p < end) {
    const char *percent = find_byte(p, end, '%');
    if (!out.append(p, static_cast<size_t>(percent - p))) return nullptr;
    if (percent == end) break;
    const char *name_end = percent + 1;
    while (name_end < end && is_name_byte(*name_end)) ++name_end;
    const size_t name_length = static_cast<size_t>(name_end - percent - 1);
    p = name_end;
    if (name_end == end || *name_end != ';' || name_length == 0 || name_length > kDtdMaxReferenceName) {
      if (!out.append(percent, static_cast<size_t>(name_end - percent))) return nullptr;
      continue;
    }
    p = name_end + 1;
    const std::string_view reference(percent, static_cast<size_t>(p - percent));
    const DtdEntityDeclaration *entity =
        dtd_lookup_entity_declaration(dtd, std::string_view(percent, name_length + 1));
    const bool internal = entity && entity->kind == kDtdEntityInternal && entity->replacement;
    const bool external = entity && entity->kind == kDtdEntityExternal && entity->system_id && dtd->pe_loader;
    if ((internal || external) && level >= kDtdParameterEntityNestingLimit) {
      dtd_reader_too_deep(reader);
    } else if (internal) {
      // Inserted as it is; references inside it are substituted when the
      // result is read.
      if (!out.insert(entity->replacement)) return nullptr;
      replaced = true;
      continue;
    } else if (external) {
      LoadedText loaded;
      if (load_external(dtd, entity, &loaded)) {
        // The rest of the declaration follows unscanned: the whole text
        // is substituted again when it is read.
        if (!out.insert(std::string_view(loaded.data, loaded.length)) ||
            !out.append(p, static_cast<size_t>(end - p)))
          return nullptr;
        replaced = true;
        break;
      }
    }
    if (!out.append(reference.data(), reference.size())) return nullptr;
  }
  if (!replaced) return nullptr;
  return out.release(out_length);
}

// DOCTYPE tokens: the name, the public and system identifiers read with
// the states of the HTML standard's tokenizer, and the quirks mode that the
// token sets for the document.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/leaf.h"
#include "html/bytes.h"
#include "html/insertion.h"
#include "html/scanner.h"

namespace {

using std::string_view;

constexpr size_t kMaxIdentifier = 255;
constexpr size_t kMaxDoctypeName = 63;

// Public identifiers that put a document into quirks mode by their start
// (compared without regard to ASCII case).
constexpr string_view kQuirksPublicPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

// Whole public identifiers that mean quirks mode.
constexpr string_view kQuirksPublicIds[] = {
    "-//w3o//dtd w3 html strict 3.0//en//",
    "-/w3c/dtd html 4.0 transitional/en",
    "html",
};

// HTML 4.01 Frameset and Transitional: quirks mode without a system
// identifier (limited quirks with one, which the tree rules treat as no
// quirks).
constexpr string_view kQuirksWithoutSystem[] = {
    "-//w3c//dtd html 4.01 frameset//",
    "-//w3c//dtd html 4.01 transitional//",
};

constexpr string_view kQuirksSystemId = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

bool ieq(string_view text, string_view lower) {
  return text.size() == lower.size() && h_ieq_n(text.data(), lower.data(), lower.size());
}

bool istarts(string_view text, string_view lower) {
  return text.size() >= lower.size() && h_ieq_n(text.data(), lower.data(), lower.size());
}

// One identifier as read: absent, or the bytes between its quotes.
struct Identifier {
  bool present = false;
  string_view text;
};

// What the identifier states leave behind.
struct DoctypeIds {
  Identifier public_id, system_id;
  bool force_quirks = false;
};

bool space_at(const char *p, const char *gt) { return p < gt && h_is_space(static_cast<unsigned char>(*p)); }
const char *skip_space(const char *p, const char *gt) {
  while (space_at(p, gt)) ++p;
  return p;
}
bool quote_at(const char *p, const char *gt) { return p < gt && (*p == '"' || *p == '\''); }

// A quoted identifier from its opening quote. A '>' before the closing
// quote (here: no closing quote before `gt`) ends the whole DOCTYPE with
// the identifier cut there, and sets quirks.
const char *read_quoted(const char *p, const char *gt, Identifier *id, DoctypeIds *ids, bool *ended) {
  const char *close = static_cast<const char *>(std::memchr(p + 1, *p, static_cast<size_t>(gt - p - 1)));
  id->present = true;
  if (!close) {
    id->text = string_view(p + 1, static_cast<size_t>(gt - p - 1));
    ids->force_quirks = true;
    *ended = true;
    return gt;
  }
  id->text = string_view(p + 1, static_cast<size_t>(close - p - 1));
  return close + 1;
}

// The states after the DOCTYPE name, up to `gt` (its '>', or the end of the
// input when `closed` is false). A byte that fits no state makes the rest a
// bogus DOCTYPE: it is skipped, and quirks set unless it follows the system
// identifier.
DoctypeIds read_ids(const char *p, const char *gt, bool closed) {
  DoctypeIds ids;
  ids.force_quirks = !closed;
  bool ended = false;
  p = skip_space(p, gt);
  if (p == gt) return ids;
  bool is_public = gt - p >= 6 && h_ieq_n(p, "public", 6);
  if (!is_public && !(gt - p >= 6 && h_ieq_n(p, "system", 6))) {
    ids.force_quirks = true;
    return ids;
  }
  p = skip_space(p + 6, gt);
  if (!quote_at(p, gt)) {  // a missing identifier or a bogus byte
    ids.force_quirks = true;
    return ids;
  }
  if (is_public) {
    p = read_quoted(p, gt, &ids.public_id, &ids, &ended);
    if (ended) return ids;
    p = skip_space(p, gt);
    if (p == gt) return ids;
    if (!quote_at(p, gt)) {
      ids.force_quirks = true;
      return ids;
    }
  }
  p = read_quoted(p, gt, &ids.system_id, &ids, &ended);
  return ids;
}

bool quirks_of(string_view name, const DoctypeIds &ids) {
  if (ids.force_quirks || name != "html") return true;
  string_view pub = ids.public_id.present ? ids.public_id.text : string_view();
  if (ids.system_id.present && ieq(ids.system_id.text, kQuirksSystemId)) return true;
  if (!ids.public_id.present) return false;
  for (string_view whole : kQuirksPublicIds)
    if (ieq(pub, whole)) return true;
  for (string_view prefix : kQuirksPublicPrefixes)
    if (istarts(pub, prefix)) return true;
  if (!ids.system_id.present)
    for (string_view prefix : kQuirksWithoutSystem)
      if (istarts(pub, prefix)) return true;
  return false;
}

void store(QuorvelDoctypeRecord *doctype, const Identifier &id, QuorvelPool *pool, bool is_public) {
  // Empty identifiers and those too long to keep are not stored.
  if (!id.present || id.text.empty() || id.text.size() > kMaxIdentifier) return;
  char text[kMaxIdentifier + 1];
  std::memcpy(text, id.text.data(), id.text.size());
  text[id.text.size()] = '\0';
  if (is_public)
    quorvel_doctype_set_public_id(doctype, text, pool);
  else
    quorvel_doctype_set_system_id(doctype, text, pool);
}

}  // namespace

char *h_scan_doctype(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  const char *p = lt + 9;
  char *gt = p < s.end ? static_cast<char *>(std::memchr(lt + 9, '>', static_cast<size_t>(s.end - p))) : nullptr;
  char *after = gt ? gt + 1 : s.end;
  if (ctx->document->doctype || ctx->content_started || h_in_head_noscript(ctx)) return after;
  const char *limit = gt ? gt : s.end;
  p = skip_space(p, limit);
  const char *name = p;
  while (p < limit && !h_is_space(static_cast<unsigned char>(*p))) ++p;
  size_t name_length = static_cast<size_t>(p - name);
  if (!ctx->html5_mode && name_length == 0) return after;
  QuorvelDoctypeRecord *doctype;
  // The name is kept whole however long it is (a cut could split a
  // character); short names are lowered on the stack.
  char small[kMaxDoctypeName];
  char *lowered = small;
  if (ctx->html5_mode && name_length > sizeof small) {
    lowered = static_cast<char *>(qv::rt_alloc(name_length));
    if (lowered == nullptr) return after;
  }
  if (ctx->html5_mode) {
    for (size_t i = 0; i < name_length; ++i) lowered[i] = h_lower(name[i]);
    doctype = quorvel_doctype_create(lowered, name_length, ctx->pool);
  } else {
    doctype = quorvel_doctype_create(name, name_length, ctx->pool);
  }
  DoctypeIds ids = read_ids(p, limit, gt != nullptr);
  // A DOCTYPE without a name is missing its name: quirks.
  if (name_length == 0) ids.force_quirks = true;
  ctx->quirks_mode = quirks_of(string_view(lowered, ctx->html5_mode ? name_length : 0), ids) ? 1 : 0;
  if (lowered != small) qv::rt_free(lowered);
  if (!doctype) return after;
  store(doctype, ids.public_id, ctx->pool, true);
  store(doctype, ids.system_id, ctx->pool, false);
  ctx->document->doctype = doctype;
  return after;
}

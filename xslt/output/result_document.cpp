// xsl:result-document and exsl:document: a secondary result built in a
// document of its own, serialized with the output settings its attributes
// give, and handed at once to the run's secondary output (by default the
// file its href names).
#include <cstring>
#include <string_view>


#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "xslt/model/apply_internal.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/engine.h"
#include "xslt/output/secondary_output.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr size_t kScratchArena = 0x10000;

// The output settings of one secondary result: its own strings, the
// character maps borrowed from the stylesheet.
class SecondarySettings {
 public:
  explicit SecondarySettings(const XsltCompiledStylesheet *principal) {
    sheet_.indent = -1;
    sheet_.standalone = -1;
    sheet_.version = principal->version;
    sheet_.character_maps = principal->character_maps;
    sheet_.character_map_count = principal->character_map_count;
  }
  ~SecondarySettings() { xslt_output_settings_free(&sheet_); }
  SecondarySettings(const SecondarySettings &) = delete;
  SecondarySettings &operator=(const SecondarySettings &) = delete;

  XsltCompiledStylesheet *sheet() { return &sheet_; }
  // Hands the settings over to a heap record of the caller's; NULL when
  // memory runs out (the settings stay here then).
  XsltCompiledStylesheet *release() {
    auto *kept = static_cast<XsltCompiledStylesheet *>(qv::rt_alloc(sizeof(XsltCompiledStylesheet)));
    if (!kept) return nullptr;
    *kept = sheet_;
    sheet_ = XsltCompiledStylesheet{};
    return kept;
  }

 private:
  XsltCompiledStylesheet sheet_{};
};

// Applies one set of output attributes (already evaluated) through the
// xsl:output reader. False when memory runs out.
bool apply_attributes(QuorvelDocument *scratch, const XsltLiteralAttribute *attributes, XsltCompiledStylesheet *sheet) {
  QuorvelElement *holder = quorvel_element_create(scratch, "output");
  if (!holder) return false;
  for (const XsltLiteralAttribute *a = attributes; a; a = a->next)
    if (quorvel_element_set_attribute(holder, a->name, a->value) != QUORVEL_OK) return false;
  xslt_compile_output(sheet, holder);
  return true;
}

// The key of the output definition `format` names, its prefix resolved
// among the instruction's namespaces; NULL when memory runs out.
char *format_key(const XsltInstruction *instruction, const char *format) {
  return xslt_expanded_name_in(instruction->namespaces, format);
}

// xsl:result-document starts from the output definition its format
// attribute names, else from the unnamed one: every declaration of that
// name, lowest import precedence first. False (the run failed) when the
// name has no definition or memory runs out.
bool apply_output_definition(XsltTransformState *state, const XsltInstruction *instruction, const char *format,
                             QuorvelDocument *scratch, XsltCompiledStylesheet *sheet) {
  char *key = format ? format_key(instruction, format) : nullptr;
  if (format && !key) return false;
  bool found = !format;
  bool ok = true;
  for (const XsltOutputDeclaration *d = state->stylesheet->output_declarations; d && ok; d = d->next) {
    if (key ? !d->name || std::strcmp(d->name, key) != 0 : d->name != nullptr) continue;
    found = true;
    ok = apply_attributes(scratch, d->attributes, sheet);
  }
  qv::rt_free(key);
  if (ok && !found)
    xslt_fail(state, "XTDE1460: no xsl:output is named %s (line %d)", format, static_cast<int>(instruction->line));
  return ok && found;
}

// Reads the instruction's output attributes, each evaluated as an
// attribute value template, over the output definition it takes (none for
// exsl:document, whose unset attributes keep their method's defaults).
// False when memory runs out or an evaluation fails.
bool read_settings(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                   QuorvelDocument *scratch, XsltCompiledStylesheet *sheet) {
  QuorvelElement *holder = quorvel_element_create(scratch, "output");
  if (!holder) return false;
  for (const XsltLiteralAttribute *a = instruction->attributes; a; a = a->next) {
    char *value = eval_avt(state, a->value, context);
    if (!value) return false;
    // The element names resolve against the instruction's namespaces, which
    // the holder lacks.
    if (std::strcmp(a->name, "cdata-section-elements") == 0) {
      char *expanded =
          xslt_element_names(value, XsltPrefixLookup{nullptr, instruction->namespaces, instruction->default_namespace});
      qv::rt_free(value);
      if (!expanded) return false;
      value = expanded;
    }
    QuorvelStatus status = quorvel_element_set_attribute(holder, a->name, value);
    qv::rt_free(value);
    if (status != QUORVEL_OK || state->failed) return false;
  }
  if (!instruction->exslt_document &&
      !apply_output_definition(state, instruction, xslt_attr_nonempty(holder, "format"), scratch, sheet))
    return false;
  xslt_compile_output(sheet, holder);
  // xsl:result-document declares its encoding unless told otherwise.
  if (!instruction->exslt_document && !sheet->encoding) sheet->encoding = qv::rt_strdup("UTF-8");
  return true;
}

// Builds the content into the scratch document and serializes it; NULL
// when the run failed or memory ran out.
char *build_text(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                 QuorvelDocument *scratch, const XsltCompiledStylesheet *sheet, const char *target) {
  XsltOutputSave save;
  xslt_output_save(state, &save);
  const XsltCompiledStylesheet *outer_settings = state->secondary_settings;
  const char *outer_base = state->secondary_base;
  state->secondary_settings = sheet;
  state->secondary_base = target;
  state->result_document = scratch;
  state->output_parent = nullptr;
  state->placement = XsltPlacement{};
  state->capturing = 0;
  xslt_exec_instrs(state, instruction->body, context);
  char *text = state->failed ? nullptr : xslt_serialize_result(sheet, state->placement.pre_root_nodes, scratch, 0);
  xslt_output_restore(state, &save);
  state->secondary_settings = outer_settings;
  state->secondary_base = outer_base;
  return text;
}

// xsl:result-document without href makes the principal result: its format
// and attributes replace the stylesheet's output settings for it (unless
// it sits inside a secondary result, whose settings stay). False when the
// run failed.
bool take_principal_settings(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (state->secondary_settings) return true;
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(kScratchArena);
  XsltCompiledStylesheet *kept = nullptr;
  {
    SecondarySettings settings(state->stylesheet);
    if (scratch && read_settings(state, instruction, context, scratch, settings.sheet())) kept = settings.release();
  }
  quorvel_document_free(scratch);
  if (!kept) {
    if (!state->failed) xslt_fail(state, "out of memory while reading output settings (line %d)",
                                  static_cast<int>(instruction->line));
    return false;
  }
  if (state->principal_settings) {
    xslt_output_settings_free(state->principal_settings);
    qv::rt_free(state->principal_settings);
  }
  state->principal_settings = kept;
  return true;
}

// The principal result is made once: by an xsl:result-document without
// href, which must then come before anything else is written to it, or
// implicitly by what the transform writes. False (XTDE1490) when it was
// made already.
bool claim_principal(XsltTransformState *state, const XsltInstruction *instruction) {
  const bool written = state->secondary_settings || state->output_parent ||
                       (state->result_document && quorvel_document_first_child(state->result_document));
  if (state->principal_claimed || written) {
    xslt_fail(state, "XTDE1490: xsl:result-document: the principal result is made twice (line %d)",
              static_cast<int>(instruction->line));
    return false;
  }
  state->principal_claimed = 1;
  return true;
}

// Records the resolved href of a secondary result; false with XTDE1490
// written when a result was made for it before (XSLT 3.0 section 25.1),
// or when memory runs out.
bool claim_href(XsltTransformState *state, const XsltInstruction *instruction, const char *target) {
  const std::string_view wanted(target);
  for (size_t at = 0; at < state->written_hrefs_length;) {
    const std::string_view href(state->written_hrefs + at);
    if (href == wanted) {
      xslt_fail(state, "XTDE1490: xsl:result-document: a second result for %.200s (line %d)", target,
                static_cast<int>(instruction->line));
      return false;
    }
    at += href.size() + 1;
  }
  const size_t grown = state->written_hrefs_length + wanted.size() + 1;
  auto *list = static_cast<char *>(qv::rt_realloc(state->written_hrefs, grown));
  if (list == nullptr) {
    xslt_fail(state, "out of memory while writing %.200s", target);
    return false;
  }
  std::memcpy(list + state->written_hrefs_length, target, wanted.size() + 1);
  state->written_hrefs = list;
  state->written_hrefs_length = grown;
  return true;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_result_document) {
  char *href = instruction->name && *instruction->name ? eval_avt(state, instruction->name, context) : nullptr;
  if (instruction->name && *instruction->name && !href) {
    if (!state->failed)
      xslt_fail(state, "out of memory while evaluating an href (line %d)", static_cast<int>(instruction->line));
    return -1;
  }
  // Without an href, or with one that is empty, the content makes the
  // principal result; nothing may be added to it afterwards.
  if (!href || !*href) {
    qv::rt_free(href);
    if (!claim_principal(state, instruction)) return -1;
    if (!take_principal_settings(state, instruction, context)) return -1;
    QuorvelDocument *principal = state->result_document;
    const int status = instruction->body ? xslt_exec_instrs(state, instruction->body, context) : 0;
    if (state->result_document == principal) state->closed_principal = principal;
    return status;
  }
  XsltSecondaryOutput *output = state->secondary_output;
  // Relative to the result being written: the principal output's base, or
  // the secondary result this one is nested in.
  const char *base = state->secondary_base ? state->secondary_base : output ? output->base : nullptr;
  char *target = xslt_resolve_output_href(base, href);
  qv::rt_free(href);
  if (target != nullptr && !instruction->exslt_document && !claim_href(state, instruction, target)) {
    qv::rt_free(target);
    return -1;
  }
  QuorvelDocument *scratch = target ? quorvel_document_create_with_arena_size(kScratchArena) : nullptr;
  char *text = nullptr;
  bool line_ended = false;
  {
    SecondarySettings settings(state->stylesheet);
    if (scratch && read_settings(state, instruction, context, scratch, settings.sheet()))
      text = build_text(state, instruction, context, scratch, settings.sheet(), target);
    line_ended = xslt_file_ends_line(settings.sheet());
  }
  quorvel_document_free(scratch);
  if (!text) {
    if (!state->failed) xslt_fail(state, "out of memory while writing %s", target ? target : "a secondary result");
    qv::rt_free(target);
    return -1;
  }
  xslt_write_secondary(output, target, text, line_ended);
  quorvel_free_string(text);
  qv::rt_free(target);
  return 0;
}

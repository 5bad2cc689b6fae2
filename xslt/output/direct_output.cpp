// Whether a stylesheet may run in direct text output mode: plain XML
// output settings and only instructions that the direct writer handles.
#include <cstring>

#include "xslt/compile/xslt_compile.h"

namespace {

bool opcode_excluded(uint32_t opcode) {
  switch (opcode) {
    case kXsltSequence:
    case kXsltCopyOf:
    case kXsltElement:
    case kXsltAttribute:
    case kXsltAttributeSetRef:
    case kXsltFuncResult:
    case kXsltWherePopulated:
    case kXsltOnEmpty:
    case kXsltOnNonEmpty:
    case kXsltUnknown:
      return true;
    default:
      return opcode >= kXsltFork && opcode <= kXsltResultDocument;
  }
}

bool instruction_ok(const XsltInstruction *in) {
  if (opcode_excluded(in->opcode)) return false;
  switch (in->opcode) {
    case kXsltLiteralElement: {
      if ((in->namespace_uri && *in->namespace_uri) || in->ns_copy_count || in->default_namespace ||
          in->attribute_set_count)
        return false;
      for (const XsltLiteralAttribute *a = in->attributes; a; a = a->next)
        if (std::strchr(a->name, ':')) return false;
      return true;
    }
    case kXsltCopy:
      // A plain copy of the context node; attribute sets, a selection and
      // the namespace options need the tree builder.
      return !in->select && !in->attribute_set_count;
    case kXsltText:
    case kXsltValueOf:
      return !in->disable_output_escaping;
    case kXsltVariable:
    case kXsltWithParam:
    case kXsltComment:
    case kXsltProcessingInstruction:
      return !in->body && !in->select;
    default:
      return true;
  }
}

}  // namespace

// Bodies nest no deeper than the compiler allowed, which bounds the
// recursion here.
bool stream_instrs_ok(const XsltInstruction *list) {
  for (const XsltInstruction *in = list; in; in = in->next) {
    if (!instruction_ok(in)) return false;
    if (in->body && !stream_instrs_ok(in->body)) return false;
  }
  return true;
}

bool xslt_direct_output_allowed(const XsltCompiledStylesheet *sheet) {
  if (sheet->encoding || sheet->method_text || sheet->method_html || sheet->indent == 1 ||
      sheet->cdata_element_count || sheet->character_map_count || sheet->standalone != -1 || sheet->doctype_system ||
      sheet->doctype_public || sheet->version > 2 || sheet->method_xhtml || sheet->byte_order_mark ||
      sheet->normalization_form ||
      sheet->html_version)
    return false;
  // An alias may put a literal element of no namespace into one, which
  // needs the declarations only the tree builder makes.
  if (sheet->namespace_aliases) return false;
  if (sheet->on_no_match != kXsltOnNoMatchUnset && sheet->on_no_match != kXsltOnNoMatchTextOnlyCopy) return false;
  if (sheet->mode_settings) return false;
  if (!stream_instrs_ok(sheet->globals)) return false;
  // Every body the run may enter: templates reached by a pattern and those
  // reached only by name alike, and the stylesheet functions.
  for (const XsltTemplate *t = sheet->templates; t; t = t->next)
    if (!stream_instrs_ok(t->body)) return false;
  for (const XsltFunction *f = sheet->functions; f; f = f->next)
    if (!stream_instrs_ok(f->body)) return false;
  return true;
}

namespace {

bool copies_in(const XsltInstruction *list) {
  for (const XsltInstruction *in = list; in; in = in->next)
    if (in->opcode == kXsltCopy || (in->body && copies_in(in->body))) return true;
  return false;
}

}  // namespace

// Bodies nest no deeper than the compiler allowed, which bounds the
// recursion here.
bool xslt_direct_output_copies(const XsltCompiledStylesheet *sheet) {
  if (copies_in(sheet->globals)) return true;
  for (const XsltTemplate *t = sheet->templates; t; t = t->next)
    if (copies_in(t->body)) return true;
  for (const XsltFunction *f = sheet->functions; f; f = f->next)
    if (copies_in(f->body)) return true;
  return false;
}

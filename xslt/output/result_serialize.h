// The pieces of turning a finished result into text that depend on the
// stylesheet's output declarations: html detection and its meta element,
// XHTML document types, the document type line, the text method, character
// maps and the us-ascii and ISO-8859-1 encodings.
#pragma once

#include <cstddef>

#include "output/text_mapping.h"
#include "quorvel.h"
#include "xslt/model/xslt_model.h"

struct XsltNodeCell;

// 1 when the html rules apply to a result whose root element is `root`
// (may be NULL): the html method, or no method given and a root named
// "html" in any case, without prefix-bound namespace.
int effective_html_method(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root);
// 1 when the identifiers name one of the XHTML 1.0 DTDs.
int xhtml_doctype(const char *public_id, const char *system_id);
// Puts a meta element naming the encoding first into the root's first head
// element unless that head already has a meta element giving the charset:
// <meta charset="..."> without a media type, else the HTML 4 form
// <meta http-equiv="Content-Type" content="MEDIA-TYPE; charset=...">.
// With `replace`, Content-Type meta elements already in the head are
// dropped first, so the one written names the encoding actually used.
void inject_html_meta(QuorvelDocument *document, const char *encoding, const char *media_type, bool replace);
// The media type the meta element names, or NULL for the <meta charset>
// form, which only a 1.0 stylesheet asking for output version 5 takes.
const char *html_meta_media_type(const XsltCompiledStylesheet *stylesheet);
// 1 when the xhtml rules apply to a result whose root element is `root`:
// the xhtml method, or (from XSLT 2.0) no method given and a root named
// html in the XHTML namespace.
int effective_xhtml_method(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root);
// True when the output asks for HTML 5: html-version 5, or for the html
// method an output version 5.
bool html5_output(const XsltCompiledStylesheet *stylesheet, int xhtml);
// HTML5 prefix normalization of the result tree: elements in the XHTML, SVG
// and MathML namespaces lose their prefixes. False when memory ran out.
bool xslt_normalize_html5_prefixes(QuorvelElement *root);
// "<!DOCTYPE ...>\n" for the output declarations and the root, NULL when
// there is none (or no memory). A new heap string, written whole.
char *xslt_doctype_line(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root, int html, int xhtml);
// The text method: every text and CDATA node of the result in document
// order, the nodes made before the root element first, through the
// character map and normalizer (each may be NULL). A new heap string, NULL
// without memory.
char *xslt_text_method_output(QuorvelDocument *result, const XsltNodeCell *pre_root,
                              const OutputCharacterMap *character_map, TextNormalizer normalize);
// The character map the output declarations use, for the serializer:
// empty when they use none. failed() when memory ran out. For the html
// method (`html`) of a 2.0 stylesheet or later it maps U+00A0 to "&nbsp;"
// besides, unless a map of the stylesheet's maps it.
class XsltOutputCharacterMap {
 public:
  XsltOutputCharacterMap(const XsltCompiledStylesheet *stylesheet, bool html);
  ~XsltOutputCharacterMap();
  XsltOutputCharacterMap(const XsltOutputCharacterMap &) = delete;
  XsltOutputCharacterMap &operator=(const XsltOutputCharacterMap &) = delete;

  // NULL when no character is mapped.
  const OutputCharacterMap *map() const { return map_.count ? &map_ : nullptr; }
  bool failed() const { return failed_; }

 private:
  CharacterMapping *mappings_ = nullptr;
  OutputCharacterMap map_{};
  bool failed_ = false;
};
// How a character the output encoding cannot hold is written: "&#233;"
// (XSLT 1.0, as xsltproc) or "&#xe9;" (from 2.0, as Saxon-HE).
enum class ReferenceForm { kDecimal, kHexadecimal };
// ISO-8859-1 for its labels ("ISO-8859-1", "ISO8859-1", "LATIN1", "LATIN-1",
// any case): code points below 256 as one byte, others as character
// references. NULL for other labels or without memory.
char *latin1_from_utf8(const char *label, const char *text, size_t *out_length,
                       ReferenceForm form = ReferenceForm::kDecimal);
// Every multi-byte UTF-8 sequence written as a character reference.
char *ascii_from_utf8(const char *text, ReferenceForm form = ReferenceForm::kDecimal);
// The text in the output encoding: a new heap string, or NULL when the text
// stays as it is (UTF-8, an unknown label, no memory).
char *xslt_encode_output(const char *encoding, const char *text, ReferenceForm form = ReferenceForm::kDecimal);

// Top-level declarations other than templates: output settings, character
// maps, whitespace rules, namespace aliases, decimal formats, attribute
// sets, keys, accumulators and the unnamed mode.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/pattern_grammar.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The result is a view into the argument's own storage, so it lives no longer than that text and
// is not null-terminated at its end. Text of nothing but white space gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // The length runs from the first kept character to the last, both included: for " yes " first is
  // 1 and the last is 3, so 3 - 1 + 1 = 3 characters are taken.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A yes/no output parameter: 1 for yes, true or 1; 0 for no, false or 0
// (XSLT 3.0 takes all three spellings); false when the attribute is absent.
// Any other value counts as no.
bool read_flag(QuorvelElement *element, const char *name, int *flag) {
  const char *value = quorvel_element_attribute(element, name);
  // On this path *flag is left untouched, so a caller may use it only after a true result.
  if (!value) return false;
  const std::string_view v = trimmed(value);
  *flag = v == "yes" || v == "true" || v == "1" ? 1 : 0;
  return true;
}

// normalization-form: 1 + the form's index in NFC, NFD, NFKC, NFKD;
// fully-normalized is taken as NFC; none and anything else 0.
uint32_t normalization_form_code(std::string_view form) {
  constexpr std::string_view kForms[] = {"NFC", "NFD", "NFKC", "NFKD"};
  // The code is the index plus one so that 0 stays free for no normalization: "NFKC" sits at index
  // 2 and gives 3. The comparison is case-sensitive.
  for (uint32_t i = 0; i < 4; ++i)
    if (form == kForms[i]) return i + 1;
  return form == "fully-normalized" ? 1 : 0;
}

// Stores the trimmed text in a string field of the stylesheet. The trimmed view may end in the
// middle of the attribute, so a terminated copy is made for xslt_replace_string and released
// afterwards; the field must therefore not end up pointing at that copy.
void replace_trimmed(char **field, const char *text) {
  const std::string_view v = trimmed(text);
  char *copy = qv::rt_strndup(v.data(), v.size());
  // Without memory the field keeps the value it had from an earlier declaration.
  if (!copy) return;
  xslt_replace_string(field, copy);
  qv::rt_free(copy);
}

}  // namespace

namespace {

// Appends the names of the list, each prefixed one as "{uri}local" with its
// prefix bound on the element.
void append_expanded_names(char ***array, size_t *count, QuorvelElement *element, const char *list) {
  if (!list) return;
  // The expanded string is only an intermediate form: it is split into tokens that go to the end
  // of the array, then released here.
  char *expanded = xslt_expanded_names(element, list, std::strlen(list));
  xslt_append_tokens(array, count, expanded, kXsltListDelimiters);
  qv::rt_free(expanded);
}

}  // namespace

void xslt_compile_output(XsltCompiledStylesheet *sheet, QuorvelElement *element) {
  // The xsl:output declarations of all modules merge attribute by attribute:
  // they are applied from the lowest import precedence up, so a declaration
  // of higher precedence comes later and sets only the attributes it holds;
  // cdata-section-elements and use-character-maps accumulate. Values are
  // read with surrounding white space removed; yes/no parameters also take
  // true/false and 1/0.
  if (const char *method = quorvel_element_attribute(element, "method")) {
    // Each flag is assigned, not just set, so a later method attribute undoes an earlier one:
    // "html" followed by "text" leaves method_html false and method_text true. A name that matches
    // none of them, such as "xml", clears them all.
    const std::string_view name = trimmed(method);
    sheet->method_text = name == "text";
    sheet->method_html = name == "html";
    sheet->method_xhtml = name == "xhtml";
    sheet->method_items = name == "json" || name == "adaptive";
    // The name itself is stored only for json and adaptive, which share one flag and could not be
    // told apart otherwise. A later declaration with another method clears method_items but does
    // not touch method_name.
    if (sheet->method_items) replace_trimmed(&sheet->method_name, method);
    // A method attribute that is blank after trimming counts as not given.
    sheet->method_given = !name.empty();
  }
  // One variable serves all the yes/no reads below. Each use is guarded by the result of
  // read_flag, so a value left by an earlier parameter is never stored for an absent one.
  int flag = -1;
  if (read_flag(element, "indent", &flag)) sheet->indent = flag;
  // CDATA-section elements are matched by expanded name.
  if (char *cdata = xslt_element_names(xslt_attr_nonempty(element, "cdata-section-elements"),
                                       XsltPrefixLookup{element, nullptr, nullptr})) {
    xslt_append_tokens(&sheet->cdata_elements, &sheet->cdata_element_count, cdata, kXsltListDelimiters);
    qv::rt_free(cdata);
  }
  // suppress-indentation names accumulate as cdata-section-elements do.
  if (char *names = xslt_element_names(xslt_attr_nonempty(element, "suppress-indentation"),
                                       XsltPrefixLookup{element, nullptr, nullptr})) {
    xslt_append_tokens(&sheet->suppress_indentation, &sheet->suppress_indentation_count, names, kXsltListDelimiters);
    qv::rt_free(names);
  }
  if (read_flag(element, "omit-xml-declaration", &flag)) sheet->omit_xml_declaration = flag == 1;
  if (read_flag(element, "byte-order-mark", &flag)) sheet->byte_order_mark = flag == 1;
  // This parameter and escape-uri-attributes are stored inverted: "no" gives flag 0 and so true in
  // the field. A false field thus means yes, which is the default XSLT gives both.
  if (read_flag(element, "include-content-type", &flag)) sheet->exclude_content_type = flag == 0;
  if (read_flag(element, "escape-uri-attributes", &flag)) sheet->keep_uri_attributes = flag == 0;
  if (const char *form = quorvel_element_attribute(element, "normalization-form"))
    sheet->normalization_form = normalization_form_code(trimmed(form));
  if (const char *encoding = quorvel_element_attribute(element, "encoding"))
    replace_trimmed(&sheet->encoding, encoding);
  if (const char *version = quorvel_element_attribute(element, "version"))
    replace_trimmed(&sheet->output_version, version);
  if (const char *version = quorvel_element_attribute(element, "html-version"))
    replace_trimmed(&sheet->html_version, version);
  // standalone has three values. read_flag turns "omit" into 0 like any other word that is not
  // yes, so the text is looked at again: "yes" gives 1, "no" gives 0 and "omit" gives -1.
  if (read_flag(element, "standalone", &flag))
    sheet->standalone = trimmed(quorvel_element_attribute(element, "standalone")) == "omit" ? -1 : flag;
  // An empty media-type is skipped and leaves the earlier value, whereas the two doctype
  // attributes below are passed on even when empty. None of the three is trimmed.
  if (const char *media_type = xslt_attr_nonempty(element, "media-type"))
    xslt_replace_string(&sheet->media_type, media_type);
  if (const char *system = quorvel_element_attribute(element, "doctype-system"))
    xslt_replace_string(&sheet->doctype_system, system);
  if (const char *public_id = quorvel_element_attribute(element, "doctype-public"))
    xslt_replace_string(&sheet->doctype_public, public_id);
  // Besides the expanded names gathered in cdata_elements, the tokens are kept as written. This
  // second list does not accumulate: the old one is freed and the latest declaration takes its
  // place.
  if (const char *cdata = quorvel_element_attribute(element, "cdata-section-elements")) {
    xslt_free_string_list(sheet->cdata_section_list);
    sheet->cdata_section_list = xslt_token_list(cdata, kXsltListDelimiters);
  }
  append_expanded_names(&sheet->use_character_maps, &sheet->use_character_map_count, element,
                        xslt_attr_nonempty(element, "use-character-maps"));
}

// Appends one character map to the stylesheet's array, with its replacements as two parallel
// arrays and the names of the maps it uses. The maps are stored by value and the array may move
// when it grows, so a pointer to a map must not be kept across the next call.
void xslt_compile_character_map(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  const char *name = xslt_attr_nonempty(element, "name");
  if (!name) return;
  auto *maps = static_cast<XsltCharacterMap *>(
      qv::rt_realloc(sheet->character_maps, (sheet->character_map_count + 1) * sizeof(XsltCharacterMap)));
  // The stylesheet's pointer is changed only after the reallocation has succeeded, so a failure
  // leaves the maps compiled so far in place.
  if (!maps) return;
  sheet->character_maps = maps;
  // The new slot lies just past the counted ones. If the name cannot be expanded, the function
  // returns before the count is raised and the next declaration uses the slot again.
  XsltCharacterMap *map = &maps[sheet->character_map_count];
  *map = {};
  map->name = xslt_expanded_names(element, name, std::strlen(name));
  if (!map->name) return;
  // The outermost ancestor stands for the module the declaration came from, so maps of one module
  // share the same pointer here.
  QuorvelElement *top = element;
  while (QuorvelElement *parent = quorvel_element_parent(top)) top = parent;
  map->module = top;
  map->line = static_cast<int32_t>(quorvel_node_line(quorvel_element_as_node(element)));
  map->import_rank = ctx->import_node;  // its rank once the compile is over
  // The map counts from here on, even when it turns out to hold no output-character children.
  // Nothing below resizes the array, so map stays valid through the loop.
  ++sheet->character_map_count;
  append_expanded_names(&map->uses, &map->use_count, element, xslt_attr_nonempty(element, "use-character-maps"));
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!element_is_xsl(child, "output-character")) continue;
    const char *character = xslt_attr_nonempty(child, "character");
    if (!character) continue;
    // A missing string attribute is stored as an empty string, so each entry in characters has a
    // partner in strings.
    const char *string = quorvel_element_attribute(child, "string");
    // Both appends work on a copy of the count, because each one advances the count it is given.
    // map->count moves only when both have succeeded: with 2 pairs stored, both write index 2 and
    // the count then becomes 3.
    size_t count = map->count;
    if (!xslt_append_string(&map->characters, &count, character)) continue;
    count = map->count;
    if (!xslt_append_string(&map->strings, &count, string ? string : "")) {
      // The character was stored but its replacement was not. Freeing it while map->count stays
      // put leaves the slot to be overwritten by the next pair, so the two arrays cannot drift
      // apart.
      qv::rt_free(map->characters[map->count]);
      continue;
    }
    ++map->count;
  }
}

// Records xsl:strip-space and xsl:preserve-space in two forms: one sequence of names for both
// kinds, in the order compiled, with a parallel array of flags, and a separate list per kind that
// holds only the latest declaration's tokens.
void xslt_compile_space_rule(XsltCompiledStylesheet *sheet, QuorvelElement *element, bool preserve) {
  const char *elements = xslt_attr_nonempty(element, "elements");
  if (!elements) return;
  char **names = nullptr;
  size_t count = 0;
  xslt_append_tokens(&names, &count, elements, kXsltSpaceDelimiters);
  for (size_t i = 0; i < count; ++i) {
    // The flags grow before the name is appended, so there is room for the flag of every counted
    // name. If the append then fails, the array is merely one byte longer than needed.
    auto *flags = static_cast<uint8_t *>(qv::rt_realloc(sheet->space_rule_preserve, sheet->space_rule_count + 1));
    if (!flags) break;
    sheet->space_rule_preserve = flags;
    // The index is taken first because xslt_append_string advances space_rule_count. With two
    // rules present, strip-space elements="a b" fills indexes 2 and 3, both with flag 0.
    size_t at = sheet->space_rule_count;
    if (!xslt_append_string(&sheet->space_rule_names, &sheet->space_rule_count, names[i])) break;
    flags[at] = preserve ? 1 : 0;
  }
  xslt_free_strings(names, count);
  // This list is replaced, not extended, and takes the tokens straight from the attribute, so it
  // does not depend on how far the loop above got.
  char ***list = preserve ? &sheet->preserve_space_names : &sheet->strip_space_names;
  xslt_free_string_list(*list);
  *list = xslt_token_list(elements, kXsltSpaceDelimiters);
}

// Records one xsl:namespace-alias with owned copies of both prefixes and both namespace URIs. The
// URIs are resolved on the declaring element, since a prefix may be bound differently elsewhere.
void xslt_compile_namespace_alias(XsltCompiledStylesheet *sheet, QuorvelElement *element) {
  auto *alias = static_cast<XsltNamespaceAlias *>(qv::rt_calloc(1, sizeof(XsltNamespaceAlias)));
  if (!alias) return;
  // Null stands for the default namespace: "#default" gives it, and so does an absent attribute.
  // The namespace lookups below take the prefix in the same form.
  auto prefix = [&](const char *attribute) {
    const char *text = quorvel_element_attribute(element, attribute);
    return text && std::strcmp(text, "#default") != 0 ? qv::rt_strdup(text) : nullptr;
  };
  alias->stylesheet_prefix = prefix("stylesheet-prefix");
  alias->result_prefix = prefix("result-prefix");
  auto uri = [&](const char *bound_prefix) {
    const char *bound = quorvel_element_lookup_namespace(element, bound_prefix);
    // An unbound prefix and an empty namespace both become null, so a reader has one case for no
    // namespace.
    return bound && *bound ? qv::rt_strdup(bound) : nullptr;
  };
  alias->stylesheet_uri = uri(alias->stylesheet_prefix);
  alias->result_uri = uri(alias->result_prefix);
  // New aliases go to the front, so the list runs from the latest compiled declaration to the
  // earliest.
  alias->next = sheet->namespace_aliases;
  sheet->namespace_aliases = alias;
}

namespace {

// The namespace an xsl:namespace-alias prefix attribute names there
// ("#default" the default namespace); "" for none.
std::string_view alias_uri(QuorvelElement *element, const char *attribute) {
  // The view returned points at the namespace string the element lookup gave, not at a copy, and
  // is meant for comparison while the stylesheet tree exists.
  const char *prefix = quorvel_element_attribute(element, attribute);
  if (prefix == nullptr) return "";
  const char *bound = quorvel_element_lookup_namespace(element, std::strcmp(prefix, "#default") == 0 ? nullptr : prefix);
  return bound != nullptr ? bound : "";
}

}  // namespace

// Compares this alias with the ones before it among its siblings. Looking backwards is enough when
// each alias is checked in turn, since every pair is met at its later member. Namespaces are
// compared, not prefixes, so two prefixes bound to one URI count as the same.
bool xslt_namespace_alias_agrees(XsltCompileContext *ctx, QuorvelElement *element) {
  std::string_view literal = alias_uri(element, "stylesheet-prefix");
  std::string_view target = alias_uri(element, "result-prefix");
  for (QuorvelNode *before = quorvel_node_previous_sibling(quorvel_element_as_node(element)); before;
       before = quorvel_node_previous_sibling(before)) {
    if (quorvel_node_get_type(before) != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *other = quorvel_node_as_element(before);
    // Only an alias for the same stylesheet namespace with a different result namespace is a
    // conflict; an exact repetition is allowed.
    if (!element_is_xsl(other, "namespace-alias") || alias_uri(other, "stylesheet-prefix") != literal ||
        alias_uri(other, "result-prefix") == target)
      continue;
    return xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, element, "XTSE0810",
                          "two aliases of one precedence map the same namespace to different ones");
  }
  return true;
}

// Makes a format holding the defaults that a declaration then overrides attribute by attribute.
// The fields not set here stay null or zero from the calloc, so the *_text strings remain null
// until a declaration gives them.
XsltDecimalFormat *xslt_decimal_format_new() {
  auto *format = static_cast<XsltDecimalFormat *>(qv::rt_calloc(1, sizeof(XsltDecimalFormat)));
  if (!format) return nullptr;
  format->decimal_separator = qv::rt_strdup(".");
  format->grouping_separator = qv::rt_strdup(",");
  format->infinity = qv::rt_strdup("Infinity");
  format->nan = qv::rt_strdup("NaN");
  format->minus_sign = '-';
  format->percent = '%';
  format->per_mille = '%';
  format->zero_digit = '0';
  if (!format->decimal_separator || !format->grouping_separator || !format->infinity || !format->nan) {
    // The format is not linked yet and its next is null, so the list routine releases just this
    // one along with whichever strings were made.
    xslt_decimal_formats_free(format);
    return nullptr;
  }
  return format;
}

// Frees a whole list, reading next before its node goes. declared_by and conflict_at point at
// elements of the stylesheet tree and are not released here.
void xslt_decimal_formats_free(XsltDecimalFormat *list) {
  while (list) {
    XsltDecimalFormat *next = list->next;
    qv::rt_free(list->name);
    qv::rt_free(list->decimal_separator);
    qv::rt_free(list->grouping_separator);
    qv::rt_free(list->infinity);
    qv::rt_free(list->nan);
    for (char *field : {list->minus_text, list->percent_text, list->per_mille_text, list->zero_text, list->digit,
                        list->pattern_separator, list->exponent_separator})
      qv::rt_free(field);
    qv::rt_free(list);
    list = next;
  }
}

// Finds the format of this name or creates it with defaults, then lays the given attributes over
// it. Several declarations of one name thus share one format, and import precedence decides which
// may change it.
void xslt_compile_decimal_format(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  const char *name = quorvel_element_attribute(element, "name");
  // An empty name is treated as no name and so selects the unnamed format, which is recognised by
  // its null name.
  if (name && !*name) name = nullptr;
  // Named formats are found by their expanded names.
  char *key = name ? xslt_expanded_names(element, name, std::strlen(name)) : nullptr;
  if (name && !key) return;
  XsltDecimalFormat *format = nullptr;
  for (XsltDecimalFormat *f = sheet->decimal_formats; f && !format; f = f->next)
    if (name ? f->name && std::strcmp(f->name, key) == 0 : !f->name) format = f;
  if (!format) {
    format = xslt_decimal_format_new();
    if (!format) {
      qv::rt_free(key);
      return;
    }
    if (name) {
      // The format takes over the key. Clearing the local pointer keeps the common release below
      // from freeing a name that is in use.
      format->name = key;
      key = nullptr;
      XsltDecimalFormat **tail = &sheet->decimal_formats;
      while (*tail) tail = &(*tail)->next;
      *tail = format;
    } else {
      // The unnamed format goes to the front while named ones are appended, so once declared it is
      // the first in the list.
      format->next = sheet->decimal_formats;
      sheet->decimal_formats = format;
    }
  }
  qv::rt_free(key);
  if (!xslt_check_decimal_format_declaration(element)) {
    ctx->failed = 1;
    return;
  }
  // A declaration of lower import precedence changes nothing.
  if (format->declared_by != nullptr && xslt_import_node_ranks_below(ctx, format->declared_node)) return;
  // The same import node means the same precedence, where two different values for one attribute
  // conflict. The conflict is only noted, not raised, because a declaration of higher precedence
  // may still settle it.
  if (format->declared_by != nullptr && format->declared_node == ctx->import_node) {
    const char *conflict = xslt_decimal_format_disagreement(element, format->declared_by);
    if (conflict != nullptr && format->conflict == nullptr) {
      // conflict holds the name of the disputed attribute, which is how the branch below can ask
      // whether the new declaration supplies it. Only the first conflict is kept until it is
      // settled.
      format->conflict = conflict;
      format->conflict_at = element;
    }
  } else if (format->conflict != nullptr && quorvel_element_attribute(element, format->conflict) != nullptr) {
    format->conflict = nullptr;  // settled by a declaration of higher precedence
  }
  // These are updated only after the comparison above, which needs the previous declaration; set
  // earlier, the element would be compared with itself.
  format->declared_by = element;
  format->declared_node = ctx->import_node;
  // Copies before it frees, so the old value survives when memory runs out. An absent or empty
  // attribute leaves the field as it was, which is how declarations combine.
  auto text = [&](const char *attribute, char **field) {
    if (const char *value = xslt_attr_nonempty(element, attribute)) {
      char *copy = qv::rt_strdup(value);
      if (!copy) return;
      qv::rt_free(*field);
      *field = copy;
    }
  };
  // Keeps just the first byte, which is the whole sign only when it is a single-byte character.
  // The same four attributes are therefore read again below into the *_text fields, which hold the
  // full string.
  auto byte = [&](const char *attribute, char *field) {
    if (const char *value = xslt_attr_nonempty(element, attribute)) *field = value[0];
  };
  text("decimal-separator", &format->decimal_separator);
  text("grouping-separator", &format->grouping_separator);
  text("infinity", &format->infinity);
  text("NaN", &format->nan);
  byte("minus-sign", &format->minus_sign);
  byte("percent", &format->percent);
  byte("per-mille", &format->per_mille);
  byte("zero-digit", &format->zero_digit);
  text("minus-sign", &format->minus_text);
  text("percent", &format->percent_text);
  text("per-mille", &format->per_mille_text);
  text("zero-digit", &format->zero_text);
  text("digit", &format->digit);
  text("pattern-separator", &format->pattern_separator);
  text("exponent-separator", &format->exponent_separator);
}

// Builds an attribute set completely before linking it to the stylesheet. Its name is kept as
// written with the namespace beside it, and the names of the sets it uses are stored the same way.
void xslt_compile_attribute_set(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *name = xslt_attr_nonempty(element, "name");
  if (!name) return;
  auto *set = static_cast<XsltAttributeSet *>(qv::rt_calloc(1, sizeof(XsltAttributeSet)));
  if (!set) return;
  set->name = qv::rt_strdup(name);
  if (!set->name) {
    qv::rt_free(set);
    return;
  }
  set->namespace_uri = resolve_set_uri(element, name);
  set->import_depth = ctx->import_depth;
  set->import_rank = ctx->import_node;  // its rank once the compile is over
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!element_is_xsl(child, "attribute")) continue;
    auto *attribute = static_cast<XsltSetAttribute *>(qv::rt_calloc(1, sizeof(XsltSetAttribute)));
    if (!attribute) continue;
    const char *attribute_name = quorvel_element_attribute(child, "name");
    attribute->name = qv::rt_strdup(attribute_name ? attribute_name : "");
    attribute->value = xslt_leaf_text_copy(child);
    attribute->instruction = parse_instruction(ctx, child);
    // An attribute needs its name, its text and its compiled instruction. If one is missing, the
    // parts that were made are released and the set goes on without that attribute.
    if (!attribute->name || !attribute->value || !attribute->instruction) {
      free_instr_list(attribute->instruction);
      qv::rt_free(attribute->name);
      qv::rt_free(attribute->value);
      qv::rt_free(attribute);
      continue;
    }
    // Attributes are added at the front, so the list is in reverse document order: children a, b,
    // c are stored as c, b, a.
    attribute->next = set->attributes;
    set->attributes = attribute;
  }
  xslt_append_tokens(&set->used_set_names, &set->used_set_count, xslt_attr_nonempty(element, "use-attribute-sets"),
                     kXsltListDelimiters);
  if (set->used_set_count) {
    set->used_set_uris = static_cast<char **>(qv::rt_calloc(set->used_set_count, sizeof(char *)));
    if (!set->used_set_uris) {
      // used_set_names and used_set_uris are read by the same index. Without memory for the URIs
      // the names are dropped too, and the zero count makes the loop below do nothing.
      xslt_free_strings(set->used_set_names, set->used_set_count);
      set->used_set_names = nullptr;
      set->used_set_count = 0;
    }
    for (size_t i = 0; i < set->used_set_count; ++i)
      set->used_set_uris[i] = resolve_set_uri(element, set->used_set_names[i]);
  }
  set->next = ctx->stylesheet->attribute_sets;
  ctx->stylesheet->attribute_sets = set;
}

// A key's match split into its alternatives, so that each is matched by
// its steps from the node (a union has no step form, and matching it as an
// expression evaluates it from the node and from every ancestor). NULL for
// a single alternative, or when a part does not stand alone (the whole
// match is then used, as it compiled).
static XsltMatchPattern *key_alternatives(XsltCompileContext *ctx, const char *match) {
  // A cheap first test. A "|" inside a string literal or a predicate passes it as well, and the
  // count of compiled alternatives below then decides.
  if (!match || !std::strchr(match, '|')) return nullptr;
  // Splitting is a trial, as the whole match has already been compiled. The earlier value is
  // restored rather than zero, so that a failed trial adds no error and an earlier real error is
  // not lost.
  const uint32_t failed = ctx->failed;
  XsltMatchPattern *list = xslt_compile_match(ctx, match, true, 0);
  size_t count = 0;
  for (const XsltMatchPattern *p = list; p; p = p->next) ++count;
  if (ctx->failed != failed || count < 2) {
    ctx->failed = failed;
    xslt_pattern_list_free(list);
    return nullptr;
  }
  return list;
}

// Compiles one xsl:key and appends it to the context's list. A fault in the pattern marks the
// compile as failed but does not stop here, so the key is still built and linked.
void xslt_compile_key(XsltCompileContext *ctx, QuorvelElement *element) {
  auto *key = static_cast<XsltKeyDecl *>(qv::rt_calloc(1, sizeof(XsltKeyDecl)));
  if (!key) return;
  if (const char *name = quorvel_element_attribute(element, "name"))
    key->name = xslt_expanded_names(element, name, std::strlen(name));
  char fault[512];
  if (xslt_pattern_grammar_fault(quorvel_element_attribute(element, "match"), fault, sizeof fault)) {
    qv::set_last_error_message("%s", fault);
    ctx->failed = 1;
  }
  key->pattern.expression = compile_attr_sp(ctx, element, "match");
  if (key->pattern.expression) {
    // The steps and the alternatives are derived from the text held by the compiled expression,
    // not from the attribute, so they follow any change made to the text while compiling.
    const char *match = quorvel_xpath_compiled_text(key->pattern.expression);
    xslt_pattern_compile_steps(&key->pattern, match);
    key->alternatives = key_alternatives(ctx, match);
    // A plain text search that may say yes too often: "item[@id]" sets the flag although it
    // matches only elements. The flag means that attributes cannot be ruled out, not that the key
    // matches them.
    key->may_match_attributes = match && (std::strchr(match, '@') || std::strstr(match, "attribute"));
    key->may_match_namespaces = match && std::strstr(match, "namespace");
  }
  key->use = compile_attr_sp(ctx, element, "use");
  key->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  if (const char *collation = quorvel_element_attribute(element, "collation")) key->collation = qv::rt_strdup(collation);
  key->composite = xslt_attr_yes(element, "composite") ? 1 : 0;
  key->backwards_compatible = xslt_compile_below_version_2(ctx, element) ? 1 : 0;
  // The namespaces must be set before the prefixes are bound below. The whole pattern and the
  // split alternatives are both bound, as either may be used for matching.
  key->namespaces = xslt_namespaces_in_scope(ctx, element);
  xslt_check_key(ctx, element, key);
  xslt_patterns_bind_prefixes(&key->pattern, key->namespaces);
  xslt_patterns_bind_prefixes(key->alternatives, key->namespaces);
  *ctx->key_tail = key;
  // key_tail addresses the next field of the last key, so keys stay in the order they were
  // compiled without walking the list.
  ctx->key_tail = &key->next;
}

namespace {

// The instruction making an accumulator value from the holder's attribute,
// else (with `content`) from its content, typed by the accumulator's `as`.
XsltInstruction *accumulator_value(XsltCompileContext *ctx, QuorvelElement *accumulator, QuorvelElement *holder,
                                   const char *attribute, bool content) {
  // The value is wrapped in a variable instruction, so that its select, content and declared type
  // are held as they are for a variable.
  XsltInstruction *in = xslt_new_instruction(ctx, kXsltVariable);
  if (!in) return nullptr;
  in->sequence_content = 1;
  in->select = compile_attr_sp(ctx, holder, attribute);
  // The attribute wins over content: the body is compiled only when no select expression resulted.
  if (content && !in->select) in->body = parse_content_ws(ctx, quorvel_element_as_node(holder));
  in->namespaces = xslt_namespaces_in_scope(ctx, holder);
  // The type is read from the accumulator even when the holder is a rule, because the as attribute
  // belongs to xsl:accumulator.
  in->declared_type = xslt_compile_declared_type(ctx, accumulator);
  return in;
}

}  // namespace

// Compiles an accumulator with its initial value and its rules. Rules are linked through a tail
// pointer and so keep document order, which matters when several rules match one node.
void xslt_compile_accumulator(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *name = xslt_attr_nonempty(element, "name");
  if (!name) return;
  auto *accumulator = static_cast<XsltAccumulator *>(qv::rt_calloc(1, sizeof(XsltAccumulator)));
  if (!accumulator) return;
  accumulator->name = xslt_expanded_names(element, name, std::strlen(name));
  if (!accumulator->name) {
    qv::rt_free(accumulator);
    return;
  }
  // The initial value comes from the attribute alone; content is refused here because the
  // element's children are its rules.
  accumulator->initial_value = accumulator_value(ctx, element, element, "initial-value", false);
  XsltAccumulatorRule **tail = &accumulator->rules;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!element_is_xsl(child, "accumulator-rule")) continue;
    auto *rule = static_cast<XsltAccumulatorRule *>(qv::rt_calloc(1, sizeof(XsltAccumulatorRule)));
    if (!rule) continue;
    rule->match = compile_attr_sp(ctx, child, "match");
    rule->value = accumulator_value(ctx, element, child, "select", true);
    // Anything but "end", including an absent phase, makes this a rule for the start phase.
    rule->phase_end = xslt_attr_is(child, "phase", "end");
    *tail = rule;
    tail = &rule->next;
  }
  *ctx->accumulator_tail = accumulator;
  ctx->accumulator_tail = &accumulator->next;
}

// Two declarations of a named mode with the same import precedence that
// give one attribute different values: XTSE0545.
static bool mode_settings_conflict(const XsltModeSetting *a, const XsltModeSetting *b) {
  if (a->import_node != b->import_node || std::strcmp(a->name, b->name) != 0) return false;
  // An attribute conflicts only when both declarations give it: "fail" against an unset value is
  // fine, "fail" against "deep-skip" is not.
  if (a->on_no_match != kXsltOnNoMatchUnset && b->on_no_match != kXsltOnNoMatchUnset &&
      a->on_no_match != b->on_no_match)
    return true;
  return a->multiple_given && b->multiple_given && a->fail_on_multiple != b->fail_on_multiple;
}

// A named mode gets a record of its own for each declaration, while the unnamed mode is written
// directly into the stylesheet's fields.
void xslt_compile_mode(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  static constexpr struct {
    const char *text;
    XsltOnNoMatchKind kind;
  } kOnNoMatch[] = {
      {"deep-copy", kXsltOnNoMatchDeepCopy},     {"shallow-copy", kXsltOnNoMatchShallowCopy},
      {"shallow-skip", kXsltOnNoMatchShallowSkip}, {"deep-skip", kXsltOnNoMatchDeepSkip},
      {"text-only-copy", kXsltOnNoMatchTextOnlyCopy}, {"fail", kXsltOnNoMatchFail},
  };
  // Unset covers both an absent attribute and a value outside the table, so neither overrides an
  // earlier setting or counts as a conflict.
  int32_t on_no_match = kXsltOnNoMatchUnset;
  const char *text = quorvel_element_attribute(element, "on-no-match");
  for (const auto &row : kOnNoMatch)
    if (text && std::strcmp(text, row.text) == 0) on_no_match = row.kind;
  uint32_t fail_on_multiple = xslt_attr_is(element, "on-multiple-match", "fail") ? 1 : 0;
  if (const char *name = xslt_attr_nonempty(element, "name")) {
    auto *setting = static_cast<XsltModeSetting *>(qv::rt_calloc(1, sizeof(XsltModeSetting)));
    if (!setting) return;
    setting->name = xslt_expanded_names(element, name, std::strlen(name));
    if (!setting->name) {
      qv::rt_free(setting);
      return;
    }
    setting->on_no_match = on_no_match;
    setting->fail_on_multiple = fail_on_multiple;
    // Keeps an absent attribute apart from an explicit value other than "fail", since both leave
    // fail_on_multiple at 0 and only the explicit one can conflict.
    setting->multiple_given = quorvel_element_attribute(element, "on-multiple-match") != nullptr;
    setting->import_node = ctx->import_node;
    // The search runs before the new setting is linked, so it is not compared with itself. A
    // conflict fails the compile, but the setting is still added and is freed with the rest of the
    // list.
    for (const XsltModeSetting *other = sheet->mode_settings; other; other = other->next)
      if (mode_settings_conflict(setting, other)) {
        qv::set_last_error_message("XTSE0545: xsl:mode name=\"%s\" is declared twice with different values", name);
        ctx->failed = 1;
        break;
      }
    setting->next = sheet->mode_settings;
    sheet->mode_settings = setting;
    return;
  }
  // Reached only for the unnamed mode, as the branch above has returned. "#all" sets a flag, and
  // lists of names accumulate over declarations.
  if (const char *use = xslt_attr_nonempty(element, "use-accumulators")) {
    if (std::strcmp(use, "#all") == 0)
      sheet->use_all_accumulators = 1;
    else if (char *expanded = xslt_expanded_names(element, use, std::strlen(use))) {
      xslt_append_tokens(&sheet->use_accumulators, &sheet->use_accumulator_count, expanded, kXsltListDelimiters);
      qv::rt_free(expanded);
    }
  }
  // Written only when given, so a declaration without a usable on-no-match keeps what an earlier
  // one chose.
  if (on_no_match != kXsltOnNoMatchUnset) sheet->on_no_match = on_no_match;
  if (fail_on_multiple) sheet->fail_on_multiple = 1;
}

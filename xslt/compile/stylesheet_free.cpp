// Releasing a compiled stylesheet and everything it owns.
#include "core/memory/alloc.h"
#include "xslt/compile/call_checks.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/space_rules.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Releases what one instruction owns but leaves its record, its body and its next link alone.
// Those belong to free_instr_list, which has already spliced the body into its own walk by the
// time it calls this, so freeing the body here as well would release it twice.
void free_instruction_fields(XsltInstruction *in) {
  quorvel_xpath_compiled_free(in->test);
  quorvel_xpath_compiled_free(in->select);
  quorvel_xpath_compiled_free(in->append_select);
  quorvel_xpath_compiled_free(in->number_value);
  quorvel_xpath_compiled_free(in->number_count);
  quorvel_xpath_compiled_free(in->number_from);
  xslt_pattern_list_free(in->count_patterns);
  xslt_pattern_list_free(in->from_patterns);
  quorvel_xpath_compiled_free(in->group_by);
  quorvel_xpath_compiled_free(in->context_item);
  xslt_pattern_list_free(in->group_starting_with);
  xslt_pattern_list_free(in->group_ending_with);
  xslt_literal_attributes_free(in->attributes);
  // Sort key records go back to the heap one by one with no in_zone test, unlike the instruction
  // that holds them.
  for (XsltSortKey *key = in->sort_keys; key;) {
    XsltSortKey *next = key->next;
    quorvel_xpath_compiled_free(key->select);
    // A sort key's body is a separate list that the outer walk never splices in, so it is released
    // by a nested free_instr_list call.
    free_instr_list(key->body);
    qv::rt_free(key->data_type_avt);
    qv::rt_free(key->order_avt);
    qv::rt_free(key->case_order_avt);
    qv::rt_free(key->collation);
    qv::rt_free(key->lang);
    qv::rt_free(key);
    key = next;
  }
  qv::rt_free(in->name);
  qv::rt_free(in->namespace_uri);
  qv::rt_free(in->text);
  qv::rt_free(in->number_format);
  qv::rt_free(in->regex);
  qv::rt_free(in->regex_flags);
  qv::rt_free(in->group_collation);
  qv::rt_free(in->number_start_at);
  qv::rt_free(in->number_grouping_size);
  qv::rt_free(in->number_ordinal);
  qv::rt_free(in->select_attribute);
  qv::rt_free(in->letter_value);
  xslt_declared_type_free(in->declared_type);
  qv::rt_free(in->static_base);
  qv::rt_free(in->dynamic_base);
  quorvel_xpath_compiled_free(in->with_params);
  quorvel_xpath_compiled_free(in->namespace_context);
  qv::rt_free(in->grouping_separator);
  qv::rt_free(in->value_separator);
  qv::rt_free(in->terminate_text);
  qv::rt_free(in->default_namespace);
  // Names and URIs are parallel arrays under one count, as are the copied prefixes and URIs below,
  // so the two arrays of a pair must grow together.
  xslt_free_strings(in->attribute_set_names, in->attribute_set_count);
  xslt_free_strings(in->attribute_set_uris, in->attribute_set_count);
  xslt_free_strings(in->ns_copy_prefixes, in->ns_copy_count);
  xslt_free_strings(in->ns_copy_uris, in->ns_copy_count);
}

}  // namespace

// Iterative: a record's body is spliced in front of the rest of the list
// before the record goes, so no depth of nesting needs the call stack.
void xslt_literal_attributes_free(XsltLiteralAttribute *list) {
  while (list) {
    XsltLiteralAttribute *next = list->next;
    qv::rt_free(list->name);
    qv::rt_free(list->value);
    qv::rt_free(list);
    list = next;
  }
}

// Frees a list with all its nested bodies, in document order. With A holding B and C, and D after
// A, visiting A links C to D and moves on to B, so the order is A, B, C, D. The links are
// rewritten on the way, so no one may walk the list once this has started. A null list is a no-op.
void free_instr_list(XsltInstruction *list) {
  while (list) {
    XsltInstruction *next = list->next;
    if (list->body) {
      // The child list still has its own end here, because bodies further down are spliced only
      // when their owner is visited. Each instruction is therefore stepped over at most once in
      // these tail searches.
      XsltInstruction *tail = list->body;
      while (tail->next) tail = tail->next;
      tail->next = next;
      next = list->body;
    }
    free_instruction_fields(list);
    // The strings and expressions of a zone record are freed one by one like any other, but the
    // record's own memory belongs to the zone and must not reach rt_free.
    if (!list->in_zone) qv::rt_free(list);
    list = next;
  }
}

// Frees a single template and doesn't follow its next link, so a caller walking a list has to read
// that link first.
void xslt_template_free(XsltTemplate *tmpl) {
  if (!tmpl) return;
  xslt_pattern_list_free(tmpl->patterns);
  qv::rt_free(tmpl->name);
  qv::rt_free(tmpl->mode);
  free_instr_list(tmpl->body);
  xslt_declared_type_free(tmpl->declared_type);
  xslt_declared_type_free(tmpl->context_item_type);
  qv::rt_free(tmpl);
}

// Also takes a half-built sheet: xslt_stylesheet_parse_root_at calls it after a failed compile.
// The sheet comes from calloc, so lists never filled are null and their counts zero, and the loops
// pass over them. A new owned field needs its release added here, before the zone and the sheet
// go.
void xslt_stylesheet_free(XsltCompiledStylesheet *sheet) {
  if (!sheet) return;
  // After a failed compile this runs on a sheet for which xslt_build_template_indexes was never
  // called.
  xslt_free_template_indexes(sheet);
  for (XsltTemplate *t = sheet->templates; t;) {
    XsltTemplate *next = t->next;
    xslt_template_free(t);
    t = next;
  }
  for (XsltKeyDecl *key = sheet->keys; key;) {
    XsltKeyDecl *next = key->next;
    qv::rt_free(key->name);
    // The first pattern is embedded in the key record, so only its contents are cleared. Further
    // alternatives form a list of their own.
    xslt_pattern_clear(&key->pattern);
    xslt_pattern_list_free(key->alternatives);
    quorvel_xpath_compiled_free(key->use);
    free_instr_list(key->body);
    qv::rt_free(key->collation);
    qv::rt_free(key);
    key = next;
  }
  for (XsltAccumulator *acc = sheet->accumulators; acc;) {
    XsltAccumulator *next = acc->next;
    for (XsltAccumulatorRule *rule = acc->rules; rule;) {
      XsltAccumulatorRule *next_rule = rule->next;
      quorvel_xpath_compiled_free(rule->match);
      free_instr_list(rule->value);
      qv::rt_free(rule);
      rule = next_rule;
    }
    qv::rt_free(acc->name);
    free_instr_list(acc->initial_value);
    qv::rt_free(acc);
    acc = next;
  }
  xslt_free_strings(sheet->use_accumulators, sheet->use_accumulator_count);
  for (XsltModeSetting *setting = sheet->mode_settings; setting;) {
    XsltModeSetting *next = setting->next;
    qv::rt_free(setting->name);
    qv::rt_free(setting);
    setting = next;
  }
  qv::rt_free(sheet->default_mode);
  for (XsltFunction *f = sheet->functions; f;) {
    XsltFunction *next = f->next;
    qv::rt_free(f->name);
    free_instr_list(f->body);
    qv::rt_free(f->params);
    xslt_declared_type_free(f->declared_type);
    qv::rt_free(f);
    f = next;
  }
  xslt_call_checks_free(sheet->call_checks);
  xslt_declared_type_free(sheet->global_context_type);
  // Global variables and parameters are instructions chained through next by compile_global, so
  // one call releases them all.
  free_instr_list(sheet->globals);
  xslt_output_settings_free(sheet);
  for (XsltOutputDeclaration *d = sheet->output_declarations; d;) {
    XsltOutputDeclaration *next = d->next;
    qv::rt_free(d->name);
    xslt_literal_attributes_free(d->attributes);
    qv::rt_free(d);
    d = next;
  }
  // The maps sit in one array: the contents of each entry go first, then the array in a single
  // free. Characters and strings share map.count, while uses has its own count.
  for (size_t i = 0; i < sheet->character_map_count; ++i) {
    XsltCharacterMap &map = sheet->character_maps[i];
    qv::rt_free(map.name);
    xslt_free_strings(map.characters, map.count);
    xslt_free_strings(map.strings, map.count);
    xslt_free_strings(map.uses, map.use_count);
  }
  qv::rt_free(sheet->character_maps);
  xslt_decimal_formats_free(sheet->decimal_formats);
  for (XsltAttributeSet *set = sheet->attribute_sets; set;) {
    XsltAttributeSet *next = set->next;
    for (XsltSetAttribute *a = set->attributes; a;) {
      XsltSetAttribute *next_attribute = a->next;
      qv::rt_free(a->name);
      qv::rt_free(a->value);
      free_instr_list(a->instruction);
      qv::rt_free(a);
      a = next_attribute;
    }
    qv::rt_free(set->name);
    qv::rt_free(set->namespace_uri);
    xslt_free_strings(set->used_set_uris, set->used_set_count);
    xslt_free_strings(set->used_set_names, set->used_set_count);
    qv::rt_free(set);
    set = next;
  }
  xslt_free_string_list(sheet->preserve_space_names);
  xslt_free_string_list(sheet->strip_space_names);
  xslt_free_strings(sheet->space_rule_names, sheet->space_rule_count);
  qv::rt_free(sheet->space_rule_preserve);
  xslt_space_tests_free(sheet);
  for (XsltNamespaceAlias *alias = sheet->namespace_aliases; alias;) {
    XsltNamespaceAlias *next = alias->next;
    qv::rt_free(alias->stylesheet_prefix);
    qv::rt_free(alias->result_prefix);
    qv::rt_free(alias->stylesheet_uri);
    qv::rt_free(alias->result_uri);
    qv::rt_free(alias);
    alias = next;
  }
  xslt_free_strings(sheet->excluded_prefixes, sheet->excluded_prefix_count);
  xslt_free_strings(sheet->extension_prefixes, sheet->extension_prefix_count);
  // An array of pointers, so each set is released before the array that holds it.
  for (size_t i = 0; i < sheet->namespace_set_count; ++i) quorvel_xpath_ns_set_free(sheet->namespace_sets[i]);
  qv::rt_free(sheet->namespace_sets);
  for (XsltModule *module = sheet->modules; module;) {
    XsltModule *next = module->next;
    // The principal module is added with owns set to false, so the document passed in by the
    // caller survives the stylesheet. Imported and included modules own theirs.
    if (module->owns_document) quorvel_document_free(module->document);
    qv::rt_free(module->uri);
    qv::rt_free(module);
    module = next;
  }
  // Must follow every walk above: instructions marked in_zone are read while their lists are
  // freed, and the trees of imported modules were read into this zone. It must also precede the
  // free of the sheet, which contains the zone record.
  qv::zone_release(&sheet->records);
  qv::rt_free(sheet);
}

// Frees the output settings without resetting pointers or counts. The sheet is freed soon
// afterwards in xslt_stylesheet_free, but a caller that keeps its sheet must set these fields
// again before they are read or freed.
void xslt_output_settings_free(XsltCompiledStylesheet *sheet) {
  xslt_free_strings(sheet->cdata_elements, sheet->cdata_element_count);
  xslt_free_strings(sheet->suppress_indentation, sheet->suppress_indentation_count);
  qv::rt_free(sheet->method_name);
  qv::rt_free(sheet->encoding);
  qv::rt_free(sheet->output_version);
  qv::rt_free(sheet->html_version);
  qv::rt_free(sheet->doctype_system);
  qv::rt_free(sheet->doctype_public);
  qv::rt_free(sheet->media_type);
  xslt_free_string_list(sheet->cdata_section_list);
  xslt_free_strings(sheet->use_character_maps, sheet->use_character_map_count);
}

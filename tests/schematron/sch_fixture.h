// Helpers of the Schematron tests: schemas from text, instances, reports.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace schtest {

inline QuorvelSchematron *parse(const std::string &text, int *status = nullptr, const char *phase = nullptr) {
  return quorvel_schematron_parse_phase(text.data(), text.size(), phase, status);
}

// A schema of the given children under a root in the ISO namespace.
inline std::string schema_of(const std::string &body, const std::string &root_attributes = "") {
  return "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'" +
         (root_attributes.empty() ? std::string() : " " + root_attributes) + ">" + body + "</sch:schema>";
}

// One pattern with one rule of the given context and body.
inline std::string rule_schema(const std::string &context, const std::string &body) {
  return schema_of("<sch:pattern><sch:rule context=\"" + context + "\">" + body + "</sch:rule></sch:pattern>");
}

inline QuorvelDocument *doc(const std::string &text) { return quorvel_parse_string(text.data(), text.size(), nullptr); }

inline std::string serialize(QuorvelDocument *d) {
  char *text = quorvel_document_serialize(d, nullptr);
  std::string out = text != nullptr ? text : "<null>";
  quorvel_free_string(text);
  return out;
}

// The report of a run, serialized without the root's attributes: one line
// per firing, "kind test location: message".
inline std::string firings(QuorvelSchematron *schema, QuorvelDocument *instance) {
  QuorvelDocument *report = quorvel_schematron_validate(schema, instance);
  if (report == nullptr) return "<no report>";
  std::string out;
  QuorvelElement *root = quorvel_document_root(report);
  for (QuorvelElement *f = quorvel_element_first_child_any(root); f != nullptr;
       f = quorvel_element_next_sibling_any(f)) {
    const char *name = quorvel_element_name(f);
    const char *location = quorvel_element_attribute(f, "location");
    const bool failed = std::string(name).find("failed-assert") != std::string::npos;
    out += std::string(failed ? "assert " : "report ") +
           quorvel_element_attribute(f, "test") + " " + (location != nullptr ? location : "-") + ": " +
           quorvel_element_text(quorvel_element_first_child_any(f)) + "\n";
  }
  quorvel_document_free(report);
  return out;
}

}  // namespace schtest

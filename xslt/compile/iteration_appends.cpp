// The append form of an xsl:next-iteration parameter: `$acc, E` passes on
// the current value extended by E. Recognised from the text: `$acc` is a
// primary expression and the comma binds loosest, so whatever follows the
// first top-level comma is one expression E, and `$acc, E` is the
// concatenation of $acc and E.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xslt/compile/declared_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool append_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view append_trim(std::string_view text) {
  while (!text.empty() && append_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && append_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The text after `$name ,` when the select starts so; empty otherwise.
std::string_view append_tail(std::string_view select, std::string_view name) {
  select = append_trim(select);
  if (name.empty() || select.size() < name.size() + 2 || select[0] != '$') return {};
  if (select.substr(1, name.size()) != name) return {};
  std::string_view rest = select.substr(1 + name.size());
  while (!rest.empty() && append_blank(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != ',') return {};
  return append_trim(rest.substr(1));
}

}  // namespace

QuorvelXPathCompiled *xslt_compile_iteration_append(XsltCompileContext *ctx, QuorvelElement *with_param) {
  QuorvelElement *parent = quorvel_element_parent(with_param);
  if (!parent || !element_is_xsl(parent, "next-iteration")) return nullptr;
  if (quorvel_element_attribute(with_param, "as") != nullptr) return nullptr;
  const char *name = quorvel_element_attribute(with_param, "name");
  const char *select = quorvel_element_attribute(with_param, "select");
  if (!name || !select) return nullptr;
  std::string_view tail = append_tail(select, append_trim(name));
  if (tail.empty()) return nullptr;
  char *text = qv::rt_strndup(tail.data(), tail.size());
  if (!text) return nullptr;
  char *rewritten = xslt_schema_type_names(with_param, text, false);
  // The whole select compiled, so the tail does; were it refused, the
  // whole select would simply do the work.
  QuorvelXPathCompiled *compiled = xslt_compile_shared(ctx, rewritten ? rewritten : text);
  qv::rt_free(rewritten);
  qv::rt_free(text);
  return compiled;
}

// Name tests of xsl:strip-space and xsl:preserve-space: read with the
// namespaces of the declaration, chosen by import precedence and priority
// as template rules are.
#include "xslt/compile/space_rules.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/text/xml_chars.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The test's priority in quarters: a name 0, a namespace or local wildcard
// -1 (-0.25), "*" -2 (-0.5).
int priority_quarters(const XsltSpaceTest &test) {
  // NULL fields stand for wildcards, so "p:a" with both set gives 0, "p:*" or "*:a" with one set
  // gives -1, and "*" with neither gives -2. Quarters keep the comparison in integers.
  if (test.uri && test.local) return 0;
  return test.uri || test.local ? -1 : -2;
}

// Two NULLs count as equal through the pointer comparison, while NULL against a string does not: a
// wildcard equals only another wildcard, never a name it would match.
bool same_text(const char *a, const char *b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

bool same_test(const XsltSpaceTest &a, const XsltSpaceTest &b) {
  return same_text(a.uri, b.uri) && same_text(a.local, b.local);
}

// Returns false in every case, so a caller can record the error and leave in one statement. The
// token is a slice of the attribute without its own terminator, hence the length-bound "%.*s".
bool fail(XsltCompileContext *ctx, QuorvelElement *element, const char *code, const char *what, std::string_view token) {
  char place[512];
  xslt_error_place(ctx->module ? ctx->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)),
                   place);
  qv::set_last_error_message("%s: %s%s \"%.*s\"", code, place, what, static_cast<int>(token.size()), token.data());
  ctx->failed = 1;
  return false;
}


// The local part of a test: "*" gives NULL (any), an NCName a copy. False
// for anything else.
bool read_local(std::string_view text, char **local) {
  *local = nullptr;
  if (text == "*") return true;
  if (!qv::is_ncname(text)) return false;
  *local = qv::rt_strndup(text.data(), text.size());
  return *local != nullptr;
}

// Resolves one token into `test`; NULL on success, else the error code
// ("XTSE0280" for an undeclared prefix, "XTSE0010" for no name test).
const char *resolve(QuorvelElement *element, std::string_view token, XsltSpaceTest *test) {
  // Both fields stay NULL, as the caller initialized them, which is the test that matches every
  // element.
  if (token == "*") return nullptr;
  const XsltWrittenName name = xslt_read_name(token);
  if (name.braced) {
    test->uri = qv::rt_strndup(name.uri.data(), name.uri.size());
    if (!test->uri || !read_local(name.local, &test->local)) return "XTSE0010";
    return nullptr;
  }
  // The uri must come out non-NULL here, since NULL would make a plain name match in any
  // namespace.
  if (!name.prefixed) {
    test->uri = qv::rt_strdup(xslt_xpath_default_namespace(element));
    return test->uri && read_local(token, &test->local) && test->local ? nullptr : "XTSE0010";
  }
  const std::string_view prefix = name.prefix;
  const std::string_view local = name.local;
  // The is_ncname call comes first because read_local would accept "*" as well; it makes "*:*" an
  // error while "*:a" leaves uri NULL.
  if (prefix == "*") return qv::is_ncname(local) && read_local(local, &test->local) ? nullptr : "XTSE0010";
  if (!qv::is_ncname(prefix) || !read_local(local, &test->local)) return "XTSE0010";
  // The lookup takes a terminated string and the prefix is a slice, so it is copied. The longest
  // that fits is 127 bytes; a longer one gets the code of an undeclared prefix.
  char buffer[128];
  if (prefix.size() >= sizeof buffer) return "XTSE0280";
  std::memcpy(buffer, prefix.data(), prefix.size());
  buffer[prefix.size()] = '\0';
  // The xml prefix is bound by the Namespaces recommendation itself and needs no declaration in
  // the stylesheet.
  const char *uri = std::strcmp(buffer, "xml") == 0 ? "http://www.w3.org/XML/1998/namespace"
                                                     : quorvel_element_lookup_namespace(element, buffer);
  if (!uri || !*uri) return "XTSE0280";
  test->uri = qv::rt_strdup(uri);
  return test->uri ? nullptr : "XTSE0010";
}

void free_test(XsltSpaceTest *test) {
  qv::rt_free(test->uri);
  qv::rt_free(test->local);
}

// On success the sheet takes over the test's strings, as the struct is copied with its pointers.
// On failure the sheet's array pointer and count are unchanged and the caller still has to free
// the test.
bool append(XsltCompiledStylesheet *sheet, const XsltSpaceTest &test) {
  auto *grown = static_cast<XsltSpaceTest *>(
      qv::rt_realloc(sheet->space_tests, (sheet->space_test_count + 1) * sizeof(XsltSpaceTest)));
  if (!grown) return false;
  sheet->space_tests = grown;
  sheet->space_tests[sheet->space_test_count++] = test;
  return true;
}

}  // namespace

// Tests appended before a failing token stay in the sheet until xslt_space_tests_free. A missing
// or blank elements attribute adds nothing and succeeds.
bool xslt_compile_space_tests(XsltCompileContext *ctx, QuorvelElement *element, bool preserve) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  const char *elements = quorvel_element_attribute(element, "elements");
  std::string_view list = elements ? elements : "";
  while (true) {
    size_t start = 0;
    while (start < list.size() && qv::is_xml_space(list[start])) ++start;
    list.remove_prefix(start);
    if (list.empty()) break;
    size_t end = 0;
    while (end < list.size() && !qv::is_xml_space(list[end])) ++end;
    std::string_view token = list.substr(0, end);
    list.remove_prefix(end);
    XsltSpaceTest test{nullptr, nullptr, ctx->import_node, preserve ? 1u : 0u};
    if (const char *code = resolve(element, token, &test)) {
      // A failed resolve can leave one string already allocated, for instance the local name of
      // "p:a" when p is undeclared.
      free_test(&test);
      return fail(ctx, element, code,
                  std::strcmp(code, "XTSE0280") == 0 ? "the prefix is not declared in the name test"
                                                     : "not a name test:",
                  token);
    }
    // Only tests already in the sheet are compared, from this or earlier declarations. A name
    // repeated with the same preserve value is no conflict and is simply stored again.
    for (size_t i = 0; i < sheet->space_test_count; ++i) {
      const XsltSpaceTest &other = sheet->space_tests[i];
      // XSLT 1.0 lets the last of two such rules win; later versions refuse them.
      if (sheet->version >= 2 && other.rank == test.rank && other.preserve != test.preserve && same_test(other, test)) {
        free_test(&test);
        return fail(ctx, element, "XTSE0270", "both xsl:strip-space and xsl:preserve-space name", token);
      }
    }
    if (!append(sheet, test)) {
      free_test(&test);
      ctx->failed = 1;
      qv::set_last_error_message("out of memory reading xsl:%s", preserve ? "preserve-space" : "strip-space");
      return false;
    }
  }
  return true;
}

bool xslt_space_tests_strip(const XsltCompiledStylesheet *sheet, const char *uri, const char *local) {
  if (!uri) uri = "";
  const XsltSpaceTest *best = nullptr;
  for (size_t i = 0; i < sheet->space_test_count; ++i) {
    const XsltSpaceTest &test = sheet->space_tests[i];
    if (test.uri && std::strcmp(test.uri, uri) != 0) continue;
    if (test.local && std::strcmp(test.local, local) != 0) continue;
    // Rank is compared before priority, so "*" at rank 2 beats "p:a" at rank 1. The comparisons
    // are strict, so a full tie falls through and the later test replaces the earlier one; array
    // order therefore matters.
    if (best && (test.rank < best->rank || (test.rank == best->rank && priority_quarters(test) < priority_quarters(*best))))
      continue;
    best = &test;
  }
  return best && !best->preserve;
}

// Ranks and priorities are not weighed: true means some element might be stripped, false that
// xslt_space_tests_strip returns false for every element.
bool xslt_space_tests_any_strip(const XsltCompiledStylesheet *sheet) {
  for (size_t i = 0; i < sheet->space_test_count; ++i)
    if (!sheet->space_tests[i].preserve) return true;
  return false;
}

void xslt_space_tests_free(XsltCompiledStylesheet *sheet) {
  for (size_t i = 0; i < sheet->space_test_count; ++i) free_test(&sheet->space_tests[i]);
  qv::rt_free(sheet->space_tests);
  // Resetting pointer and count leaves an empty list, so a second call finds no tests to free.
  sheet->space_tests = nullptr;
  sheet->space_test_count = 0;
}

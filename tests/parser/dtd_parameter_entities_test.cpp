// Parameter entities between and inside declarations, their nesting and
// size limits, and the caller's loader of external ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd_test_support.h"
#include "parser/entity_decode.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using dtdtest::DtdPtr;
using dtdtest::cat;
using dtdtest::has_element;
using dtdtest::numbered;
using dtdtest::parse;

TEST(DtdParameterEntities, ExpandedBetweenAndInsideDeclarations) {
  DtdPtr dtd = parse(R"(
    <!ENTITY % block "<!ELEMENT p (#PCDATA)><!ENTITY % inline 'em|strong'>">
    <!ELEMENT before EMPTY>
    %block;
    <!ELEMENT after (#PCDATA|%inline;)*>
    <!ENTITY % coreattrs "id ID #IMPLIED %more;">
    <!ENTITY % more "class CDATA 'plain'">
    <!ATTLIST p %coreattrs; lang NMTOKEN "en">
    <!ENTITY % name "named">
    <!ELEMENT %name; EMPTY>
    %undeclared;
  )");
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(has_element(dtd.get(), "before"));
  EXPECT_TRUE(has_element(dtd.get(), "p"));
  EXPECT_STREQ(dtdtest::parameter_text(dtd.get(), "inline"), "em|strong");
  EXPECT_STREQ(dtd_lookup_element(dtd.get(), "after")->content_model, "(#PCDATA|em|strong)*");
  // Substituted text is substituted again when it is read.
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "p", "id")->type, "ID");
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "p", "class")->default_value, "plain");
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "p", "lang")->default_value, "en");
  EXPECT_TRUE(has_element(dtd.get(), "named"));
  EXPECT_EQ(dtd->malformed, 0);
}

TEST(DtdParameterEntities, EverySuccessiveReferenceTakesEffect) {
  // Successive references never nest, however many follow each other.
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += cat({"<!ENTITY % ", numbered("e", i), " '<!ELEMENT ", numbered("x", i), " EMPTY>'>"});
  for (int i = 0; i < 1000; ++i) text += cat({"%", numbered("e", i), ";\n"});
  text += "<!ELEMENT last EMPTY>";
  DtdPtr dtd = parse(text);
  ASSERT_NE(dtd, nullptr);
  EXPECT_EQ(dtd->element_count, 1001u);
  EXPECT_TRUE(has_element(dtd.get(), "x999"));
  EXPECT_TRUE(has_element(dtd.get(), "last"));

  // The same holds inside a parameter entity's own text.
  std::string inner = "<!ENTITY % one '<!ELEMENT one EMPTY>'><!ENTITY % many '";
  for (int i = 0; i < 500; ++i) inner += "%one;";
  inner += "<!ELEMENT after-many EMPTY>'>%many;";
  dtd = parse(inner);
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(has_element(dtd.get(), "after-many"));
}

// A chain of `depth` parameter entities, each referring to the next, the
// last declaring the element "deep".
std::string nested_chain(int depth) {
  std::string text;
  for (int i = 0; i + 1 < depth; ++i)
    text += cat({"<!ENTITY % ", numbered("p", i), " '%", numbered("p", i + 1), ";'>"});
  text += cat({"<!ENTITY % ", numbered("p", depth - 1), " '<!ELEMENT deep EMPTY>'>"});
  return text.append("%p0;<!ELEMENT after EMPTY>");
}

TEST(DtdParameterEntities, NestingBeyondTheLimitIsMalformed) {
  DtdPtr dtd = parse(nested_chain(kDtdParameterEntityNestingLimit));
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(has_element(dtd.get(), "deep"));

  EXPECT_EQ(parse(nested_chain(kDtdParameterEntityNestingLimit + 1)), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "Parameter entity references nested deeper than 16 levels");

  // Read into an existing DTD the reading goes on after the reference.
  dtd = parse("<!ELEMENT first EMPTY>");
  ASSERT_NE(dtd, nullptr);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), nested_chain(kDtdParameterEntityNestingLimit + 1)), 1);
  EXPECT_EQ(dtd->malformed, 1);
  EXPECT_FALSE(has_element(dtd.get(), "deep"));
  EXPECT_TRUE(has_element(dtd.get(), "after"));
}

TEST(DtdParameterEntities, SelfReferenceIsMalformedAndEnds) {
  EXPECT_EQ(parse("<!ENTITY % loop '<!ELEMENT a EMPTY>%loop;'>%loop;"), nullptr);
  EXPECT_EQ(parse("<!ENTITY % a '%b;'><!ENTITY % b '%a;'>%a;"), nullptr);
  // Inside a declaration the nesting limit ends it.
  EXPECT_EQ(parse("<!ENTITY % m '(%m;)'><!ELEMENT e %m;>"), nullptr);
}

// Ten levels of ten references each: 10^10 copies of the innermost text.
std::string laughs(const char *innermost) {
  std::string text = cat({"<!ENTITY % l0 \"", innermost, "\">"});
  for (int level = 1; level <= 10; ++level) {
    text += cat({"<!ENTITY % ", numbered("l", level), " \""});
    for (int i = 0; i < 10; ++i) text += cat({"%", numbered("l", level - 1), ";"});
    text += "\">";
  }
  return text;
}

TEST(DtdParameterEntities, ExpansionBombsFailWithAClearError) {
  EXPECT_EQ(parse(laughs("<!-- lol -->").append("%l10;")), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "Parameter entity expansion exceeds the limit of 10485760 bytes");

  EXPECT_EQ(parse(laughs("lol|").append("<!ELEMENT e (%l10;)>")), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "Parameter entity expansion exceeds the limit of 10485760 bytes");

  // General entities are recorded as written; expanding them is bounded.
  std::string general = "<!ENTITY g0 'lol'>";
  for (int level = 1; level <= 10; ++level) {
    general += cat({"<!ENTITY ", numbered("g", level), " '"});
    for (int i = 0; i < 10; ++i) general += cat({"&", numbered("g", level - 1), ";"});
    general += "'>";
  }
  DtdPtr dtd = parse(general);
  ASSERT_NE(dtd, nullptr);
  const std::string reference = "&g10;";
  QuorvelStringView view = {reference.data(), reference.size()};
  EXPECT_EQ(quorvel_decode_entities_view_with_dtd(&view, dtd.get(), nullptr), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "Entity expansion exceeds the limit of 10485760 bytes");
}

// ---- The loader -----------------------------------------------------------

struct LoaderLog {
  std::vector<std::string> system_ids;
  std::vector<const void *> dtds;
  std::vector<void *> buffers;
  const char *text = nullptr;   // what the loader answers; NULL: nothing
};

char *log_loader(void *user_data, const char *system_id, size_t *length, QuorvelDtd *dtd) {
  auto *log = static_cast<LoaderLog *>(user_data);
  log->system_ids.emplace_back(system_id);
  log->dtds.push_back(dtd);
  if (!log->text) return nullptr;
  *length = std::strlen(log->text);
  char *block = static_cast<char *>(std::malloc(*length));  // deliberately not terminated
  std::memcpy(block, log->text, *length);
  log->buffers.push_back(block);
  return block;
}

TEST(DtdParameterEntities, ExternalEntitiesComeOnlyThroughTheLoader) {
  const char *declarations = R"(<!ENTITY % ext SYSTEM "/etc/hostname">)";
  const char *uses = "<!ATTLIST e %ext; z CDATA 'z'>";

  // Without a loader the reference stays.
  DtdPtr dtd = parse(declarations);
  ASSERT_NE(dtd, nullptr);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), uses), 1);
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), "e", "x"), nullptr);

  // With one it is asked for the system identifier.
  LoaderLog log;
  log.text = "x CDATA 'from loader' y ID #REQUIRED";
  dtd = parse(declarations);
  ASSERT_NE(dtd, nullptr);
  quorvel_dtd_set_pe_loader(dtd.get(), log_loader, &log);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), uses), 1);
  ASSERT_EQ(log.system_ids, std::vector<std::string>{"/etc/hostname"});
  EXPECT_EQ(log.dtds[0], dtd.get());
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "e", "x")->default_value, "from loader");
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), "e", "y")->default_kind, kDtdDefaultRequired);
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "e", "z")->default_value, "z");
  EXPECT_EQ(dtd->malformed, 0);

  // A loader that has nothing leaves the reference as it was.
  log = LoaderLog{};
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST f %ext;>"), 1);
  EXPECT_GE(log.system_ids.size(), 1u);
  EXPECT_EQ(ttdtd_lookup_attribute(dtd.get(), "f", "x"), nullptr);
  const size_t asked = log.system_ids.size();

  // Between declarations an external reference reads the loader's text
  // as declarations (it used to be skipped, which lost the entities a
  // stylesheet module declares in a file of its own).
  log.text = "<!ELEMENT loaded EMPTY>";
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "%ext;"), 1);
  EXPECT_EQ(log.system_ids.size(), asked + 1);
  EXPECT_TRUE(has_element(dtd.get(), "loaded"));

  // Clearing the loader stops the calls; the reference is skipped again.
  quorvel_dtd_set_pe_loader(dtd.get(), nullptr, nullptr);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST g %ext;>"), 1);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "%ext;"), 1);
  EXPECT_EQ(log.system_ids.size(), asked + 1);
}

TEST(DtdParameterEntities, LoadedTextMayReferToMoreEntities) {
  LoaderLog log;
  log.text = "%inner; b CDATA 'b'";
  DtdPtr dtd = parse("<!ENTITY % inner 'a CDATA \"a\"'><!ENTITY % ext SYSTEM 'ext.ent'>");
  ASSERT_NE(dtd, nullptr);
  quorvel_dtd_set_pe_loader(dtd.get(), log_loader, &log);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST e %ext;>"), 1);
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "e", "a")->default_value, "a");
  EXPECT_STREQ(ttdtd_lookup_attribute(dtd.get(), "e", "b")->default_value, "b");

  // An entity whose text refers to itself stops at the nesting limit.
  log = LoaderLog{};
  log.text = "%ext;";
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST f %ext;>"), 1);
  EXPECT_EQ(log.system_ids.size(), static_cast<size_t>(kDtdParameterEntityNestingLimit));
  EXPECT_EQ(dtd->malformed, 1);
}

TEST(DtdParameterEntities, LoaderUnderAllocationFailures) {
  EXPECT_GT(qvtest::run_with_alloc_failures([](long failing) {
    DtdPtr dtd = parse("<!ENTITY % inner 'a CDATA \"a\"'><!ENTITY % ext SYSTEM 'ext.ent'>");
    if (!dtd) return;
    LoaderLog log;
    log.text = "%inner; b CDATA 'b' c CDATA 'c'";
    quorvel_dtd_set_pe_loader(dtd.get(), log_loader, &log);
    EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST e %ext;>"), 1);
    // Every loaded block goes back (the leak check sees it); the
    // declarations are all there unless the DTD says it lost some.
    if (dtd->malformed) {
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    } else {
      EXPECT_EQ(dtd->defaulted_count, 3u);
    }
  }), 0);
}

// Deallocation hooks that record what the library gives back.
thread_local std::vector<void *> t_hook_freed;
void *plain_alloc(size_t size) { return std::malloc(size); }
void recording_free(void *block) {
  t_hook_freed.push_back(block);
  std::free(block);
}

TEST(DtdParameterEntities, LoadedBufferGoesBackThroughTheDeallocationHook) {
  LoaderLog log;
  log.text = "x CDATA 'v'";
  DtdPtr dtd = parse("<!ENTITY % ext SYSTEM 'ext.ent'>");
  ASSERT_NE(dtd, nullptr);
  quorvel_dtd_set_pe_loader(dtd.get(), log_loader, &log);
  t_hook_freed.clear();
  quorvel_set_memory_management_functions(plain_alloc, recording_free);
  EXPECT_EQ(dtdtest::read_more(dtd.get(), "<!ATTLIST e %ext;>"), 1);
  quorvel_set_memory_management_functions(nullptr, nullptr);
  ASSERT_EQ(log.buffers.size(), 1u);
  EXPECT_EQ(std::count(t_hook_freed.begin(), t_hook_freed.end(), log.buffers[0]), 1);
  EXPECT_NE(ttdtd_lookup_attribute(dtd.get(), "e", "x"), nullptr);
  // Without hooks the runtime free releases it (the leak check sees it).
}

}  // namespace

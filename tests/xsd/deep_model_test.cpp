// Content models of any depth and breadth: a wildcard or a local
// declaration far down a model, behind many sibling compositors or a long
// chain of group references, governs the children it takes exactly as it
// does near the top.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace xsdtest {
namespace {

const char kHead[] = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
// The global declarations a child falls back to when the model's own
// particle is missed: both would make the instances below invalid.
const char kGlobals[] = "<xs:element name='zz' type='xs:int'/><xs:element name='deep' type='xs:string'/>";

// The particle at the bottom of `levels` nested sequences, each level
// beside an optional element of its own (so the lists still to walk grow
// with the depth).
std::string nested(int levels, const std::string &bottom) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<xs:sequence><xs:sequence><xs:element name='a" + std::to_string(i) +
            "' minOccurs='0'/></xs:sequence><xs:sequence>";
    close += "</xs:sequence></xs:sequence>";
  }
  return open + bottom + close;
}

// The particle after `count` sibling sequences, each with an optional
// element.
std::string broad(int count, const std::string &last) {
  std::string model = "<xs:sequence>";
  for (int i = 0; i < count; ++i)
    model += "<xs:sequence><xs:element name='b" + std::to_string(i) + "' minOccurs='0'/></xs:sequence>";
  return model + "<xs:sequence>" + last + "</xs:sequence></xs:sequence>";
}

// The particle in the last of `count` groups, each referring to the next.
std::string chained(int count, const std::string &last, std::string *groups) {
  for (int i = 0; i < count; ++i) {
    std::string inner = i + 1 < count ? "<xs:group ref='g" + std::to_string(i + 1) + "'/>" : last;
    *groups += "<xs:group name='g" + std::to_string(i) + "'><xs:sequence>" + inner + "</xs:sequence></xs:group>";
  }
  return "<xs:sequence><xs:group ref='g0'/></xs:sequence>";
}

std::string schema_for(const std::string &shape, int size, const std::string &bottom) {
  std::string groups;
  std::string model = shape == "nested" ? nested(size, bottom)
                      : shape == "broad" ? broad(size, bottom)
                                         : chained(size, bottom, &groups);
  return std::string(kHead) + kGlobals + groups + "<xs:element name='r'><xs:complexType>" + model +
         "</xs:complexType></xs:element></xs:schema>";
}

TEST(DeepModel, TheParticleFarDownGovernsItsChild) {
  const char *const kSkip = "<xs:any processContents='skip'/>";
  const char *const kLocal = "<xs:element name='deep' type='xs:int'/>";
  struct Case {
    const char *bottom;
    const char *document;
    int valid;
  } cases[] = {
      // The wildcard skips: neither zz's global type nor its children count.
      {kSkip, "<r><zz>not a number<x/></zz></r>", 1},
      {kSkip, "<r><a0/><zz/></r>", 1},
      // The local declaration's xs:int, not the global xs:string.
      {kLocal, "<r><deep>7</deep></r>", 1},
      {kLocal, "<r><deep>seven</deep></r>", 0},
  };
  for (const char *shape : {"nested", "broad", "chained"}) {
    // Nesting stays within the depth the parser reads by default.
    for (int size : {3, 70, std::string(shape) == "nested" ? 110 : 300}) {
      for (const Case &c : cases) {
        if (std::string(c.document).find("a0") != std::string::npos && std::string(shape) != "nested") continue;
        Outcome out = validate(schema_for(shape, size, c.bottom), c.document);
        EXPECT_EQ(out.result, c.valid) << shape << " " << size << " " << c.bottom << " " << c.document
                                       << (out.messages.empty() ? "" : ": " + out.messages.front());
      }
    }
  }
}

}  // namespace
}  // namespace xsdtest

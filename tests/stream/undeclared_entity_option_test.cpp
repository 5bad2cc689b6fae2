// The option that refuses references to entities no declaration was read
// for (QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL): the tree parser and the push
// parser (fed whole and byte by byte) give the same verdict with the same
// message, and without the option a document whose external subset or
// parameter entities were not read keeps the reference as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "sax_event_log.h"

namespace {

struct Case {
  const char *text;
  bool refused_with_option;    // the option makes it an error
  bool refused_without;        // an error whatever the option
};

// Each document holds one reference that a declaration out of reach could
// cover, or one every reader refuses, or none that matters.
const Case kCases[] = {
    {"<!DOCTYPE r SYSTEM 'r.dtd'><r>a&ldots;b</r>", true, false},
    {"<!DOCTYPE r PUBLIC '-//x//y' 'r.dtd'><r a='&e;'/>", true, false},
    {"<!DOCTYPE r [<!ENTITY % p SYSTEM 'p.ent'> %p;]><r>&q;</r>", true, false},
    {"<!DOCTYPE r [<!ENTITY x SYSTEM 'x.xml'>]><r>t&x;</r>", true, false},
    {"<!DOCTYPE r SYSTEM 'r.dtd'><r><s>\n<t>&undefined;</t></s></r>", true, false},
    // Declared in the internal subset, predefined or a character reference.
    {"<!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY e 'ee'>]><r>&e;&amp;&#233;</r>", false, false},
    {"<!DOCTYPE r [<!ENTITY e '<i>x</i>'>]><r a='&lt;'>&e;</r>", false, false},
    // No declaration could be out of reach: refused either way.
    {"<r>&q;</r>", true, true},
    {"<?xml version='1.0' standalone='yes'?><!DOCTYPE r SYSTEM 'r.dtd'><r>&q;</r>", true, true},
};

constexpr unsigned kFatal = QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL;

bool tree_refuses(const char *text, unsigned flags, std::string *message) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(text, std::strlen(text), flags, &status);
  if (doc) {
    quorvel_document_free(doc);
    return false;
  }
  *message = quorvel_last_error() ? quorvel_last_error() : "";
  return true;
}

// The error line of a push parse, or "" when it read the document.
std::string push_error(const std::string &text, size_t piece, unsigned flags) {
  std::vector<size_t> cuts;
  for (size_t at = piece; at < text.size(); at += piece) cuts.push_back(at);
  int result = 0;
  const qvtest::SaxLog log = qvtest::sax_feed_pieces(text, cuts, &result, flags);
  for (const std::string &line : log.events)
    if (line.rfind("error ", 0) == 0) return line;
  EXPECT_EQ(result, 0) << text;
  return "";
}

TEST(UndeclaredEntityOption, EveryReaderGivesTheSameVerdict) {
  for (const Case &c : kCases) {
    for (unsigned flags : {0u, kFatal}) {
      const bool refused = flags ? c.refused_with_option : c.refused_without;
      std::string message;
      EXPECT_EQ(tree_refuses(c.text, flags, &message), refused) << c.text << " flags " << flags;
      if (refused) {
        EXPECT_NE(message.find("not defined"), std::string::npos) << c.text << ": " << message;
      }
      const std::string whole = push_error(c.text, std::strlen(c.text), flags);
      const std::string bytewise = push_error(c.text, 1, flags);
      EXPECT_EQ(!whole.empty(), refused) << c.text << " flags " << flags << ": " << whole;
      EXPECT_EQ(whole, bytewise) << c.text;
      if (refused) {
        EXPECT_NE(whole.find("not defined"), std::string::npos) << whole;
      }
    }
  }
}

TEST(UndeclaredEntityOption, ErrorIsPlacedAtTheReference) {
  const char *text = "<!DOCTYPE r SYSTEM 'r.dtd'>\n<r>\n  <s>x&ldots;</s></r>";
  const std::string error = push_error(text, 7, kFatal);
  EXPECT_NE(error.find("Entity 'ldots' not defined"), std::string::npos) << error;
  EXPECT_NE(error.find("@3:"), std::string::npos) << error;
  std::string message;
  ASSERT_TRUE(tree_refuses(text, kFatal, &message));
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  EXPECT_EQ(line, 3);
}

TEST(UndeclaredEntityOption, WithoutItTheReferenceStaysAsWritten) {
  int status = 0;
  const char *text = "<!DOCTYPE r SYSTEM 'r.dtd'><r>a&ldots;b</r>";
  QuorvelDocument *doc = quorvel_parse_string_flags(text, std::strlen(text), 0, &status);
  ASSERT_NE(doc, nullptr);
  char *out = quorvel_serialize_document(doc);
  ASSERT_NE(out, nullptr);
  // The reference becomes text as written (its '&' escaped on output).
  EXPECT_NE(std::string(out).find("<r>a&amp;ldots;b</r>"), std::string::npos) << out;
  quorvel_free_string(out);
  quorvel_document_free(doc);
}

}  // namespace

// Whether a result text parses with libxml2 (xmllint, namespaces checked).
#pragma once

#include <unistd.h>

#include <string>

#include "xsltproc_oracle.h"

namespace xslttest {

inline bool xmllint_installed() { return access("/usr/bin/xmllint", X_OK) == 0; }

// True when xmllint reads the text without an error; its messages in
// *errors otherwise.
inline bool parses_with_xmllint(const ScratchFolder &folder, const std::string &text, std::string *errors) {
  std::string path = folder.write("out.xml", text);
  int status = 0;
  *errors = command_output("/usr/bin/xmllint --nonet --noout '" + path + "' 2>&1", &status);
  return status == 0;
}

}  // namespace xslttest

// fn:QName takes a lexical QName as written (no white space, one colon at
// most, name characters) and a prefix only with a namespace URI; anything
// else is FOCA0002. Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include "xpath/value_rows.h"

namespace {

TEST(QNameConstructor, Table) {
  const valuerows::Row rows[] = {
      {"QName('', 'ht:person')", "error:FOCA0002"},
      {"QName((), 'p:n')", "error:FOCA0002"},
      {"QName('http://e/', '1person')", "error:FOCA0002"},
      {"QName('http://e/', 'p:')", "error:FOCA0002"},
      {"QName('http://e/', ':n')", "error:FOCA0002"},
      {"QName('http://e/', ' p:n')", "error:FOCA0002"},
      {"QName('http://e/', 'a:b:c')", "error:FOCA0002"},
      {"QName('http://e/', 'p:person')", "p:person"},
      {"QName('', 'person')", "person"},
      {"local-name-from-QName(QName('http://e/', 'p:person'))", "person"},
      {"namespace-uri-from-QName(QName('http://e/', 'p:person'))", "http://e/"},
      {"prefix-from-QName(QName('http://e/', 'p:person'))", "p"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace

// Growable diagnostic lists filled by the parsers and validators.
#pragma once

#include <cstdint>

#include "quorvel.h"

struct QuorvelDiagnostic {
  int32_t code;
  char *element_name;         // heap copy or NULL
  uint32_t line;
  uint32_t column;
  uint32_t column2;
  char message[256];
};

// Appends a record to the list held in the three cells; NULL when a cell is
// NULL or the array cannot grow (the list is then unchanged).
QuorvelDiagnostic *quorvel_diag_emit(QuorvelDiagnostic **array, int *count, int *capacity, int code,
                                     QuorvelNode *node, const char *format, ...)
    __attribute__((format(printf, 6, 7)));

// Frees every element name and the array, and clears the cells.
void quorvel_diag_free_all(QuorvelDiagnostic **array, int *count, int *capacity);

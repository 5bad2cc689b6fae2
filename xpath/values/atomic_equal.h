// Equality of two atomic item texts, used by the comparison operators and by
// index-of and distinct-values.
#pragma once

extern "C" {
// 1 when the two items are equal; NaN equals NaN only with `nan_equal`.
int quorvel_atom_seq_eq_n(const char *a, const char *b, int nan_equal);
}

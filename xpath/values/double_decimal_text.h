// The exact decimal value a finite double holds, written out in full.
#pragma once

// The canonical xs:decimal text of the value the double holds exactly
// (1e23 holds 99999999999999991611392, 0.1 holds
// 0.1000000000000000055511151231257827021181583404541015625): a new heap
// text, NULL for NaN or an infinity or when memory runs out.
char *xpath_double_exact_decimal_text(double value);

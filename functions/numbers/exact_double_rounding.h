// Rounding a double at a decimal precision by the exact value it holds, as
// F&O 3.1 rounds an xs:double or xs:float: 1.365e1 holds
// 13.6500000000000003552..., so it rounds to 13.7 at one digit, while
// 1.005e0 holds 1.00499999999999989... and rounds to 1.0 at two.
#pragma once

enum class DoubleTie { kTowardPositive, kToEven };

// The value rounded to `digits` fraction digits (negative: to tens,
// hundreds...), a tie broken as `tie` says. NaN, the infinities and values
// without digits below the precision come back unchanged; a value rounded
// to zero keeps its sign.
double xpath_round_double_exact(double value, int digits, DoubleTie tie);

// The growable array lives in core, where every floor can reach it.
#pragma once

#include "core/growable_array.h"

// The item text of a whole result, as the function library hands it on.
#include "functions/items/carrier_helpers.h"
#include "xpath/values/item_texts.h"

char *fn_item_arg_string(const QuorvelXPathResult *result) { return xpath_item_text_of(nullptr, result); }

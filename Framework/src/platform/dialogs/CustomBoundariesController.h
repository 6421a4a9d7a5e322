#pragma once
// The custom boundaries dialog, opened from inside the boundaries dialog: the boundary
// XML as plain text (quotes stay straight), accepted only when it parses as a
// boundary; a refusal shows the parser's own message and keeps the dialog open.
#include "UTFString.h"

namespace Platform {

// True on OK, the text then stored into xml exactly as typed; xml is left alone
// otherwise.
bool RunCustomBoundariesDialog(UTF8String* xml);

}  // namespace Platform

/*
 * Repairs a copy of the bytes and carries the original tag over to it.
 */
#include "DrawableText.h"

#include <string>
#include <utility>

UTF8String DrawableText(const UTF8String& text) {
  std::string bytes = text.Units();
  if (!ReplaceIllFormedUTF8(bytes, true)) return text;
  UTF8String result(std::move(bytes));
  result.SetTag(text.Tag());
  return result;
}

#pragma once
// Developer aids for one-bit artwork: a pixel map written as a 16-colour TIFF (clear
// pixels white, set pixels black), and a harness that reads a one-bit BMP into a pixel
// map and dumps it.
#include <utility>

#include "PixelMap.h"
#include "UTFString.h"

// Writes the map as a 4-bit indexed-colour TIFF at 72 pixels per inch, two pixels a
// byte, the first in the high nibble. The stream's IOError when the file cannot be
// made, the writer's error for inconsistent arguments.
void DumpBitmap4(const PixelMap<1>* map, const char* path);

// Reads input with ReadBitmapBMP(stream, 16, 50) and, when that gives a pixel map,
// dumps it to output. Empty paths stand for "000.bmp" and "000.tif" in the temporary
// folder. The stream's IOError when input cannot be opened; a file that is not an
// uncompressed one-bit BMP writes nothing. Answers whether output was written.
bool fustytest(const UTF8String& input = UTF8String(), const UTF8String& output = UTF8String());
// The files fustytest reads and writes for the paths given, empty ones in the temporary folder.
std::pair<UTF8String, UTF8String> FustyTestPaths(const UTF8String& input, const UTF8String& output);

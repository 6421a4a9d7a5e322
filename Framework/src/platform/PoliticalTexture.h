#pragma once
// The political world picture of the globe view: a plate carrée map, 2048 x 1024, of
// the default world databases (land filled, coastlines and national borders stroked),
// drawn on first use and kept as a PNG file in the application's cache folder. A cache
// file that cannot be read, or is not of that size, is drawn again. Main thread only.
#include <string>

#include "EarthGLView.h"
#include "UTFString.h"

namespace Platform {

inline constexpr unsigned kPoliticalTextureWidth = 2048, kPoliticalTextureHeight = 1024;

// "EarthGLPoliticalTexture.png" in the application's cache folder.
std::string PoliticalTextureCachePath();

// The picture from the databases in the folder (its "Default" subfolder), north up,
// 8-bit RGB; empty when the folder holds no coastlines.
GlobeBitmap DrawPoliticalTexture(const UTF8String& databasesFolder);

// The cached picture, drawn from the local databases folder and stored when the cache
// has none. `drawn` tells whether it was drawn now. Empty when it cannot be drawn;
// a cache that cannot be written is reported and the picture still returned.
GlobeBitmap PoliticalTexture(bool* drawn = nullptr);

}  // namespace Platform

#pragma once
// A reader of the small subset of Illustrator files that the vector test item shows:
// numbers go on an operand stack, and the path operators m, l, c, S and s, the line
// width w, the CMYK stroke colour K and the "%%TileBox:" comment act on it. Every
// other token is skipped. Coordinates reach the port as they stand in the file.
//
// Errors are std::runtime_error: "AIParser cannot open file", "AIParser stack
// underflow", "AIParser did not find bounding box just before %%TileBox:" and
// kArtworkSizeError for a box that gives no usable image.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "Coordinates.h"
#include "UTFString.h"

class IGraphicsPort;

class AIParser {
 public:
  // The stack keeps this many of the latest numbers: more than any operator takes.
  static constexpr std::size_t kMaxStack = 1024;
  // Longer tokens are read to their end but keep only their first bytes.
  static constexpr std::size_t kMaxTokenBytes = 4096;

  explicit AIParser(const UTFString<UTF8StringTraits>& path);
  ~AIParser();
  AIParser(const AIParser&) = delete;
  AIParser& operator=(const AIParser&) = delete;

  // The next token into GetToken(); false when the file ends before one starts.
  bool NextToken();
  const std::string& GetToken() const { return fToken; }

  // Draws the file's paths into port and sets bounds: corner 0 (llx, ury), corner 1
  // (urx, lly) of the last "%%TileBox:". A box whose image size ArtworkPixelSize
  // refuses throws kArtworkSizeError.
  void Parse(Rect2& bounds, const std::shared_ptr<IGraphicsPort>& port);

  // The operand stack, oldest first.
  const std::deque<double>& GetStack() const { return fStack; }

 private:
  double Pop();

  std::FILE* fFile = nullptr;
  std::string fToken;
  std::deque<double> fStack;
};

inline constexpr const char* kArtworkSizeError = "AIParser bounding box is empty, not finite or too large";

// The image size of artwork with these bounds, one pixel per unit: the absolute
// width and height rounded to the nearest integer, halves to even. False when either
// is not finite, rounds to 0 or exceeds the special setting "map/max_linear_pixels".
bool ArtworkPixelSize(const Rect2& bounds, uint32_t& width, uint32_t& height);

// A number as "%lf" reads it in the C locale; false when no number starts the text.
bool ScanDouble(const char* text, double& value);

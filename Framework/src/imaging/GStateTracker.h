#pragma once
// A port that draws nothing and keeps the graphics state on a stack through
// save/restore and transparency groups, for composite ports to read.
#include <cstddef>
#include <utility>
#include <vector>

#include "IGraphicsPort.h"

class GStateTracker : public IGraphicsPort {
 public:
  struct GState {
    float fRed, fGreen, fBlue, fAlpha;
    float fLineWidth;
    float fFontSize;
    float fTracking;
    UTFString<UTF8StringTraits> fFontFace;
    std::vector<float> fDashes;
    float fDashOffset;
    GraphicsMatrix fMatrix;

    GState(float red, float green, float blue, float alpha, float lineWidth, float fontSize, float tracking,
           const UTFString<UTF8StringTraits>& fontFace, const std::vector<float>& dashes, float dashOffset,
           const GraphicsMatrix& matrix)
        : fRed(red), fGreen(green), fBlue(blue), fAlpha(alpha), fLineWidth(lineWidth), fFontSize(fontSize),
          fTracking(tracking), fFontFace(fontFace), fDashes(dashes), fDashOffset(dashOffset), fMatrix(matrix) {}

    // Opaque black, width 1, "Helvetica" at 10, no tracking, solid, identity.
    static GState Default();
    // Unequal to every real value: NaN everywhere, an empty face, a one-element NaN dash.
    static GState Uninitialized();
  };
  enum PushReason { kInitial = 0, kSave = 1, kTransparencyGroup = 2 };
  // The initial entry and 64 pushed ones.
  static constexpr std::size_t kMaxDepth = 65;

  explicit GStateTracker(const GState& initial);
  // Reports unbalanced saves and groups unless an exception is unwinding.
  ~GStateTracker() override;

  const GState& Current() const { return fStack.back().first; }
  std::size_t Depth() const { return fStack.size(); }
  // The saves still open, while no transparency group is.
  std::size_t OpenSaves() const { return fGroupAlphas.empty() ? fStack.size() - 1 : 0; }
  const std::vector<float>& OpenGroups() const { return fGroupAlphas; }

  // Throw what save (or begin_transparency_group), restore and end_transparency_group
  // would throw, without changing anything.
  void CheckPush() const;
  void CheckRestore() const;
  void CheckEndTransparencyGroup() const;

  void set_source_rgba(float red, float green, float blue, float alpha) override;
  void set_line_width(float width) override;
  void move_to(double, double) override {}
  void line_to(double, double) override {}
  void curve_to(double, double, double, double, double, double) override {}
  void stroke() override {}
  void transform(const GraphicsMatrix& m) override;
  void save() override;
  void restore() override;
  void begin_transparency_group(float alpha) override;
  void end_transparency_group() override;
  void show_text(double, double, const UTFString<UTF8StringTraits>&) override {}
  void set_font_face(const UTFString<UTF8StringTraits>& name) override;
  void set_font_size(float size) override;
  void set_tracking(float tracking) override;
  void set_dash(const std::vector<float>& dashes_points, float offset_points) override;
  void fill() override {}

 private:
  GState& Top() { return fStack.back().first; }

  std::vector<std::pair<GState, PushReason>> fStack;
  std::vector<float> fGroupAlphas;
  int fUncaught;
};

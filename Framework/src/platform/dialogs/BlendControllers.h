#pragma once
// The two dialogs over a pair of maps: the blend dialog (the weight P) and the
// export-animation-frames dialog. Their shared base shows both maps side by side and,
// under each, what differs between them: in red what prevents a sensible blend, then
// the other differences.
#include <memory>
#include <vector>

#include "AnalysisDialogs.h"
#include "DialogFrame.h"
#include "PreviewViews.h"
#include "UTFString.h"

class MapPageItem;

namespace Platform {

// A text view's attributed text, as runs of text with their colour.
struct TextRun {
  UTF8String text;
  bool red = false;
  bool operator==(const TextRun& other) const { return text.Units() == other.text.Units() && red == other.red; }
};
class DifferenceView {
 public:
  const std::vector<TextRun>& Runs() const { return fRuns; }
  void SetRuns(std::vector<TextRun> runs) { fRuns = std::move(runs); }
  // The whole text, without attributes.
  UTF8String Text() const;

 private:
  std::vector<TextRun> fRuns;
};

// Replaces the view's text: the problems, one a line, in red, and one more line break
// when there are any; then the differences, one a line, without attributes.
void UpdateDiffText(DifferenceView& view, const std::vector<UTF8String>& problems,
                    const std::vector<UTF8String>& differences);

class BlendControllerBase : public CoreUI::DialogController {
 public:
  // The two maps are the caller's (the first lies further left); either may be empty.
  BlendControllerBase(const char* nibName, const std::shared_ptr<MapPageItem>& firstMap,
                      const std::shared_ptr<MapPageItem>& secondMap);

  const PageItemPreviewView& LeftPreview() const { return leftPreview; }
  const PageItemPreviewView& RightPreview() const { return rightPreview; }
  const DifferenceView& LeftDifferences() const { return leftDifferences; }
  const DifferenceView& RightDifferences() const { return rightDifferences; }

  // Lists what differs at weight P: the first map's lists on the left, the second's on
  // the right. A failing analysis adds its text to both sides' problems.
  void UpdateDifferences(double p);

  // The previews' size, in points.
  static constexpr double kPreviewWidth = 240, kPreviewHeight = 160;

 protected:
  // The base's controls: both previews and difference views, OK and Cancel.
  void BuildBaseWindow();
  // Centres the window and gives each preview its map.
  void WindowDidLoad() override;

 private:
  const std::shared_ptr<MapPageItem>& firstMap;
  const std::shared_ptr<MapPageItem>& secondMap;
  PageItemPreviewView leftPreview{kPreviewWidth, kPreviewHeight}, rightPreview{kPreviewWidth, kPreviewHeight};
  DifferenceView leftDifferences, rightDifferences;
};

// "Blend": the weight P between 0 (the first map) and 1 (the second).
class BlendController : public BlendControllerBase {
 public:
  BlendController(const BlendDialogInput* input, BlendDialogOutput* output);

 protected:
  void BuildWindow() override;
  void WindowDidLoad() override;
  void OkPress() override;

 private:
  const BlendDialogInput* input;
  BlendDialogOutput* output;
  void* p = nullptr;
};

// "ExportAnimationFrames": the animation's parameters, checked in a fixed order at OK.
class ExportAnimationFramesController : public BlendControllerBase {
 public:
  ExportAnimationFramesController(const ExportAnimationFramesDialogInput* input,
                                  ExportAnimationFramesDialogInput* output);

 protected:
  void BuildWindow() override;
  void WindowDidLoad() override;
  void ControlTextDidChange(void* control) override;
  void OkPress() override;

 private:
  void OutputPress();
  void CenterMapsPress();
  void AlignCoordinatePress();
  // The first failing check's message and its field (null when no single field is at
  // fault), empty when all pass; declined when the folder question was answered No.
  UTF8String Check(bool& declined, void*& field);

  const ExportAnimationFramesDialogInput* input;
  ExportAnimationFramesDialogInput* output;
  void *startP = nullptr, *endP = nullptr, *numberOfFrames = nullptr, *resolution = nullptr,
       *resolutionUnitOfMeasure = nullptr, *outputFolder = nullptr, *alignLatitude = nullptr,
       *alignLongitude = nullptr;
  void* lastP = nullptr;  // of startP and endP, the one typed last
};

}  // namespace Platform

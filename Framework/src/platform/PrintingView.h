#pragma once
// The view the print command hands to the print operation: as large as the document's
// page, flipped like document space. Given a document it collects the document's
// output parts once; for each sheet it replays the vector parts that meet the sheet
// through the printing port and draws each raster part from only the pixels under the
// sheet. The print operation cuts the view into sheets and writes one PDF page each.
// Main thread only.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "DocumentOutput.h"
#include "GraphicsMatrix.h"
#include "PrintSettings.h"

namespace Platform {

class MyDocument;

class PrintingView {
 public:
  explicit PrintingView(const PrintRect& frame);
  PrintingView(const PrintingView&) = delete;
  PrintingView& operator=(const PrintingView&) = delete;

  // Takes the document's page size as the view's size (0.0001 point short of the page
  // each way) and records its output parts. False after an error (posted).
  bool SetDocument(MyDocument* document);
  // The same for a model without a document.
  bool SetModel(const std::shared_ptr<Model>& model);
  static constexpr bool IsFlipped() { return true; }
  const PrintRect& Frame() const { return fFrame; }
  const PrintRect& Bounds() const { return fBounds; }
  const std::vector<DocumentOutput::RecordedPart>& Parts() const { return fParts; }

  // Draws what lies in the dirty rectangle (view coordinates) into the current native
  // context (a cairo_t* set up for view coordinates). An error is posted and the rest
  // of the rectangle stays blank.
  void DrawRect(const PrintRect& dirty);
  // Whether each vector part the last DrawRect replayed went through a port with the
  // text-flip flag: set when the part's matrix keeps the view's y-down direction, so
  // that text stays upright whichever way the artwork's y runs.
  const std::vector<bool>& LastReplayFlips() const { return fReplayFlips; }

 private:
  void DrawVector(const DocumentOutput::RecordedPart& part, const Vector2& p, const Vector2& q);
  void DrawRaster(const DocumentOutput::RecordedPart& part, const Vector2& p, const Vector2& q,
                  const PrintRect& visible);

  PrintRect fFrame, fBounds;
  std::shared_ptr<Model> fModel;
  GraphicsMatrix fDocumentToView;
  std::vector<DocumentOutput::RecordedPart> fParts;
  std::vector<bool> fReplayFlips;
};

// The platform's print operation with automatic pagination: the view is cut into
// sheets of the printable area (the paper less the margins, in view units through the
// scaling factor), row by row from the top left.
class PrintOperation {
 public:
  PrintOperation(PrintingView& view, const PrintSettings& settings) : fView(view), fSettings(settings) {}

  // The view rectangle each sheet shows, in printing order.
  std::vector<PrintRect> Sheets() const;
  // Draws every sheet into its own page of a cairo PDF surface, written to path
  // through a temporary beside it; the file at path is untouched on failure.
  void RunToPDF(const std::string& path) const;
  // One sheet into a context whose user space is the sheet in points, y down.
  void DrawSheet(cairo_t* context, const PrintRect& sheet) const;

 private:
  PrintingView& fView;
  PrintSettings fSettings;
};

}  // namespace Platform

/*
 * Collects a document's output once as a list of parts, then paints from that list for each sheet
 * of a paginated PDF. SetModel sets the view's size and fills the list, and has to succeed before
 * there is anything to draw. RunToPDF takes the sheet rectangles from Sheets, and DrawSheet maps
 * each one onto paper, makes its cairo context the current one and calls DrawRect. DrawRect sends
 * vector parts to a replay and raster parts to a pixel copy, and both look the context up instead
 * of receiving it.
 */
#include "PrintingView.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "CairoGraphicsPort.h"
#include "CocoaGraphicsPort.h"
#include "UIDrawing.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "Model.h"
#include "MyDocument.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PostedFailures.h"
#include "ReplacingFile.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace Platform {

namespace {

// The rectangle with non-negative sizes covering the same area.
PrintRect Standardized(const Vector2& p, const Vector2& q) {
  return PrintRect{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
}

// The negated test counts a NaN size as empty too.
bool IsEmpty(const PrintRect& r) { return !(r.width > 0 && r.height > 0); }

PrintRect Intersection(const PrintRect& a, const PrintRect& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch do not meet: 0..10 and 10..20 give x0 = x1 = 10 and the zero
  // rectangle, which IsEmpty rejects.
  if (!(x1 > x0 && y1 > y0)) return PrintRect{};
  return PrintRect{x0, y0, x1 - x0, y1 - y0};
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// More sheets than anyone prints: a page of that size is a mistake in the settings.
constexpr double kMaxSheets = 10000;

}  // namespace

PrintingView::PrintingView(const PrintRect& frame) : fFrame(frame), fBounds{0, 0, frame.width, frame.height} {}

bool PrintingView::SetDocument(MyDocument* document) {
  return SetModel(document ? document->GetModel() : nullptr);
}

bool PrintingView::SetModel(const std::shared_ptr<Model>& model) {
  fModel = model;
  // Cleared before the null check, so that parts of an earlier model are not drawn for an absent
  // one.
  fParts.clear();
  if (!fModel) return false;  // a document without content prints nothing
  return ErrorMessages::Pending::PostFailuresOf([&] {
    const auto root = std::dynamic_pointer_cast<IVrmDocument>(fModel->GetRootObject());
    if (!root) throw std::logic_error("The document has no page.");
    const Vector2 size = root->GetSize();
    // The small shortfall keeps rounding from adding a sheet in Sheets. With sheets 499.99999
    // wide, a 1000-point page would need ceil(2.00000004) = 3 columns; at 999.9999 it needs 2.
    fFrame = fBounds = PrintRect{0, 0, size.x - 0.0001, size.y - 0.0001};
    // Unit square onto unit square is the identity: document and view coordinates coincide.
    fDocumentToView = GraphicsMatrix(Rect2(0, 0, 1, 1), Rect2(0, 0, 1, 1));
    DocumentOutput::RecordingReceiver receiver(&fParts);
    DocumentOutput::Driver{fModel, false, {}}.Output(&receiver);
  });
}

void PrintingView::DrawRect(const PrintRect& dirty) {
  // Cleared before the early return, so that the flags describe this call even when there is
  // nothing to draw.
  fReplayFlips.clear();
  if (fParts.empty()) return;
  ErrorMessages::Pending::PostFailuresOf([&] {
    for (const DocumentOutput::RecordedPart& part : fParts) {
      const Vector2 p = fDocumentToView.Apply(part.rectangle.Corner0());
      const Vector2 q = fDocumentToView.Apply(part.rectangle.Corner1());
      const PrintRect visible = Intersection(Standardized(p, q), dirty);
      if (IsEmpty(visible)) continue;
      // A vector part is replayed whole even if only a corner of it is visible, so cutting it at
      // the sheet's edge is left to the clip DrawSheet sets. A raster part is handed the visible
      // area and reads little more than that.
      if (part.vector)
        DrawVector(part, p, q);
      else if (part.image)
        DrawRaster(part, p, q, visible);
    }
  });
}

void PrintingView::DrawVector(const DocumentOutput::RecordedPart& part, const Vector2& p, const Vector2& q) {
  const AnchoredDisplayList& list = *part.vector;
  const Vector2 anchor = list.GetOpposite() - list.GetOrigin();
  // Maps the list's box, moved to start at zero, onto p..q; the replay below subtracts the origin
  // to match. A list from (10,20) to (110,70) placed on (0,0)..(200,100) has anchor (100,50) and
  // scale 2, so its point (60,45) becomes (50,25) and lands on (100,50).
  const GraphicsMatrix m(Rect2(0, 0, anchor.x, anchor.y), Rect2(p, q));
  // The port's flag says that its whole transformation, the view's own flip included,
  // turns y down from the platform's y-up convention: its text is then drawn upright.
  const bool flip = IsFlipped() != (m.GetScaleY() < 0);
  fReplayFlips.push_back(flip);
  const auto port = std::make_shared<CocoaGraphicsPort>(flip);
  // The placement is kept in a context state the port does not count, so that a list
  // nests saves and groups as deep as it may when it is read.
  cairo_t* cr = static_cast<cairo_t*>(CoreUI::CurrentNativeContext());
  if (cr) cairo_save(cr);
  port->transform(m);
  OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list.GetList(), port, -list.GetOrigin());
  // Saves a list leaves open are closed, so that the context's states pair up.
  while (port->Tracker().OpenSaves() > 0) port->restore();
  if (cr) cairo_restore(cr);
}

void PrintingView::DrawRaster(const DocumentOutput::RecordedPart& part, const Vector2& p, const Vector2& q,
                              const PrintRect& visible) {
  cairo_t* cr = static_cast<cairo_t*>(CoreUI::CurrentNativeContext());
  if (!cr) return;
  const std::shared_ptr<const ITiledImage>& image = part.image;
  const double W = image->GetPixelsWide(), H = image->GetPixelsHigh();
  // From view to image pixels; inv goes back. For 400 pixels across 100 points, a visible x of
  // 10.1 to 20.1 becomes 40.4 to 80.4, widened below to the whole pixels 40 to 81, which is 41
  // columns.
  const GraphicsMatrix m(Rect2(p, q), Rect2(0, 0, W, H));
  const GraphicsMatrix inv = !m;
  const Vector2 c0 = m.Apply(Vector2(visible.x, visible.y));
  const Vector2 c1 = m.Apply(Vector2(visible.x + visible.width, visible.y + visible.height));
  if (!(c0.x < c1.x && c0.y < c1.y)) return;
  // Whole pixels under the area, clipped to the image.
  const double px0 = std::max(0.0, std::floor(c0.x)), px1 = std::min(W, std::ceil(c1.x));
  const double py0 = std::max(0.0, std::floor(c0.y)), py1 = std::min(H, std::ceil(c1.y));
  if (!(px1 > px0 && py1 > py0)) return;
  const unsigned w = unsigned(px1 - px0), h = unsigned(py1 - py0);
  // The product is taken in 64 bits: 65536 x 65536 x 4 would wrap to 0 in 32 bits and pass the
  // limit.
  if (uint64_t(w) * h * 4 > CoreUI::kMaxBitmapBytes) throw std::bad_alloc();
  SurfacePointer bitmap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h)));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  // Cairo asks for a flush before its pixels are written directly and for mark_dirty afterwards;
  // without them it may work from stale content.
  cairo_surface_flush(bitmap.get());
  TiledImageUtils::GetRectForCairo(image, unsigned(px0), unsigned(py0), w, h,
                                   cairo_image_surface_get_data(bitmap.get()),
                                   cairo_image_surface_get_stride(bitmap.get()));
  cairo_surface_mark_dirty(bitmap.get());

  // The bitmap is placed by its whole-pixel edges, not by the visible rectangle, so neighbouring
  // sheets share one pixel grid. In the example above it spans 10 to 20.25, a scale of 10.25 / 41
  // = 0.25 point per pixel.
  const Vector2 d0 = inv.Apply(Vector2(px0, py0)), d1 = inv.Apply(Vector2(px1, py1));
  cairo_save(cr);
  cairo_translate(cr, d0.x, d0.y);
  cairo_scale(cr, (d1.x - d0.x) / w, (d1.y - d0.y) / h);
  // Set after the translation and scaling, because a cairo source is fixed to the user space in
  // force when it is set.
  cairo_set_source_surface(cr, bitmap.get(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

std::vector<PrintRect> PrintOperation::Sheets() const {
  const double factor = fSettings.Factor();
  const double across = (fSettings.paperSize.x - fSettings.leftMargin - fSettings.rightMargin) * factor;
  const double down = (fSettings.paperSize.y - fSettings.topMargin - fSettings.bottomMargin) * factor;
  // Tested before the divisions below: margins as wide as the paper leave no area, and a tiny
  // scaling factor can make the area infinite.
  if (!(across > 0 && down > 0) || !std::isfinite(across) || !std::isfinite(down))
    throw Formatting::Exception(UTF8String("The page setup leaves nothing to print on."));
  const PrintRect& bounds = fView.Bounds();
  // At least one sheet comes out, even for a view without area.
  const double columns = std::max(1.0, std::ceil(bounds.width / across));
  const double rows = std::max(1.0, std::ceil(bounds.height / down));
  // Compared as doubles, before the casts to int, so a huge count cannot overflow; the negated
  // form also refuses NaN.
  if (!(columns * rows <= kMaxSheets))
    throw Formatting::Exception(UTF8String("The document would print on more than ^1 sheets."),
                                UTF8String(std::to_string(int(kMaxSheets))));
  std::vector<PrintRect> sheets;
  for (int row = 0; row < int(rows); ++row)
    for (int column = 0; column < int(columns); ++column) {
      const double x = bounds.x + column * across, y = bounds.y + row * down;
      sheets.push_back(PrintRect{x, y, std::max(0.0, std::min(across, bounds.x + bounds.width - x)),
                                 std::max(0.0, std::min(down, bounds.y + bounds.height - y))});
    }
  return sheets;
}

void PrintOperation::DrawSheet(cairo_t* context, const PrintRect& sheet) const {
  const double scale = 1 / fSettings.Factor();
  cairo_save(context);
  // Cairo applies these to a point in reverse order: sheet origin, scale, margin. At 50 % on the
  // sheet starting at 1118.55, view x 1218.55 becomes 100, then 50, then 68 with the 18-point
  // margin.
  cairo_translate(context, fSettings.leftMargin, fSettings.topMargin);
  cairo_scale(context, scale, scale);
  cairo_translate(context, -sheet.x, -sheet.y);
  cairo_rectangle(context, sheet.x, sheet.y, sheet.width, sheet.height);
  cairo_clip(context);
  {
    // DrawVector and DrawRaster find the context through this scope, which has to end before the
    // context's state is restored.
    CoreUI::CurrentGraphicsPortScope scope(nullptr, context);
    fView.DrawRect(sheet);
  }
  cairo_restore(context);
}

void PrintOperation::RunToPDF(const std::string& path) const {
  // Computed before the file is opened, so that an unusable page setup throws without creating
  // anything.
  const std::vector<PrintRect> sheets = Sheets();
  FileFailures::Writing(path, [&](const FileFailures::WriteWatch& watch) {
    File::ReplacingFile out{UTF8String(path)};
    {
      SurfacePointer surface(cairo_pdf_surface_create_for_stream(&CairoWriteToFileAccess, out.GetFile().get(),
                                                                 fSettings.paperSize.x, fSettings.paperSize.y));
      for (const PrintRect& sheet : sheets) {
        cairo_t* context = cairo_create(surface.get());
        DrawSheet(context, sheet);
        cairo_show_page(context);
        cairo_destroy(context);
      }
      // Finishing writes out the rest of the PDF, so only the status read after it covers every
      // write. A failure throws past Commit, and the surface is gone before Commit runs.
      cairo_surface_finish(surface.get());
      const cairo_status_t status = cairo_surface_status(surface.get());
      if (status != CAIRO_STATUS_SUCCESS)
        throw Formatting::Exception(watch.CollectedOr(cairo_status_to_string(status)));
    }
    out.Commit();
  });
}

}  // namespace Platform

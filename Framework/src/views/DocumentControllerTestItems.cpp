// The developer's test page: three coloured squares and a font sample, laid out once
// with each of the text item's two layout operations.
#include <cmath>

#include "DBSegmentPageItem.h"
#include "DocumentController.h"
#include "Formatting.h"
#include "Model.h"
#include "TextPageItem.h"
#include "VrmDocument.h"

namespace {

// There are 72 points to the inch and 25.4 millimetres to the inch, so Millimetres(100) is about
// 283.46 points.
constexpr double kPointsPerMillimetre = 72 / 25.4;
constexpr double Millimetres(double mm) { return mm * kPointsPerMillimetre; }

constexpr uint32_t kAppendIndex = ModelObject::kAppend;  // behind every existing child

// The colour is written as 0xRRGGBB, and every square has a side of 72 points, one inch.
struct TestSquare {
  uint32_t colour;
  double x, y;  // the corner nearest the origin
};
// The third corner is 283.46 - 72 = 211.46 points on both axes, so the far corner of that square
// falls at 100 mm.
const TestSquare kSquares[] = {
    {0xFF0000, 0, 0},
    {0x00FF00, 0, Millimetres(40)},
    {0x0000FF, Millimetres(100) - 72, Millimetres(100) - 72},
};

// A row has no x: the column that places it supplies one, so both columns show the same texts at
// the same heights.
struct TestTextRow {
  const char* text;
  double size, tracking, y;
};
const TestTextRow kTextRows[] = {
    {"Little Johnny was bold", 12, 0, Millimetres(100)},
    {"he didn't do as told", 24, 0, Millimetres(110)},
    {"drank what he took for H2O", 36, 0, Millimetres(120)},
    {"it was H2SO4", 108, 0, Millimetres(140)},
    {"A quick brown fox jumped over a dog (0)", 18, 0, Millimetres(200)},
    {"the lazy one slept all the day (1)", 18, 1, Millimetres(210)},
    {"and dreamt of what it's chasing in a fog (6)", 18, 6, Millimetres(220)},
    {"while the fox ran far off and away (-2)", 18, -2, Millimetres(230)},
    {"T(72)", 72, 72, Millimetres(240)},
};

// The current value unless it is below the minimum; a value that is not a number stays.
double AtLeast(double value, double minimum) { return value < minimum ? minimum : value; }

// A null from CreateObject and an object of another class both end in the exception. It is thrown
// inside the command's work, so the items already placed are rolled back with it.
template <class Item>
std::shared_ptr<Item> NewItem(const std::shared_ptr<Model>& model, const char* classID) {
  std::shared_ptr<Item> item = std::dynamic_pointer_cast<Item>(ModelObject::CreateObject(model, ClassID(classID)));
  if (!item) throw Formatting::Exception(UTF8String("Cannot construct class ^1."), UTF8String(classID));
  return item;
}

}  // namespace

bool DocumentController::DoPlaceTestPageItems() {
  return Do([&] {
    const std::shared_ptr<Model> model = GetModel();
    const UTF8String font("ArialMT");
    const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
    if (!document) throw Formatting::Exception("The document has no page.");
    const Vector2 size = document->GetSize();
    // Each side is raised on its own and never lowered: a page of 500 x 700 becomes 600 x 700.
    document->SetSize(Vector2(AtLeast(size.x, 600), AtLeast(size.y, 400)));
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();

    for (const TestSquare& square : kSquares) {
      const std::shared_ptr<ColoredPoly> poly = NewItem<ColoredPoly>(model, "CPoly");
      poly->SetColor(square.colour);
      // The corners follow the outline in turn; exchanging two neighbours would make the edges
      // cross.
      poly->AddPoint(Vector2(square.x, square.y));
      poly->AddPoint(Vector2(square.x, square.y + 72));
      poly->AddPoint(Vector2(square.x + 72, square.y + 72));
      poly->AddPoint(Vector2(square.x + 72, square.y));
      poly->MoveObjectInto(group, kAppendIndex);
    }

    // The first pass uses SetText at 10 mm, the second SetTextFlippedCoordinateSystem at 300 mm,
    // about 28.35 and 850.39 points.
    for (const bool flipped : {false, true}) {
      const double x = Millimetres(flipped ? 300 : 10);
      for (const TestTextRow& row : kTextRows) {
        const std::shared_ptr<TextPageItem> text = NewItem<TextPageItem>(model, "TextPageItem");
        if (flipped)
          text->SetTextFlippedCoordinateSystem(UTF8String(row.text), font, row.size, row.tracking);
        else
          text->SetText(UTF8String(row.text), font, row.size, row.tracking);
        text->Translate(Vector2(x, row.y));
        // Each append goes behind the one before, so the squares stay in front of the texts.
        text->MoveObjectInto(group, kAppendIndex);
      }
    }
  });
}

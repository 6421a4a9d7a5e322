#pragma once
// Automatic test runs: one document filled with a test map of every catalogued
// projection, one map per heartbeat tick while nothing renders, laid out in labelled
// rows. At most one run exists; its state is process-wide. Main thread only, apart
// from GetUniqueProjectionNames.
#include <memory>
#include <vector>

#include "UTFString.h"

class Model;

namespace AutoTest {

// Map kinds of a run's mode.
enum : unsigned { kReprojectionMaps = 1, kDistortionMaps = 2 };

// Asks for the run's settings in the "AutoTest" dialog; after OK arms a run on the
// document (ending any earlier one). Cancel changes nothing.
void Start(const std::shared_ptr<Model>& model, unsigned mode);
// Whether the dialog's field of that title reads the text; a text it cannot read
// gives the field's default.
bool FieldReads(const UTF8String& title, const UTF8String& text);
// Advances an armed run by at most one map; catches everything itself.
void Heartbeat();
// Ends the run when its target is the model, and cancels the model's rendering.
void Stop(const std::shared_ptr<Model>& model);
// True when no run is armed.
bool Finished();

// The end of a row: its maps centred on the row's height, then labelled.
void AdjustHeights(const std::shared_ptr<Model>& model);
void PlaceProjectionNames(const std::shared_ptr<Model>& model);

// The full names in catalogue order, one per synonym group, leaving out the groups of
// the excluded names. Safe on any thread: it builds its own catalogue.
void GetUniqueProjectionNames(std::vector<UTF8String>& out);
void Exclude(const UTF8String& name);

}  // namespace AutoTest

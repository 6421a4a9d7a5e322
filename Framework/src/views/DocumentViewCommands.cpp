/*
 * Runs the document view's commands on a document file: it opens the file, waits for the maps,
 * selects items, runs one view action and saves only when the result calls for it. Most commands
 * hand their refusal text, their way of selecting and two view members to the exported
 * RunViewAction, which owns that order of steps. Status 0 means done or nothing to do, 1 a failure
 * or a cancelled dialog, 2 a refused selection or value. Messages go to the pending error
 * messages, whose state is also read back to tell a refusal from success. View draws the page into
 * a PNG instead, and NewMapDefaults opens no document.
 */
#include "DocumentViewCommands.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Churn.h"
#include "ErrorMessages.h"
#include "File.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "MapSettings.h"
#include "ModelTransaction.h"
#include "NewMapPreferencesUI.h"
#include "OffscreenDocumentView.h"
#include "PageItemDrawOrder.h"
#include "PersistIOStream.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentPersist.h"
#include "VrmDocumentView.h"

namespace DocumentCommands {

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// A missing file is tested first so that it gets its own message. Callers turn a null result into
// status 1 and add no message.
std::shared_ptr<Model> Open(const UTF8String& path) {
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    return nullptr;
  }
  return VrmDocumentUtils::ReconstituteDocumentFromFile(path);
}

}  // namespace

// Indices count from 0 in drawing order. Without a selection, out is replaced by all items;
// otherwise items are appended in the order given, and a repeated index appends its item twice.
// With three items, {2, 0} gives the third and then the first, while {0, 3} posts a message about
// 3 and returns false with the first item already in out.
bool ChosenItems(const std::shared_ptr<Model>& model, const ItemIndices& select, Objects& out) {
  Objects all;
  PageItemDrawOrder order(model);
  while (const std::shared_ptr<ModelObject> object = order.NextObject()) all.push_back(object);
  if (select.empty()) {
    out = all;
    return true;
  }
  for (unsigned index : select) {
    if (index >= all.size()) {
      ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no page item ^1 in the document."),
                                                          Formatting::StringPrintf("%u", index)));
      return false;
    }
    out.push_back(all[index]);
  }
  return true;
}

namespace {

// The document as a save writes its object tree, without layer images and rendering
// state: equal for two states of a document that hold the same content.
std::string ContentBytes(const std::shared_ptr<Model>& model) {
  PersistMemIOBuffer buffer;
  {
    // The inner block ends the stream before its buffer is read, so whatever the stream writes as
    // it closes is part of the bytes.
    PersistMemOStream os(buffer);
    // Set before anything is written. Otherwise a map that was merely drawn again could make two
    // equal documents compare as different.
    os.SetPolicy(kContentOnlyPolicy, "true");
    VrmDocumentUtils::DeepPersistObject(os, model->GetRootObject());
  }
  return std::string(buffer.fBuffer.begin(), buffer.fBuffer.end());
}

}  // namespace

// The order matters: the maps are complete before the first snapshot, the selection is made before
// enabled is asked, and the file is saved only after the edited document has rendered again. The
// refusal text is read after choose has run, so choose may still alter it.
int RunViewAction(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor,
                  const char* refusal, const std::function<void(VrmDocumentView&, Objects&)>& choose,
                  bool (VrmDocumentView::*enabled)() const, const std::function<void(VrmDocumentView&)>& action,
                  const UnchangedTest& unchanged) {
  // Read before the document opens, so the mark given to the job lies ahead of any message that
  // opening posts.
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  const std::shared_ptr<Model> model = Open(path);
  if (!model) return 1;
  Objects items;
  if (!ChosenItems(model, select, items)) return 2;
  JobRenderings job(model, path, mark);
  // The items are complete before the action looks at them. A map that fails as the
  // document opens is judged at the job's end, its error waiting for the job's line;
  // under an output's scope it fails that output's write.
  {
    const bool output = FileFailures::OutputScope::Live();
    job.Hold();
    if (!MapPageItemWait::UntilMapsRender(model, runMainLoopFor)) return output ? 1 : job.Fail();
    job.Opened();
  }
  std::string before;
  try {
    // Taken after the maps have rendered and before the view exists, so that nothing done while
    // opening counts as the action's change.
    before = ContentBytes(model);
    VrmDocumentView view(model, nullptr);
    choose(view, items);
    // The view judges its current selection, so this must follow choose. A refusal leaves before
    // the action runs and before anything is saved.
    if (!(view.*enabled)()) {
      PostSelectionRefusal(select, refusal);
      return 2;
    }
    action(view);
  } catch (const cancel_exception&) {
    // A cancelled dialog answers 1 without a message. This handler stands before the general one,
    // which would post the exception.
    return 1;
  } catch (const std::exception& e) {  // as the window's view posts what an action lets through
    ErrorMessages::Pending::PostException(e);
    return 1;
  }
  // A dialog confirmed as it opened may still have applied its values: the file stays.
  const bool edited = model->GetTransactionManager()->CanUndo() && !(unchanged && unchanged());
  // An undo step shows that a transaction ran, not that it left a different document. A dialog
  // confirmed with the values it opened with can give edited true but equal bytes, so content is
  // false. The second snapshot is made only when there was an edit.
  const bool content = edited && ContentBytes(model) != before;
  // A run that changes nothing answers; the failure of a map as it opened is said once,
  // as an error, when the job ends.
  if (!content && !(edited && job.Started())) return job.PostedSinceOpened() ? 1 : 0;
  // What the action drew must draw: else the document stays as it was.
  job.Hold();
  // Waiting again lets the maps finish after the edit; a failure here returns before Save, so the
  // file keeps its earlier content.
  if (!MapPageItemWait::UntilMapsRender(model, runMainLoopFor) || job.Failed()) return job.Fail();
  // Drawn again as it was, a map is saved only when it had failed before.
  if (!content && !job.Recovered()) return 0;
  return job.Save(path) ? 0 : 1;
}

void SelectChosen(VrmDocumentView& view, Objects& items) { view.Select(items); }

// For the indices 0 and 3 the second text begins with "--select 0,3: ", and with no indices it
// begins with "every item, without --select: ", each followed by the refusal. An empty refusal
// posts nothing, which serves a caller that has already named the fault or has no selection to
// blame.
void PostSelectionRefusal(const ItemIndices& select, const char* refusal) {
  std::string chosen;
  for (unsigned index : select) chosen += (chosen.empty() ? "" : ",") + std::to_string(index);
  const UTF8String text(refusal);
  if (text.empty()) return;
  ErrorMessages::Pending::PostShownAs(
      text, UTF8String((select.empty() ? std::string("every item, without --select") : "--select " + chosen) + ": " +
                       text.Units()));
}

namespace {

// Lets a command pass a plain view member as its action. It gives no unchanged test, so whether
// the document was edited rests on the undo state alone.
int RunViewAction(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor,
                  const char* refusal, const std::function<void(VrmDocumentView&, Objects&)>& choose,
                  bool (VrmDocumentView::*enabled)() const, void (VrmDocumentView::*action)()) {
  // Inside the unnamed namespace the plain name finds this overload first, so the call names
  // DocumentCommands to reach the exported function.
  return DocumentCommands::RunViewAction(path, select, runMainLoopFor, refusal, choose, enabled,
                       std::function<void(VrmDocumentView&)>([action](VrmDocumentView& view) { (view.*action)(); }));
}

// The chosen items, or without a selection the first item in drawing order that fits.
void SelectFirstUnlessChosen(const ItemIndices& select, VrmDocumentView& view, Objects& items,
                             const std::function<bool(const std::shared_ptr<ModelObject>&)>& fits) {
  // Without a selection, items holds the whole document in drawing order. For a text, a map and
  // another map, a test for maps selects just the first map, which suits a command that needs
  // exactly one item.
  if (select.empty()) {
    for (const std::shared_ptr<ModelObject>& item : items)
      if (fits(item)) {
        view.Select(item);
        return;
      }
  }
  // Also reached when nothing was chosen and no item fits. All items are then selected, and the
  // command's enabled test decides.
  view.Select(items);
}

}  // namespace

int ResetProjection(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(path, select, runMainLoopFor, "Reset Projection needs at least one selected map.", &SelectChosen,
                       &VrmDocumentView::CanResetProjectionAction, &VrmDocumentView::ResetProjectionAction);
}

int PlacedImageResolution(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(
      path, select, runMainLoopFor, "Placed Image Resolution needs exactly one selected placed image.",
      [&select](VrmDocumentView& view, Objects& items) {
        SelectFirstUnlessChosen(select, view, items, [](const std::shared_ptr<ModelObject>& item) {
          // Compares the class ID itself, so an item of any other class is passed over.
          return item->GetClassID() == ClassID("PImage");
        });
      },
      &VrmDocumentView::CanSetPlacedImageResolutionAction, &VrmDocumentView::SetPlacedImageResolutionAction);
}

namespace {

// Both the name test and MapSetting read this table, so a new row is enough to make a command
// known and runnable. The refusal is posted when the row's enabled member answers false for the
// selection.
const struct {
  const char* name;
  const char* refusal;
  bool (VrmDocumentView::*enabled)() const;
  void (VrmDocumentView::*action)();
} kMapSettingCommands[] = {
    {"boundaries", "Boundaries needs exactly one selected map.", &VrmDocumentView::CanBoundariesAction,
     &VrmDocumentView::BoundariesAction},
    {"graticule", "Graticule needs at least one selected map.", &VrmDocumentView::CanGraticuleAction,
     &VrmDocumentView::GraticuleAction},
    {"line-styles", "Line Styles needs exactly one selected map.", &VrmDocumentView::CanLineStylesAction,
     &VrmDocumentView::LineStylesAction},
    {"datum", "Datum needs at least one selected map.", &VrmDocumentView::CanDatumAction,
     &VrmDocumentView::DatumAction},
    {"databases", "Databases needs at least one selected map.", &VrmDocumentView::CanDatabasesAction,
     &VrmDocumentView::DatabasesAction},
    {"nominal-scale", "Nominal Scale needs exactly one selected map.", &VrmDocumentView::CanNominalScaleAction,
     &VrmDocumentView::NominalScaleAction},
    {"map-size", "Map Size needs exactly one selected map.", &VrmDocumentView::CanMapSizeAction,
     &VrmDocumentView::MapSizeAction},
    {"stretch-factor", "Stretch Factor needs exactly one selected map.", &VrmDocumentView::CanStretchFactorAction,
     &VrmDocumentView::StretchFactorAction},
    {"project-point", "Project Point needs exactly one selected map.", &VrmDocumentView::CanProjectPointAction,
     &VrmDocumentView::ProjectPointAction},
    {"undistorted-location", "Undistorted Location needs exactly one selected map.",
     &VrmDocumentView::CanUndistortedLocationAction, &VrmDocumentView::UndistortedLocationAction},
    {"projection-center", "Projection Center needs exactly one selected map.",
     &VrmDocumentView::CanProjectionCenterAction, &VrmDocumentView::ProjectionCenterAction},
};

}  // namespace

bool IsMapSettingCommand(const char* name) {
  for (const auto& entry : kMapSettingCommands)
    if (UTF8String(entry.name) == UTF8String(name)) return true;
  return false;
}

// With no indices every item is selected, and the row's enabled member decides whether that will
// do. The optional unchanged test can declare a run without effect even though an undo step
// exists. An unknown name answers 1 without a message, so IsMapSettingCommand is the way to tell
// it from a failed run.
int MapSetting(const char* name, const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor,
               const UnchangedTest& unchanged) {
  for (const auto& entry : kMapSettingCommands)
    if (UTF8String(entry.name) == UTF8String(name)) {
      const auto action = entry.action;
      return DocumentCommands::RunViewAction(path, select, runMainLoopFor, entry.refusal, &SelectChosen, entry.enabled,
                                             [action](VrmDocumentView& view) { (view.*action)(); }, unchanged);
    }
  return 1;
}

// The from index counts over the whole document in drawing order, whatever select holds, so the
// source need not be among the chosen items.
int PasteAttributes(const UTF8String& path, unsigned from, const ItemIndices& select,
                    const MainLoopStep& runMainLoopFor) {
  // An item that is no map to copy from is the value at fault: it is named in place of
  // the selection, whose refusal is then emptied.
  char refusal[] = "Paste Attributes needs a map to copy from and at least one selected map.";
  return RunViewAction(
      path, select, runMainLoopFor, refusal,
      [from, &refusal](VrmDocumentView& view, Objects& items) {
        // The items handed in may be only the chosen ones, so the full list is gathered again for
        // from to index.
        Objects all;
        PageItemDrawOrder order(view.GetModel());
        while (const std::shared_ptr<ModelObject> object = order.NextObject()) all.push_back(object);
        if (from < all.size()) view.Select(all[from]);
        // The source is selected first because the copy test looks at the selection. With four
        // items, from 4 is already out of range and fails here without a selection.
        if (from >= all.size() || !view.CanCopyAttributesAction()) {
          view.DeselectAll();  // nothing to paste onto
          const UTF8String text(refusal);
          ErrorMessages::Pending::PostShownAs(text, UTF8String("--from " + std::to_string(from) + ": " + text.Units()));
          // RunViewAction reads this same array later. Emptied, it posts no second message about
          // the selection, while the status remains 2.
          refusal[0] = '\0';
          return;
        }
        // The copy needs the source as the selection. It is deselected afterwards so that it
        // receives the paste only if it is also among the items.
        view.CopyAttributesAction();
        view.DeselectAll();
        view.Select(items);
      },
      &VrmDocumentView::CanPasteAttributesAction, &VrmDocumentView::PasteAttributesAction);
}

namespace {

// These commands take neither a view nor a document, so a row holds only a name and a function.
// IsNewMapDefaultsCommand and NewMapDefaults share the table.
const struct {
  const char* name;
  void (*command)();
} kNewMapDefaultsCommands[] = {
    {"new-map-databases", &NewMapPreferencesUI::NewMapDatabasesAction},
    {"new-map-graticule", &NewMapPreferencesUI::NewMapGraticuleAction},
    {"new-map-line-styles", &NewMapPreferencesUI::NewMapLineStylesAction},
    {"reset-new-map-databases", &NewMapPreferencesUI::ResetNewMapDatabasesAction},
    {"reset-new-map-graticule", &NewMapPreferencesUI::ResetNewMapGraticuleAction},
    {"reset-new-map-line-styles", &NewMapPreferencesUI::ResetNewMapLineStylesAction},
};

}  // namespace

bool IsNewMapDefaultsCommand(const char* name) {
  for (const auto& entry : kNewMapDefaultsCommands)
    if (UTF8String(entry.name) == UTF8String(name)) return true;
  return false;
}

// Follows the same rule for exceptions as RunViewAction: a cancel answers 1 silently, and other
// standard exceptions are posted and answer 1. An unknown name also answers 1, without a message.
int NewMapDefaults(const char* name) {
  for (const auto& entry : kNewMapDefaultsCommands)
    if (UTF8String(entry.name) == UTF8String(name)) {
      try {
        entry.command();
      } catch (const cancel_exception&) {
        return 1;
      } catch (const std::exception& e) {
        ErrorMessages::Pending::PostException(e);
        return 1;
      }
      return 0;
    }
  return 1;
}

// The zoom is checked before the document is opened, so a bad value costs no rendering. The
// document is only drawn here and is not saved.
int View(const UTF8String& path, const UTF8String& out, double zoom, const MainLoopStep& runMainLoopFor) {
  if (!VrmDocumentView::IsZoomStep(zoom)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("^1 is not one of the view's zoom steps."),
                                                        Formatting::StringPrintf("%g", zoom)));
    return 1;
  }
  // From before the maps render as the document opens, an error the drawing posts fails
  // the picture, which is then not written.
  const FileFailures::OutputScope output({out.Units()});
  const std::shared_ptr<Model> model = Open(path);
  if (!model) return 1;
  if (!MapPageItemWait::UntilMapsRender(model, runMainLoopFor)) return 1;
  if (RefuseStoredFailure(model, path, out.Units())) return 1;
  try {
    const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
    // A root object without the document interface gives 0 x 0, which the next test refuses.
    const Vector2 size = document ? document->GetSize() : Vector2(0, 0);
    // The comparisons are negated so that a side that is not a number fails them too. The upper
    // limit keeps the conversion to unsigned below within range.
    if (!(size.x >= 1) || !(size.y >= 1) || !(size.x <= 1e6) || !(size.y <= 1e6))
      throw Formatting::Exception("The document's page size is not usable");
    // Rounded up so that a fraction of a point at the edge is kept: 595.3 x 841.9 becomes 596 x
    // 842.
    OffscreenDocumentView view(model, unsigned(std::ceil(size.x)), unsigned(std::ceil(size.y)), zoom);
    // A drawing that fails is the picture's failure, said in the line that names it.
    FileFailures::Writing(out.Units(), [&](const FileFailures::WriteWatch&) {
      view.Draw(false);  // whole, as printing does: the window's caches fill later
    });
    // Reached only when the drawing did not throw, so a failed drawing leaves through the handler
    // below and writes no picture here.
    view.WritePNG(out);
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Generalization level, projection and page layout

int GeneralizationLevel(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(path, select, runMainLoopFor, "Generalization Level needs at least one selected map.",
                       &SelectChosen, &VrmDocumentView::CanGeneralizationLevelAction,
                       &VrmDocumentView::GeneralizationLevelAction);
}

// Without a selection the first map in drawing order is taken, whether or not its projection shows
// parameters. CanParametersAction judges that afterwards, and no later map is tried.
int Parameters(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(
      path, select, runMainLoopFor,
      "Projection Parameters needs exactly one selected map whose projection shows parameters.",
      [&select](VrmDocumentView& view, Objects& items) {
        SelectFirstUnlessChosen(select, view, items, [](const std::shared_ptr<ModelObject>& item) {
          return QueryInterface<MapSettings::Class>(item) != nullptr;
        });
      },
      &VrmDocumentView::CanParametersAction, &VrmDocumentView::ParametersAction);
}

// Every chosen item is selected, or the whole document without a selection, since the command
// accepts several maps.
int ChangeProjection(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(path, select, runMainLoopFor, "Change Projection needs at least one selected map.",
                       &SelectChosen, &VrmDocumentView::CanChangeProjectionAction,
                       std::function<void(VrmDocumentView&)>([](VrmDocumentView& view) {
                         view.ChangeProjectionAction();
                       }));
}

// The command concerns the page and not its items, so it passes no indices, selects nothing and
// gives an empty refusal.
int DocumentLayout(const UTF8String& path, const Vector2& printablePage, const MainLoopStep& runMainLoopFor) {
  // A size the dialog took and the controller refused (its message posted, the page
  // unchanged) is a refused value.
  bool refused = false;
  const int status = RunViewAction(
      path, ItemIndices(), runMainLoopFor, "", [](VrmDocumentView&, Objects&) {},
      &VrmDocumentView::CanDocumentLayoutAction,
      std::function<void(VrmDocumentView&)>([&printablePage, &refused](VrmDocumentView& view) {
        // Noted just before the dialog. If a message was already waiting, a message found
        // afterwards could not be put down to the controller's refusal.
        const bool quiet = ErrorMessages::Pending::Empty();
        view.DocumentLayoutAction(printablePage);
        // All three must hold: nothing was pending before, something is now, and no undo step
        // exists. A size that was applied leaves an undo step and so does not count as refused.
        refused = quiet && !ErrorMessages::Pending::Empty() && !view.GetModel()->GetTransactionManager()->CanUndo();
      }));
  // Only a failure is turned into a refusal. When the controller rejects the size, its message
  // makes RunViewAction answer 1, which becomes 2 here; a cancelled dialog stays 1.
  return status == 1 && refused ? 2 : status;
}

}  // namespace DocumentCommands

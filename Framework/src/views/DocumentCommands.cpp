/*
 * Makes or opens a document, runs one controller command on it, lets the maps render and writes
 * the file, answering 0 or 1 as an exit status. NewMap and SizeToContent take the count of posted
 * errors before the model is read, then pass it to Run, which builds a JobRenderings, holds the
 * errors, runs the command and ends in SaveWhenDrawn. JobRenderings compares the editions items
 * hold now with those they held at its start, and the post count with a mark, to tell the job's
 * failures from older ones. The order matters: mark, model, job, command, wait, save.
 */
#include "DocumentCommands.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "DocumentController.h"
#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "PageItemDrawOrder.h"
#include "ThreadRenderedImageItem.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentPersist.h"
#include "VrmDocumentView.h"

namespace DocumentCommands {

bool SaveDocument(const std::shared_ptr<Model>& model, const UTF8String& path, bool made) {
  // The saver has to be made before the entry is appended and to live until the file is written:
  // the new entry then reaches the file while the model's own history stays as it was.
  const PersistHistorySaver saver(model);
  VrmDocumentUtils::AppendPersistHistory(model, made ? "Save As" : "Save", "Document");
  return VrmDocumentUtils::PersistDocumentToFile(model, path);
}

std::shared_ptr<Model> MakeDocument() {
  const std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  VrmDocumentUtils::AppendPersistHistory(model, "New", nullptr);
  return model;
}

namespace {

// The rendered items in drawing order, with the edition each holds.
std::vector<std::pair<std::shared_ptr<ModelObject>, std::shared_ptr<Churn>>> Editions(
    const std::shared_ptr<Model>& model) {
  // An item that has no edition yet is listed with a null one, so users of the list test the
  // edition before they ask it anything. A null model gives an empty list.
  std::vector<std::pair<std::shared_ptr<ModelObject>, std::shared_ptr<Churn>>> editions;
  if (!model) return editions;
  PageItemDrawOrder order(model);
  while (const std::shared_ptr<ModelObject> object = order.NextObject())
    if (const auto item = std::dynamic_pointer_cast<ThreadRenderedImageItem>(object))
      editions.emplace_back(object, item->GetCurrentChurn());
  return editions;
}

}  // namespace

// Each start keeps a shared pointer to its edition, so that edition stays alive for the whole job
// and no later one can take its address: comparing pointers is then enough to see that an item was
// drawn again. A failed edition with a failure text gets failed = false and counts against the
// job; one without text gets true and does not.
JobRenderings::JobRenderings(const std::shared_ptr<Model>& model, const UTF8String& path, unsigned long mark)
    : fModel(model), fPath(path.Units()), fMark(mark) {
  // An edition whose renderer failed in this run failed as the document opened: it was
  // not stored as failed.
  for (const auto& [item, edition] : Editions(model))
    fStarts.push_back({item, edition, edition && edition->CancelledOrErrored() && edition->GetFailure().empty()});
}

// fHeld is set even when another scope is live and none is made here. A later Hold then does
// nothing, also after that other scope has ended, until Release clears the flag.
void JobRenderings::Hold() {
  if (fHeld) return;
  fHeld = true;
  if (!FileFailures::OutputScope::Live()) fScope.emplace(std::vector<std::string>{fPath});
}

void JobRenderings::Release() {
  fScope.reset();
  fHeld = false;
}

// Walks the items as they are now, not as they were: one added since the start has no entry in
// fStarts and reaches test with a null start. The walk ends at the first true, so a test that must
// see each item returns false.
bool JobRenderings::AnyItem(const std::function<bool(const std::shared_ptr<Churn>&, const Start*)>& test) const {
  for (const auto& [item, edition] : Editions(fModel)) {
    const auto start =
        std::find_if(fStarts.begin(), fStarts.end(), [&item](const Start& s) { return s.item.lock() == item; });
    if (test(edition, start == fStarts.end() ? nullptr : &*start)) return true;
  }
  return false;
}

void JobRenderings::Opened() {
  fOpened = ErrorMessages::Pending::PostCount();
  fOpenFailed.clear();
  AnyItem([this](const std::shared_ptr<Churn>& now, const Start* start) {
    if (JobFailure(now, start)) fOpenFailed.push_back(now);
    return false;
  });
  // An equal count means that nothing was posted while the document opened, so there is no error
  // to keep back.
  if (*fOpened == fMark) Release();
}

bool JobRenderings::PostedSinceOpened() const {
  // With mark 3 and 5 posts at Opened, the two errors of the opening still wait, so Pending is not
  // empty anyway; only a count other than 5 shows a new one.
  if (fOpened && *fOpened != fMark) return ErrorMessages::Pending::PostCount() != *fOpened;
  return !ErrorMessages::Pending::Empty();
}

// Say the mark is 3 and a map fails while opening, which makes the count 4. While an item still
// holds that edition the answer is 3, and Failed sees 4 against 3. Once it is replaced the answer
// is 4, and the old post no longer counts. Posts made with no failed rendering at the opening keep
// the answer at fMark.
unsigned long JobRenderings::FailureMark() const {
  if (!fOpened || fOpenFailed.empty()) return fMark;
  const bool held = AnyItem([this](const std::shared_ptr<Churn>& now, const Start*) {
    return std::find(fOpenFailed.begin(), fOpenFailed.end(), now) != fOpenFailed.end();
  });
  return held ? fMark : *fOpened;
}

bool JobRenderings::Failed() const {
  return ErrorMessages::Pending::PostCount() != FailureMark() || RenderingFailed();
}

// A redraw that fails again gives the item another edition, so the pointer differs from the
// start's and the failure is the job's, even if the item was stored as failed.
bool JobRenderings::JobFailure(const std::shared_ptr<Churn>& now, const Start* start) {
  return now && now->CancelledOrErrored() && !(start && start->edition == now && start->failed);
}

bool JobRenderings::RenderingFailed() const { return AnyItem(&JobFailure); }

std::string JobRenderings::RenderingFailure() const {
  std::string text;
  AnyItem([&text](const std::shared_ptr<Churn>& now, const Start* start) {
    // Returning false goes on to the next item; the first failure ends the walk, even when its
    // text is empty.
    if (!JobFailure(now, start)) return false;
    text = FileFailures::WithFile(now->GetFailure(), now->GetFailedFile());
    return true;
  });
  return text;
}

std::string JobRenderings::FailedFiles() const {
  std::string files = fNamed.Text();
  AnyItem([&files](const std::shared_ptr<Churn>& now, const Start* start) {
    const std::string& file = JobFailure(now, start) ? now->GetFailedFile() : std::string();
    if (!file.empty() && files.find(file) == std::string::npos) files += (files.empty() ? "" : "; ") + file;
    return false;
  });
  return files;
}

// A new item counts as started at once, whether or not it has an edition yet.
bool JobRenderings::Started() const {
  return AnyItem([](const std::shared_ptr<Churn>& now, const Start* start) { return !start || start->edition != now; });
}

bool JobRenderings::Recovered() const {
  return AnyItem([](const std::shared_ptr<Churn>& now, const Start* start) {
    return start && start->failed && start->edition != now && now && !now->CancelledOrErrored();
  });
}

// Does not look at Failed itself: the caller does so first, as SaveWhenDrawn does. The scope is
// renewed only when this job owns one; posts in another output's scope are left to that scope.
bool JobRenderings::Save(const UTF8String& path, bool made) {
  // The errors of renderings the job replaced no longer fail the write: they wait still.
  if (fScope && FailureMark() != fMark) {
    fScope.reset();
    fScope.emplace(std::vector<std::string>{fPath});
  }
  return SaveDocument(fModel, path, made);
}

int JobRenderings::Fail() {
  SayFailedOutput(fPath, FailureMark(), "The maps did not finish rendering.", FailedFiles());
  return 1;
}

void SayFailedOutput(const std::string& out, unsigned long mark, const std::string& fallback,
                     const std::string& file, Say say) {
  const UTF8String posted = ErrorMessages::Pending::FirstPostedAfter(mark);
  // The first post is taken as the cause, and the fallback serves only when nothing was posted
  // after mark, as when the wait for the maps ended early.
  const std::string reason = posted.empty() ? fallback : posted.Units();
  const std::string line = FileFailures::CannotWrite(out, FileFailures::WithFile(reason, file));
  const bool inPlace =
      say != Say::kNever && ErrorMessages::Pending::ShowInPlaceOf(mark, UTF8String(reason), UTF8String(line));
  // Printing is the second choice, for when the line could not take the place of a waiting
  // message. With kUnlessSaid a posted reason is enough to print nothing.
  if (!inPlace && say == Say::kAlways) FileFailures::Print(line);
  if (!inPlace && say == Say::kUnlessSaid && posted.empty()) FileFailures::Print(line);
  if (say == Say::kNever) ErrorMessages::Pending::NoteSaidWhilePending(UTF8String(reason));
  ErrorMessages::Pending::NoteSaid(UTF8String(reason), inPlace);
  // The line says the job's failure once: what else the job posted is echoed only.
  for (unsigned long count = mark; count < ErrorMessages::Pending::PostCount(); ++count) {
    // With mark 3 and 6 posts the loop asks with 3, 4 and 5, and so gets past the first reason to
    // the later ones.
    const UTF8String other = ErrorMessages::Pending::FirstPostedAfter(count);
    if (!other.empty() && other.Units() != reason) ErrorMessages::Pending::NoteSaidWhilePending(other);
  }
}

std::string FailedFile(const std::shared_ptr<Model>& model, const std::vector<std::shared_ptr<ModelObject>>& items) {
  for (const auto& [object, edition] : Editions(model))
    if (edition && edition->CancelledOrErrored() && !edition->GetFailedFile().empty() &&
        (items.empty() || std::find(items.begin(), items.end(), object) != items.end()))
      return edition->GetFailedFile();
  return std::string();
}

std::string StoredFailure(const std::shared_ptr<Model>& model, const UTF8String& path,
                          const std::vector<std::shared_ptr<ModelObject>>& items) {
  PageItemDrawOrder order(model);
  // The index also advances for items passed over by continue, so it counts each object in drawing
  // order. With a text, a good map and a failed map, the message says page item 2 and --select 2.
  for (unsigned i = 0; const std::shared_ptr<ModelObject> object = order.NextObject(); ++i) {
    const auto item = std::dynamic_pointer_cast<ThreadRenderedImageItem>(object);
    if (!item || !item->GetCurrentChurn() || !item->GetCurrentChurn()->CancelledOrErrored()) continue;
    if (!items.empty() && std::find(items.begin(), items.end(), object) == items.end()) continue;
    // Failed in this run, the item says why.
    const std::shared_ptr<Churn> edition = item->GetCurrentChurn();
    if (!edition->GetFailure().empty()) return FileFailures::WithFile(edition->GetFailure(), edition->GetFailedFile());
    const std::string what = std::dynamic_pointer_cast<MapPageItem>(object) ? "The map" : "The item";
    return what + " at page item " + std::to_string(i) + " failed when it was last drawn (varmolt redraw " +
           path.Units() + " --select " + std::to_string(i) + " draws it again)";
  }
  return std::string();
}

bool RefuseStoredFailure(const std::shared_ptr<Model>& model, const UTF8String& path, const std::string& out,
                         const std::vector<std::shared_ptr<ModelObject>>& items) {
  // A map that failed as the document opened posted its reason, which the line gives.
  const unsigned long mark = FileFailures::OutputScope::MarkFor(out);
  // Posts are looked at before stored failures: an error of this run explains more than the note
  // that an item failed when last drawn.
  if (ErrorMessages::Pending::PostCount() != mark) {
    SayFailedOutput(out, mark, "The maps did not finish rendering.", FailedFile(model, items));
    return true;
  }
  const std::string reason = StoredFailure(model, path, items);
  if (reason.empty()) return false;
  FileFailures::Print(FileFailures::CannotWrite(out, reason));
  return true;
}

// Failed is asked only after the wait, since a rendering still under way has not failed yet. If
// the wait itself gives up, Fail runs without asking and the file is not written.
int SaveWhenDrawn(JobRenderings& job, const std::shared_ptr<Model>& model, const UTF8String& path,
                  const MainLoopStep& runMainLoopFor, bool made) {
  job.Hold();
  // A map the job drew that failed is not saved: the document stays as it was.
  if (!MapPageItemWait::UntilMapsRender(model, runMainLoopFor) || job.Failed()) return job.Fail();
  return job.Save(path, made) ? 0 : 1;
}

namespace {

// mark: the posts made before the model was read.
int Run(const std::shared_ptr<Model>& model, unsigned long mark, const UTF8String& path,
        const MainLoopStep& runMainLoopFor, const std::function<bool(DocumentController&)>& command,
        bool made = false) {
  if (!model) return 1;  // the reason is posted
  // The job must exist before the command runs: built later, it would take the command's new
  // editions for those held at the start. Holding comes first too, because a rendering may fail
  // while the command is still running.
  JobRenderings job(model, path, mark);
  job.Hold();
  DocumentController controller(model);
  if (!command(controller)) return 1;
  return SaveWhenDrawn(job, model, path, runMainLoopFor, made);
}

}  // namespace

int NewMap(const UTF8String& path, const UTF8String& projection, const MainLoopStep& runMainLoopFor) {
  const bool made = !File::Exist(path);
  // Taken before the file is read, so that errors posted while its maps open count as the job's.
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  const std::shared_ptr<Model> model = made ? MakeDocument() : VrmDocumentUtils::ReconstituteDocumentFromFile(path);
  return Run(
      model, mark, path, runMainLoopFor,
      [&](DocumentController& controller) {
        // Variant 0 with size factor 2.0: the scale is computed for twice kTestMapSize.
        return controller.DoPlaceTestMap(MapPageItemChurnDescriptor::kRasterReprojection, projection, 0, 2.0);
      },
      made);
}

int SizeToContent(const UTF8String& path, double margin, const MainLoopStep& runMainLoopFor) {
  // Unlike NewMap, a missing file is an error here, as a new document would have no content to
  // size to.
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    return 1;
  }
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  return Run(VrmDocumentUtils::ReconstituteDocumentFromFile(path), mark, path, runMainLoopFor,
             [&](DocumentController& controller) {
               // The menu action with its margin given: the dialog's remembered one stays.
               VrmDocumentView view(controller.GetModel(), nullptr);
               return view.SizeDocumentToContentAction(margin);
             });
}

}  // namespace DocumentCommands

#pragma once
// Menu actions on a document file, for the command line while there is no window:
// open (or make) the document, run one controller command with its dialog's defaults,
// let the maps render, save. On failure the file is left as it was.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArrangementActions.h"
#include "ErrorMessages.h"
#include "FileFailures.h"
#include "UTFString.h"

class Churn;
class Model;
class ModelObject;

namespace DocumentCommands {

// Runs the main loop for at most the seconds given.
typedef std::function<void(double)> MainLoopStep;

// The starting margin of the size-to-content dialog, in points.
constexpr double kDefaultContentMargin = VrmPrefs::kDefaultSizeDocumentToContentMargin;

// Saves the document as File > Save (or, for a document just made, File > Save As)
// does: its persist history in the file gains the save's entry, the model's stays.
// Whether it was written (the reason posted otherwise).
bool SaveDocument(const std::shared_ptr<Model>& model, const UTF8String& path, bool made = false);
// A document made as File > New makes it, its history starting with "New".
std::shared_ptr<Model> MakeDocument();

// The renderings one job of the command line starts in a document, and whether they
// failed, judged as a save would store the maps: renderings made as the document opens
// are the job's. An item that held a failed edition as the job started is none of the
// job's failures unless the job draws it again. While held, the errors posted wait, so
// that the job's one line says them ("Cannot write "DOC": Database not available: a.smsb").
class JobRenderings {
 public:
  // mark: the posts made before the document was read, so that the errors of maps that
  // failed as it opened are the job's.
  JobRenderings(const std::shared_ptr<Model>& model, const UTF8String& path,
                unsigned long mark = ErrorMessages::Pending::PostCount());
  JobRenderings(const JobRenderings&) = delete;
  JobRenderings& operator=(const JobRenderings&) = delete;

  // Holds the errors posted from now until Release (or the end of the job); nothing when
  // another output's scope is live, whose commit they then fail.
  void Hold();
  void Release();
  // The maps that rendered as the document opened are done. An error posted until then
  // fails the job only while an item holds a rendering that failed then: the job may
  // replace it with one that draws. Such errors stay held, for the job's end; without
  // them, the hold is released.
  void Opened();
  // An error of the job's own since Opened: one posted since while the open's errors
  // are held, else one that waits to be shown.
  bool PostedSinceOpened() const;
  // A rendering the job started failed, or an error was posted since the job started
  // (since Opened when each rendering that failed before is replaced).
  bool Failed() const;
  // A rendering the job started failed.
  bool RenderingFailed() const;
  // The text the first such rendering's renderer posted: this document's own, where
  // several render at once (empty when it posted none).
  std::string RenderingFailure() const;
  // The files the job's failures concern: those a reader named while the job ran, then
  // those of its failed renderings, "; " between them.
  std::string FailedFiles() const;
  // An item holds another edition than as the job started.
  bool Started() const;
  // An item that held a failed edition as the job started holds one now that drew.
  bool Recovered() const;
  // Saves the document as SaveDocument does, once the job did not fail.
  bool Save(const UTF8String& path, bool made = false);
  // Prints the job's one line, naming the document and the first error posted (the file
  // at fault after it when a reader named one); answers 1.
  int Fail();
  // The count of errors posted when the job started.
  unsigned long Mark() const { return fMark; }

 private:
  // An item's edition as the job started.
  struct Start {
    std::weak_ptr<ModelObject> item;
    std::shared_ptr<Churn> edition;
    bool failed;
  };
  // A failed edition now that the item did not hold stored as failed as the job started.
  static bool JobFailure(const std::shared_ptr<Churn>& now, const Start* start);
  // Whether test(edition now, the item's start or null) holds for an item.
  bool AnyItem(const std::function<bool(const std::shared_ptr<Churn>&, const Start*)>& test) const;
  // The count of posts the job answers for: all since it started, unless each rendering
  // that failed as the document opened is replaced.
  unsigned long FailureMark() const;

  std::shared_ptr<Model> fModel;
  std::string fPath;
  unsigned long fMark;
  std::vector<Start> fStarts;
  std::optional<unsigned long> fOpened;             // the posts made when Opened was called
  std::vector<std::shared_ptr<Churn>> fOpenFailed;  // the renderings that failed as it opened
  bool fHeld = false;
  std::optional<FileFailures::OutputScope> fScope;  // while held, unless another was live
  // The files a reader named while the job ran, held or not: a rendering the action
  // starts may fail before the job holds its errors again.
  FileFailures::Collector fNamed;
};

// Holds the job's errors and lets the maps render, then saves the document unless a
// rendering the job started failed or an error was posted (said in the job's one line):
// 0 when saved, else 1.
int SaveWhenDrawn(JobRenderings& job, const std::shared_ptr<Model>& model, const UTF8String& path,
                  const MainLoopStep& runMainLoopFor, bool made = false);

// Says the failure of a job's output (a document, a file, a folder "DIR/") in its one
// line on standard error, "Cannot write "OUT": REASON", shown in place of the posted
// reason: the first error posted after mark, else fallback; file, the file at fault,
// follows it in parentheses unless it names it. The job's other posts are echoed only.
// kUnlessSaid: nothing is printed when the reason waits with a line of its own already
// (a file of the output named it), which then says the failure alone; kNever: a line
// said it already.
enum class Say { kAlways, kUnlessSaid, kNever };
void SayFailedOutput(const std::string& out, unsigned long mark, const std::string& fallback,
                     const std::string& file = std::string(), Say say = Say::kAlways);

// The file the first failed rendering of the items concerns, where a reading named one
// as it failed in this run (empty otherwise). items: every page item when empty.
std::string FailedFile(const std::shared_ptr<Model>& model, const std::vector<std::shared_ptr<ModelObject>>& items = {});

// The reason an output of the items fails when one of them holds a map that failed when
// it was last drawn (stored so): it names the map by its index and how to draw it again.
// One that failed in this run gives its own failure instead. Empty when none does.
// items: those drawn, every page item when empty.
std::string StoredFailure(const std::shared_ptr<Model>& model, const UTF8String& path,
                          const std::vector<std::shared_ptr<ModelObject>>& items = {});
// Fails the write of out before it is drawn, in its one line ("Cannot write "OUT":
// REASON"), when an error was posted since out's output scope began (a map that failed
// as the document opened) or StoredFailure gives a reason; whether it did.
bool RefuseStoredFailure(const std::shared_ptr<Model>& model, const UTF8String& path, const std::string& out,
                         const std::vector<std::shared_ptr<ModelObject>>& items = {});

// File > New when the file does not exist, then Map > New Map with the projection.
// 0 on success, 1 on failure (the reasons posted).
int NewMap(const UTF8String& path, const UTF8String& projection, const MainLoopStep& runMainLoopFor);
// Sizes the page to its content plus margin points on every side.
int SizeToContent(const UTF8String& path, double margin, const MainLoopStep& runMainLoopFor);

}  // namespace DocumentCommands

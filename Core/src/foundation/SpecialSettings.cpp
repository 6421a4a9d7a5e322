/*
 * Answers settings by slash-separated key from two XML trees, the user's and the system's, with
 * built-in defaults when neither helps. The first lookup loads both files under a lock and keeps
 * the trees in two globals; later lookups see the flag set and read them without locking. A key is
 * split into pieces and walked down the user's tree, then the system's, and the typed helper that
 * asked parses the text found. A failed load leaves a null tree, which lookups treat as empty.
 */
#include "SpecialSettings.h"

#include <atomic>
#include <string>

#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "KVTree.h"
#include "Parsing.h"
#include "SpecialFolders.h"
#include "ThreadStuff.h"

namespace SpecialSettings {

// Null when its file is missing or unusable. Both trees are read without a lock, so a reader has
// to pass EnsureLoaded first.
std::shared_ptr<KVTree::Node> gSystemSettings;
std::shared_ptr<KVTree::Node> gUserSettings;

namespace {

const char* const kFileName = "specialsettings.xml";
const uint64_t kMaxFileBytes = 16 << 20;  // far beyond any settings file

// The once-flag of the loading; a reload for tests clears it.
struct LoadOnce {
  std::atomic<bool> done{false};
  mutex lock;
};

LoadOnce& gLoadSettingsOnce() {
  static LoadOnce* once = new LoadOnce;  // lives to the process's end
  return *once;
}

// True on the thread that reads the files, while it does.
thread_local bool tReading = false;

void LoadSettings() {
  struct Reading {
    Reading() { tReading = true; }
    ~Reading() { tReading = false; }
  } reading;
  try {
    gSystemSettings = LoadOneFile(File::Concat(File::GetSpecialFolder(File::kSystemPreferencesFolder),
                                               UTF8String(kFileName)));
    gUserSettings = LoadOneFile(File::Concat(File::GetSpecialFolder(File::kUserPreferencesFolder),
                                             UTF8String(kFileName)));
  } catch (...) {
    // A folder that cannot be found: the remaining file is not read.
  }
}

void EnsureLoaded() {
  LoadOnce& once = gLoadSettingsOnce();
  if (once.done.load(std::memory_order_acquire)) return;
  // Threads arriving during the load wait here, and the second test keeps them from loading again.
  // The lock is not recursive: a lookup made by the loading thread itself must go through
  // GetValueUnlessReading, which stops before this point.
  mutex::scoped_lock lock(once.lock);
  if (once.done.load(std::memory_order_relaxed)) return;
  LoadSettings();
  // Set even when the load found nothing, so a missing file is not looked for again at each
  // lookup. The release store makes the trees visible to threads that skip the lock.
  once.done.store(true, std::memory_order_release);
}

}  // namespace

std::shared_ptr<KVTree::Node> LoadOneFile(const UTF8String& path) {
  std::string text;
  try {
    // A file that cannot be read counts as absent and leaves no message, unlike one that cannot be
    // parsed.
    File::ReadToString(path, text, kMaxFileBytes);
    MakeUTF8BasedOnBOM(text);
  } catch (...) {
    return nullptr;
  }
  try {
    std::shared_ptr<KVTree::Node> root = KVTree::FromXML(text);
    // The throw is caught just below, so a wrong root tag is posted and ends in null like a parse
    // error.
    if (!root || root->tag != "specialsettings")
      throw Formatting::Exception("Root XML tag in specialsettings.xml is not <specialsettings>");
    return root;
  } catch (const std::exception& e) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("Error parsing special settings file ^1: ^2"),
                                                        path, ErrorMessages::StringFromException(e)));
  } catch (...) {
  }
  return nullptr;
}

bool GetValueOnPath(const std::shared_ptr<KVTree::Node>& root, const std::vector<UTF8String>& pieces,
                    UTF8String& value) {
  if (!root || pieces.empty()) return false;
  const KVTree::Node* node = root.get();
  // For map/max_linear_pixels the loop runs once, descending into the first child tagged map, and
  // the last piece is then asked of that node. A single piece is asked of the root itself. A later
  // child with the same tag is not tried.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    const KVTree::Node* next = nullptr;
    for (const auto& child : node->children) {
      if (child && child->tag == pieces[i].Units()) {
        next = child.get();
        break;
      }
    }
    if (!next) return false;
    node = next;
  }
  std::string text;
  if (!node->Get(pieces.back().Units(), text)) return false;
  value = UTF8String(text);
  return true;
}

bool GetValue(const UTF8String& key, UTF8String& value) {
  EnsureLoaded();
  std::vector<UTF8String> pieces;
  Parsing::Split(key, pieces, UTF8String("/"));
  // Presence decides, not parsability: a user's entry that cannot be parsed hides the system's
  // one, and the typed getter falls back to its default.
  return GetValueOnPath(gUserSettings, pieces, value) || GetValueOnPath(gSystemSettings, pieces, value);
}

bool GetValueUnlessReading(const UTF8String& key, UTF8String& value) {
  return !tReading && GetValue(key, value);
}

bool DefaultedBool(const UTF8String& key, bool defaultValue) {
  try {
    UTF8String text;
    bool result;
    // The && lets result be read after a successful parse alone; a throw on the way also ends in
    // the default.
    if (GetValue(key, text) && Parsing::Bool(text, result)) return result;
  } catch (...) {
  }
  return defaultValue;
}

double DefaultedDouble(const UTF8String& key, double defaultValue) {
  try {
    UTF8String text;
    double result;
    if (GetValue(key, text) && Parsing::Double(text, result)) return result;
  } catch (...) {
  }
  return defaultValue;
}

unsigned int DefaultedUnsigned(const UTF8String& key, unsigned int defaultValue) {
  try {
    UTF8String text;
    unsigned int result;
    if (GetValue(key, text) && Parsing::Unsigned(text, result)) return result;
  } catch (...) {
  }
  return defaultValue;
}

UTF8String DefaultedText(const UTF8String& key, const UTF8String& defaultValue) {
  try {
    UTF8String text;
    if (GetValue(key, text)) return text;
  } catch (...) {
  }
  return defaultValue;
}

bool GetNumberOfCores(unsigned int& cores) {
  try {
    UTF8String text;
    unsigned int result;
    if (GetValue(UTF8String("threading/number_of_cores"), text) && Parsing::Unsigned(text, result) &&
        result != 0) {
      // Written on success alone; a stored 0 answers false, so get_number_of_cores goes on to ask
      // the system.
      cores = result;
      return true;
    }
  } catch (...) {
  }
  return false;
}

bool GetUseSingleCoreOnDebug() { return DefaultedBool("threading/use_single_core_on_debug", true); }
bool GetShowTestMenu() { return DefaultedBool("menu/show_test_menu", false); }
bool GetShowScriptMenu() { return DefaultedBool("menu/show_script_menu", false); }
bool GetShowPersistHistory() { return DefaultedBool("menu/show_persist_history", false); }
unsigned int GetMapMaxLinearPixels() { return DefaultedUnsigned("map/max_linear_pixels", 70000); }
double GetMapMaxLinearPoints() { return DefaultedDouble("map/max_linear_points", 27648.0); }
double GetMapWarnBelowPixelsPerPoint() { return DefaultedDouble("map/warn_below_pixels_per_point", 0.5); }
double GetMapWarnAbovePixelsPerPoint() { return DefaultedDouble("map/warn_above_pixels_per_point", 600.0 / 72.0); }
double GetMapWarnAbovePercentOfPhysicalMemory() {
  return DefaultedDouble("map/warn_above_percent_of_physical_memory", 50.0);
}
bool GetMapCleanVectorDatabases() { return DefaultedBool("map/clean_vector_databases", true); }
double GetDocumentMinLinearPoints() { return DefaultedDouble("document/min_linear_points", 72.0); }
double GetDocumentMaxLinearPoints() { return DefaultedDouble("document/max_linear_points", 27648.0); }
bool GetReadPDF() { return DefaultedBool("document/read_pdf", false); }
bool ReadPDF() { return DefaultedBool("feature_flag/read_pdf", false); }
bool GetOfferTIFFZIP() { return DefaultedBool("export/offer_tiff_zip", false); }
bool GetDoProjectionInfoForManual() { return DefaultedBool("projection_info/for_manual", false); }
bool GetDoProjectionInfoForWebAndDialog() { return DefaultedBool("projection_info/for_web_and_dialog", false); }
bool GetMakeImagesForProjectionInfo() { return DefaultedBool("projection_info/make_images", false); }
bool GetChangesOnlyForProjectionInfo() { return DefaultedBool("projection_info/changes_only", false); }
bool GetForSiteParsingForProjectionInfo() { return DefaultedBool("projection_info/for_site_parsing", false); }
UTF8String GetHelpSiteAddress() { return DefaultedText("web/help_site", "https://www.orvelstrande.example"); }

void ReloadForTesting() {
  LoadOnce& once = gLoadSettingsOnce();
  mutex::scoped_lock lock(once.lock);
  // LoadSettings gives up at the first folder it cannot find, so the old trees are dropped first
  // lest one survive the reload.
  gSystemSettings.reset();
  gUserSettings.reset();
  LoadSettings();
  once.done.store(true, std::memory_order_release);
}

}  // namespace SpecialSettings

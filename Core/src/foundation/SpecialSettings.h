#pragma once
// Expert switches read from "specialsettings.xml" in the all-users and the
// user's preferences folders; the user's file wins key by key. Files are read
// once, on first use; every getter answers its default when a key is missing or
// unparsable, and none throws.
#include <memory>
#include <vector>

#include "UTFString.h"

namespace KVTree {
struct Node;
}

namespace SpecialSettings {

// "threading/number_of_cores": true and the value only when present, parsable and non-zero.
bool GetNumberOfCores(unsigned int& cores);
bool GetUseSingleCoreOnDebug();
bool GetShowTestMenu();
bool GetShowScriptMenu();
bool GetShowPersistHistory();
unsigned int GetMapMaxLinearPixels();
double GetMapMaxLinearPoints();
double GetMapWarnBelowPixelsPerPoint();
double GetMapWarnAbovePixelsPerPoint();
double GetMapWarnAbovePercentOfPhysicalMemory();
bool GetMapCleanVectorDatabases();
double GetDocumentMinLinearPoints();
double GetDocumentMaxLinearPoints();
bool GetReadPDF();  // "document/read_pdf"
bool ReadPDF();     // "feature_flag/read_pdf"
bool GetOfferTIFFZIP();
bool GetDoProjectionInfoForManual();
bool GetDoProjectionInfoForWebAndDialog();
bool GetMakeImagesForProjectionInfo();
bool GetChangesOnlyForProjectionInfo();
bool GetForSiteParsingForProjectionInfo();
// "web/help_site": scheme and host of the web site the help links open.
UTF8String GetHelpSiteAddress();

// The pieces below serve the getters.
bool DefaultedBool(const UTF8String& key, bool defaultValue);
double DefaultedDouble(const UTF8String& key, double defaultValue);
unsigned int DefaultedUnsigned(const UTF8String& key, unsigned int defaultValue);
UTF8String DefaultedText(const UTF8String& key, const UTF8String& defaultValue);
// The text of a key: from the user's file, else from the all-users file.
bool GetValue(const UTF8String& key, UTF8String& value);
// The same, but false on the thread that is reading the files, so that the assertion
// handler may call it while they are being read.
bool GetValueUnlessReading(const UTF8String& key, UTF8String& value);
bool GetValueOnPath(const std::shared_ptr<KVTree::Node>& root, const std::vector<UTF8String>& pieces,
                    UTF8String& value);
// A file's tree, or null when it is missing or unusable (a parse error is posted).
std::shared_ptr<KVTree::Node> LoadOneFile(const UTF8String& path);

// Reads both files again. Only for tests: no other thread may read settings meanwhile.
void ReloadForTesting();

}  // namespace SpecialSettings

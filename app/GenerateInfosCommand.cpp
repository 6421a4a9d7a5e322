// Stands in for the document view's Generate Infos command: the two options answer
// the source and the results folder choosers, in that order; the special settings
// choose what the run makes, and its report goes to standard output.
#include <cstdio>
#include <cstring>
#include <exception>

#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "GenerateProjectionInfo.h"
#include "HeadlessUI.h"
#include "Platform.h"
#include "ThreadStuff.h"

int RunGenerateInfos(int argc, char** argv) {
  UTF8String source, results;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
      source = UTF8String(argv[++i]);
    } else if (std::strcmp(argv[i], "--results") == 0 && i + 1 < argc) {
      results = UTF8String(argv[++i]);
    } else {
      std::fprintf(stderr, "varmolt generate-infos: bad option %s\n", argv[i]);
      return 2;
    }
  }
  // The choosers offer existing folders only.
  for (const UTF8String* folder : {&source, &results})
    if (!folder->empty() && !File::Exist(*folder)) {
      ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no folder at ^1."), *folder));
      Platform::RunMainLoopFor(0);
      return 1;
    }
  Platform::QueueFolderPanelAnswer(source);
  Platform::QueueFolderPanelAnswer(results);
  int status = 0;
  try {
    GenerateProjectionInfo::RunGenerateInfos(&Platform::RunMainLoopFor);
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);  // as the menu action posts it
    status = 1;
  }
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);
  return status;
}

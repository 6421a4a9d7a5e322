#pragma once
// Fills the framework utilities' service slots with the program's own services:
// the projection registry's synonyms, the documents' persist histories, the HTML
// window and the start-up stores.

namespace Platform {

void InstallServiceSlots();

}  // namespace Platform

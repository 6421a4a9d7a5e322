#pragma once
// The application's Preferences command: the preferences window, run modally; true
// when OK stored the values.
namespace Platform {

bool RunPreferences();

}  // namespace Platform

#pragma once
// What the sub-commands standing in for the view's menu actions share.
#include "DocumentViewCommands.h"

// "I,J,K": page item indices in drawing order; false for anything else.
bool ParseIndices(const char* text, DocumentCommands::ItemIndices& out);
// Prints the message of the last refusal a dialog showed, for a dialog left unconfirmed.
void PrintRefusal(const char* command);

#pragma once
// What the sub-commands standing in for the view's menu actions share.
#include "Coordinates.h"
#include "DocumentViewCommands.h"

// "I,J,K": page item indices in drawing order; false for anything else.
bool ParseIndices(const char* text, DocumentCommands::ItemIndices& out);
// Two numbers joined by the separator, nothing else.
bool ParsePair(const char* text, char separator, double& a, double& b);
// "X,Y" of two finite numbers.
bool ParsePoint(const char* text, Vector2& p);
// W×H, WxH or WXH, whole numbers from least to 16384.
bool ParseSize(const char* text, unsigned least, unsigned& width, unsigned& height);
// Prints the message of the last refusal a dialog showed, for a dialog left unconfirmed.
void PrintRefusal(const char* command);

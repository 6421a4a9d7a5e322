#pragma once
// The manual's command reference ("varmolt --manual-reference"), made from the
// command definitions.
#include <CLI/CLI.hpp>

void PrintManualReference(const CLI::App& program);

#pragma once
// varmolt export DOC OUT [options]: File > Export without a window.
int RunExport(int argc, char** argv);

#pragma once
// libjpeg over an IVirtualIO stream: source and destination managers moving 256 KiB
// blocks, and an error exit that jumps back to the operation instead of ending the process.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "VrmRasterFormat.h"

namespace VrmRasterFormat {

constexpr size_t kJPEGBufferBytes = 262144;

// libjpeg's standard error manager with a quiet message output and an error exit
// that jumps to the innermost RunGuarded.
struct JPEGErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Installs the manager in a zeroed compressor or decompressor record.
void InstallJPEGErrorManager(jpeg_common_struct* cinfo, JPEGErrorManager* manager);

// Calls run(context) with the error exit armed; false when libjpeg raised a fatal error.
// run may hold no object with a destructor: the jump skips its frame.
[[gnu::noinline]] bool RunGuarded(JPEGErrorManager* manager, void (*run)(void*), void* context);

// Typed form of RunGuarded for a capture-by-reference lambda.
template <class F>
bool GuardedJPEGCall(JPEGErrorManager* manager, F& call) {
  return RunGuarded(manager, [](void* c) { (*static_cast<F*>(c))(); }, &call);
}

// Installs the source manager (record and buffer made once per decompressor) and
// empties its buffer. May raise libjpeg errors (allocation).
void jpeg_vrm_src(j_decompress_ptr cinfo, IVirtualIO* stream);
// Installs the destination manager (record made once per compressor).
void jpeg_vrm_dest(j_compress_ptr cinfo, IVirtualIO* stream);

}  // namespace VrmRasterFormat

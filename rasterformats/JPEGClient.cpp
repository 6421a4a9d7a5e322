/*
 * Connects libjpeg to an IVirtualIO stream and turns its fatal errors into a false return. The
 * source and destination structs begin with libjpeg's public part, so the callbacks can cast
 * cinfo->src and cinfo->dest back to them. Exceptions from the stream stop at the callbacks and
 * become a count of 0, which ends the image early when reading and raises a libjpeg error when
 * writing. That error jumps to the setjmp in RunGuarded, so calls on a cinfo with this error
 * manager have to run inside it.
 */
#include "JPEGClient.h"

#include <cstring>
#include <exception>

#include "FileFailures.h"

namespace VrmRasterFormat {

namespace {

void JumpBack(j_common_ptr cinfo) {
  // The cast from err, which points at pub, holds only while pub is the first member of
  // JPEGErrorManager.
  auto* manager = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
  longjmp(manager->jump, 1);
}

void Quiet(j_common_ptr) {}

// Stream calls from inside libjpeg: nothing may unwind through its C frames.
uint64_t ReadQuietly(IVirtualIO* stream, void* buffer, uint64_t count) {
  try {
    return stream->Read(buffer, count);
  } catch (...) {
    return 0;
  }
}

// What a write threw goes to the live collectors of failures.
uint64_t WriteQuietly(IVirtualIO* stream, const void* buffer, uint64_t count) {
  try {
    return stream->Write(buffer, count);
  } catch (...) {
    FileFailures::Collector::NoteCurrent();
    return 0;
  }
}

struct VrmSource {
  jpeg_source_mgr pub;
  IVirtualIO* stream;
  JOCTET* buffer;
  boolean startOfFile;
};

void init_source(j_decompress_ptr cinfo) { reinterpret_cast<VrmSource*>(cinfo->src)->startOfFile = TRUE; }

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<VrmSource*>(cinfo->src);
  size_t n = static_cast<size_t>(ReadQuietly(src->stream, src->buffer, kJPEGBufferBytes));
  if (n == 0) {
    // A truncated file ends as if its end-of-image marker were there.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = FALSE;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<VrmSource*>(cinfo->src);
  // With 1000 bytes buffered and 5000 to skip, the first pass leaves 4000 and refills. The loop
  // also ends beyond the end of the stream, because a fill supplies at least one byte.
  while (static_cast<unsigned long>(count) > src->pub.bytes_in_buffer) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    fill_input_buffer(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void term_source(j_decompress_ptr) {}

struct VrmDestination {
  jpeg_destination_mgr pub;
  IVirtualIO* stream;
  JOCTET* buffer;
};

void init_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VrmDestination*>(cinfo->dest);
  // The image pool is released after each image, so the buffer is allocated anew here every time
  // compression starts.
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJPEGBufferBytes));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJPEGBufferBytes;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VrmDestination*>(cinfo->dest);
  // libjpeg expects the whole buffer to be written here; free_in_buffer need not be up to date
  // when this is called.
  if (WriteQuietly(dest->stream, dest->buffer, kJPEGBufferBytes) != kJPEGBufferBytes) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJPEGBufferBytes;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VrmDestination*>(cinfo->dest);
  // Only the filled part is left to write at the end, and nothing when the buffer is still empty.
  const size_t used = kJPEGBufferBytes - dest->pub.free_in_buffer;
  if (used > 0 && WriteQuietly(dest->stream, dest->buffer, used) != used) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

void InstallJPEGErrorManager(jpeg_common_struct* cinfo, JPEGErrorManager* manager) {
  // jpeg_std_error fills in every handler, so the two replacements have to come after it.
  cinfo->err = jpeg_std_error(&manager->pub);
  manager->pub.error_exit = JumpBack;
  manager->pub.output_message = Quiet;
}

bool RunGuarded(JPEGErrorManager* manager, void (*run)(void*), void* context) {
  // A jump back lands here with 1. It skips the frames in between without running destructors, so
  // run must not hold objects that need them across a libjpeg call.
  if (setjmp(manager->jump)) return false;
  run(context);
  return true;
}

void jpeg_vrm_src(j_decompress_ptr cinfo, IVirtualIO* stream) {
  // A source already set is reused for the next image and taken to be a VrmSource, so a cinfo with
  // another source manager must not be passed in.
  if (!cinfo->src) {
    auto* src = static_cast<VrmSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(VrmSource)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJPEGBufferBytes));
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    cinfo->src = &src->pub;
  }
  auto* src = reinterpret_cast<VrmSource*>(cinfo->src);
  src->stream = stream;
  src->startOfFile = FALSE;
  // An empty buffer makes libjpeg call fill_input_buffer at its first read and drops bytes left
  // over from an earlier stream.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
}

void jpeg_vrm_dest(j_compress_ptr cinfo, IVirtualIO* stream) {
  if (!cinfo->dest) {
    auto* dest = static_cast<VrmDestination*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(VrmDestination)));
    dest->buffer = nullptr;
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    cinfo->dest = &dest->pub;
  }
  // Only the pointer is kept, so the stream has to outlive the compression.
  reinterpret_cast<VrmDestination*>(cinfo->dest)->stream = stream;
}

}  // namespace VrmRasterFormat

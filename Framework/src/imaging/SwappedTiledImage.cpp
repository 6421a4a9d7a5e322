/*
 * Turns a sample size and channel count known only at run time into one of four compiled
 * tiled-image types. The sample size picks T, then Make picks N, and the new image allocates its
 * tiles in the given backing file as it is built.
 */
#include "SwappedTiledImage.h"

#include "VrmAssert.h"

// The same four combinations that the factory below can create.
template class SwappedTiledImage<unsigned char, 2>;
template class SwappedTiledImage<unsigned char, 4>;
template class SwappedTiledImage<unsigned short, 2>;
template class SwappedTiledImage<unsigned short, 4>;

namespace {
template <class T>
std::shared_ptr<ITiledImage> Make(const std::shared_ptr<TileBackingFile>& file, unsigned samplesPerPixel,
                                  unsigned width, unsigned height) {
  switch (samplesPerPixel) {
    case 2:
      return std::make_shared<SwappedTiledImage<T, 2>>(width, height, file);
    case 4:
      return std::make_shared<SwappedTiledImage<T, 4>>(width, height, file);
    default:
      ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Unsupported format");
      return nullptr;
  }
}
}  // namespace

std::shared_ptr<ITiledImage> SwappedTiledImageFactory(const std::shared_ptr<TileBackingFile>& file,
                                                      unsigned bytesPerSample, unsigned samplesPerPixel,
                                                      unsigned width, unsigned height) {
  // The size is tested first, so 3 bytes with 3 samples gives null without the report from Make.
  switch (bytesPerSample) {
    case 1:
      return Make<unsigned char>(file, samplesPerPixel, width, height);
    case 2:
      return Make<unsigned short>(file, samplesPerPixel, width, height);
    default:
      return nullptr;
  }
}

ITiledImage::Factory FactoryForSwappedTiledImageInBackingFile(const std::shared_ptr<TileBackingFile>& file) {
  // Capturing the shared pointer by value keeps the file open for as long as the factory exists.
  return [file](unsigned bytesPerSample, unsigned samplesPerPixel, unsigned width, unsigned height) {
    return SwappedTiledImageFactory(file, bytesPerSample, samplesPerPixel, width, height);
  };
}

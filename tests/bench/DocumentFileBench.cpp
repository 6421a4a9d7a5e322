// Saving and opening a document that holds a 16384 x 4096 RGBA image with images
// embedded, in the compressed container, against the same body written raw into one
// sub-file of an archive and read back from it. Then the container alone over that
// body against a single-threaded loop of the mode's own compressor and decompressor
// over the same 1 MiB blocks. The container works on its pool: every row is measured
// in wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFile.h"
#include "BenchSupport.h"
#include "Churn.h"
#include "CompressedStream.h"
#include "File.h"
#include "LZJB.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "PersistIOStream.h"
#include "Preferences.h"
#include "SpecialFolders.h"
#include "TileCache.h"
#include "TiledImageUtils.h"
#include "TiledMipMappedImage.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace {

// At four bytes a pixel this is 256 MiB of image data.
constexpr unsigned kWidth = 16384, kHeight = 4096;
constexpr std::size_t kBlock = VrmDocumentUtils::kDocumentBlockBytes;

// The limit of 1 GiB is four times the image's full-size pixels. The images read back use this
// cache too, through the stream constructor of Edition.
TileCache& Cache() {
  static TileCache* cache = new TileCache(uint64_t(1) << 30);  // lives to the process's end, with the images
  return *cache;
}

// A page item whose one finished edition layer holds an image.
class BenchImageItem : public VrmPageItem {
 public:
  // An edition with nothing to render: its pixels are complete as soon as MakeImage has added the
  // layer, so the activation hooks do nothing and the status queries report finished work.
  class Edition : public Churn {
   public:
    Edition() : Churn(nullptr) {}
    explicit Edition(PersistIStream& is) : Churn(is, &Cache()) {}
    void ActivateEdition() override {}
    void DeactivateEdition() override {}
    bool IsStillRendering() override { return false; }
    void CancelRendering() override {}
    void PersistTo(PersistOStream& os) const override { Churn::PersistTo(os); }
    bool LayerImageIsCompletelyRendered(unsigned) const override { return true; }
  };

  // The version goes first, then the edition. InitializeFrom reads them in the same order, so a
  // change to one has to be made in both.
  void PersistTo(PersistOStream& os) const override {
    os << PersistObjectVersion(kPersistVersion3);
    fEdition->PersistTo(os);
  }
  void InitializeFrom(PersistIStream& is) override {
    ReadAndCheckVersion(is);
    // The new edition is assigned only once it has been read in full; if reading throws, the
    // former one stays.
    fEdition = std::make_shared<Edition>(is);
  }
  // One unit per pixel, which makes the item as large as the page that Scene creates.
  Rect2 GetDrawRect() const override { return Rect2(0, 0, kWidth, kHeight); }
  Rect2 GetSelectionRect() const override { return GetDrawRect(); }
  bool HitTest(Vector2) const override { return false; }
  void Translate(Vector2) override {}
  void Draw(const DrawContext&, std::shared_ptr<void>&) const override {}
  void Output(DocumentOutput::IReceiver*) const override {}
  bool GetActualPixelsZoomResolution(double&) const override { return false; }

  // Smooth ramps with a little noise: compressible, as rendered maps are, but not to nothing.
  void MakeImage() {
    const auto image = TiledMipMappedImageFactory(1, 4, kWidth, kHeight, &Cache());
    std::vector<uint8_t> row(std::size_t(kWidth) * 4);
    uint64_t state = 67;
    for (unsigned y = 0; y < kHeight; ++y) {
      // One 64-bit random number serves eight bytes. The row has 65536 bytes, a multiple of 8, so
      // i + k stays inside it.
      for (std::size_t i = 0; i < row.size(); i += 8) {
        const uint64_t noise = bench::NextRandom(state);
        // Each byte is a horizontal step, a vertical step and 0 to 3 of noise from its own byte of
        // the random number. At i = 128, k = 0, y = 32 that is 2 + 2 plus noise, so 4 to 7. The
        // cast wraps larger sums modulo 256.
        for (std::size_t k = 0; k < 8; ++k)
          row[i + k] = static_cast<uint8_t>((i + k) / 64 + y / 16 + ((noise >> (8 * k)) & 3));
      }
      TiledImageUtils::PutRect(image->GetMutablePart0(), 0, y, kWidth, 1, row.data(), int32_t(row.size()));
    }
    // Called after the last row is in place and before the image is put into a layer.
    image->MakeChangesVisible();
    PageItemLayer layer{UTF8String("raster")};
    layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
    fEdition = std::make_shared<Edition>();
    fEdition->GetLayers().push_back(layer);
  }

  // Starts as an empty edition rather than null, so PersistTo can dereference it even if MakeImage
  // hasn't run.
  std::shared_ptr<Edition> fEdition = std::make_shared<Edition>();
};

// The string has to match the ClassID with which Scene creates the item.
VRM_REGISTER_MODEL_OBJECT_CLASS(BenchImageItem, "BenchImageItem");

// The rows' scratch folder, removed with its files when the bench exits.
struct ScratchFolder {
  std::string path;

  // mkdtemp overwrites the six X characters in place, hence the writable data(). If it fails, the
  // path becomes empty, which is the sign that the file rows and the destructor test for.
  ScratchFolder() : path(File::GetSpecialFolder(File::kTemporaryFolder).Units() + "/documentbench.XXXXXX") {
    if (!mkdtemp(path.data())) path.clear();
  }
  // rmdir removes only an empty directory, so each file that a row writes must be deleted here
  // first. Results are ignored, as a file is absent when its row didn't run.
  ~ScratchFolder() {
    if (path.empty()) return;
    std::remove((path + "/map.vrm3").c_str());
    std::remove((path + "/map.archive").c_str());
    rmdir(path.c_str());
  }
};

struct Scene {
  std::shared_ptr<Model> model;
  std::vector<uint8_t> body;  // the document's body, as the container holds it
  // Refers to the string in TheScene's static ScratchFolder and doesn't own it.
  const std::string& folder;

  explicit Scene(const std::string& scratch) : folder(scratch) {
    Preferences::Default()->Set<bool>("saveEmbedsImages", true);
    model = VrmDocumentUtils::MakeNewDocument(Vector2(kWidth, kHeight));
    // The cast is unchecked; it relies on the class registered under this name being
    // BenchImageItem.
    const auto item =
        std::static_pointer_cast<BenchImageItem>(ModelObject::CreateObject(model, ClassID("BenchImageItem")));
    item->MakeImage();
    // The item enters the page inside a transaction. Clearing the history afterwards leaves the
    // model without an undo step for that insertion.
    const auto transactions = model->GetTransactionManager();
    transactions->BeginTransaction();
    item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), ModelObject::kAppend);
    transactions->EndTransaction();
    transactions->ClearUndoRedoHistory();

    // Serialises the document once without a container. The inner scope ends the stream before its
    // buffer is copied to body, so whatever it writes on destruction is included.
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      os.SetPolicy(kEmbedImagesPolicy, "true");
      VrmDocumentUtils::PersistDocumentToStream(model, os, false);
    }
    body.assign(buffer.fBuffer.begin(), buffer.fBuffer.end());
  }
};

Scene& TheScene() {
  // Must come before the scene, which is constructed from its path and keeps a reference to it.
  static ScratchFolder scratch;
  static Scene* scene = new Scene(scratch.path);  // made once for every row, left to the process's exit
  return *scene;
}

// Thirteen characters filled up with zeros to 16 bytes. ArchiveRaw gives the same array to the
// writer and the reader.
const unsigned char kArchiveKind[16] = {'v', 'a', 'r', 'm', 'o', 'l', 't', ' ', 'b', 'e', 'n', 'c', 'h', 0, 0, 0};

void SaveAndOpen(benchmark::State& state, bool fast) {
  // The first row to run builds the scene at this call, which stands before the timed loop and so
  // doesn't count towards the result.
  Scene& scene = TheScene();
  if (scene.folder.empty()) return state.SkipWithError("no scratch folder");
  const auto prefs = Preferences::Default();
  // Set at the start of each run, so a row doesn't depend on which mode ran before it.
  prefs->Set<bool>("saveCompressedFast", fast);
  const UTF8String path(scene.folder + "/map.vrm3");
  // An iteration is one save and one open, including the release of the opened document, which is
  // a temporary.
  for (auto _ : state) {
    if (!VrmDocumentUtils::PersistDocumentToFile(scene.model, path)) return state.SkipWithError("save failed");
    if (!VrmDocumentUtils::ReconstituteDocumentFromFile(path)) return state.SkipWithError("open failed");
  }
  prefs->Set<bool>("saveCompressedFast", true);
  // Counts the uncompressed body, not the file size, so that rates compare across compression
  // modes and with the archive.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.body.size()));
}

void ArchiveRaw(benchmark::State& state) {
  Scene& scene = TheScene();
  if (scene.folder.empty()) return state.SkipWithError("no scratch folder");
  const UTF8String path(scene.folder + "/map.archive");
  for (auto _ : state) {
    {
      // The scopes fix the order: the stream is flushed and destroyed before its sub-file is
      // ended, and the writer is finalised and gone before the reader opens the same path.
      ArchiveFile::Writer writer(File::Open(path, File::kCreateReadWrite), kArchiveKind);
      const std::shared_ptr<File::IFileAccess> window = writer.BeginSubFile("document");
      {
        PersistFileOStream os(window, false, VrmDocumentUtils::kDocumentFileBufferBytes);
        os.SetPolicy(kEmbedImagesPolicy, "true");
        if (!VrmDocumentUtils::PersistDocumentToStream(scene.model, os, false)) return state.SkipWithError("write failed");
        os.Flush();
      }
      writer.EndSubFile(window);
      writer.Finalize();
    }
    ArchiveFile::Reader reader(File::Open(path, File::kReadOnly), kArchiveKind);
    PersistFileIStream is(reader.AccessSubFile("document"), false, VrmDocumentUtils::kDocumentFileBufferBytes);
    if (!VrmDocumentUtils::ReconstituteDocumentFromStream(is, false)) return state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.body.size()));
}

void Container(benchmark::State& state, CompressedOStream::CompressionMode mode) {
  const std::vector<uint8_t>& body = TheScene().body;
  // Allocated once and sized to the whole body, so each pass reads back exactly as many bytes as
  // it wrote.
  std::vector<uint8_t> back(body.size());
  for (auto _ : state) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      CompressedOStream out(os, mode, kBlock);
      out.Write(body.data(), body.size());
      // Pushes out the final block, which may be only partly full, before the buffer is read.
      out.Flush();
    }
    PersistMemIStream is(buffer);
    CompressedIStream in(is);
    in.Read(back.data(), back.size());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

// One thread, block after block: compress into one buffer, decompress into another.
void SingleThreaded(benchmark::State& state, CompressedOStream::CompressionMode mode) {
  const std::vector<uint8_t>& body = TheScene().body;
  // Adding the two worst-case bounds gives a buffer large enough for either compressor, even for a
  // block that doesn't shrink.
  std::vector<uint8_t> packed(compressBound(kBlock) + LZJBCompressBound(kBlock)), raw(kBlock);
  for (auto _ : state) {
    for (std::size_t at = 0; at < body.size(); at += kBlock) {
      // The last block may be short: a body of two and a half blocks gives two full lengths and
      // one half.
      const unsigned n = unsigned(std::min(kBlock, body.size() - at));
      if (mode == CompressedOStream::kLZJB) {
        const unsigned length = LZJBCompress(packed.data(), body.data() + at, n);
        if (!LZJBUncompress(raw.data(), packed.data(), length)) return state.SkipWithError("LZJB failed");
      } else {
        // zlib uses both lengths in two directions: capacity going in, actual size coming out.
        // They are therefore set anew for every block.
        uLongf length = uLongf(packed.size()), rawLength = uLongf(raw.size());
        if (compress2(packed.data(), &length, body.data() + at, n, Z_DEFAULT_COMPRESSION) != Z_OK ||
            uncompress(raw.data(), &rawLength, packed.data(), length) != Z_OK)
          return state.SkipWithError("zlib failed");
      }
      benchmark::DoNotOptimize(raw.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

// Three fixed iterations keep the run time bounded, as each one passes over more than 256 MiB.
// Wall time includes the work of the pool's threads.
void Row(const std::string& name, const std::function<void(benchmark::State&)>& fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

// Runs during static initialisation and only stores the functions; the scene is made later, by the
// first row that needs it. The two archive rows do identical work, since a raw body has no
// compression mode, and each is named to sit beside its own mode.
const bool sRegistered = [] {
  Row("DocumentFile/LZJB/ours", [](benchmark::State& s) { SaveAndOpen(s, true); });
  Row("DocumentFile/LZJB/archive", ArchiveRaw);
  Row("DocumentFile/zlib/ours", [](benchmark::State& s) { SaveAndOpen(s, false); });
  Row("DocumentFile/zlib/archive", ArchiveRaw);
  Row("CompressedStream/LZJB/ours", [](benchmark::State& s) { Container(s, CompressedOStream::kLZJB); });
  Row("CompressedStream/LZJB/loop", [](benchmark::State& s) { SingleThreaded(s, CompressedOStream::kLZJB); });
  Row("CompressedStream/zlib/ours", [](benchmark::State& s) { Container(s, CompressedOStream::kZlib); });
  Row("CompressedStream/zlib/loop", [](benchmark::State& s) { SingleThreaded(s, CompressedOStream::kZlib); });
  return true;
}();

}  // namespace

// Processes arbitrary bytes as a resource file with its patch file and a
// shared file (the input split by DispatcherFuzzInput), through the chunk
// dispatcher with a handler on every tag that reads typed values and
// strings from its body. Every slot must be free again afterwards.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/files.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/streams/variant.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_load.h"
#include "resources/shared_files.h"
#include "resources/res_file.h"
#include "tools/dispatcher_fuzz_input.h"

namespace {

namespace fs = std::filesystem;
std::string g_root;

// Reads what the flags word asks for: typed values, strings or words.
class BodyReader : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    for (int i = 0; i < 64 && ChunkReader_BytesLeft(s) >= 4; ++i) {
      switch ((h.Flags() >> (2 * (i & 7))) & 3) {
        case 0: {
          VariantPtr v{nullptr};
          Variant_Read(&v, s);
          VariantPtr_Release(&v);
          break;
        }
        case 1: {
          char text[64];
          ChunkReader_ReadString(s, text, sizeof text);
          break;
        }
        default: {
          uint32_t w;
          ChunkReader_ReadU32(s, &w);
          break;
        }
      }
    }
    return true;
  }
} g_reader;

class Textures : public TextureFlagTarget {
 public:
  uint32_t FileTextureCount() override { return 4; }
  int32_t FileTextureSlot(uint32_t i) override { return i == 1 ? -1 : int32_t(i * 1000); }
  void OrTextureFlags(int32_t slot, uint32_t) override {
    if (slot < 0 || slot > 2047) abort();
  }
} g_textures;

class Texts : public InterfaceTextLoader {
 public:
  bool IsTextTableLoaded(uint32_t id) override { return id & 1; }
  const char* LanguageName() override { return "english"; }
  // A path that climbs out of the data folder (a ".." component) must never
  // reach the loader; dots inside a name ("a..b") are plain characters.
  void Load(const char* path, uint32_t) override {
    const std::string p = std::string("\\") + path + "\\";
    for (const char* up : {"\\..\\", "\\../", "/..\\", "/../"})
      if (p.find(up) != std::string::npos) abort();
  }
} g_texts;

void LevelHook(ChunkHeader* h, ChunkReader* s) {
  if (h->Tag() & 1) ChunkReader_ReadHeader(s, h->words, 20);
}

void Put(const std::string& rel, const uint8_t* data, size_t size) {
  const fs::path p = fs::path(g_root) / rel;
  if (size == 0) {
    std::error_code ec;
    fs::remove(p, ec);
    return;
  }
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device rd;
  g_root = (fs::temp_directory_path() / ("orvex-dispatch-fuzz-" + std::to_string(rd()))).string();
  fs::create_directories(fs::path(g_root) / "bin");
  fs::create_directories(fs::path(g_root) / "Envs");
  fs::create_directories(fs::path(g_root) / "Misc");
  setenv("QUILLFEN_GAME_ROOT", g_root.c_str(), 1);
  Files_SetWorkingFolder();
  LogHook_Install([](const char*) {});
  for (uint32_t i = 0; i < ChunkDispatcher_TagCount(); ++i) ChunkDispatcher_Install(ChunkDispatcher_TagAt(i)->tag, &g_reader);
  ChunkDispatcher_SetTextureFlagTarget(&g_textures);
  ChunkDispatcher_SetInterfaceTextLoader(&g_texts);
  LevelChunkHook_Install(LevelHook);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DispatcherFuzzInput in;
  if (!DispatcherFuzzInput_Unpack(data, size, &in)) return 0;
  Put("Envs/F.pc", in.file, in.fileSize);
  Put("Envs/F.pc.ovxpatch", in.patch, in.patchSize);
  Put("Envs/F.en", in.shared, in.sharedSize);
  Put("Misc/Shared.ovx", in.shared, in.sharedSize);
  Put("Misc/SharedPatch.ovx", in.patch, in.patchSize);
  Resource_OpenSharedFiles();
  Resource_LoadFile("Envs\\F.pc");
  Resource_CloseSharedFiles();
  if (ResFile_OpenCount() != 0) abort();
  return 0;
}

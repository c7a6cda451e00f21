// "RSCF" routing (textures, ".dds" files, waves, links, render data) and
// "RSFL" lighting checks.
#include <gtest/gtest.h>

#include "resources/language_companion.h"
#include "resources/resource_load.h"

#include "app/console.h"
#include "app/files.h"
#include "resources/async_loader.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"
#include "resources/resource_chunks/resource_chunks.h"
#include "resources/tests/level_data_doubles.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

using level_data_test::LevelDataTest;
using level_data_test::LogHas;

// Chunk files are built in memory or under the test roots and passed to the handlers, while
// doubles for textures, renderer, audio and effects record what arrives. The chosen language
// outlives a test, so it is set back to 0 before and after each one.
class ResourceChunkTest : public LevelDataTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    LevelDataTest::SetUp();
    Resource_SetLanguage(0);
  }
  void TearDown() override {
    LevelDataTest::TearDown();
    Resource_SetLanguage(0);
    EXPECT_EQ(ResFile_OpenCount(), 0) << "a slot was left open";
  }
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(roots.WriteGameFile(rel, bytes.data(), bytes.size()));
  }
  // Builds a whole file around a single chunk. storedSize lets a test claim a data size that
  // differs from data, as the refusal of 4096 over eight bytes needs.
  static std::vector<uint8_t> One(uint32_t version, uint32_t flags, uint32_t type, uint32_t kind, const char* name,
                                  const std::vector<uint8_t>& data, int64_t storedSize = -1) {
    ChunkBuilder b;
    b.FileHeader();
    ResourceChunkWriter_Write(b, version, flags, type, kind, name, data, storedSize);
    b.EndMarker();
    return b.Take();
  }
  // The return value and ok are separate answers: a refused chunk gives false while ok stays true,
  // which the refusal tests rely on.
  bool Load(const std::vector<uint8_t>& file, bool* ok = nullptr) { return Handle(file, &ResourceChunk_Load, ok); }
  TestRoots roots;
};

const std::vector<uint8_t> kData = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_F(ResourceChunkTest, TexturesInTheChunk) {
  bool ok = false;
  // Data size 0: only the name is read.
  EXPECT_TRUE(Load(One(1, 0, 2, 0, "Textures\\empty.tga", {}), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(textures.added.empty());
  // Types 2 and 8 (variant 0 and 1); the slot flags are ORed in; the name
  // loses its nine-character prefix.
  EXPECT_TRUE(Load(One(1, 0x40, 2, 0x11, "  Textures\\rock.tga", kData), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Load(One(1, 0, 8, 0, "Textures\\moss.tga", kData), &ok));
  ASSERT_EQ(textures.added, (std::vector<std::string>{"rock.tga", "moss.tga"}));
  ASSERT_EQ(render.textures.size(), 2u);
  EXPECT_EQ(render.textures[0].name, "Textures\\rock.tga");
  EXPECT_EQ(render.textures[0].flags, 0x40u);
  EXPECT_EQ(render.textures[0].variant, 0u);
  EXPECT_EQ(render.textures[1].variant, 1u);
  // For textures the kind argument of One carries the slot flags, so 0x11 arrives here and 0x40 at
  // the renderer.
  EXPECT_EQ(textures.slotFlags[0], 0x11u);
  EXPECT_EQ(textures.groups[0], textures.group);
  EXPECT_EQ(textures.sizes[1], kData.size());
  // The same name again while a group holds it: created once, data skipped.
  render.readTextureData = false;
  EXPECT_TRUE(Load(One(1, 0, 2, 0, "Textures\\rock.tga", kData), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(render.textures.size(), 2u);
}

TEST_F(ResourceChunkTest, ShortTextureNamesAreRefused) {
  bool ok = false;
  EXPECT_FALSE(Load(One(1, 0, 2, 0, "rock.tga", kData), &ok));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Load(One(1, 0, 7, 0, "   a", {1, 0, 0, 0}), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(textures.added.empty());
  EXPECT_TRUE(LogHas("texture name shorter than its prefix"));
}

TEST_F(ResourceChunkTest, DataSizePastTheChunkIsRefused) {
  bool ok = false;
  // The chunk holds eight bytes of data but claims 4096; the refusal must come before a texture is
  // created.
  EXPECT_FALSE(Load(One(1, 0, 2, 0, "Textures\\rock.tga", kData, 4096), &ok));
  EXPECT_TRUE(LogHas("data size larger than the chunk"));
  EXPECT_TRUE(render.textures.empty());
}

TEST_F(ResourceChunkTest, TexturePaths) {
  char out[300];
  // The letters between Auto and the underscore name an extra folder: WKL goes in before the file
  // name. A name without that pattern is copied as it is, as plain\rock.tga shows.
  ASSERT_TRUE(TexturePath_MakeAuto("x\\AutoWKL_rock.tga", out, sizeof out));
  EXPECT_STREQ(out, "x\\WKL\\AutoWKL_rock.tga");
  char dds[300];
  ASSERT_TRUE(TexturePath_MakeDds(out, dds, sizeof dds));
  EXPECT_STREQ(dds, "x\\WKL\\AutoWKL_rock.dds");
  // A leading backslash is dropped, the forward slash turns into a backslash, and only the last
  // extension is replaced: a.b.tga becomes a.b.dds.
  ASSERT_TRUE(TexturePath_MakeDds("\\Textures/a.b.tga", dds, sizeof dds));
  EXPECT_STREQ(dds, "Textures\\a.b.dds");
  ASSERT_TRUE(TexturePath_MakeAuto("plain\\rock.tga", out, sizeof out));
  EXPECT_STREQ(out, "plain\\rock.tga");
  // The result x\rock.dds needs eleven bytes with its terminator, so a buffer of 6 must give
  // false.
  EXPECT_FALSE(TexturePath_MakeDds("x\\rock.tga", dds, 6));
}

TEST_F(ResourceChunkTest, ExternalTexturesOpenTheirDdsFile) {
  // The chunk names Textures\x\AutoWKL_rock.tga, while the file lies in the WKL folder as .dds, so
  // it is found only if both path steps are applied.
  Write("Textures/x/WKL/AutoWKL_rock.dds", std::vector<uint8_t>(40, 7));
  bool ok = false;
  EXPECT_TRUE(Load(One(1, 0x2, 7, 0, "Textures\\x\\AutoWKL_rock.tga", {1, 0, 0, 0}), &ok));
  EXPECT_TRUE(ok);
  ASSERT_EQ(render.textures.size(), 1u);
  EXPECT_TRUE(render.textures[0].fromFile);
  EXPECT_EQ(render.textures[0].bytes, 40u);
  EXPECT_EQ(render.textures[0].flags, 0x82u);
  EXPECT_EQ(textures.sizes[0], 40u);
  // A missing file creates nothing; the slot stays with its group.
  EXPECT_TRUE(Load(One(1, 0, 7, 0, "Textures\\x\\missing.tga", {0, 0, 0, 0}), &ok));
  EXPECT_EQ(render.textures.size(), 1u);
  EXPECT_EQ(textures.groups[1], textures.group);
  // A name that would leave the game root is not opened.
  EXPECT_FALSE(Load(One(1, 0, 7, 0, "Textures\\..\\..\\etc.tga", {0, 0, 0, 0}), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(LogHas("texture file name is not a plain data path"));
}

TEST_F(ResourceChunkTest, WavesAreReadOnce) {
  bool ok = false;
  EXPECT_TRUE(Load(One(1, 3, 3, 0, "Sounds\\a.wav", kData), &ok));
  EXPECT_FALSE(Load(One(1, 3, 3, 0, "Sounds\\a.wav", kData), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(audio.waves.size(), 1u);
}

TEST_F(ResourceChunkTest, RoutingOfTypesAndKinds) {
  // Under type 0, kinds 11, 12, 16 and 18 reach the renderer with their own number. Kind 15 is
  // accepted with version 4, refused with 3, and does not show up in renderData. Its accepted row
  // also registers Meshes\m, which the check for a second model after the loop depends on.
  struct Case {
    uint32_t version, type, kind;
    bool result;
    const char* renderCall;  // "" = none
  } const cases[] = {
      {1, 0, 11, true, "11"}, {1, 0, 12, true, "12"}, {1, 0, 16, true, "16"}, {1, 0, 18, true, "18"},
      {4, 0, 15, true, ""},   {3, 0, 15, false, ""},  {1, 0, 4, false, ""},   {1, 0, 6, false, ""},
      {1, 1, 0, false, ""},   {1, 4, 0, false, ""},   {1, 5, 0, false, ""},   {1, 9, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " kind " << c.kind << " v" << c.version);
    render.renderData.clear();
    bool ok = false;
    EXPECT_EQ(Load(One(c.version, 0, c.type, c.kind, "Meshes\\m", kData), &ok), c.result);
    EXPECT_TRUE(ok);
    if (*c.renderCall) {
      ASSERT_EQ(render.renderData.size(), 1u);
      EXPECT_EQ(std::to_string(render.renderData[0].first), c.renderCall);
    } else {
      EXPECT_TRUE(render.renderData.empty());
    }
  }
  // A second skinned model of the same name is refused.
  EXPECT_FALSE(Load(One(4, 0, 0, 15, "Meshes\\m", kData)));
  // With the absent renderer, blocks in its format are refused and skipped.
  RenderService_Install(nullptr);
  bool ok = false;
  EXPECT_FALSE(Load(One(1, 0, 11, 11, "Meshes\\m", kData), &ok));
  EXPECT_TRUE(ok);
}

TEST_F(ResourceChunkTest, BlobCacheAndShaderBlocks) {
  // Each entry is a key with its bytes. The block stores both lists, but only the second may reach
  // the renderer; key 1 with its two bytes must be passed over.
  const std::vector<std::pair<uint64_t, std::vector<uint8_t>>> skipped = {{1, {9, 9}}};
  const std::vector<std::pair<uint64_t, std::vector<uint8_t>>> handed = {{0x22, {1, 2, 3}}, {0x33, {}}};
  bool ok = false;
  EXPECT_TRUE(Load(One(0, 0, 0, 14, "blobs", BlobCacheWriter_Block(0, skipped, handed)), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(render.blobs.empty());
  EXPECT_TRUE(Load(One(1, 0, 0, 14, "blobs", BlobCacheWriter_Block(1, skipped, handed)), &ok));
  ASSERT_EQ(render.blobs.size(), 2u);
  // Version 1 keys get the top bit set, so 0x22 becomes 0x8000000000000022. The entry 0x33 is
  // handed over as well, although it has no bytes.
  EXPECT_EQ(render.blobs[0].first, 0x22u | (uint64_t(1) << 63));
  EXPECT_EQ(render.blobs[0].second, (std::vector<uint8_t>{1, 2, 3}));
  render.blobs.clear();
  EXPECT_TRUE(Load(One(2, 0, 0, 14, "blobs", BlobCacheWriter_Block(2, skipped, {{0x1234567890ull, {5}}})), &ok));
  ASSERT_EQ(render.blobs.size(), 1u);
  // Version 2 keys pass unchanged. This one is wider than 32 bits, so a cut to 32 bits would show.
  EXPECT_EQ(render.blobs[0].first, 0x1234567890ull);
  EXPECT_FALSE(Load(One(3, 0, 0, 14, "blobs", BlobCacheWriter_Block(2, skipped, handed)), &ok));
  EXPECT_TRUE(ok);
  // A size past the block is refused inside the data region.
  std::vector<uint8_t> hostile = BlobCacheWriter_Block(1, {}, {{1, {1, 2}}});
  hostile[13] = 0xFF;  // the size of the handed entry
  EXPECT_FALSE(Load(One(1, 0, 0, 14, "blobs", hostile), &ok));
  EXPECT_TRUE(ok);

  EXPECT_TRUE(Load(One(1, 0, 0, 17, "shaders", ParticleShaderWriter_Block({{7, {4, 5}}})), &ok));
  ASSERT_EQ(effects.shaders.size(), 1u);
  EXPECT_EQ(effects.shaders[0].first, 7u);
  EXPECT_EQ(effects.shaders[0].second, (std::vector<uint8_t>{4, 5}));
}

TEST_F(ResourceChunkTest, TextureStreamingIsOfferedTheChunk) {
  textures.testAnswer = false;
  Load(One(1, 0, 2, 0, "Textures\\empty.tga", {}));
  EXPECT_EQ(textures.chunksTaken, 1);
}

// ---- links ------------------------------------------------------------------------

std::vector<uint8_t> LinkFile(const char* target, uint32_t flags) {
  ChunkBuilder b;
  b.FileHeader();
  // The target travels as the chunk's name and there is no data. In the tests below, flags 1 makes
  // a language link and 0 a plain one.
  ResourceChunkWriter_Write(b, 1, flags, 6, 0, target, {});
  b.EndMarker();
  return b.Take();
}

std::vector<uint8_t> FogOnFile() {
  // A small file with an effect that can be checked: the link tests switch level fog off first, so
  // finding it on shows that the linked file was loaded.
  ChunkBuilder b;
  b.FileHeader().Begin("FOG ", 2, 1).End().EndMarker();
  return b.Take();
}

TEST_F(ResourceChunkTest, LanguageLinksReplaceTheExtension) {
  // Only a.fr is written, not the a.ovx that the link names, so fog can come on only through the
  // replaced extension.
  Write("levels/a.fr", FogOnFile());
  Write("levels/main.ovx", LinkFile("levels\\a.ovx", 1));
  Resource_SetLanguage(1);
  ASSERT_STREQ(Resource_LanguageCode(1), "fr");
  Fog_SetLevelEnabled(false);
  EXPECT_TRUE(Resource_LoadFile("levels\\main.ovx"));
  EXPECT_TRUE(Fog_LevelEnabled());
}

TEST_F(ResourceChunkTest, PlainLinksAndSelfLinks) {
  Write("levels/b.ovx", FogOnFile());
  Write("levels/main.ovx", LinkFile("levels\\b.ovx", 0));
  Fog_SetLevelEnabled(false);
  EXPECT_TRUE(Resource_LoadFile("levels\\main.ovx"));
  EXPECT_TRUE(Fog_LevelEnabled());
  // A file that links to itself ends at the nesting bound.
  Write("levels/self.ovx", LinkFile("levels\\self.ovx", 0));
  Resource_LoadFile("levels\\self.ovx");
  // The nested opens must all have been closed on the way back; the return value of the self link
  // is left unchecked.
  EXPECT_EQ(ResFile_OpenCount(), 0);
  // A link out of the game root is refused.
  Write("levels/out.ovx", LinkFile("..\\outside.ovx", 0));
  Resource_LoadFile("levels\\out.ovx");
  EXPECT_TRUE(LogHas("linked file name is not a plain data path"));
  std::string longName(205, 'a');
  bool ok = false;
  EXPECT_FALSE(Load(LinkFile(longName.c_str(), 0), &ok));
  EXPECT_TRUE(ok);
}

// ---- resource file lists ---------------------------------------------------------------

TEST_F(ResourceChunkTest, FileListMarksForeignLightingData) {
  // Lighting data is foreign when its extension is .gi or .gix and its base name differs from that
  // of the file being loaded, Town here. Case is ignored, and a different name with another
  // extension, such as Other.ovx, does not count.
  struct Case {
    const char* listed;
    bool mismatch;
  } const cases[] = {
      {"Levels\\Town.gi", false}, {"Levels\\TOWN.GIX", false}, {"Levels\\Other.gi", true}, {"Levels\\Other.ovx", false},
  };
  Console_Init();
  LogHook_Install(&level_data_test::CaptureLog);
  ResourceContext_InitAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    ChunkBuilder b;
    b.FileHeader();
    // The first entry is harmless in every case, so the outcome hangs on the second alone.
    ResourceFileListWriter_Write(b, {"Levels\\Town.ovx", c.listed});
    b.EndMarker();
    Write("Levels/Town.pc", b.Take());
    Loader_Init(false);
    ASSERT_TRUE(Loader_AddFile("Levels\\Town.pc", nullptr));
    Loader_Start(kResourceContextDefault, 1);
    // The number of updates is bounded, so a load that stalls cannot hang the test.
    for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; i++) Loader_Update();
    EXPECT_EQ(Loader_LightingMismatch(), c.mismatch);
    Loader_Shutdown();
  }
  // Outside a load there is no current file: nothing is marked.
  bool ok = false;
  ChunkBuilder b;
  b.FileHeader();
  ResourceFileListWriter_Write(b, {"x\\y.gi"});
  b.EndMarker();
  EXPECT_FALSE(Handle(b.Take(), &ResourceFileList_Load, &ok));
  EXPECT_TRUE(ok);
  ChunkBuilder h;
  h.FileHeader();
  ResourceFileListWriter_Write(h, {"x\\y.gi"}, 0x10000000);
  h.EndMarker();
  // The list holds one name but claims 0x10000000, so the count has to be held against the chunk
  // size before the names are walked.
  EXPECT_FALSE(Handle(h.Take(), &ResourceFileList_Load, &ok));
  EXPECT_TRUE(LogHas("file count larger than the chunk"));
  Console_Shutdown();
}

}  // namespace

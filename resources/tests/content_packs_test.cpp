/*
 * Exercises content pack loading end to end: pack, blueprint and text files are written under a
 * test root, then run through ContentPacks_Start, ContentPacks_LoadData, ContentPacks_LoadTexts
 * and ContentPacks_Shutdown. Results are read back from the pack registry, from the console ring,
 * where refusals show up as lines, and from a services double that records language calls. Reset
 * handlers report into one shared list, which SetUp empties. A text file in these tests carries a
 * pack chunk of its own, so a registered key proves that the file was read.
 */
#include "resources/packs/content_packs.h"

#include <gtest/gtest.h>

#include "resources/language_companion.h"
#include "resources/resource_load.h"

#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "app/user_files.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/utf8.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/res_file.h"
#include "resources/resource_load.h"
#include "resources/resource_context.h"
#include "resources/resource_load.h"
#include "tools/asset_chunk_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/test_roots.h"

namespace {

// At namespace scope because the handler lambdas capture nothing and so cannot reach the fixture.
// The order of the entries is the order in which the handlers ran.
std::vector<std::string> g_handlerCalls;

std::string PackUtf8(const char16_t* line) {
  char out[256];
  Wide_ToUtf8(line, out, sizeof out);
  return out;
}

// Console lines printed since the ring was last cleared.
std::vector<std::string> PackConsoleLines() {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) lines.push_back(PackUtf8(Console_RingLine(i)));
  return lines;
}

// Goes through the console's own command, so that later checks see just the lines printed after
// this point.
void PackClearConsole() { Console_Execute(u"Clear", 0, 0, nullptr, nullptr, kConsoleSourceProgram); }

// Counts lines, not occurrences: a line holding the text twice counts once. The count must match
// exactly, so with the default of 1 a message printed twice fails as surely as a missing one.
bool PackLogHas(const std::string& part, int times = 1) {
  int n = 0;
  for (const std::string& l : PackConsoleLines()) n += l.find(part) != std::string::npos ? 1 : 0;
  return n == times;
}

// loadedTables is input, set by a test before it loads texts; languages is output, one entry for
// each call made by the code under test.
class PackServicesDouble : public ContentPackServices {
 public:
  std::vector<uint32_t> loadedTables;
  std::vector<uint32_t> languages;
  // The shutdown test finds this handler registered ahead of its own and relies on that order.
  void RegisterResetHandlers() override {
    ContentResetHandler_New("_Levels", FunctionFunctor([] { g_handlerCalls.push_back("_Levels"); }));
  }
  bool IsTextTableLoaded(uint32_t id) override {
    for (uint32_t t : loadedTables)
      if (t == id) return true;
    return false;
  }
  void SetPackTextLanguage(uint32_t index) override { languages.push_back(index); }
};

// One complete file with a single pack chunk. The name key is derived from the blueprint key, so
// key 1 gives 0x101, and two files made with the same key announce the same pack.
std::vector<uint8_t> PackFileBytes(uint32_t blueprintKey) {
  ChunkBuilder b;
  b.FileHeader();
  ContentPackWriter_Chunk(b, 0x100 + blueprintKey, 0x200, blueprintKey);
  b.EndMarker();
  return b.Take();
}

// A blueprint whose root set names the pack texts.
std::vector<uint8_t> PackBlueprint(uint32_t key, const std::string& textName) {
  BlueprintWriterBlueprint bp;
  bp.key = key;
  bp.name = "pack";
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = 5;
  p.set.name = "root";
  // The text name hangs on the root set as a string attribute; ContentPacks_LoadTexts builds the
  // path of the text file from it.
  p.set.entries.push_back(AttribWriterEntry::Make(kContentPackTextAttribute, AttribWriterValue::Str(textName)));
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  b.EndMarker();
  return b.Take();
}

class ContentPacks : public RootedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    ChunkDispatcher_Reset();
    // Handlers go in after the dispatcher reset, so each test begins with the same set.
    AssetChunks_InstallHandlers();
    Blueprint_InstallChunkHandler();
    ContentFolder_SetLoader(&Resource_LoadFile);
    ResourceContext_InitAll();
    Resource_SetLanguage(0);
    ContentPackServices_Install(&services);
    g_handlerCalls.clear();
    // The hook drops what it is given; PackLogHas reads the console ring instead.
    LogHook_Install([](const char*) {});
    Console_Init();
    // Lines printed while the console starts must not count in a test's log checks.
    PackClearConsole();
  }
  // Shutdown comes first because it runs the reset handlers, which therefore have to be registered
  // still. It also has to cope with a second call, since some tests have shut the packs down
  // themselves. The services double is a member of the fixture and is uninstalled before it is
  // destroyed.
  void TearDown() override {
    ContentPacks_Shutdown();
    ContentResetHandlers_Clear();
    Blueprints_ReleaseAll();
    ContentPackServices_Install(nullptr);
    ContentFolder_SetLoader(nullptr);
    ChunkDispatcher_Reset();
    Console_Shutdown();
    LogHook_Install(nullptr);
    EXPECT_EQ(ResFile_OpenCount(), 0);
  }
  // A failed ASSERT leaves this helper alone, not the calling test, which then goes on without the
  // file.
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(roots.WriteGameFile(rel, bytes.data(), bytes.size()));
  }
  PackServicesDouble services;
};

// Five files carry the keys 1, 2, 1, 3 and 4. The start pass takes the ".rsrc" ones in whatever
// letter case and at whatever depth, which leaves two packs after the duplicate is refused.
TEST_F(ContentPacks, StartLoadsEveryPackFileOnceIntoItsContext) {
  Write("DLCData/Top.RSRC", PackFileBytes(1));
  Write("DLCData/a/b/deep.Rsrc", PackFileBytes(2));
  Write("DLCData/a/dup.rsrc", PackFileBytes(1));  // the same pack again
  Write("DLCData/a/data.mdat", PackFileBytes(3));
  Write("DLCData/a/other.txt", PackFileBytes(4));
  ContentPacks_Start();
  const int32_t ctx = ResourceContext_Find(kContentPackContextKey);
  ASSERT_GE(ctx, 0);
  EXPECT_EQ(ResourceContext_Current(), ctx);
  EXPECT_EQ(ResourceContext_TextureGroup(), kContentPackTextureGroup);
  EXPECT_EQ(ContentPacks_Count(), 2u);
  EXPECT_TRUE(ContentPacks_Has(1));
  EXPECT_TRUE(ContentPacks_Has(2));
  EXPECT_FALSE(ContentPacks_Has(3)) << "\".mdat\" files wait for the common data";
  // Each file is processed once: the duplicate pack is refused once only.
  EXPECT_TRUE(PackLogHas("is registered already", 1));

  // Written after the start pass, so finding key 5 shows that ContentPacks_LoadData searches the
  // folder anew.
  Write("DLCData/s.STRM", PackFileBytes(5));
  ContentPacks_LoadData();
  EXPECT_TRUE(ContentPacks_Has(3));
  EXPECT_TRUE(ContentPacks_Has(5));
  EXPECT_FALSE(ContentPacks_Has(4));
  EXPECT_EQ(ContentPacks_At(0)->blueprintKey, 1u) << "registration order";
  EXPECT_EQ(ContentPacks_At(0)->nameKey, 0x101u);
}

TEST_F(ContentPacks, TextsLoadInTheCurrentLanguageUnlessLoaded) {
  const uint32_t bpA = NameHash_Compute("packA"), bpB = NameHash_Compute("packB");
  Write("Misc/bpA.ovx", PackBlueprint(bpA, "Alpha"));
  Write("Misc/bpB.ovx", PackBlueprint(bpB, "Beta"));
  // Both blueprints have to be loaded before the texts, because a pack leads to its text name
  // through its blueprint key.
  ASSERT_TRUE(Resource_LoadFile("Misc\\bpA.ovx"));
  ASSERT_TRUE(Resource_LoadFile("Misc\\bpB.ovx"));
  // The text files announce packs of their own, so their loading shows.
  Resource_SetLanguage(1);
  const std::string code = Resource_LanguageCode(1);
  Write("Text/Alpha/Alpha_" + code + ".ovx", PackFileBytes(70));
  Write("Text/Beta/Beta_" + code + ".ovx", PackFileBytes(80));
  // Table ids are hashes of the text name. Beta's file exists all the same, so the absence of key
  // 80 can only come from the skip and not from a missing file.
  services.loadedTables = {NameHash_Compute("Beta")};

  ChunkBuilder b;
  b.FileHeader();
  ContentPackWriter_Chunk(b, 1, 2, bpA);
  ContentPackWriter_Chunk(b, 1, 2, bpB);
  ContentPackWriter_Chunk(b, 1, 2, 0x999);  // no blueprint: no texts
  b.EndMarker();
  Write("DLCData/p.rsrc", b.Take());
  ContentPacks_Start();
  ContentPacks_LoadTexts();
  EXPECT_TRUE(ContentPacks_Has(70));
  EXPECT_FALSE(ContentPacks_Has(80)) << "its text table is loaded already";
  // The pack file announces three packs, yet the language is set twice, both times with the index
  // 1 chosen above.
  EXPECT_EQ(services.languages, (std::vector<uint32_t>{1, 1}));
}

TEST_F(ContentPacks, HostileAndLongTextNamesAreRefused) {
  // The first three names would lead out of the text folder; the last two are too long. The
  // 19-letter one tests the limit: its path takes 13 + 2 * 19 = 51 characters, two more than the
  // 49 of the longest name accepted below.
  struct Case {
    const char* name;
  } cases[] = {{"..\\..\\..\\etc\\x"}, {"/abs"}, {"C:\\x"}, {"AVeryLongPackNameThatCannotFit"}, {"ABCDEFGHIJKLMNOPQRS"}};
  uint32_t key = 1;
  for (const Case& c : cases) {
    PackClearConsole();
    // Keys run from 0x5001 to 0x5005. Blueprints of earlier passes stay loaded until TearDown, so
    // a fresh key makes sure that this pass finds its own name.
    const uint32_t bp = 0x5000 + key++;
    Write("Misc/bp.ovx", PackBlueprint(bp, c.name));
    ASSERT_TRUE(Resource_LoadFile("Misc\\bp.ovx"));
    // The test does not delete the record after registering it; the shutdown at the end of the
    // pass clears it from the registry, so the next pass tries one name alone.
    ContentPackRecord* r = new ContentPackRecord;
    r->blueprintKey = bp;
    ASSERT_TRUE(ContentPacks_Register(r));
    ContentPacks_LoadTexts();
    EXPECT_TRUE(PackLogHas("refused")) << c.name;
    ContentPacks_Shutdown();
  }
  // A name that just fits: "Text\N\N_en.ovx" is 49 characters for 18 letters.
  Write("Misc/bp.ovx", PackBlueprint(0x7777, "ABCDEFGHIJKLMNOPQR"));
  ASSERT_TRUE(Resource_LoadFile("Misc\\bp.ovx"));
  // Pack 90 in this file shows that the path was built whole and opened.
  Write("Text/ABCDEFGHIJKLMNOPQR/ABCDEFGHIJKLMNOPQR_" + std::string(Resource_LanguageCode(0)) + ".ovx", PackFileBytes(90));
  ContentPackRecord* r = new ContentPackRecord;
  r->blueprintKey = 0x7777;
  ASSERT_TRUE(ContentPacks_Register(r));
  ContentPacks_LoadTexts();
  EXPECT_TRUE(ContentPacks_Has(90));
}

TEST_F(ContentPacks, ShutdownRunsHandlersDeletesRecordsAndFreesTheContext) {
  ContentPacks_RegisterCommands();
  ContentResetHandler_New("second", FunctionFunctor([] { g_handlerCalls.push_back("second"); }));
  // One handler comes from the services double and one from the line above.
  EXPECT_EQ(ContentResetHandlers_Count(), 2u);
  Write("DLCData/p.rsrc", PackFileBytes(1));
  ContentPacks_Start();
  ASSERT_GE(ResourceContext_Find(kContentPackContextKey), 0);
  ContentPacks_Shutdown();
  EXPECT_EQ(g_handlerCalls, (std::vector<std::string>{"second", "_Levels"})) << "newest first";
  EXPECT_EQ(ContentPacks_Count(), 0u);
  EXPECT_EQ(ResourceContext_Find(kContentPackContextKey), -1);
  ContentResetHandlers_Clear();
  EXPECT_EQ(ContentResetHandlers_Count(), 0u);
}

// ctx must be the string vector handed to Console_Execute as its last argument; the cast cannot
// check that.
void CapturePackLine(const char16_t* line, void* ctx) {
  static_cast<std::vector<std::string>*>(ctx)->push_back(PackUtf8(line));
}

TEST_F(ContentPacks, StoreCommandsAnswerTrivially) {
  ContentPacks_RegisterCommands();
  std::vector<std::string> lines;
  uint8_t result = 0;
  Console_Execute(u"Network.DLC.NewContentExists", 0, 0, &result, &CapturePackLine, kConsoleSourceProgram, &lines);
  EXPECT_EQ(lines, std::vector<std::string>{"0"});
  EXPECT_EQ(result, 1);
  lines.clear();
  Console_Execute(u"Network.DLC.OpenStore", 0, 0, &result, &CapturePackLine, kConsoleSourceProgram, &lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(result, 1);
  ConsoleCommand* c = Console_FindCommand(u"Network.DLC.NewContentExists");
  ASSERT_NE(c, nullptr);
  PackClearConsole();
  // The second argument asks for help instead of a run. The run further down has no output
  // callback, so its answer lands in the console ring.
  EXPECT_TRUE(c->Execute(u"", true));
  EXPECT_TRUE(PackConsoleLines().empty()) << "help prints nothing";
  EXPECT_TRUE(c->Execute(u"", false));
  EXPECT_EQ(PackConsoleLines(), std::vector<std::string>{"0"});
}

}  // namespace

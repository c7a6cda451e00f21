// Input contexts built from the `controlmap` and `controlmapping` blueprints
// read from a "BLUE" chunk, through the lookups the resource layer installs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/window.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "platform/pad.h"
#include "platform/window.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
// Writes blueprint chunks in memory, dispatches them through the chunk reader and checks the input
// bindings that come out. The small helpers build keyed attributes and properties; Load turns
// finished blueprints into a file image and feeds it to the installed handler. A context then
// looks up its actions by name hash, and Frame moves injected key state through devices into the
// context's values. Blueprints, devices, windows and lookups are global state, so the fixture
// resets them around the test. Load has to come before the context asks for its map.
uint32_t InputHash(const char* s) { return NameHash_Compute(s); }

AttribWriterEntry Int(uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); }
AttribWriterEntry Flt(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
AttribWriterEntry Hash(uint32_t key, uint32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Hash(v)); }

// The property and its attribute set carry the same key, the hash of the name, which is what
// control maps refer to.
BlueprintWriterProperty Set(const char* name, std::vector<AttribWriterEntry> entries) {
  BlueprintWriterProperty p;
  p.key = p.set.key = InputHash(name);
  p.set.entries = std::move(entries);
  return p;
}

class InputBlueprintTest : public ::testing::Test {
 protected:
  // The dispatcher is reset before the blueprint handler is installed, so the handler goes into a
  // fresh table. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    InputBlueprints_SetLookups(&Blueprint_FindProperty, &Blueprint_FindCurve);
    ASSERT_TRUE(Window_Create(false));
    Input_CreateDevices();
    // A fixed frame time keeps evaluated values independent of how fast the test runs.
    Input_SetFrameTimeOverride(0.5f);
  }
  // Contexts go before the devices, and both before the lookups are unset and the blueprints
  // released.
  void TearDown() override {
    InputContext_ClearAll();
    Input_DestroyDevices();
    Window_DestroyAll();
    InputBlueprints_SetLookups(nullptr, nullptr);
    Input_SetFrameTimeOverride(-1.0f);
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    PlatWindow_ResetAll();
  }
  // ASSERT needs a void function and returns only from Load, so a caller has to check for itself
  // that the data arrived.
  static void Load(const std::vector<BlueprintWriterBlueprint>& bps) {
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, bps);
    b.EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    // The guard ends the loop after 100 successful dispatches, so a stream that makes no progress
    // fails the test instead of hanging it.
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  // The order matters: messages carry injected keys to the devices, and contexts evaluate what the
  // devices hold. A key injected before Frame therefore counts in that same frame.
  static void Frame() {
    Window_PumpMessages();
    Input_UpdateDevices();
    InputContext_EvaluateAll();
  }
};
}  // namespace

TEST_F(InputBlueprintTest, ContextMapLoadsEveryNumberedBindingOfEachAction) {
  BlueprintWriterBlueprint mapping;
  mapping.key = InputHash("controlmapping");
  mapping.properties.push_back(Set("key_w", {Int(InputHash("mappingtype"), 1), Int(0x00AFED57u, 'W')}));
  mapping.properties.push_back(Set("key_up", {Int(InputHash("mappingtype"), 1), Int(0x00AFED57u, 0x26)}));
  // The negative scale makes a held S count as -1, which the cancelling step near the end relies
  // on.
  mapping.properties.push_back(Set("key_s_back", {Int(InputHash("mappingtype"), 1), Int(0x00AFED57u, 'S'),
                                                  Flt(InputHash("scale"), -1.0f)}));
  // An axis whose curve halves the magnitude.
  mapping.properties.push_back(Set("turn", {Int(InputHash("mappingtype"), 4), Int(0xBA0BCAF9u, 'D'), Int(0xD3255F3Du, 'A'),
                                            Flt(0xC5E81641u, 1.0f), Hash(0x41707FC1u, InputHash("halve"))}));
  // A combination whose sub-binding leads back to itself, and a type
  // outside 1 to 5.
  mapping.properties.push_back(Set("loop", {Int(InputHash("mappingtype"), 5), Int(0xFD3E5F9Au, 1), Hash(0xAA4A563Eu, InputHash("loop")),
                                            Hash(0xAA4A563Fu, InputHash("key_w"))}));
  mapping.properties.push_back(Set("bogus", {Int(InputHash("mappingtype"), 9)}));
  BlueprintWriterCurve halve;
  // This key equals the hash stored in "turn", which is how the axis finds its curve through the
  // curve lookup.
  halve.key = InputHash("halve");
  halve.record.components = 1;
  halve.record.samples = {0.5f, 0.5f, 0.5f};  // 0.5 all along
  mapping.curves.push_back(halve);

  BlueprintWriterBlueprint maps;
  maps.key = InputHash("controlmap");
  // Each entry maps an action to the hash of a property in the mapping blueprint. The first
  // binding sits under the plain action name, and further ones under numbered keys derived from
  // it.
  maps.properties.push_back(Set("playerkeymouse", {
                                                      Hash(InputHash("forward"), InputHash("key_w")),
                                                      Hash(Attrib_NumberedKey(InputHash("forward"), 1), InputHash("key_up")),
                                                      Hash(Attrib_NumberedKey(InputHash("forward"), 2), InputHash("key_s_back")),
                                                      Hash(Attrib_NumberedKey(InputHash("forward"), 3), InputHash("missing")),
                                                      Hash(InputHash("turn"), InputHash("turn")),
                                                      Hash(InputHash("loop"), InputHash("loop")),
                                                      Hash(InputHash("bogus"), InputHash("bogus")),
                                                  }));
  Load({mapping, maps});
  ASSERT_NE(Blueprint_FindProperty(InputHash("controlmap"), InputHash("playerkeymouse")), nullptr);

  // The position in this list is the action index: names[1] fills bindings[1] and values[1]. The
  // load call takes no count, so the closing 0 marks the end.
  const uint32_t names[] = {InputHash("forward"), InputHash("turn"), InputHash("loop"), InputHash("bogus"), 0};
  InputContext* ctx = InputContext_Create(0);
  InputContext_AllocActions(ctx, 5);
  InputContext_LoadFromBlueprint(ctx, InputHash("playerkeymouse"), names);
  int forward = 0;
  for (InputBinding* b = ctx->bindings[0]; b; b = b->next) ++forward;
  EXPECT_EQ(forward, 3) << "the binding under the name, then 01 and 02; the missing 03 adds none";
  ASSERT_NE(ctx->bindings[1], nullptr);
  EXPECT_EQ(ctx->bindings[1]->GetType(), uint32_t(kBindingAxis));
  ASSERT_NE(ctx->bindings[2], nullptr) << "the looping combination is built to a bounded depth";
  EXPECT_EQ(ctx->bindings[3], nullptr) << "mapping type 9 makes no binding";

  InputContext_Push(ctx);
  Frame();
  PlatWindow_InjectKey(0x26, true);
  PlatWindow_InjectKey('D', true);
  Frame();
  // W is up, but 0x26 is held and feeds the same action through binding 01, giving 1.0.
  EXPECT_EQ(ctx->values[0], 1.0f);
  EXPECT_FLOAT_EQ(ctx->values[1], 0.5f) << "the curve halves the axis";
  EXPECT_TRUE(std::isfinite(ctx->values[2]));
  PlatWindow_InjectKey('S', true);
  Frame();
  // 0x26 is still down from the earlier injection, so the sum is 1.0 + 1.0 * -1.0 = 0.
  EXPECT_EQ(ctx->values[0], 0.0f) << "+1 and -1 cancel";
  // The context leaves the active stack before it is destroyed, so no later evaluation can reach
  // it.
  InputContext_Pop(ctx);
  InputContext_Destroy(ctx);

  // One action at a time, and absent maps add nothing.
  InputContext* one = InputContext_Create(0);
  InputContext_AllocActions(one, 1);
  InputContext_LoadActionFromBlueprint(one, 0, InputHash("playerkeymouse"), InputHash("turn"));
  EXPECT_NE(one->bindings[0], nullptr);
  InputContext_LoadActionFromBlueprint(one, 0, InputHash("nosuchmap"), InputHash("forward"));
  InputContext_LoadFromBlueprint(one, 0, names);
  // The list still holds the turn axis alone, so neither the unknown map nor map hash 0 appended a
  // binding.
  EXPECT_EQ(one->bindings[0]->next, nullptr);
  InputContext_Destroy(one);
}

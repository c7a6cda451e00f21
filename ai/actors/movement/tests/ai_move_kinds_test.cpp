// The named AI moves: the module's library holds the twelve kinds under
// their move hashes; parameter kinds fill their 108-byte records only when
// every binding resolves to its type; parameter blocks read by version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_move_library.h"
#include "ai/actors/movement/ai_move_kinds.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "tools/ai_move_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Brings the AI system up and down around each test. The installs must come before the init step,
// and the cast relies on the resulting world being an AIMoveLibrary.
class MoveLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    library = static_cast<AIMoveLibrary*>(AISystem_Get()->world);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // library without checking it.
    ASSERT_NE(library, nullptr);
  }
  void TearDown() override {
    AISystem_ShutdownStep();
    // The factory is global state, so it is cleared to keep it from reaching later tests.
    AISystem_SetFactory(nullptr);
  }
  // Looks a move up by the hash of its name. Tests assert on the result before using it.
  AIMoveKind* Kind(const char* move) {
    return static_cast<AIMoveKind*>(MoveLibrary_Find(library, NameHash_Compute(move)));
  }
  AIMoveLibrary* library = nullptr;
};

// Fills only bindings 0, 1 and 8: a position, an identity rotation with w last, and a hash pair.
// Other values the tests expect come from the block's own defaults.
void ConstantParams(AIMoveParams* p) {
  p->bindings[0].kind = kBTParamConstant;
  VariantPtr_SetVec3(&p->bindings[0].value, 1.0f, 2.0f, 3.0f);
  p->bindings[1].kind = kBTParamConstant;
  VariantPtr_SetVec4(&p->bindings[1].value, 0.0f, 0.0f, 0.0f, 1.0f);
  p->bindings[8].kind = kBTParamConstant;
  VariantPtr_SetHashPair(&p->bindings[8].value, 0x1234u, 0);
}

TEST_F(MoveLibraryTest, InitRegistersTheTwelveMovesWithTheirRecordSizes) {
  struct Row {
    const char* move;
    const char* display;
    uint32_t size;
  };
  const Row rows[] = {
      {"Corvane_GenericMove_With_Pos_And_Ori", "Move With Target Pos and Ori", 108},
      {"Corvane_Move_ShotReaction", "Shot Reaction", 8},
      {"Corvane_Move_LookAround", "Look Around", 8},
      {"Corvane_Move_SuspiciousReaction", "Suspicious Reaction", 8},
      {"Corvane_Move_ReturnToPassive", "Return To Passive", 8},
      {"Corvane_Move_PointForward", "Point Forward", 8},
      {"Corvane_Move_AICover_Enter", "Enter Low Cover", 108},
      {"Corvane_Move_AICover_In", "In Low Cover", 8},
      {"Corvane_Move_AICover_Return", "Return To Low Cover", 108},
      {"Corvane_Move_AICover_EnterHigh", "Enter High Cover", 108},
      {"Corvane_Move_AICover_InHigh", "In High Cover", 8},
      {"Corvane_Move_AICover_ReturnHigh", "Return To High Cover", 108},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.move);
    AIMoveKind* kind = Kind(r.move);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->GetName(), r.display);
    EXPECT_EQ(kind->RequestSize(), r.size);
    // The record size tells the two families apart: 108 bytes for kinds with parameters, 8 for
    // those with the header alone.
    EXPECT_EQ(kind->HasParams(), r.size == 108);
    EXPECT_EQ(kind->HasGameData(), r.size == 108);
    // Records start zeroed: their gaps go on the wire as they are.
    uint8_t* record = static_cast<uint8_t*>(kind->CreateRequest());
    ASSERT_NE(record, nullptr);
    const std::vector<uint8_t> zero(r.size, 0);
    EXPECT_EQ(std::memcmp(record, zero.data(), r.size), 0);
    EXPECT_EQ(kind->PayloadSize(record), r.size);
    kind->Destroy(record);
  }
  EXPECT_EQ(MoveLibrary_Find(library, 0), nullptr);
  // A name that is not in the table must not be registered as a command type either.
  EXPECT_EQ(BTCommandType_Find(NameHash_Compute("Corvane_Move_AITurn")), nullptr);
}

TEST_F(MoveLibraryTest, PlainKindsKeepOnlyTheHeaderAndSaveTwelveBytes) {
  AIMoveKind* kind = Kind("Corvane_Move_LookAround");
  ASSERT_NE(kind, nullptr);
  uint8_t* record = static_cast<uint8_t*>(kind->CreateRequest());
  const int32_t hash = int32_t(NameHash_Compute("Corvane_Move_LookAround"));
  const uint16_t a = 0x0103, b = 0x0207;
  // The header is a 32-bit hash at offset 0 followed by two 16-bit values at 4 and 6.
  std::memcpy(record, &hash, 4);
  std::memcpy(record + 4, &a, 2);
  std::memcpy(record + 6, &b, 2);
  EXPECT_TRUE(kind->EvaluateParams(nullptr, nullptr, record));  // nothing to fill
  EXPECT_EQ(kind->CreateGameData(), nullptr);

  MemReadStream* w = MemReadStream_Create(64, true);
  kind->Write(record, w);
  EXPECT_EQ(w->position, kind->StreamSize(record));
  EXPECT_EQ(kind->StreamSize(nullptr), 0u);
  // The stream puts one zero word ahead of the eight header bytes. On a little-endian machine
  // 0x0103 and 0x0207 lie as 03 01 07 02, which reads back as the word 0x02070103.
  const uint32_t expect[3] = {0, uint32_t(hash), 0x02070103u};
  EXPECT_EQ(std::memcmp(w->data, expect, 12), 0);

  uint8_t* back = static_cast<uint8_t*>(kind->CreateRequest());
  MemReadStream r(w->data, 12);
  ASSERT_TRUE(kind->Read(back, &r));
  EXPECT_EQ(std::memcmp(back, record, 8), 0);
  kind->ClearRequest(back);
  EXPECT_EQ(std::memcmp(back, &hash, 4), 0);
  // Clearing keeps the hash, so the record still names its move, and zeroes the two 16-bit values.
  const uint32_t cleared[2] = {uint32_t(hash), 0};
  EXPECT_EQ(std::memcmp(back, cleared, 8), 0);
  // One byte short of the twelve, so the last field cannot be read whole.
  MemReadStream cut(w->data, 11);
  EXPECT_FALSE(kind->Read(back, &cut));
  kind->Destroy(back);
  kind->Destroy(record);
  // Deleted last, because both read streams were built on its data.
  delete w;
}

TEST_F(MoveLibraryTest, EvaluateWritesEveryFieldOrNothing) {
  AIMoveKind* kind = Kind("Corvane_Move_AICover_Enter");
  ASSERT_NE(kind, nullptr);
  AIMoveParams* params = static_cast<AIMoveParams*>(kind->CreateGameData());
  ASSERT_NE(params, nullptr);
  ConstantParams(params);
  uint8_t* record = static_cast<uint8_t*>(kind->CreateRequest());
  // A kind with parameters fails without a block, whereas the plain kind above succeeds with null.
  EXPECT_FALSE(kind->EvaluateParams(nullptr, nullptr, record));  // no block

  // Binding 2 resolving to a float: nothing written.
  VariantPtr_SetFloat(&params->bindings[2].value, 1.0f);
  EXPECT_FALSE(kind->EvaluateParams(nullptr, params, record));
  const std::vector<uint8_t> zero(108, 0);
  // Bindings 0 and 1 were valid, yet the position and matrix are still zero: the types are checked
  // before anything is written.
  EXPECT_EQ(std::memcmp(record, zero.data(), 108), 0);

  // Only the type of binding 2 changes, so the success that follows shows it was the sole cause of
  // the failure.
  VariantPtr_SetBool(&params->bindings[2].value, true);
  ASSERT_TRUE(kind->EvaluateParams(nullptr, params, record));
  // The 108 bytes are 27 floats, and index i lies at byte 4i: f[2] is byte 8, f[17] byte 68 and
  // f[26] byte 104.
  float f[27];
  std::memcpy(f, record, 108);
  EXPECT_EQ(f[2], 1.0f);  // position at 8
  EXPECT_EQ(f[4], 3.0f);
  // Identity quaternion: the identity matrix, row-major, at 24.
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Nine floats cover bytes 24 to 59, so the integer checked at 60 follows the matrix directly.
  EXPECT_EQ(std::memcmp(record + 24, identity, 36), 0);
  int32_t i32 = 0;
  std::memcpy(&i32, record + 20, 4);
  EXPECT_EQ(i32, 3);
  std::memcpy(&i32, record + 60, 4);
  EXPECT_EQ(i32, 3);
  EXPECT_EQ(record[64], 1);
  EXPECT_EQ(record[65], 0);  // the gaps stay as they were
  EXPECT_FLOAT_EQ(f[17], 0.1f);  // 68
  EXPECT_FLOAT_EQ(f[18], 0.1f);  // 72
  std::memcpy(&i32, record + 80, 4);
  EXPECT_EQ(i32, 0x1234);
  EXPECT_EQ(record[100], 1);
  EXPECT_FLOAT_EQ(f[26], 0.5f);  // 104
  kind->Destroy(record);
  kind->DestroyGameData(params);
}

TEST(AIMoveParamsTest, StreamsReadTheirVersionsBindingsOnly) {
  AIMoveParams saved;
  ConstantParams(&saved);
  // Sets the last five bindings to 7, a value that differs from the 0.5 default checked further
  // down for binding 14, so a binding that was not read would show.
  for (int i = 10; i < 15; ++i) {
    saved.bindings[i].kind = kBTParamConstant;
    VariantPtr_SetFloat(&saved.bindings[i].value, 7.0f);
  }
  MemReadStream* w = MemReadStream_Create(2048, true);
  AIMoveParams_Save(&saved, w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  uint32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 4u);

  {  // v4 reads all fifteen back.
    AIMoveParams loaded;
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(AIMoveParams_Load(&loaded, &r));
    // Landing exactly on the end shows that nothing was left over or read twice.
    EXPECT_EQ(r.position, bytes.size());
    EXPECT_EQ(Variant_Cast<VariantFloat>(loaded.bindings[14].value.value)->payload, 7.0f);
  }
  // A v2 stream: bindings 0-11 only.
  ChunkBuilder b;
  AIMoveWriter_Params(b, 2);
  const std::vector<uint8_t> v2 = b.Take();
  AIMoveParams loaded;
  MemReadStream r(v2.data(), uint32_t(v2.size()));
  ASSERT_TRUE(AIMoveParams_Load(&loaded, &r));
  EXPECT_EQ(r.position, v2.size());
  const VariantTaggedInt* e10 = Variant_Cast<VariantTaggedInt>(loaded.bindings[10].value.value);
  ASSERT_NE(e10, nullptr);
  EXPECT_EQ(e10->payload.value, 1);  // read: the writer's value, not the default 0
  ASSERT_NE(Variant_Cast<VariantBool>(loaded.bindings[11].value.value), nullptr);
  // Binding 12 is not in a version 2 stream, so its tag and zero value must come from the
  // constructor's defaults.
  const VariantTaggedInt* e12 = Variant_Cast<VariantTaggedInt>(loaded.bindings[12].value.value);
  ASSERT_NE(e12, nullptr);
  EXPECT_EQ(e12->payload.tag, 0x5A2EBF53u);
  EXPECT_EQ(e12->payload.value, 0);
  ASSERT_NE(Variant_Cast<VariantFloat>(loaded.bindings[14].value.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantFloat>(loaded.bindings[14].value.value)->payload, 0.5f);

  // Above version 4 nothing after the word; a cut stream fails.
  const uint32_t v5 = 5;
  // The stream holds only the version word, so success means the loader did not try to read
  // further.
  MemReadStream r5(&v5, 4);
  AIMoveParams later;
  EXPECT_TRUE(AIMoveParams_Load(&later, &r5));
  // Three bytes short, the cut falls inside the last saved data, so all earlier reads succeed and
  // the failure must still be reported.
  MemReadStream cut(bytes.data(), uint32_t(bytes.size() - 3));
  AIMoveParams cutParams;
  EXPECT_FALSE(AIMoveParams_Load(&cutParams, &cut));
}

}  // namespace

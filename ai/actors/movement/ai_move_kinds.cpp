/*
 * Builds, fills and saves the request records of the named AI moves, and registers a kind for each
 * move. A parameter move is driven by fifteen tree bindings, which start with defaults, may be
 * overwritten from a stream and are resolved into a record on evaluation. The type and offset
 * tables share the binding index, so binding order, tables and stream order must change together.
 * A saved request holds only the record's header, never its parameter bytes.
 */
#include "ai/actors/movement/ai_move_kinds.h"

#include <cstring>

#include "ai/actors/brains/ai_move_library.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"

namespace {

// The value type each binding must resolve to.
constexpr int32_t kParamTypes[kAIMoveParamCount] = {
    kVariantType_Vec3,      kVariantType_Vec4,  kVariantType_Bool,      kVariantType_TaggedInt,
    kVariantType_TaggedInt, kVariantType_Float, kVariantType_Float,     kVariantType_Bool,
    kVariantType_HashPair,  kVariantType_Bool,  kVariantType_TaggedInt, kVariantType_Bool,
    kVariantType_TaggedInt, kVariantType_Bool,  kVariantType_Float};
// Where each binding's value goes in the 108-byte record (binding 1: the
// nine floats of its matrix).
constexpr uint32_t kParamOffsets[kAIMoveParamCount] = {8, 24, 64, 20, 60, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104};
// The first binding each stream version reads past the ten of version 0.
constexpr uint32_t kBindingsOfVersion[kAIMoveParamVersion + 1] = {10, 11, 12, 13, 15};

void SetConstant(BTParam* p) {
  BTParam_Init(p);
  p->kind = kBTParamConstant;
}
void ConstBool(BTParam* p, bool v) {
  SetConstant(p);
  VariantPtr_SetBool(&p->value, v);
}
void ConstFloat(BTParam* p, float v) {
  SetConstant(p);
  VariantPtr_SetFloat(&p->value, v);
}
// The enumeration tag is stored beside the number, but evaluation copies only the number into the
// record.
void ConstEnum(BTParam* p, int32_t v, uint32_t enumeration) {
  SetConstant(p);
  VariantPtr_SetTaggedInt(&p->value, v, enumeration);
}

// Does no bounds check: offset plus size must stay within the record. The last binding ends
// exactly at 104 + 4 = 108.
void Put(uint8_t* record, uint32_t offset, const void* value, uint32_t size) {
  std::memcpy(record + offset, value, size);
}

}  // namespace

// Gives every binding after the first two a value, so a block loaded from an older stream still
// has something to evaluate for the bindings that stream lacks. Bindings 0 and 1 are only
// initialised here. The default types must agree with kParamTypes, or evaluation fails.
AIMoveParams::AIMoveParams() {
  BTParam_Init(&bindings[0]);
  BTParam_Init(&bindings[1]);
  ConstBool(&bindings[2], false);
  ConstEnum(&bindings[3], 3, 0x7F4F7204u);
  ConstEnum(&bindings[4], 3, 0xEB47FC16u);
  ConstFloat(&bindings[5], 0.1f);
  ConstFloat(&bindings[6], 0.1f);
  ConstBool(&bindings[7], false);
  // The animation attribute of the owner's own blueprint.
  BTParam_Init(&bindings[8]);
  bindings[8].kind = kBTParamReference;
  VariantPtr_SetBlueprintAttribRefDefault(&bindings[8].value);
  // The payload is set only if the value really holds an attribute reference after the call above.
  if (VariantBlueprintAttribRef* ref = Variant_Cast<VariantBlueprintAttribRef>(bindings[8].value.value))
    ref->payload = VariantWords3{0, NameHash_Compute("Anim"), 0};
  ConstBool(&bindings[9], false);
  ConstEnum(&bindings[10], 0, 0x5A30839Du);
  ConstBool(&bindings[11], false);
  ConstEnum(&bindings[12], 0, 0x5A2EBF53u);
  ConstBool(&bindings[13], true);
  ConstFloat(&bindings[14], 0.5f);
}

AIMoveParams::~AIMoveParams() {
  for (BTParam& p : bindings) BTParam_Destruct(&p);
}

// Bindings beyond the version's count keep their constructor defaults: version 2 reads 12, so
// bindings 12 to 14 stay 0, true and 0.5.
bool AIMoveParams_Load(AIMoveParams* params, ChunkReader* reader) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  // Must come before the table lookup, which has entries for versions 0 to 4 only.
  if (version > kAIMoveParamVersion) return true;
  const uint32_t count = kBindingsOfVersion[version];
  for (uint32_t i = 0; i < count; ++i)
    if (!BTParam_Load(&params->bindings[i], reader)) return false;
  return true;
}

// Writes the current version and all fifteen bindings whatever version was loaded, so saving an
// old block also stores its defaults.
void AIMoveParams_Save(const AIMoveParams* params, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kAIMoveParamVersion);
  for (const BTParam& p : params->bindings) BTParam_Save(&p, writer);
}

// Works in two passes: every value is resolved and type-checked first, and only then copied, so a
// failure cannot leave a half-filled record. The record must have 108 bytes; its first 8, the
// header, are not touched.
bool AIMoveParams_Evaluate(const AIMoveParams* params, BTNode* node, void* record) {
  if (!params || !record) return false;
  VariantPtr values[kAIMoveParamCount] = {};
  bool ok = true;
  // Stops at the first failure; the entries not reached stay null from the initialiser.
  for (uint32_t i = 0; i < kAIMoveParamCount && ok; ++i)
    ok = BTParam_Evaluate(&params->bindings[i], node, &values[i], nullptr) && values[i].value &&
         values[i].value->TypeId() == kParamTypes[i];
  if (ok) {
    uint8_t* out = static_cast<uint8_t*>(record);
    for (uint32_t i = 0; i < kAIMoveParamCount; ++i) {
      const Variant* v = values[i].value;
      const uint32_t at = kParamOffsets[i];
      switch (kParamTypes[i]) {
        case kVariantType_Vec3:
          Put(out, at, &static_cast<const VariantVec3Value*>(v)->payload, 12);
          break;
        // The binding gives a quaternion but the record wants a matrix: nine floats, 36 bytes from
        // offset 24 to 60, where binding 4 begins.
        case kVariantType_Vec4: {
          const VariantVec4& q = static_cast<const VariantVec4Value*>(v)->payload;
          Matrix3 m;
          Quat_ToMatrix3(Quat{q.x, q.y, q.z, q.w}, &m);
          Put(out, at, m.m, 36);
          break;
        }
        // Writes one byte only. For binding 2 at offset 64, bytes 65 to 67 keep what the record
        // held, which is zero after Create.
        case kVariantType_Bool:
          Put(out, at, &static_cast<const VariantBool*>(v)->payload, 1);
          break;
        case kVariantType_TaggedInt:
          Put(out, at, &static_cast<const VariantTaggedInt*>(v)->payload.value, 4);
          break;
        case kVariantType_Float:
          Put(out, at, &static_cast<const VariantFloat*>(v)->payload, 4);
          break;
        case kVariantType_HashPair:
          Put(out, at, &static_cast<const VariantHashPair*>(v)->payload.hash, 4);
          break;
        default:
          break;
      }
    }
  }
  // Runs on success and failure alike, and only after the copying, because the payloads are read
  // straight out of these values.
  for (VariantPtr& v : values) VariantPtr_Release(&v);
  return ok;
}

// ---- kinds -------------------------------------------------------------------------------------

void* AIMoveKind::Create() {
  // Zero-filled: the gaps between the record's fields go on the wire too.
  void* record = Heap_Alloc(RequestSize());
  if (record) std::memset(record, 0, RequestSize());
  return record;
}

void AIMoveKind::Destroy(void* record) {
  Heap_Free(record);
}

// Size of the record in memory, 108 or 8 bytes, as opposed to the 12 bytes of its saved form given
// by StreamSize.
uint32_t AIMoveKind::PayloadSize(const void*) { return RequestSize(); }

// Saves a version word of 0 and the header: 4 + 4 + 2 + 2 = 12 bytes, which must match StreamSize
// and what Read expects.
void AIMoveKind::Write(const void* record, ChunkWriter* writer) {
  if (!record) return;  // StreamSize: 0 bytes
  int32_t hash = 0;
  uint16_t a = 0, b = 0;
  std::memcpy(&hash, record, 4);
  std::memcpy(&a, static_cast<const uint8_t*>(record) + 4, 2);
  std::memcpy(&b, static_cast<const uint8_t*>(record) + 6, 2);
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteI32(writer, hash);
  ChunkWriter_WriteU16(writer, a);
  ChunkWriter_WriteU16(writer, b);
}

// Reads into a local buffer first, so a cut stream leaves the record unchanged. Bytes from offset
// 8 on are not restored.
bool AIMoveKind::Read(void* record, ChunkReader* reader) {
  uint8_t bytes[kAIMoveSavedRequestSize];
  if (!record || !ChunkReader_ReadChecked(reader, bytes, sizeof bytes)) return false;
  std::memcpy(record, bytes + 4, 8);  // the version word is not kept
  return true;
}

uint32_t AIMoveKind::StreamSize(const void* record) { return record ? kAIMoveSavedRequestSize : 0; }

// Starts at offset 4 so that the move hash in front of the two words survives.
void AIMoveKind::ClearRequest(void* record) {
  if (record) std::memset(static_cast<uint8_t*>(record) + 4, 0, 4);
}

bool AIMoveKind::EvaluateParams(BTNode* node, const AIMoveParams* block, void* record) {
  if (!params) return true;
  return block && AIMoveParams_Evaluate(block, node, record);
}

// Plain kinds have no block and return null, which the read, write and destroy operations below
// accept.
void* AIMoveKind::CreateGameData() { return params ? new AIMoveParams : nullptr; }

// Succeeds without consuming any of the stream when the kind has no parameters or there is no
// block.
bool AIMoveKind::ReadGameData(void* data, ChunkReader* reader) {
  return !params || !data || AIMoveParams_Load(static_cast<AIMoveParams*>(data), reader);
}

void AIMoveKind::WriteGameData(const void* data, ChunkWriter* writer) {
  if (params && data) AIMoveParams_Save(static_cast<const AIMoveParams*>(data), writer);
}

// The cast is needed for the destructor to run and destruct the bindings.
void AIMoveKind::DestroyGameData(void* data) { delete static_cast<AIMoveParams*>(data); }

// ---- registration ------------------------------------------------------------------------------

void AIMoveLibrary_Register(AIMoveLibrary* library) {
  // The display text becomes the kind's name, the move text is hashed into the library key, and
  // the flag picks the 108-byte or the 8-byte record. Kinds keep the display pointer, so it must
  // outlive them, as these literals do.
  struct Named {
    const char* display;
    const char* move;
    bool params;
  };
  static const Named kKinds[kAIMoveKindCount] = {
      {"Move With Target Pos and Ori", "Corvane_GenericMove_With_Pos_And_Ori", true},
      {"Shot Reaction", "Corvane_Move_ShotReaction", false},
      {"Look Around", "Corvane_Move_LookAround", false},
      {"Suspicious Reaction", "Corvane_Move_SuspiciousReaction", false},
      {"Return To Passive", "Corvane_Move_ReturnToPassive", false},
      {"Point Forward", "Corvane_Move_PointForward", false},
      {"Enter Low Cover", "Corvane_Move_AICover_Enter", true},
      {"In Low Cover", "Corvane_Move_AICover_In", false},
      {"Return To Low Cover", "Corvane_Move_AICover_Return", true},
      {"Enter High Cover", "Corvane_Move_AICover_EnterHigh", true},
      {"In High Cover", "Corvane_Move_AICover_InHigh", false},
      {"Return To High Cover", "Corvane_Move_AICover_ReturnHigh", true},
  };
  if (!library) return;
  library->Clear();
  for (const Named& n : kKinds) {
    AIMoveKind* kind = new AIMoveKind(n.display, n.params);
    // A kind the library does not accept still belongs to this loop and is deleted here.
    if (!AIMoveLibrary_Insert(library, NameHash_Compute(n.move), kind)) delete kind;
  }
}

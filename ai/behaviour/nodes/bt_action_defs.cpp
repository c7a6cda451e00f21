// Stored versions of the movement, facing, GS2 and utility-choice
// definitions.
#include "ai/behaviour/nodes/bt_action_defs.h"

#include <initializer_list>
#include <new>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {

// Step key that LoadFields adds to the target path of type 104 records stored as version 1.
constexpr uint32_t kPositionPropertyKey = 0x02A6AF24u;

// The result goes to the base constructor as the definition's version and must agree with
// SaveFields, which writes just this layout, and with the highest branch in LoadFields. Type 118
// falls to the default 0 because its three params have a single layout.
uint32_t BTActionNewest(uint32_t code) {
  switch (code) {
    case 101: case 102: case 114: case 115: case 117: return 1;
    case 104: case 105: return 3;
    case 106: return 5;
    case 107: return 4;
    case 112: return 6;
    default: return 0;
  }
}

// The param must already be initialised, since its old content is destroyed before the new
// constant is built. The same holds for the two setters below.
void BTSetEntity(BTParam* p, uint32_t guid, uint32_t cls) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetEntityRef(&p->value, guid, cls);
}

void BTSetConstFloat(BTParam* p, float f) {
  BTParam_Destruct(p);
  BTParam_InitConstFloat(p, f);
}

void BTSetVariable(BTParam* p, uint32_t scope, uint32_t name) {
  BTParam_Destruct(p);
  BTParam_InitVariableKey(p, scope, name, 0);
}

// Stops at the first failure, so params before the failing one have already been replaced.
bool BTLoadParams(ChunkReader* reader, BTParam* params, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!BTParam_Load(&params[i], reader)) return false;
  return true;
}

}  // namespace

BTActionDef::BTActionDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, BTActionNewest(typeCode)) {
  // Every param is initialised before the switch because the setters destroy what they find.
  for (BTParam& p : params) BTParam_Init(&p);
  switch (typeCode) {
    case 104: BTSetConstFloat(&params[1], 3.0f); flags[0] = 1; break;
    case 112: BTSetConstFloat(&params[1], 3.0f); flags[0] = 1; flags[1] = 1; break;
    case 107:
      tickOnDone = 1;
      BTSetConstFloat(&params[1], 0.0f);
      BTSetConstFloat(&params[2], 0.0f);
      BTSetConstFloat(&params[3], 0.2f);
      break;
    case 117: tickOnDone = 1; break;
    case 114: BTSetEntity(&params[0], kEntityGuidNone, 81); break;
    default: break;
  }
}

BTActionDef::~BTActionDef() {
  for (BTParam& p : params) BTParam_Destruct(&p);
}

// Reads the layout of version v into the fields of the newest one, so a later SaveFields writes
// the current form. A new version needs a branch here, a new number in BTActionNewest and the
// matching write in SaveFields.
bool BTActionDef::LoadFields(ChunkReader* reader, uint32_t v) {
  RecordReader in{reader};
  switch (typeCode) {
    case 101:
      if (v == 1) return BTLoadParams(reader, params, 1);
      {
        const uint32_t guid = in.U32();
        // Version 0 holds a bare GUID, which is wrapped as a constant entity reference; after a
        // failed read the param stays as it was.
        if (in.ok) BTSetEntity(&params[0], guid, 57);
      }
      return in.ok;
    case 102:
      if (v == 1) return BTLoadParams(reader, params, 3);
      {
        const uint32_t guid = in.U32();
        // Separate declarators fix the read order, low before high. As two arguments of one call,
        // the reads could run in either order.
        const float lo = in.F32(), hi = in.F32();
        if (!in.ok) return false;
        BTSetEntity(&params[0], guid, 2);
        BTSetConstFloat(&params[1], lo);
        BTSetConstFloat(&params[2], hi);
      }
      return true;
    case 104: {
      if (v == 0) {
        const uint32_t guid = in.U32();
        const uint32_t attr = in.U32();
        // A version 0 body is 13 bytes: GUID, attribute and five bytes that are dropped.
        in.Skip(5);
        if (!in.ok) return false;
        BTSetEntity(&params[0], guid, 2);
        attribute = attr;
        return true;
      }
      if (!BTParam_Load(&params[0], reader)) return false;
      if (v == 1) {
        // Older targets meant the entity's position: the key goes into the
        // first free path step.
        for (uint32_t i = 0; i < 3; ++i)
          if (params[0].path[i] == 0) {
            params[0].path[i] = kPositionPropertyKey;
            // Steps behind the inserted key are cleared so that it ends the path: {A, 0, C}
            // becomes {A, key, 0}. A path with all three steps taken is left unchanged.
            for (uint32_t k = i + 1; k < 3; ++k) params[0].path[k] = 0;
            break;
          }
      }
      attribute = in.U32();
      if (!in.ok) return false;
      if (v >= 2 && !BTParam_Load(&params[1], reader)) return false;
      if (v == 3) flags[0] = in.U8() != 0 ? 1 : 0;
      return in.ok;
    }
    case 105:
      if (v == 3 && !BTParam_Load(&params[0], reader)) return false;
      // Versions 0 and 1 start with a word that is read just to reach the radius.
      if (v <= 1) in.U32();
      radius = in.F32();
      if (v == 0) {
        // Version 0 has twelve other bytes where later versions keep the two waits, so waitMin and
        // waitMax hold their previous values.
        in.Skip(12);
      } else {
        waitMin = in.F32();
        waitMax = in.F32();
      }
      return in.ok;
    case 106:
      if (v <= 2) {
        // Nothing in these bodies is kept; the skip moves the reader past 4, 17 or 21 bytes for
        // versions 0, 1 and 2, and params and flags stay as constructed.
        in.Skip(v == 2 ? 21 : v == 1 ? 17 : 4);
        return in.ok;
      }
      if (!BTParam_Load(&params[0], reader)) return false;
      if (v >= 4) flags[0] = in.U8() != 0 ? 1 : 0;
      if (v >= 5) flags[1] = in.U8() != 0 ? 1 : 0;
      return in.ok;
    case 107:
      // Records below version 4 force tickOnDone on, whatever it held on entry.
      if (v < 4) tickOnDone = 1;
      if (v >= 3) return BTLoadParams(reader, params, 4);
      if (v == 0) {
        const uint32_t scope = in.U32(), name = in.U32();
        const float maxOffset = in.F32();
        if (!in.ok) return false;
        BTSetVariable(&params[0], scope, name);
        BTSetConstFloat(&params[2], maxOffset);
        return true;
      }
      // Versions 1 and 2 store params[0] and then params[2]; version 2 adds params[3]. params[1]
      // is absent from both and keeps its default of 0.0.
      if (!BTParam_Load(&params[0], reader) || !BTParam_Load(&params[2], reader)) return false;
      return v < 2 || BTParam_Load(&params[3], reader);
    case 112:
      if (v == 0) {
        const uint32_t scope = in.U32(), name = in.U32();
        if (in.ok) BTSetVariable(&params[0], scope, name);
        return in.ok;
      }
      if (v == 1) {
        // The version 1 param is loaded into a temporary to consume its bytes, and the temporary
        // is destroyed whether or not the load worked. params[0] is untouched.
        BTParam dropped;
        BTParam_Init(&dropped);
        const bool ok = BTParam_Load(&dropped, reader);
        BTParam_Destruct(&dropped);
        return ok;
      }
      if (!BTParam_Load(&params[0], reader)) return false;
      // Stream order differs from version order: attribute, present from version 4, comes before
      // params[1], present from version 3.
      if (v >= 4) attribute = in.U32();
      if (!in.ok) return false;
      if (v >= 3 && !BTParam_Load(&params[1], reader)) return false;
      if (v >= 5) flags[0] = in.U8() != 0 ? 1 : 0;
      if (v >= 6) flags[1] = in.U8() != 0 ? 1 : 0;
      return in.ok;
    // Version 0 has no body, so the target stays the kEntityGuidNone reference set by the
    // constructor.
    case 114: return v == 0 || BTLoadParams(reader, params, 1);
    case 115:
      if (v == 1) flags[0] = in.U8() != 0 ? 1 : 0;
      return in.ok;
    case 117:
      if (v == 0) tickOnDone = 1;
      return BTLoadParams(reader, params, 2);
    case 118: return BTLoadParams(reader, params, 3);
    default: return true;
  }
}

// Field order and widths must mirror the newest branch of LoadFields for each type code.
void BTActionDef::SaveFields(ChunkWriter* w) {
  switch (typeCode) {
    case 101: case 114: BTParam_Save(&params[0], w); break;
    case 102: case 118: for (uint32_t i = 0; i < 3; ++i) BTParam_Save(&params[i], w); break;
    case 104: case 112:
      BTParam_Save(&params[0], w);
      ChunkWriter_WriteU32(w, attribute);
      BTParam_Save(&params[1], w);
      ChunkWriter_WriteU8(w, flags[0]);
      if (typeCode == 112) ChunkWriter_WriteU8(w, flags[1]);
      break;
    case 105:
      BTParam_Save(&params[0], w);
      ChunkWriter_WriteF32(w, radius);
      ChunkWriter_WriteF32(w, waitMin);
      ChunkWriter_WriteF32(w, waitMax);
      break;
    case 106:
      BTParam_Save(&params[0], w);
      ChunkWriter_WriteU8(w, flags[0]);
      ChunkWriter_WriteU8(w, flags[1]);
      break;
    case 107: for (BTParam& p : params) BTParam_Save(&p, w); break;
    case 115: ChunkWriter_WriteU8(w, flags[0]); break;
    case 117: BTParam_Save(&params[0], w); BTParam_Save(&params[1], w); break;
    default: break;
  }
}

// ---- 109 ---------------------------------------------------------------------------------------

BTUtilityChoiceDef::BTUtilityChoiceDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, 5) {
  BTParam_InitConstFloat(&radius, 50.0f);
  BTParam_Init(&position);
  position.kind = kBTParamConstant;
  VariantPtr_SetVec3(&position.value, 0, 0, 0);
  BTParam_Init(&output);
  // Both creators may yield null, which the destructor, LoadFields and SaveFields allow for. The
  // weight of 1.0 is set just on the fallback object.
  source = AIUtilityGame_Create(8);
  if (!source) {
    source = AIUtility_Create(8);
    if (source) source->weight = 1.0f;
  }
  policy = UtilityPolicy_Create(0);
}

BTUtilityChoiceDef::~BTUtilityChoiceDef() {
  // The considerations are destroyed through the array, so this must come before the array itself
  // is freed.
  ClearConsiderations();
  Heap_Free(considerations);
  if (source) source->Destroy();
  if (policy) policy->Destroy();
  BTParam_Destruct(&radius);
  BTParam_Destruct(&position);
  BTParam_Destruct(&output);
}

// Destroys the objects but keeps the array and its capacity for reuse.
void BTUtilityChoiceDef::ClearConsiderations() {
  for (uint32_t i = 0; i < considerationCount; ++i) considerations[i]->Destroy();
  considerationCount = 0;
}

bool BTUtilityChoiceDef::LoadFields(ChunkReader* reader, uint32_t v) {
  RecordReader in{reader};
  // From version 2 a leading byte tells whether a body follows. Zero, which SaveFields writes when
  // source or policy is null, leaves the definition as it was.
  if (v >= 2 && in.U8() == 0) return in.ok;
  if (!in.ok) return false;
  // Versions 0 and 1 store no radius and get 5000, not the constructor's 50; later versions
  // overwrite it below.
  BTSetConstFloat(&radius, 5000.0f);
  position.kind = kBTParamConstant;
  VariantPtr_SetVec3(&position.value, 0, 0, 0);
  if (v >= 2) {
    if (!BTParam_Load(&radius, reader) || !BTParam_Load(&position, reader)) return false;
    if (source && !source->Load(reader)) return false;
  }
  if (v >= 1) {
    // The count is checked against the bytes left before the loop trusts it. The product is taken
    // in 64 bits because a count of 0x40000001 times 4 would wrap to 4 in 32 bits and pass.
    const uint32_t count = in.U32();
    // Every consideration takes at least its type word.
    if (!in.ok || uint64_t(count) * 4 > ChunkReader_BytesAvailable(reader)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t type = in.U32();
      if (!in.ok) return false;
      AIUtility* u = AIUtility_Create(type);
      if (!u) return true;  // a type nobody makes ends the body
      if (considerationCount == considerationCapacity) {
        // Capacity goes 4, 8, 16 and so on. If allocation fails, the new object is not yet in the
        // array and must be destroyed here, while the old array stays valid.
        const uint32_t capacity = considerationCapacity ? considerationCapacity * 2 : 4;
        AIUtility** grown = static_cast<AIUtility**>(Heap_AllocArray(sizeof(AIUtility*), capacity));
        if (!grown) {
          u->Destroy();
          return false;
        }
        for (uint32_t k = 0; k < considerationCount; ++k) grown[k] = considerations[k];
        Heap_Free(considerations);
        considerations = grown;
        considerationCapacity = capacity;
      }
      // Stored before its Load, so that after a failed load the definition owns the object and
      // ClearConsiderations destroys it.
      considerations[considerationCount++] = u;
      if (!u->Load(reader)) return false;
    }
  }
  if (v >= 5) {
    const uint32_t type = in.U32();
    if (!in.ok) return false;
    if (!policy || policy->type != type) {
      // The replacement is made before the old policy is destroyed, so an unknown type leaves the
      // current one in place and ends the load successfully, with output not yet read.
      UtilityPolicy* made = UtilityPolicy_Create(type);
      if (!made) return true;
      if (policy) policy->Destroy();
      policy = made;
    }
    if (!policy->Load(reader)) return false;
  }
  if (v == 0) in.U32();
  uint32_t key[2] = {0, 0};
  // Up to version 2 the output is a bare scope and name pair. From version 3 the key stays 0, 0
  // and the full param loaded below replaces it.
  if (v <= 2) {
    key[0] = in.U32();
    key[1] = in.U32();
  }
  if (!in.ok) return false;
  BTSetVariable(&output, key[0], key[1]);
  if (v >= 3 && !BTParam_Load(&output, reader)) return false;
  // Version 4 alone carries one trailing byte, which is dropped.
  if (v == 4) in.Skip(1);
  return in.ok;
}

void BTUtilityChoiceDef::SaveFields(ChunkWriter* w) {
  if (!source || !policy) {
    ChunkWriter_WriteU8(w, 0);
    return;
  }
  ChunkWriter_WriteU8(w, 1);
  BTParam_Save(&radius, w);
  BTParam_Save(&position, w);
  source->Save(w);
  ChunkWriter_WriteU32(w, considerationCount);
  for (uint32_t i = 0; i < considerationCount; ++i) {
    // The type goes ahead of the body because the loader must create the object before it can call
    // Load. The source has no such word, as the constructor always asks for type 8.
    ChunkWriter_WriteU32(w, considerations[i]->type);
    considerations[i]->Save(w);
  }
  ChunkWriter_WriteU32(w, policy->type);
  policy->Save(w);
  BTParam_Save(&output, w);
}

namespace {
template <class T>
BTDefNode* BTActionDefMake(uint32_t typeCode, uint32_t runtimeType) {
  // A failed allocation gives null instead of throwing.
  return new (std::nothrow) T(typeCode, runtimeType);
}
}  // namespace

void BTActionDefs_Register() {
  // These codes share one class, whose switches on typeCode tell them apart; 109 has its own.
  for (uint32_t code : {101u, 102u, 104u, 105u, 106u, 107u, 112u, 114u, 115u, 117u, 118u})
    BTDefFactory_Register(code, &BTActionDefMake<BTActionDef>);
  BTDefFactory_Register(109, &BTActionDefMake<BTUtilityChoiceDef>);
}

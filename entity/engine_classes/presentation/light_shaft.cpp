/*
 * Carries a light shaft's parameters from a saved body into the entity, over the network and into
 * a render record. LightShaft_Load fills the entity's params, LightShaft_SendState sends them
 * through LightShaftParams_WriteNet, and LightShaftRuntime_HandleMessage decodes them on arrival
 * and passes them to LightShaftRuntime_CopyToRender. The entity and its runtime object live in
 * separate tables and hold separate copies of the params. The runtime's lightDriven flag decides
 * whether the shaft or a dynamic light writes the record's position, rotation and enabled state.
 * Neither the saved nor the network form tags its fields, so a writer and its reader must change
 * together.
 */
#include "entity/engine_classes/presentation/light_shaft.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/pfx_effect_params.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_bits.h"
#include "network/base/net_message.h"
#include "render/scene/lights/light_shaft_record.h"
#include "resources/textures/texture_streaming.h"

namespace {
LightShaftLinkFn g_lightShaftLink = nullptr;

void ShaftReadVec3(ChunkReader* r, Vec3* v) {
  float f[3] = {};
  ChunkReader_ReadVec3(r, f);
  *v = Vec3{f[0], f[1], f[2]};
}

// Hash 0 means no texture and gives slot -1 without a lookup.
int32_t ShaftTextureSlot(uint32_t hash) { return hash ? TextureStreaming_FindSlot(hash) : -1; }

float ShaftPacked(BitReader* r) {
  float v = 0.0f;
  BitReader_ReadPackedFloat(r, &v);
  return v;
}
}  // namespace

// ---- params ------------------------------------------------------------------

bool LightShaftParams_Load(LightShaftParams* out, ChunkReader* r, uint32_t v) {
  if (v > kLightShaftVersion) return false;
  // Reads into a copy, so a stream that fails halfway leaves the caller's params whole. Fields
  // that the version lacks keep the values they already had.
  LightShaftParams p = *out;
  ShaftReadVec3(r, &p.position);
  for (auto& row : p.rotation.m)
    for (float& f : row) ChunkReader_ReadF32(r, &f);
  ChunkReader_ReadU32(r, &p.reserved);
  ChunkReader_ReadF32(r, &p.nearRadius);
  ChunkReader_ReadF32(r, &p.nearDistance);
  ChunkReader_ReadVec4(r, p.nearColour);
  ChunkReader_ReadF32(r, &p.farRadius);
  ChunkReader_ReadF32(r, &p.farDistance);
  ChunkReader_ReadVec4(r, p.farColour);
  for (int i = 0; i < 2; ++i) {
    ChunkReader_ReadU32(r, &p.textureHash[i]);
    ChunkReader_ReadStringOwned(r, &p.textureName[i]);
    ChunkReader_ReadF32(r, &p.textureTiling[i]);
    ChunkReader_ReadF32(r, &p.textureScroll[i]);
  }
  if (v >= 1) {
    ChunkReader_ReadF32(r, &p.fadeOutStart);
    ChunkReader_ReadF32(r, &p.fadeOutRange);
  }
  // The blocks follow stream order, not version order: this version 4 pair lies before the version
  // 2 glow block. A version 3 body therefore goes from the fade-out pair straight to the glow
  // block and ends without a flare.
  if (v >= 4) {
    ChunkReader_ReadF32(r, &p.fadeInDistance);
    ChunkReader_ReadF32(r, &p.fadeInRange);
  }
  if (v >= 2) {
    ChunkReader_ReadU32(r, &p.glowTextureHash);
    ChunkReader_ReadStringOwned(r, &p.glowTextureName);
    ChunkReader_ReadF32(r, &p.glowWidth);
    ChunkReader_ReadF32(r, &p.glowFacing);
    ChunkReader_ReadF32(r, &p.glowHeight);
    ChunkReader_ReadVec4(r, p.glowColour);
  }
  // Version 5 reads the flare with false and version 6 with true. The writers pass true, which
  // matches the current version.
  if (v >= 5 && !AnamorphicFlare_Read(&p.flare, r, v >= 6)) return false;
  if (r->state == kChunkFailed) return false;
  *out = p;
  return true;
}

// Writes the version 6 layout without a version number, which LightShaft_Save puts in front.
// lightGuid is not among the fields, so it has to reach the runtime object by the network form.
bool LightShaftParams_Save(const LightShaftParams& p, ChunkWriter* w) {
  const float at[3] = {p.position.x, p.position.y, p.position.z};
  ChunkWriter_WriteVec3(w, at);
  for (const auto& row : p.rotation.m)
    for (float f : row) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU32(w, p.reserved);
  ChunkWriter_WriteF32(w, p.nearRadius);
  ChunkWriter_WriteF32(w, p.nearDistance);
  ChunkWriter_WriteVec4(w, p.nearColour);
  ChunkWriter_WriteF32(w, p.farRadius);
  ChunkWriter_WriteF32(w, p.farDistance);
  ChunkWriter_WriteVec4(w, p.farColour);
  for (int i = 0; i < 2; ++i) {
    ChunkWriter_WriteU32(w, p.textureHash[i]);
    ChunkWriter_WriteString(w, &p.textureName[i]);
    ChunkWriter_WriteF32(w, p.textureTiling[i]);
    ChunkWriter_WriteF32(w, p.textureScroll[i]);
  }
  ChunkWriter_WriteF32(w, p.fadeOutStart);
  ChunkWriter_WriteF32(w, p.fadeOutRange);
  ChunkWriter_WriteF32(w, p.fadeInDistance);
  ChunkWriter_WriteF32(w, p.fadeInRange);
  ChunkWriter_WriteU32(w, p.glowTextureHash);
  ChunkWriter_WriteString(w, &p.glowTextureName);
  ChunkWriter_WriteF32(w, p.glowWidth);
  ChunkWriter_WriteF32(w, p.glowFacing);
  ChunkWriter_WriteF32(w, p.glowHeight);
  ChunkWriter_WriteVec4(w, p.glowColour);
  AnamorphicFlare_Write(p.flare, w, true);
  return w->state != kChunkFailed;
}

// Plain values come first, then a counted block of packed bits. Texture names stay behind, because
// the receiver finds its slots by hash.
bool LightShaftParams_WriteNet(const LightShaftParams& p, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, p.reserved);
  AnamorphicFlare_Write(p.flare, w, true);
  ChunkWriter_WriteVec4(w, p.nearColour);
  ChunkWriter_WriteVec4(w, p.farColour);
  ChunkWriter_WriteU32(w, p.textureHash[0]);
  ChunkWriter_WriteU32(w, p.textureHash[1]);
  ChunkWriter_WriteU32(w, p.glowTextureHash);
  ChunkWriter_WriteVec4(w, p.glowColour);
  uint8_t buffer[kLightShaftNetBytes] = {};
  BitWriter bits;
  BitWriter_Init(&bits, buffer, sizeof buffer, false);
  NetBits_WriteQuantisedVector(p.position, &bits);
  // The matrix shrinks from nine floats (288 bits) to 32 bits, so the receiver gets an
  // approximation of the rotation.
  BitWriter_WriteBits(&bits, PackedRotation_FromMatrix(p.rotation), 32);
  // This order is the wire order and must equal that of fields[] in LightShaftParams_ReadNet.
  // Swapping two entries on one side would exchange their values without an error.
  const float packed[] = {p.nearRadius,       p.nearDistance,     p.farRadius,        p.farDistance,
                          p.textureTiling[0], p.textureScroll[0], p.textureTiling[1], p.textureScroll[1],
                          p.fadeOutStart,     p.fadeOutRange,     p.fadeInDistance,   p.fadeInRange,
                          p.glowWidth,        p.glowFacing,       p.glowHeight};
  for (float f : packed) BitWriter_WritePackedFloat(&bits, f);
  NetBits_WriteVarUInt(p.lightGuid, &bits);
  const uint32_t n = BitWriter_BytesUsed(&bits);
  ChunkWriter_WriteU32(w, n);
  if (n) w->Write(n, buffer);
  return w->state != kChunkFailed;
}

bool LightShaftParams_ReadNet(LightShaftParams* out, ChunkReader* r) {
  // As in LightShaftParams_Load, the fields go into a copy, and each early return leaves the
  // caller's params untouched.
  LightShaftParams p = *out;
  ChunkReader_ReadU32(r, &p.reserved);
  if (!AnamorphicFlare_Read(&p.flare, r, true)) return false;
  ChunkReader_ReadVec4(r, p.nearColour);
  ChunkReader_ReadVec4(r, p.farColour);
  ChunkReader_ReadU32(r, &p.textureHash[0]);
  ChunkReader_ReadU32(r, &p.textureHash[1]);
  ChunkReader_ReadU32(r, &p.glowTextureHash);
  ChunkReader_ReadVec4(r, p.glowColour);
  uint32_t n = 0;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &n);
  // The count is tested before it sizes the read into the fixed buffer: 328 can pass, 329 is
  // refused, and so is a count above the bytes that remain.
  if (r->state == kChunkFailed || n > kLightShaftNetBytes || n > ChunkReader_BytesAvailable(r)) return false;
  if (n) {
    uint8_t buffer[kLightShaftNetBytes] = {};
    if (r->Read(n, buffer) != n) return false;
    BitReader bits;
    // The bit reader takes its length in bits, so a block of 40 bytes is opened with 320.
    BitReader_Init(&bits, buffer, n * 8);
    NetBits_ReadQuantisedVector(&p.position, &bits);
    p.rotation = PackedRotation_ToMatrix(BitReader_ReadBits(&bits, 32));
    float* fields[] = {&p.nearRadius,       &p.nearDistance,     &p.farRadius,        &p.farDistance,
                       &p.textureTiling[0], &p.textureScroll[0], &p.textureTiling[1], &p.textureScroll[1],
                       &p.fadeOutStart,     &p.fadeOutRange,     &p.fadeInDistance,   &p.fadeInRange,
                       &p.glowWidth,        &p.glowFacing,       &p.glowHeight};
    for (float* f : fields) *f = ShaftPacked(&bits);
    p.lightGuid = NetBits_ReadVarUInt(&bits);
  }
  *out = p;
  return true;
}

// ---- tables ------------------------------------------------------------------

ClassObjectTable* LightShaft_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

EntitySet* LightShaftRuntime_Set() {
  static EntitySet set;
  // The comma expression yields true whatever the call returns. The static serves to run the
  // set-up once, on the first use of the set.
  static bool made = (EntitySet_InitRuntime(&set, 5), true);
  (void)made;
  return &set;
}

LightShaft* LightShaft_FindByGuid(EntityGuid guid) {
  // The cast holds because the LightShaft constructor enters its own objects in this table and the
  // destructor takes them out.
  return static_cast<LightShaft*>(ClassObjectTable_Find(LightShaft_Table(), guid));
}

LightShaftRuntime* LightShaftRuntime_FindByGuid(EntityGuid guid) {
  return static_cast<LightShaftRuntime*>(EntitySet_FindRuntimeByGuid(LightShaftRuntime_Set(), guid));
}

void LightShaft_SetLinkHandler(LightShaftLinkFn link) { g_lightShaftLink = link; }

// ---- the entity ------------------------------------------------------------

LightShaft::LightShaft(EntityGuid id) : Entity(kLightShaftClassId, id) {
  // In the GUID table as active from the start (counting down, not
  // continuous), as the replicated presentation classes are.
  Entity_RemoveFromGuidTable(this);
  EntityGuidTable_Add(this, false);
  ClassObjectTable_Insert(LightShaft_Table(), this);
}

LightShaft::~LightShaft() { ClassObjectTable_Remove(LightShaft_Table(), this); }

Entity* LightShaft_Create(EntityGuid guid) { return new (std::nothrow) LightShaft(guid); }

// The position comes from params, where a loaded shaft keeps it. Other properties go to the shared
// entity lookup.
bool LightShaft::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kLightShaftPropPosition) {
    VariantPtr_SetVec3(out, params.position.x, params.position.y, params.position.z);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

void LightShaft::Load(ChunkReader* r) { LightShaft_Load(this, r); }
void LightShaft::Save(ChunkWriter* w) { LightShaft_Save(this, w); }
void LightShaft::SendRuntimeCreate(uint32_t playerId, bool) { LightShaft_SendState(this, playerId, true); }
void LightShaft::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  // The base class announces first, then state 1 adds the message that creates the runtime
  // objects. Other states add nothing here.
  if (s == 1) LightShaft_SendState(this, kEngineClassEveryPlayer, true);
}
void LightShaft::NetUpdate() { LightShaft_SendUpdate(this); }

void LightShaft_Load(LightShaft* s, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  // A later version leaves its body unread and the params at their old values. Bodies before
  // version 3 have no Entity block, so reading one there would consume the shaft's own fields.
  if (v <= kLightShaftVersion) {
    if (v >= 3) s->Entity::Load(r);
    LightShaftParams_Load(&s->params, r, v);
  }
  EngineClass_LeaveUpdateSet(s);
}

void LightShaft_Save(LightShaft* s, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kLightShaftVersion);
  s->Entity::Save(w);
  LightShaftParams_Save(s->params, w);
}

void LightShaft_WriteState(Entity* e, ChunkWriter* w) {
  LightShaftParams_WriteNet(static_cast<LightShaft*>(e)->params, w);
}

bool LightShaft_SendState(LightShaft* s, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(s, playerId, reliable, &LightShaft_WriteState);
}

bool LightShaft_SendUpdate(LightShaft* s) {
  NetMessage* m = NetMessage_Alloc(152, 0, s->classId, nullptr);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = s->guid;
  // The message has no payload, so nothing is lost if it fails to arrive and it needs no
  // resending.
  m->flags &= ~kNetMessageReliable;
  return NetMessage_Route(m, true, true);
}

// ---- the runtime object ------------------------------------------------------

LightShaftRuntime::LightShaftRuntime(EntityGuid id) : EntityCore(kLightShaftClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntimeUnique(LightShaftRuntime_Set(), this);
}

LightShaftRuntime::~LightShaftRuntime() {
  // The record was allocated for this object by LightShaftRuntime_CopyToRender and would stay in
  // the pool without this call.
  LightShaft_RemoveObject(LightShaft_GetObject(renderRecord));
  renderRecord = -1;
  EntitySet_RemoveRuntimeBoth(LightShaftRuntime_Set(), this);
}

bool LightShaftRuntime::HandleMessage(NetMessage* m) { return LightShaftRuntime_HandleMessage(this, m); }

void LightShaftRuntime::EnableUpdates() {
  RuntimeObject::EnableUpdates();
  // The copy may create the record, so it is looked up afterwards. The copy may also hand the
  // shaft to a light, in which case lightDriven is set and the enabled state is left to that
  // light.
  LightShaftRuntime_CopyToRender(this);
  if (LightShaftObject* r = LightShaft_GetObject(renderRecord); r && !lightDriven) r->enabled = true;
}

void LightShaftRuntime::DisableUpdates() {
  RuntimeObject::DisableUpdates();
  LightShaftRuntime_CopyToRender(this);
  if (LightShaftObject* r = LightShaft_GetObject(renderRecord); r && !lightDriven) r->enabled = false;
}

// The creating message is also the first state: its target becomes the GUID and its payload the
// params. The object is returned even if that payload is refused, with default params and no
// record yet.
RuntimeObject* LightShaftRuntime_CreateFromMessage(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) LightShaftRuntime(message->target);
  if (!o) return nullptr;
  o->HandleMessage(message);
  return o;
}

bool LightShaftRuntime_HandleMessage(LightShaftRuntime* s, NetMessage* m) {
  if (!m) return false;
  if (m->type == 152) return true;
  if (m->type == 153) {
    // A missing payload counts as length 0. LightShaftParams_ReadNet then fails and neither params
    // nor record changes, yet the message is still reported as handled.
    const uint32_t n = m->payload ? m->payloadLength : 0u;
    MemReadStream in(static_cast<const uint8_t*>(m->payload), n);
    ChunkReader_EnterBody(&in, n);
    if (LightShaftParams_ReadNet(&s->params, &in)) LightShaftRuntime_CopyToRender(s);
    return true;
  }
  return RuntimeObject_HandleMessage(s, m);
}

void LightShaftRuntime_CopyToRender(LightShaftRuntime* s) {
  const LightShaftParams& p = s->params;
  LightShaftObject* r = LightShaft_GetObject(s->renderRecord);
  if (!r) {
    s->renderRecord = LightShaft_AllocObject();
    r = LightShaft_GetObject(s->renderRecord);
    if (!r) return;
    LightShaftObject_SetDefaults(r);
    r->id = s->renderRecord;
    LightShafts_MarkChanged();
    // A new record starts disabled. If a light drives the shaft, the early return below leaves it
    // so until the light enables it.
    r->enabled = false;
  }
  // While a light drives the shaft, its placement in the record must survive a refresh. Sizes,
  // colours and textures still come from the params.
  if (!s->lightDriven) {
    r->position = p.position;
    r->rotation = p.rotation;
  }
  r->nearRadius = p.nearRadius;
  r->farRadius = p.farRadius;
  r->nearDistance = p.nearDistance;
  r->farDistance = p.farDistance;
  for (int i = 0; i < 4; ++i) {
    r->nearColour[i] = p.nearColour[i];
    r->farColour[i] = p.farColour[i];
    r->glowColour[i] = p.glowColour[i];
  }
  r->fadeOutStart = p.fadeOutStart;
  r->fadeOutRange = p.fadeOutRange;
  r->fadeInDistance = p.fadeInDistance;
  r->fadeInRange = p.fadeInRange;
  for (int i = 0; i < 2; ++i) {
    r->textureSlot[i] = ShaftTextureSlot(p.textureHash[i]);
    r->textureTiling[i] = p.textureTiling[i];
    r->textureScroll[i] = p.textureScroll[i];
  }
  r->glowTextureSlot = ShaftTextureSlot(p.glowTextureHash);
  r->glowWidth = p.glowWidth;
  r->glowFacing = p.glowFacing;
  r->glowHeight = p.glowHeight;
  r->flare = p.flare;
  r->flareTextureSlot = ShaftTextureSlot(p.flare.textureHash);
  // This must follow the copy of the whole flare, which would overwrite the slot with the hash.
  // The params keep the real hash for the next lookup. A missing texture, slot -1, is stored as
  // 0xFFFFFFFF.
  r->flare.textureHash = uint32_t(r->flareTextureSlot);  // the flare renderer reads the slot
  // The bounds are refreshed after the placement, radii and distances they may depend on are in
  // the record.
  VisObject_UpdateBounds(r);
  if (s->lightDriven) return;
  r->enabled = EntityCore_IsRunning(s);
  if (p.lightGuid == kEntityGuidNone || !g_lightShaftLink) return;
  // The handler runs last, so whatever it writes to the record replaces the shaft's own values set
  // above.
  if (DynamicLightRuntime* light = DynamicLightRuntime_FindById(p.lightGuid)) g_lightShaftLink(light, s);
}

void LightShaftRuntime_Restore(LightShaftRuntime* s) {
  // Cleared before the copy, which would otherwise skip the position and rotation and leave the
  // light's placement in the record.
  s->lightDriven = false;
  LightShaftRuntime_CopyToRender(s);
  if (LightShaftObject* r = LightShaft_GetObject(s->renderRecord)) {
    r->enabled = EntityCore_IsRunning(s);
    // LightShaftRuntime_CopyToRender does not touch the colour scales, so the light's last values
    // would go on tinting the shaft without this reset.
    for (float& c : r->colourScale) c = 1.0f;
  }
}

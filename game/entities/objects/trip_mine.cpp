// The trip mine and its body: the wire end from the placement, the wire's
// trigger box, its record and state, and the body's wire models' keys.
#include "game/entities/objects/trip_mine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/model/model_instance.h"
#include "animation/model/model_updaters.h"
#include "animation/services/game_entities_phys_objects.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/render_model.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

EntitySet g_mines, g_mineBodies;
bool g_minesReady = false, g_mineBodiesReady = false;

constexpr uint32_t kAttrAnchorModel = 0x7C0B8283u;
constexpr uint32_t kAttrWireModel = 0xC467CB82u;
constexpr uint32_t kAttrOwnerAnchorModel = 0x3984B76Du;
constexpr uint32_t kAttrOwnerWireModel = 0x35DF5158u;
// The wire's updater asks for these positions in both of the wire's lists.
constexpr uint32_t kWireAnchorListPosition = 4096;
// Closer than this (squared) the wire keeps its orientation.
constexpr float kWireTurnMinSq = 0.001f;
// The pose refresh flags of the anchor and the wire models.
constexpr uint32_t kAnchorRefreshFlags = 0, kWireRefreshFlags = 0x60000000u;

Matrix3 QuatMatrix(const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

// A pose refresh with skinning is a draw: the update builds the pose alone
// (the wire's end pinned to the anchor), and the frame's visibility walk
// draws the anchor and the wire with the body (SyncModel).
constexpr uint32_t kPoseWithoutSkinning = 0x2000000u;

void StepModel(ModelInstance* m, uint32_t refreshFlags) {
  // The animation is advanced first and the pose refreshed last, so the pose reflects this step.
  ModelInstance_Update(m, -1.0f);
  ModelInstance_ProcessAnimEventsOnce(m);
  ModelInstance_RefreshPose(m, refreshFlags | kPoseWithoutSkinning, nullptr);
}

void WriteFloatBits(BitWriter* w, float f) {
  uint32_t u = 0;
  // Copies the bit pattern instead of converting: 1.0f travels as 0x3F800000, and ReadFloatBits
  // restores exactly the same value.
  std::memcpy(&u, &f, 4);
  BitWriter_WriteBits(w, u, 32);
}
float ReadFloatBits(BitReader* r) {
  const uint32_t u = BitReader_ReadBits(r, 32);
  float f = 0.0f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

EntitySet* TripMineRegistry() {
  // Initialised on first use; the flag stays false after a failure, so the next call tries again.
  if (!g_minesReady) g_minesReady = EntitySet_Init(&g_mines, 2);
  return &g_mines;
}
EntitySet* TripMineBodyRegistry() {
  if (!g_mineBodiesReady) g_mineBodiesReady = EntitySet_InitRuntime(&g_mineBodies, 2);
  return &g_mineBodies;
}

// ---- the mine ---------------------------------------------------------------------------

TripMine::TripMine(EntityGuid id, EntityGuid owner) : Trap(kTripMineClassId, id, owner) {
  // This set comes on top of the trap registry, which the Trap base handles itself.
  inMineRegistry = EntitySet_Insert(TripMineRegistry(), this);
}

TripMine::~TripMine() {
  if (inMineRegistry) EntitySet_RemoveBoth(TripMineRegistry(), this);
}

Entity* TripMine_Create(EntityGuid guid) {
  TripMine* t = new TripMine(guid, kEntityGuidNone);
  if (!t->registered) {
    Console_PrintfNarrow("Trip mine %u: the GUID is taken; not created", t->guid);
    delete t;
    return nullptr;
  }
  return t;
}

void TripMine::Place(const TrapPlacement& r) {
  Trap::Place(r);
  // A world position: GetTriggerVolume pairs it with GetWorldPosition, so a local offset here
  // would put the box in the wrong place.
  wireEnd = r.endPoint;
  wireEndRotation = r.endRotation;
}

// Builds a box along the wire, its third axis pointing from start to end. For start (0, 0, 0) and
// end (0, 0, 4) the centre is (0, -kTripWireLift, 2) and the third half extent is 2 +
// kTripWireHalfWidth, so the box reaches one half width past both ends.
void TripMine_WireVolume(const Vec3& start, const Vec3& end, OrientedBox* out) {
  Vec3 d = Vec3_Sub(end, start);
  const float length = Vec3_Length(d);
  // Avoids dividing by zero when both ends coincide; the direction is then the zero vector.
  if (length != 0.0f) d = Vec3_Scale(d, 1.0f / length);
  Matrix3 axes;
  Matrix3_FromDirection(&axes, d);
  Vec3 c = Vec3_Add(start, Vec3_Scale(d, length * 0.5f));
  c.y -= kTripWireLift;
  out->halfExtents = Vec4{kTripWireHalfWidth, kTripWireHalfWidth, (length + 2.0f * kTripWireHalfWidth) * 0.5f, 0.0f};
  out->centre = Vec4{c.x, c.y, c.z, 0.0f};
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = Matrix3_Column(axes, i);
    out->axes[i] = Vec4{a.x, a.y, a.z, 0.0f};
  }
}

// Computed anew on each call, so the near end follows the mine while the far end stays where it
// was placed.
void TripMine::GetTriggerVolume(OrientedBox* out) { TripMine_WireVolume(GetWorldPosition(), wireEnd, out); }

void TripMine::WriteState(BitWriter* w) {
  // The trap's bits go first, then end position and end rotation as x, y, z, w.
  // TripMineBody::ReadOwnStateBits reads them back in this order, so the two must change together.
  Trap::WriteState(w);
  const float v[7] = {wireEnd.x, wireEnd.y, wireEnd.z, wireEndRotation.x, wireEndRotation.y, wireEndRotation.z,
                      wireEndRotation.w};
  for (float f : v) WriteFloatBits(w, f);
}

bool TripMine_Load(TripMine* t, ChunkReader* reader) {
  RecordReader in{reader};
  in.U32();  // the mine's own version word, not used
  // Trap_Load reads from the same reader, between the version word and the wire, mirroring
  // TripMine_Save.
  if (!in.ok || !Trap_Load(t, reader)) return false;
  float v[7];
  // Read into a temporary, so a record that ends early leaves the old wire whole. The trap part
  // has already been loaded by then, although the result is false.
  for (float& f : v) f = in.F32();
  if (!in.ok) {
    Console_PrintfNarrow("Trip mine %u: wire cut short; the wire is kept", t->guid);
    return false;
  }
  t->wireEnd = Vec3{v[0], v[1], v[2]};
  t->wireEndRotation = Quat{v[3], v[4], v[5], v[6]};
  return true;
}

void TripMine_Save(TripMine* t, ChunkWriter* w) {
  // The version word that TripMine_Load skips; dropping it would shift the whole record by four
  // bytes.
  ChunkWriter_WriteU32(w, 0);
  Trap_Save(t, w);
  const float v[7] = {t->wireEnd.x, t->wireEnd.y, t->wireEnd.z, t->wireEndRotation.x, t->wireEndRotation.y,
                      t->wireEndRotation.z, t->wireEndRotation.w};
  for (float f : v) ChunkWriter_WriteF32(w, f);
}

void TripMine::Load(ChunkReader* reader) { TripMine_Load(this, reader); }
void TripMine::Save(ChunkWriter* writer) { TripMine_Save(this, writer); }

// ---- the body -------------------------------------------------------------------------------

TripMineBody::TripMineBody(EntityGuid id) : EntityCore(kTripMineClassId, id), TrapBody(kTripMineClassId, id) {
  // Joins the mine-body set in addition to the trap-body set, and only when the GUID was free.
  inMineBodyRegistry = registered && EntitySet_InsertRuntime(TripMineBodyRegistry(), this);
}

TripMineBody::~TripMineBody() {
  // The anchor has to go before the wire model: its destructor removes it from that model, which
  // must still exist.
  delete wireAnchor;
  wireAnchor = nullptr;
  delete wireModel;
  wireModel = nullptr;
  delete anchorModel;
  anchorModel = nullptr;
  if (inMineBodyRegistry) EntitySet_RemoveRuntimeBoth(TripMineBodyRegistry(), this);
}

RuntimeObject* TripMineBody_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  TripMineBody* b = new TripMineBody(kEntityGuidNone);
  if (!b->registered) {
    Console_PrintfNarrow("Trip mine body %u: the GUID is taken; not created", b->guid);
    delete b;
    return nullptr;
  }
  GameEntityBody_HandleMessage(b, message);
  return b;
}

void TripMineBody::ReadOwnStateBits(BitReader* r) {
  // The trap's 64 bits precede the wire's seven floats; calling the base later would read the
  // owner GUID out of the wire data.
  TrapBody::ReadOwnStateBits(r);
  float v[7];
  for (float& f : v) f = ReadFloatBits(r);
  wireEnd = Vec3{v[0], v[1], v[2]};
  wireEndRotation = Quat{v[3], v[4], v[5], v[6]};
}

void TripMineBody::ApplyBlueprint(const AttribSet* set) {
  TrapBody::ApplyBlueprint(set);
  // The models everyone sees by default; a missing attribute gives 0. ShowOwnerModel may replace
  // both keys at activation, before the models are built from them.
  anchorModelKey = AttribSet_GetHash(set, kAttrAnchorModel, 0);
  wireModelKey = AttribSet_GetHash(set, kAttrWireModel, 0);
}

void TripMineBody::ShowOwnerModel() {
  const AttribSet* def = Blueprint_FindProperty(blueprintKey, blueprintEntry);
  // Outside a network game the mine keeps its ordinary models, charge included, because the base
  // call is skipped as well.
  if (!def || !NetGame_IsNetworked()) return;
  TrapBody::ShowOwnerModel();
  anchorModelKey = AttribSet_GetHash(def, kAttrOwnerAnchorModel, 0);
  // A definition without an owner wire gives 0 here, and OnActivated then builds no wire.
  wireModelKey = AttribSet_GetHash(def, kAttrOwnerWireModel, 0);
}

// Replaces the base version, so the mark is sought at the wire's far end, along the second column
// of its rotation, and not at the charge.
void TripMineBody::PlaceGroundEffect() {
  Matrix3 m;
  Quat_ToMatrix3(wireEndRotation, &m);
  TrapBody_PlaceMarkAt(this, wireEnd, Matrix3_Column(m, 1));
}

Vec3 TripWireAnchor_GetPoint(TripMineBody* b) {
  Vec3 p;
  Matrix3 r;
  // The bone is used when the anchor model exists and has it; otherwise the placed wire end stands
  // in, so callers get a usable point either way.
  if (b->anchorModel && ModelInstance_FindBoneByHash(b->anchorModel, kTripWireBone, &p, &r, true, -1)) return p;
  return b->wireEnd;
}

Vec3 TripMineBody_WireStart(TripMineBody* b) {
  Vec3 p;
  Matrix3 r;
  // The near-end counterpart of TripWireAnchor_GetPoint: the charge model's wire bone, or else the
  // body's position.
  ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(b->guid);
  if (model && ModelInstance_FindBoneByHash(model, kTripWireBone, &p, &r, true, -1)) return p;
  return b->GetPosition();
}

// ---- the wire's anchor --------------------------------------------------------------------

TripWireAnchor::TripWireAnchor(TripMineBody* b, ModelInstance* w, uint32_t first, uint32_t second)
    : body(b), wire(w), listPositions{first, second} {
  // A null wire is allowed; the destructor makes the same test.
  if (!wire) return;
  ModelInstance_AddUpdater(wire, this);
  ModelInstance_AddSecondaryUpdater(wire, this);
}

TripWireAnchor::~TripWireAnchor() {
  if (wire) ModelInstance_RemoveController(wire, this);
}

void TripWireAnchor::ModifyPose(ModelInstance* instance, int32_t /*boneLimit*/) {
  if (!instance || !body) return;
  const Vec3 span = Vec3_Sub(TripWireAnchor_GetPoint(body), instance->position);
  // Turns the world-space span into the wire model's own space; the transpose undoes the rotation
  // as long as the matrix is orthonormal. With no rotation, a wire at (1, 0, 0) and an anchor
  // point at (1, 0, 3) pin the bone to (0, 0, 3).
  ModelUpdater_PinBoneToPoint(instance, Matrix3_MulVec3(Matrix3_Transpose(instance->rotation), span));
}

// ---- activation, update and bounds ---------------------------------------------------------------

void TripMineBody::OnActivated() {
  // Must run first: it may call ShowOwnerModel, which changes the keys the anchor and wire are
  // built from below.
  TrapBody::OnActivated();
  ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(guid);
  if (model) ModelInstance_SetTransform(model, GetPosition(), GetOrientation());
  // Existing models are kept, so a second activation does not build them twice.
  if (!anchorModel)
    anchorModel = ModelInstance_ConstructAt(anchorModelKey, wireEnd, QuatMatrix(wireEndRotation), guid);
  if (wireModel || !wireModelKey) return;
  // The wire leaves the charge's wire bone (else the body) toward the
  // anchor; turned only when the two are apart.
  Vec3 start = GetPosition();
  Matrix3 rotation = GetOrientation();
  Vec3 p;
  Matrix3 r;
  if (model && ModelInstance_FindBoneByHash(model, kTripWireBone, &p, &r, true, -1)) {
    start = p;
    rotation = r;
  }
  // Measured after the anchor is built, so the wire aims at the anchor's bone when there is one.
  const Vec3 span = Vec3_Sub(TripWireAnchor_GetPoint(this), start);
  const float lengthSq = Vec3_Dot(span, span);
  // The threshold also keeps a zero span from being divided by its length.
  if (lengthSq >= kWireTurnMinSq) Matrix3_FromDirection(&rotation, Vec3_Scale(span, 1.0f / std::sqrt(lengthSq)));
  wireModel = ModelInstance_ConstructAt(wireModelKey, start, rotation, guid);
  // If this allocation fails the wire still exists, merely without its end pinned, and the
  // destructor deletes a null pointer harmlessly.
  if (wireModel)
    wireAnchor = new (std::nothrow) TripWireAnchor(this, wireModel, kWireAnchorListPosition, kWireAnchorListPosition);
}

void TripMineBody::Update() {
  TrapBody::Update();
  if (ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(guid)) {
    ModelInstance_Update(model, -1.0f);
    ModelInstance_ProcessAnimEventsOnce(model);
  }
  // The anchor is stepped before the wire, because the wire's pose reads the anchor's bone; the
  // other way round the wire would trail one step behind.
  if (anchorModel) StepModel(anchorModel, kAnchorRefreshFlags);
  if (wireModel) StepModel(wireModel, kWireRefreshFlags);
}

void TripMineBody::GetBounds(Aabb* out) {
  TrapBody::GetBounds(out);
  if (!anchorModel) return;
  ModelBounds_Update(anchorModel);
  Aabb b;
  ModelInstance_GetBounds(anchorModel, &b);
  // Grows the bounds to take in the far end. An invalid base box is replaced rather than merged,
  // so its contents do not spoil the result.
  if (Aabb_IsValid(b)) {
    if (Aabb_IsValid(*out)) Aabb_AddBox(out, b);
    else *out = b;
  }
}

void TripMineBody::SyncModel() {
  TrapBody::SyncModel();
  if (IsAttached() || suppression != 0) return;
  // Here the refresh runs without kPoseWithoutSkinning, unlike in StepModel, and again takes the
  // anchor before the wire.
  if (anchorModel) ModelInstance_RefreshPose(anchorModel, kAnchorRefreshFlags, nullptr);
  if (wireModel) ModelInstance_RefreshPose(wireModel, kWireRefreshFlags, nullptr);
}

void TripMineBody::SubmitForRender() {
  TrapBody::SubmitForRender();
  // The same test as in SyncModel, so the wire parts are not submitted in a state where their
  // refresh is skipped.
  if (IsAttached() || suppression != 0) return;
  if (anchorModel) RenderModel_Submit(anchorModel, 0);
  if (wireModel) RenderModel_Submit(wireModel, 0);
}

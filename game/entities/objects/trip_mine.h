// Trip mines: traps with a wire from the charge to an anchor at a second
// point. The trigger volume is a thin box around the wire; everything else
// (arming, detection rules, the blast, messages) is the trap's.
//
//   OrientedBox v;
//   mine->GetTriggerVolume(&v);   // 0.05 across, the wire's length + 0.05 along
#pragma once
#include "animation/model/model_instance.h"
#include "game/entities/objects/trap.h"

class TripMineBody;

constexpr const char* kTripMineClassName = "CORVANE_ENTITYCLASS_TRIPMINE";
constexpr float kTripWireHalfWidth = 0.025f;
constexpr float kTripWireLift = 0.2f;  // the box sits this much above the wire (y grows down)
constexpr uint32_t kTripWireBone = 0x0037B085u;

class TripMine : public Trap {
 public:
  TripMine(EntityGuid guid, EntityGuid owner);
  ~TripMine() override;

  void WriteState(BitWriter* w) override;                 // TripMine_WriteState
  void Place(const TrapPlacement& record) override;       // TripMine_Place
  void GetTriggerVolume(OrientedBox* out) override;       // TripMine_GetTriggerVolume
  void Load(ChunkReader* reader) override;                // TripMine_Load
  void Save(ChunkWriter* writer) override;                // TripMine_Save

  Vec3 wireEnd{0, 0, 0};
  Quat wireEndRotation{0, 0, 0, 1};
  bool inMineRegistry = false;
};

EntitySet* TripMineRegistry();
// The wire's box from the mine's position to the wire end.
void TripMine_WireVolume(const Vec3& start, const Vec3& end, OrientedBox* out);
bool TripMine_Load(TripMine* mine, ChunkReader* reader);
void TripMine_Save(TripMine* mine, ChunkWriter* writer);
Entity* TripMine_Create(EntityGuid guid);

// Keeps the wire model's far end on the anchor: after each pose build of the
// wire its last bone goes to TripWireAnchor_GetPoint, in the wire's frame
// (ModelUpdater_PinBoneToPoint). It sits in both controller lists of the
// wire model and leaves them when destroyed.
class TripWireAnchor : public ModelController {
 public:
  TripWireAnchor(TripMineBody* body, ModelInstance* wire, uint32_t firstListPosition, uint32_t secondListPosition);
  ~TripWireAnchor() override;
  void ModifyPose(ModelInstance* instance, int32_t boneLimit) override;

  TripMineBody* body;
  ModelInstance* wire;
  // The positions the updater asks for in the wire's two lists (4096 each);
  // the lists here keep their controllers in address order.
  uint32_t listPositions[2];
};

class TripMineBody : public TrapBody {
 public:
  explicit TripMineBody(EntityGuid guid);
  ~TripMineBody() override;  // TripMineBody_Destruct

  void ReadOwnStateBits(BitReader* reader) override;    // TripMineBody_ReadState
  void PlaceGroundEffect() override;                    // TripMineBody_PlaceGroundEffect
  void ShowOwnerModel() override;                       // TripMineBody_SelectModels
  void ApplyBlueprint(const AttribSet* set) override;   // TripMineBody_ApplyBlueprint
  void OnActivated() override;                          // TripMineBody_Activate
  void Update() override;                               // TripMineBody_Update
  void GetBounds(Aabb* out) override;                   // TripMineBody_GetBounds
  // The charge's model as every game object's, then the anchor and the
  // wire, which the body owns beside it: drawn in the frame's visibility
  // walk, handed to the light and shadow lists.
  void SyncModel() override;
  void SubmitForRender() override;

  uint32_t anchorModelKey = 0;
  uint32_t wireModelKey = 0;
  ModelInstance* anchorModel = nullptr;  // owned, from activation (null: the anchor point is wireEnd)
  ModelInstance* wireModel = nullptr;    // owned, from activation
  TripWireAnchor* wireAnchor = nullptr;  // owned, with the wire model
  Vec3 wireEnd{0, 0, 0};
  Quat wireEndRotation{0, 0, 0, 1};
  bool inMineBodyRegistry = false;
};

EntitySet* TripMineBodyRegistry();
// Where the wire's far end sits: the anchor model's bone 0x0037b085, else
// wireEnd.
Vec3 TripWireAnchor_GetPoint(TripMineBody* body);
// Where the wire starts: the bone 0x0037b085 of the body's model, else the
// body's position.
Vec3 TripMineBody_WireStart(TripMineBody* body);
RuntimeObject* TripMineBody_Create(NetMessage* message);

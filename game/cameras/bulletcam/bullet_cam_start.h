// The start of a bullet-camera sequence: the victims held in the poses of
// the shot, the target found, a sequence and its startup, travel and hit
// phases chosen by weighted rules within score windows, the shots built,
// linked and prepared (retried mirrored, with a lower score and other
// choices), then the first shot started with its effects and sounds, and
// the other machines told.
//
//   BulletCamDirector_StartShot(d, path, count, shooter, tag, ruleSet, score, shared, nullptr);
//   if (BulletCamDirector_Busy(d)) ...   // declined starts leave it idle
//
// The rules live in blueprint "BulletCam" (rule sets with `Sequence.NN`,
// sequence sets with `startup.NN`, `travel.NN`, `hit.NN`) and the phases in
// `BulletCamPhase`.
#pragma once
#include <cstdint>

#include "animation/character/anim_snapshot.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/damage/bullet_path.h"

class BulletCamDirector;
struct BulletPathEvent;
struct NetMessage;

// The name hash of blueprint "BulletCam".
uint32_t BulletCam_RulesBlueprint();
constexpr uint32_t kBulletCamMaxCandidates = 30;
constexpr uint32_t kBulletCamMaxSnapshots = 4;
constexpr uint32_t kBulletCamMaxOrgans = 10;
constexpr uint16_t kMsgBulletCamVictimPlace = 184;
constexpr uint16_t kMsgBulletCamRemaining = kGameMsgBulletCamRemaining;
constexpr uint32_t kBulletCamVictimPlaceBytes = 28;

// The phase properties the selection reads.
constexpr uint32_t kPhaseMuzzleEffect = 0x4800efdfu;
constexpr uint32_t kPhaseCrossingTime = 0x54792f53u;
constexpr uint32_t kPhaseCrossingSound = 0x335d906cu;
constexpr uint32_t kPhaseDropsHit = 0x8aea992fu;
constexpr uint32_t kPhaseSound = 0xffce51dfu;
constexpr uint32_t kPhaseXRay = 0x92bd37c1u;
constexpr uint32_t kPhaseXRayAny = 0xca8f4683u;
constexpr uint32_t kRuleSetNetworkReplacement = 0x17144888u;

// What a peer's shot record tells the start (the sender's choice); its
// network form is in bullet_cam_record.h.
struct BulletCamShotRecord {
  float score = 0.0f;
  uint32_t ruleSetKey = 0;
  uint32_t sequenceNumber = 0;
  uint32_t startupNumber = 0, travelNumber = 0, hitNumber = 0;
  uint8_t dropFirst = 0;
  // The rest of what a peer needs to rebuild the shot: the shooter (999
  // none), the recorded path, the X-ray organs and the victims' poses.
  uint32_t shooterId = kEntityGuidNone;
  uint32_t pointCount = 0;
  BulletPathEvent points[kBulletPathMax];
  uint32_t organCount = 0;
  uint32_t organs[kBulletCamMaxOrgans] = {};
  uint32_t snapshotCount = 0;
  AnimSnapshot snapshots[kBulletCamMaxSnapshots];

  BulletCamShotRecord();
  ~BulletCamShotRecord();
  BulletCamShotRecord(const BulletCamShotRecord&) = delete;
  BulletCamShotRecord& operator=(const BulletCamShotRecord&) = delete;
};

// One phase list's weighted choice.
struct BulletCamCandidate {
  uint32_t number = 0;  // the entry's number counted from 1
  uint32_t phaseKey = 0;
  float weight = 0.0f;
};

class BulletCamVisitor : public AttribListVisitor {
 public:
  void Begin() override;
  bool Item(uint32_t index, NameHash key, const AttribValue& value) override;

  uint32_t sequenceKey = 0;
  float score = 0.0f;
  float windowOffset = 0.0f;
  uint8_t xrayAvailable = 0;
  float totalWeight = 0.0f;
  BulletCamCandidate candidates[kBulletCamMaxCandidates];
  uint32_t candidateCount = 0;
  const AttribSet* sequenceSet = nullptr;
  uint32_t chosenIndex = 0;
};

// Runs the visitor over sequenceSet's list `base` and draws one value of
// the generator: the chosen phase key (0 none) and its number (0 none).
uint32_t BulletCamVisitor_Choose(BulletCamVisitor* visitor, const char* base, uint32_t* number);
// The score windows' offset of the mode settings (100 without settings).
float BulletCam_WindowOffset();

void BulletCamDirector_StartShot(BulletCamDirector* director, const BulletPathEvent* points, uint32_t count,
                                 uint32_t shooterId, uint32_t shotTag, const AttribSet* ruleSet, float score,
                                 bool shared, const BulletCamShotRecord* record);
// Chooses the X-ray organs of the shot (bullet_cam_xray.h): the record's,
// else those on the bullet's line; an organ's overriding rule set, else null.
const AttribSet* BulletCamDirector_SelectOrgans(BulletCamDirector* director, const BulletCamShotRecord* record);
// Sends the shot record to the other machines as message 32899 from the
// shooter (bullet_cam_record.cpp); nothing when it does not fit.
void BulletCamShotRecord_Send(const BulletCamShotRecord& record, uint32_t shooterId);

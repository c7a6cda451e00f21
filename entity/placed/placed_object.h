// PlacedObject: the runtime object with a place in the world: a position, an
// orientation, a velocity and bounds, optionally smoothed through a
// TransformHistory. Every placed object belongs to the placed set; those
// enabled and not suppressed also belong to the query set, over which the
// query tree (query_tree.h) is kept for the visibility walk and ray casts.
// Game objects and the physics-driven classes derive from it.
//
//   class Crate : public PlacedObject {
//    public:
//     Crate(EntityGuid id) : EntityCore(kCrateClass, id), PlacedObject(id) {}
//     void GetBounds(Aabb* out) override { ... }
//     bool TestQuery(const RayQuery& q, RayHit* hit) override { ... }
//   };
//   PlacedObject_SetTransformSample(crate, position, rotation, netTime);
//   const Vec3& p = crate->GetPosition();     // smoothed, once per frame
//   PlacedObject_SetQuerySuppressed(crate, true);   // out of the query set
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct EntitySet;
struct RayQuery;
struct RayHit;
struct TransformHistory;

// placedFlags (bits 6 and 7 belong to the derived class).
constexpr uint8_t kPlacedMoving = 0x02;
constexpr uint8_t kPlacedAlwaysMoving = 0x04;
constexpr uint8_t kPlacedEnabled = 0x08;       // may be in the query set
constexpr uint8_t kPlacedInQuerySet = 0x10;
constexpr uint8_t kPlacedQueryVisible = 0x20;  // set by classes that can be hit
constexpr uint8_t kPlacedInitialFlags = kPlacedMoving | kPlacedEnabled;

// suppression bits: the object is in the query set only while none is set.
constexpr uint8_t kPlacedSuppressBit0 = 0x01;
constexpr uint8_t kPlacedSuppressQuery = 0x02;
constexpr uint8_t kPlacedSuppressMessage = 0x04;  // message 165 of game objects
constexpr uint8_t kPlacedSuppressUpdates = 0x08;

class PlacedObject : public RuntimeObject {
 public:
  // The most-derived class builds the core first (EntityCore(class, guid)).
  explicit PlacedObject(EntityGuid guid);
  ~PlacedObject() override;

  // With a history, sampled once per frame (position and velocity).
  virtual const Vec3& GetPosition();
  // With a history, sampled once per frame.
  virtual const Matrix3& GetOrientation();
  // With a history, refreshed as GetPosition; without one zero.
  virtual void GetVelocity(Vec3* out);
  // Places the object directly: the history restarts from this transform
  // and the velocity becomes zero.
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation);
  virtual void OnSuppressionChanged() {}
  // Called by the visibility walk for visible, unsuppressed objects.
  virtual void SyncModel() {}
  virtual void SubmitForRender() {}
  virtual bool IsVisible() { return false; }
  virtual void UpdateTextureStreaming(float /*distanceFactor*/) {}
  virtual void GetBounds(Aabb* /*out*/) {}
  // The object's ray test; true when it lowered hit->distance.
  virtual bool TestQuery(const RayQuery& /*query*/, RayHit* /*hit*/) { return false; }
  // The box the query tree holds (the bounds unless a class says otherwise).
  virtual void GetQueryBounds(Aabb* out) { GetBounds(out); }
  // A yes-or-no question left to derived classes.
  virtual bool IsQueryCandidate() { return true; }
  virtual void OnMovingChanged(bool /*moving*/) {}

  bool GetPosition(float* outXyz) override;
  void EnableUpdates() override;
  void DisableUpdates() override;

  TransformHistory* history = nullptr;  // owned; null works unsmoothed
  int32_t positionFrame = -1;
  int32_t rotationFrame = -1;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  Vec3 velocity{0, 0, 0};
  uint8_t placedFlags = kPlacedInitialFlags;
  uint8_t suppression = 0;
};

// The two sets every placed object joins (256 buckets each, runtime kind).
EntitySet* EntitySets_Placed();
EntitySet* EntitySets_Query();

// The steps of construction and destruction (the constructor and destructor
// call them).
void PlacedObject_Construct(PlacedObject* object);
void PlacedObject_Destruct(PlacedObject* object);
// A timed sample: into the history (then the moving bit follows the history
// and OnMovingChanged reports a change), or straight into the transform.
void PlacedObject_SetTransformSample(PlacedObject* object, const Vec3& position, const Quat& rotation, float time);
// The same for a sample at the host's time (a record of the authority):
// the history is read on the host's clock (GameClock_HostTime).
void PlacedObject_SetHostTransformSample(PlacedObject* object, const Vec3& position, const Quat& rotation,
                                         float time);
// Sets or clears suppression bit 0, 1 or 2. While the object is enabled, a
// change between no bit and some bit leaves or rejoins the query set and
// calls OnSuppressionChanged.
void PlacedObject_SetSuppressed(PlacedObject* object, uint32_t bit, bool on);
inline void PlacedObject_SetQuerySuppressed(PlacedObject* object, bool on) { PlacedObject_SetSuppressed(object, 1, on); }
void PlacedObject_EnableUpdates(PlacedObject* object);
void PlacedObject_DisableUpdates(PlacedObject* object);
// Leaves the query set (when a member): the tree keeps the leaf's box but
// loses the object until the next build.
void PlacedObject_LeaveQuerySet(PlacedObject* object);
// Joins the query set unless already a member.
void PlacedObject_JoinQuerySet(PlacedObject* object);
bool PlacedObject_GetPosition(PlacedObject* object, Vec3* out);

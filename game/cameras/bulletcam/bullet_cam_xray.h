// The bullet camera's X-ray view and bullet model. The director chooses up
// to three organs the bullet passes (nearest to its line, ordered along it;
// an exclusive organ replaces the others) or takes the organs a peer chose,
// gives each a view direction for the shots, hangs each organ's X-ray piece
// on the target's model, switches it to its damaged state as the bullet
// reaches it and raises the organ's achievement events. The bullet model
// flies along the path with its trail, spins, tumbles after the first hit
// and changes to its exit model when the bullet leaves the target.
//
// Organs are the sets of blueprint 0xf6388455 (kind Actor, leaves only);
// each set's key is the organ's name hash.
//
//   const AttribSet* rules = BulletCamDirector_SelectOrgans(d, nullptr);  // a local shot
//   BulletCamDirector_ShowXRay(d, d->targetId);
//   BulletCamDirector_DamageOrgan(d, 0);
//   BulletCamDirector_ClearXRay(d);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BulletCamDirector;
struct AttribSet;

constexpr uint32_t kXRayOrganBlueprint = 0xf6388455u;
constexpr uint32_t kXRayOrganKind = 0x0585a9f5u;  // "Actor"
constexpr uint32_t kXRayLineOrgansMax = 3;
constexpr uint32_t kXRayShowPieceAtStart = 0xf7cfb16cu;
constexpr uint32_t kXRayExclusive = 0x7cfa60abu;
constexpr uint32_t kXRayPieceStartId = 0x0688a6abu;
constexpr uint32_t kXRayPieceDamagedId = 0x766b9619u;
constexpr uint32_t kXRayKillCamMarker = 0xd58c1fb1u;
constexpr uint32_t kBulletModelTrailBone = 0xba632778u;

// An organ's box on the character: half-sizes in bone space, the bone's
// world position and rotation.
struct XRayOrganFrame {
  Vec3 halfSizes{0, 0, 0};
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};
// False when the organ names no bone or the character's model lacks it.
bool XRayOrgan_GetBoneFrame(XRayOrganFrame* out, const AttribSet* organSet, uint32_t characterId);
// The organ set of an organ hash (null none).
const AttribSet* XRayOrgan_Set(uint32_t organHash);

void BulletCamDirector_FindOrgansOnLine(BulletCamDirector* director, const Vec3& point, const Vec3& direction);
void BulletCamDirector_AttachOrganPiece(BulletCamDirector* director, uint32_t index, const AttribSet* organSet,
                                        uint32_t modelOwnerId, uint32_t idListId);
// Where organ index's piece is now (its attachment's world position, else
// the organ's stored position).
void BulletCamDirector_OrganPiecePoint(BulletCamDirector* director, uint32_t index, Vec3* out);
// Frees the pieces that no longer hang on a model (the director's update).
void BulletCamDirector_FreeDetachedPieces(BulletCamDirector* director);
void BulletCamDirector_UpdateXRayView(BulletCamDirector* director);
// The bullet model made from bulletModelKey when the director has none.
void BulletCamDirector_EnsureBulletModel(BulletCamDirector* director);
void BulletCamDirector_UpdateBulletModel(BulletCamDirector* director);

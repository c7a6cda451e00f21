// The engine entity service's GS2 part: the GS2 nodes, attractors and
// splines as the GS2 walker and its steps read and change them, and the
// free-node picks of the roam leaf over engine Nodes. The engine classes'
// service derives from it.
#pragma once
#include "animation/services/engine_entity_service.h"

class EngineGS2Service : public EngineEntityService {
 public:
  bool GS2Node_FindView(uint32_t guid, GS2NodeView* out) override;
  bool GS2Attractor_FindById(uint32_t guid, GS2AttractorView* out) override;
  bool GS2Spline_FindById(uint32_t guid, GS2SplineView* out) override;
  BTDefNode* GS2Node_GetTreeRoot(uint32_t guid) override;
  bool GS2Node_Occupy(uint32_t guid, uint32_t ownerId) override;
  bool GS2Node_Leave(uint32_t guid, uint32_t ownerId) override;
  bool GS2Spline_Occupy(uint32_t guid, uint32_t ownerId) override;
  bool GS2Spline_Leave(uint32_t guid, uint32_t ownerId) override;
  bool GS2Node_AddReservation(uint32_t guid, int32_t delta) override;
  bool GS2Attractor_SetUser(uint32_t guid, uint32_t user) override;
  bool GS2Attractor_AddUse(uint32_t guid, int32_t delta) override;
  bool GS2Attractor_SetActive(uint32_t guid, bool active) override;
  bool GS2Spline_PointAtDistance(uint32_t guid, float distance, Vec3* point, Quat* frame, float* reached) override;
  bool GS2Spline_TangentAtDistance(uint32_t guid, float distance, Vec3* tangent) override;
  bool GS2Spline_PointAtParam(uint32_t guid, float u, Vec3* point, Quat* frame) override;
  float GS2Spline_ParamAtTime(uint32_t guid, float t) override;
  bool GS2Spline_GetMarker(uint32_t guid, uint32_t i, GS2SplineMarker* out) override;
  void GS2Spline_FireMarker(uint32_t guid, uint32_t i) override;
  uint32_t Node_PickFreeLinkedNode(uint32_t guid) override;
  bool Node_IsFree(uint32_t guid) override;
  bool Node_SetReserved(uint32_t guid, bool reserved) override;
};

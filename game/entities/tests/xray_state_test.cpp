// The bullet camera's X-ray render state on a body: the service makes the
// X-ray object on the body's render hook, writes the capsule, the halo and
// the extra model as the X-ray stage feeds them, and deletes it at the end.
#include <gtest/gtest.h>

#include "animation/model/model_instance.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/flow/render_extras.h"

namespace {

class XRayStateBody : public GameEntityBody {
 public:
  explicit XRayStateBody(EntityGuid guid) : EntityCore(2, guid), GameEntityBody(2, guid) {}
};

TEST_F(GameEntitiesTest, TheXRayStageWritesTheBodysXRayObject) {
  XRayStateBody* body = Keep(new XRayStateBody(8450));
  GameEntitiesService* service = GameEntities_Service();
  const Vec3 point{1, 2, 3};
  service->XRayState_SetView(8450, nullptr, point, point, Matrix3_Identity(), 0.5f);
  EXPECT_EQ(body->renderHook.visual, nullptr) << "only an enabled stage makes the object";

  service->XRayState_Enable(8450, point, false);
  ASSERT_NE(body->renderHook.visual, nullptr);
  ASSERT_EQ(body->renderHook.visual->GetKind(), XRayObject::kKind);
  XRayObject* x = static_cast<XRayObject*>(body->renderHook.visual);
  EXPECT_EQ(x->enabled, 1);
  EXPECT_EQ(x->drawNow, 1);
  EXPECT_EQ(x->capsuleEnd.z, 3.0f);
  EXPECT_EQ(x->haloEnabled, 0) << "a stage without the piece has no halo";
  EXPECT_EQ(x->haloRadius, 0.0f);

  ModelInstance bullet;
  service->XRayState_SetView(8450, &bullet, Vec3{0, 0, 5}, Vec3{0, 0, 4}, Matrix3_Identity(), 0.3f);
  EXPECT_EQ(x->extraModel, &bullet);
  EXPECT_EQ(x->capsuleEnd.z, 5.0f);
  EXPECT_EQ(x->capsuleStart.z, 4.0f);
  EXPECT_EQ(x->haloStart.z, 4.0f);
  EXPECT_EQ(x->radius, 0.3f);
  service->XRayState_SetPiece(8450, Vec3{7, 0, 0}, Matrix3_Identity(), 0.1f);
  EXPECT_EQ(x->haloStart.x, 7.0f);
  EXPECT_EQ(x->haloEnd.x, 7.0f);
  EXPECT_EQ(x->haloRadius, 0.1f);
  EXPECT_EQ(x->haloEnabled, 1);
  service->XRayState_Enable(8450, point, true);
  EXPECT_EQ(body->renderHook.visual, x) << "a body keeps its one object";

  service->XRayState_Clear(8450);
  EXPECT_EQ(body->renderHook.visual, nullptr);
  service->XRayState_Clear(8451);  // no such body
}

}  // namespace

// Shared by the relay and marker tests: entities made without event links,
// a placed stand-in entity of any class that answers its position, and the
// forwarded messages the recording router saw.
#pragma once
#include "entity/engine_classes/logic/template_entity.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/streams/variant.h"

// An entity of any class at a position.
class PlacedStandIn : public Entity {
 public:
  PlacedStandIn(uint16_t cls, EntityGuid id, Vec3 at) : Entity(cls, id), position(at) {}
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override {
    if (nameHash == kEntityPropPosition) {
      VariantPtr_SetVec3(out, position.x, position.y, position.z);
      return true;
    }
    return Entity::GetProperty(nameHash, out, argument);
  }
  Vec3 position;
};

class RelayTest : public EngineClassTest {
 protected:
  template <class T, class... A>
  T* Plain(A... args) {
    T* t = new T(args...);
    made_.push_back(t);
    return t;
  }
  PlacedStandIn* Placed(uint16_t cls, EntityGuid id, Vec3 at = Vec3{0, 0, 0}) {
    return Plain<PlacedStandIn>(cls, id, at);
  }
  static bool SendGuid(Entity* e, uint16_t type, uint32_t guid) { return Send(e, type, &guid, 4); }

 public:
  // {type, destination, target} of every recorded message to an entity GUID, cleared.
  struct Forwarded {
    uint16_t type;
    uint32_t destination;
    uint32_t target;
    bool operator==(const Forwarded& o) const {
      return type == o.type && destination == o.destination && target == o.target;
    }
  };

 protected:
  std::vector<Forwarded> TakeForwarded() {
    std::vector<Forwarded> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.destination >= kNetDestFirstEntity) out.push_back({s.type, s.destination, s.target});
    recorder.sent.clear();
    return out;
  }
};

inline std::ostream& operator<<(std::ostream& os, const RelayTest::Forwarded& f) {
  return os << "{" << f.type << " to " << f.destination << " target " << f.target << "}";
}

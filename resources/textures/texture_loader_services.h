// The loader's texture services answered by texture streaming: switching the
// texture group rebuilds the index, releasing a resource context releases
// its texture group. The program installs one services object for every
// subsystem the loader serves; it derives from (or forwards to) this one.
#pragma once
#include "resources/loader_services.h"

class TextureLoaderServices : public LoaderServices {
 public:
  void RebuildTextureIndex() override;
  void ReleaseTextureGroup(uint32_t group) override;
};

// A scoped install of a service for tests: installs the given service (a
// recording double) and, when the scope ends, puts back whatever was
// installed before, so a test leaves the seam as it found it without a hand
// reset in every TearDown.
//
//   class MyTest : public ::testing::Test {
//     RecordingRenderer renderer;   // declared first: outlives the guard
//     ScopedInstall<RendererServices> rendererInstall{&RendererServices_Get, &RendererServices_Install, &renderer};
//   };
//
// Guards nest: each restores what it found, the inner one first. Made without
// a service, a guard installs nothing and only puts back, at the end, what was
// there when it was made: for a test whose module installs its own answers.
#pragma once

template <typename Service>
class ScopedInstall {
 public:
  using Getter = Service* (*)();
  using Installer = void (*)(Service*);

  ScopedInstall(Getter get, Installer install, Service* service) : install_(install), previous_(get()) {
    install_(service);
  }
  ScopedInstall(Getter get, Installer install) : install_(install), previous_(get()) {}
  ~ScopedInstall() { install_(previous_); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  Installer install_;
  Service* previous_;
};

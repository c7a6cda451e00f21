// The front end's questions and notices: message boxes of the GUI's queue.
//
// Dynamic popups are made for one question and die when they leave the
// queue:
//   FrontEndPopup_Open(0x3F79CA44, kPopupMenuTable, 1, yes, no, 36);
// (priority third, style sixth; the callbacks are taken over, also when the
// popup cannot be made or queued).
//
// The static popups are built once at start-up (FrontEndPopups_Construct)
// and live to the end: the shared yes/no question ConfirmPopup, the
// benchmark results (shown by themselves on the main menu after a run) and
// the campaign-continue notice.
//   ConfirmPopup_Request(q);   // fields written, queued when not queued yet
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/manager/message_box.h"

class Functor;

// The "Menu" and "Network" text tables.
constexpr uint32_t kPopupMenuTable = 0x0033155Fu;
constexpr uint32_t kPopupNetworkTable = 0x6DE15A2Eu;
// The main menu page and the page the continue notice links back to.
constexpr uint32_t kPopupMainMenuPage = 0x45EB29D6u;
constexpr uint32_t kPopupCampaignPage = 0x3EE3104Fu;
// Texts the popups print.
constexpr uint32_t kConfirmDefaultText = 0x997D5E2Bu;
constexpr uint32_t kConfirmDisplayQuestion = 0x77E732E9u;
constexpr uint32_t kConfirmDisplayCountdown = 0x63360FEFu;
constexpr uint32_t kBenchmarkResultsText = 0xFA6F96B4u;
constexpr uint32_t kContinueNoticeText = 0xCB61226Du;
constexpr uint32_t kContinueQuestionText = 0xE32BD85Fu;
constexpr uint32_t kCampaignStartedQuestion = 0x7F5A2556u;

// ---- dynamic popups
class FrontEndPopup final : public MessageBox {
 public:
  FrontEndPopup(uint32_t textId, uint32_t tableId, int32_t priority, Functor* yes, Functor* no, uint32_t style);
  ~FrontEndPopup() override;
  int32_t OnAccept() override;
  int32_t OnDecline() override;
  int32_t OnFrame() override;
  bool PopulateDialog() override;

  Functor* yes = nullptr;
  Functor* no = nullptr;
  Functor* textProvider = nullptr;  // prints the text when set
};

// Takes both callbacks (heap functors, Functor_Delete'd by the popup; null
// for none) and queues a new popup; false (both callbacks freed) when it
// cannot be made or queued.
bool FrontEndPopup_Open(uint32_t textId, uint32_t tableId, int32_t priority, Functor* yes, Functor* no,
                        uint32_t style);
// The same over plain functions (null for none).
bool FrontEndPopup_OpenFn(uint32_t textId, uint32_t tableId, int32_t priority, void (*yes)(), void (*no)(),
                          uint32_t style);
// Dynamic popups alive, and the frame counter when the last one died.
uint32_t FrontEndPopup_LiveCount();
uint32_t FrontEndPopup_LastDestroyedFrame();
// Formats a wide format into 256 characters, drops trailing white space and
// prints the line.
void FrontEndPopup_VPrintf(const char16_t* format, struct FormatArgList& values);

// ---- the shared yes/no question
class ConfirmPopup final : public MessageBox {
 public:
  ConfirmPopup();
  int32_t OnAccept() override;
  int32_t OnDecline() override;
  int32_t OnFrame() override;
  bool PopulateDialog() override;
  void OnShow() override;
  void OnClose() override;

  uint32_t yesPage = 0;
  uint32_t questionText = kConfirmDefaultText;
  bool goBackOnYes = false;
  bool autoNo = false;
  void (*yesFn)() = nullptr;
  void (*noFn)() = nullptr;
};

// What a caller asks: every field is written (style through the style
// check), then the popup is queued when it is not queued yet (time shown,
// not owned, OnShow). False when the queue refused it; the fields stay.
struct ConfirmRequest {
  uint32_t questionText = kConfirmDefaultText;
  uint32_t yesPage = 0;
  uint32_t style = 8;
  bool goBackOnYes = false;
  bool autoNo = false;
  void (*yesFn)() = nullptr;
  void (*noFn)() = nullptr;
};
bool ConfirmPopup_Request(const ConfirmRequest& request);
ConfirmPopup* ConfirmPopup_Get();
// The display options' revert function and its time-out in seconds: a
// question whose No function is it counts down and reverts by itself.
void ConfirmPopup_SetDisplayRevert(void (*revert)(), uint32_t timeoutSeconds);
// Milliseconds left before the revert (-1 as unsigned when the No function
// is not the revert).
uint32_t ConfirmPopup_RemainingMs();
// The countdown buffer (260 characters while the popup is open; null
// otherwise).
const char16_t* ConfirmPopup_CountdownBuffer();

// ---- the benchmark results
class BenchmarkResultsPopup final : public MessageBox {
 public:
  BenchmarkResultsPopup() : MessageBox(2, 0, 0) {}
  int32_t OnAccept() override;
  bool PopulateDialog() override;
  void OnShow() override;
  bool IsWanted() override;
};
BenchmarkResultsPopup* BenchmarkResultsPopup_Get();

// ---- the campaign-continue notice
class CampaignContinuePopup final : public MessageBox {
 public:
  CampaignContinuePopup() : MessageBox(64, 0, 0) {}
  int32_t OnFrame() override;
  bool PopulateDialog() override;
  void OnShow() override;
  void OnClose() override;

  uint32_t targetPage = 0;
};
CampaignContinuePopup* CampaignContinuePopup_Get();
// Stores the target page and queues the notice; false when it is queued
// already.
bool CampaignContinuePopup_Queue(uint32_t targetPage);
// Opens the stored page to open (once) and links it back to the campaign
// page.
void CampaignContinue_OpenTargetPage();

// Builds the static popups once, in their registration order (results,
// question, the co-operative partner, continue notice, then the other
// multiplayer status popups); FrontEndPopups_Destroy takes them away
// (tests).
void FrontEndPopups_Construct();
void FrontEndPopups_Destroy();

/*
 * Runs banner and interstitial advertisements from local templates, with settings deciding whether
 * a request fills, fails, is slow or gets no answer. Callers create an advertisement after
 * Initialize and hold its handle; loading puts a timed callback in a shared queue, and Update
 * delivers it in a later frame. A delivered banner load builds its view at once, while an
 * interstitial only becomes ready and waits for ShowInterstitial. One interstitial can be in front
 * at a time; its close button and the back key both end in CloseInterstitial, which queues the
 * closed handler.
 */
#include "AdsClient.h"

#include <algorithm>

#include "AssetCatalog.h"
#include "EngineContext.h"
#include "Input.h"
#include "Log.h"
#include "RectLayout.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Template.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"

namespace {
// Unscaled time is a sum of float frame lengths; an event due "now" must not slip a frame.
constexpr double kDueSlack = 1e-9;
}  // namespace

AdsClient::AdsClient(EngineContext& engine, Settings settings)
    : engine_(engine), settings_(std::move(settings)) {}

AdsClient::~AdsClient() = default;

// Returns pixels. A 1920 pixel high screen at density 3 is 640 units high, so it takes the 50 unit
// strip, which is 150 pixels. The lower bound on density only guards the division.
float AdsClient::SmartBannerHeight(float screenHeight, float density) {
  // The heights a phone's client picks, in density-independent units, by the screen's height.
  const float dp = screenHeight / std::max(density, 0.01f);
  const float height = dp <= 400.0f ? 32.0f : dp <= 720.0f ? 50.0f : 90.0f;
  return height * density;
}

// Until this runs, both Create calls log an error and return handle 0.
void AdsClient::Initialize(const std::string& appId) {
  appId_ = appId;
  initialized_ = true;
}

// True means the caller must stop; the error has already been logged under the given name.
bool AdsClient::Refuse(const char* call) {
  if (initialized_) return false;
  engine_.GetLog().Error(std::string("Ads: ") + call + " refused: the client is not initialised");
  return true;
}

// Destroyed records stay in the list but are skipped here, so a load still queued for one finds
// nothing. The pointer refers into the list, so look it up again after anything that may create a
// banner.
AdsClient::Banner* AdsClient::FindBanner(Handle id) {
  auto it = std::find_if(banners_.begin(), banners_.end(),
                         [&](const Banner& b) { return b.Id == id && !b.Destroyed; });
  return it == banners_.end() ? nullptr : &*it;
}

const AdsClient::Banner* AdsClient::FindBanner(Handle id) const {
  return const_cast<AdsClient*>(this)->FindBanner(id);
}

AdsClient::Interstitial* AdsClient::FindInterstitial(Handle id) {
  auto it = std::find_if(interstitials_.begin(), interstitials_.end(),
                         [&](const Interstitial& i) { return i.Id == id; });
  return it == interstitials_.end() ? nullptr : &*it;
}

const AdsClient::Interstitial* AdsClient::FindInterstitial(Handle id) const {
  return const_cast<AdsClient*>(this)->FindInterstitial(id);
}

// Stamps the current frame as well as the due time. Update needs both to have passed, so even a
// delay of zero waits for a later frame and never runs inside the call that queued it.
void AdsClient::Queue(double seconds, std::function<void()> deliver) {
  const Time& t = engine_.GetTime();
  pending_.push_back({t.FrameCount, t.UnscaledTime + seconds, std::move(deliver)});
}

double AdsClient::LoadSeconds() const {
  return settings_.Mode == Fill::Slow ? settings_.SlowSeconds : settings_.LatencySeconds;
}

void AdsClient::TraceAd(const char* what, const char* kind) {
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("ad", {{"kind", kind}, {"action", what}});
}

AdsClient::Handle AdsClient::CreateBanner(const std::string& unitId, Size size, Position position) {
  if (Refuse("banner")) return 0;
  Banner b;
  b.Id = nextHandle_++;
  b.UnitId = unitId;
  b.BannerSize = size;
  b.Place = position;
  banners_.push_back(b);
  return b.Id;
}

void AdsClient::LoadBanner(Handle banner, const Request&) {
  Banner* b = FindBanner(banner);
  if (!b) {
    engine_.GetLog().Error("Ads: no banner " + std::to_string(banner) + " to load");
    return;
  }
  TraceAd("requested", "banner");
  // With fill off the request is traced and then never answered: neither loaded nor failed
  // follows.
  if (settings_.Mode == Fill::Off) return;
  const bool fills = settings_.Mode != Fill::NoFill;
  // Captures the handle, not the record, because the banner may be destroyed or the list may grow
  // before delivery.
  Queue(LoadSeconds(), [this, banner, fills] {
    Banner* b = FindBanner(banner);
    if (!b) return;
    if (!fills) {
      TraceAd("failed", "banner");
      return;
    }
    Template view;
    try {
      view = engine_.GetAssets().LoadTemplate(settings_.BannerTemplate);
    } catch (const std::exception& e) {
      engine_.GetLog().Error(std::string("Ads: no banner: ") + e.what());
      return;
    }
    SceneObject* o = engine_.Instantiate(view, Vector3{}, 0.0f);
    if (!o) return;
    engine_.GetScenes().KeepAcrossScenes(*o);
    b = FindBanner(banner);  // the instantiation may have run game code
    if (!b) {
      // The banner was destroyed while its view was being built, so no record would own the new
      // object.
      engine_.GetWorld().Destroy(*o);
      return;
    }
    b->View = o->Ref();
    b->Loaded = true;
    TraceAd("loaded", "banner");
    PlaceBanner(*b);
    // HideBanner may have been called while the load was pending. The view is then kept but
    // inactive, and "shown" is traced only once ShowBanner reveals it.
    o->SetActive(!b->Hidden);
    if (!b->Hidden) TraceAd("shown", "banner");
  });
}

// A smart banner anchors from 0 to 1 across and adds no width, so it spans its parent. A fixed one
// anchors both sides at 0.5 and takes its own size: 320 by 50 at the bottom gives anchors and
// pivot (0.5, 0) and a size delta of (320, 50). Does nothing if the view is gone or has no
// "Banner" child with a layout.
void AdsClient::PlaceBanner(Banner& banner) {
  SceneObject* o = banner.View.Get();
  SceneObject* strip = o ? o->FindChild("Banner") : nullptr;
  RectLayout* layout = strip ? strip->GetComponent<RectLayout>() : nullptr;
  if (!layout) return;
  const bool top = banner.Place == Position::Top;
  layout->AnchorMin = {0.0f, top ? 1.0f : 0.0f};
  layout->AnchorMax = {banner.BannerSize.Smart ? 1.0f : 0.5f, top ? 1.0f : 0.0f};
  if (!banner.BannerSize.Smart) layout->AnchorMin.x = 0.5f;
  layout->Pivot = {0.5f, top ? 1.0f : 0.0f};
  layout->AnchoredPosition = {0.0f, 0.0f};
  const float height = banner.BannerSize.Smart
                           ? SmartBannerHeight(settings_.ScreenHeight, settings_.Density)
                           : banner.BannerSize.Height;
  layout->SizeDelta = {banner.BannerSize.Smart ? 0.0f : banner.BannerSize.Width, height};
}

// Works before the load arrives too: the flag is remembered and applied on delivery. Only a real
// change from visible to hidden is traced.
void AdsClient::HideBanner(Handle banner) {
  Banner* b = FindBanner(banner);
  if (!b) return;
  const bool wasVisible = b->Loaded && !b->Hidden;
  b->Hidden = true;
  if (SceneObject* o = b->View.Get()) o->SetActive(false);
  if (wasVisible) TraceAd("hidden", "banner");
}

void AdsClient::ShowBanner(Handle banner) {
  Banner* b = FindBanner(banner);
  if (!b) return;
  const bool wasVisible = b->Loaded && !b->Hidden;
  b->Hidden = false;
  if (SceneObject* o = b->View.Get()) o->SetActive(true);
  if (!wasVisible && b->Loaded) TraceAd("shown", "banner");
}

void AdsClient::DestroyBanner(Handle banner) {
  Banner* b = FindBanner(banner);
  if (!b) return;
  if (SceneObject* o = b->View.Get()) engine_.GetWorld().Destroy(*o);
  b->View.Reset();
  // The record is flagged rather than erased; from here on every lookup of this handle fails, so a
  // second destroy does nothing.
  b->Destroyed = true;
  TraceAd("destroyed", "banner");
}

bool AdsClient::BannerVisible(Handle banner) const {
  const Banner* b = FindBanner(banner);
  return b && b->Loaded && !b->Hidden && b->View.Get();
}

SceneObject* AdsClient::BannerObject(Handle banner) const {
  const Banner* b = FindBanner(banner);
  return b ? b->View.Get() : nullptr;
}

AdsClient::Handle AdsClient::CreateInterstitial(const std::string& unitId) {
  if (Refuse("interstitial")) return 0;
  Interstitial i;
  i.Id = nextHandle_++;
  i.UnitId = unitId;
  interstitials_.push_back(std::move(i));
  return interstitials_.back().Id;
}

// Replaces any earlier handler. Set it before the load is delivered, since the handler is read at
// that moment and not called for past events.
void AdsClient::OnLoaded(Handle interstitial, Event handler) {
  if (Interstitial* i = FindInterstitial(interstitial)) i->LoadedHandler = std::move(handler);
}

void AdsClient::OnFailed(Handle interstitial, Event handler) {
  if (Interstitial* i = FindInterstitial(interstitial)) i->FailedHandler = std::move(handler);
}

void AdsClient::OnClosed(Handle interstitial, Event handler) {
  if (Interstitial* i = FindInterstitial(interstitial)) i->ClosedHandler = std::move(handler);
}

void AdsClient::LoadInterstitial(Handle interstitial, const Request&) {
  Interstitial* i = FindInterstitial(interstitial);
  if (!i) {
    engine_.GetLog().Error("Ads: no interstitial " + std::to_string(interstitial) + " to load");
    return;
  }
  // One load at a time, and none once shown. Closing does not clear Shown, so a handle serves a
  // single showing and the next advertisement needs a new one. After a failed load the same handle
  // may try again.
  if (i->Loading || i->Loaded || i->Shown) return;
  TraceAd("requested", "interstitial");
  // Returns before Loading is set, so later requests are still accepted and traced.
  if (settings_.Mode == Fill::Off) return;
  i->Loading = true;
  const bool fills = settings_.Mode != Fill::NoFill;
  Queue(LoadSeconds(), [this, interstitial, fills] {
    Interstitial* i = FindInterstitial(interstitial);
    if (!i) return;
    i->Loading = false;
    i->Loaded = fills;
    TraceAd(fills ? "loaded" : "failed", "interstitial");
    // A copy: the handler may create the next interstitial, which moves this one.
    Event handler = fills ? i->LoadedHandler : i->FailedHandler;
    if (handler) handler();
  });
}

bool AdsClient::IsLoaded(Handle interstitial) const {
  const Interstitial* i = FindInterstitial(interstitial);
  return i && i->Loaded && !i->Shown;
}

void AdsClient::ShowInterstitial(Handle interstitial) {
  Interstitial* i = FindInterstitial(interstitial);
  // A second interstitial is refused while one is in front, as showing_ and showingId_ track just
  // one.
  if (!i || !i->Loaded || i->Shown || showing_) return;
  Template screen;
  try {
    screen = engine_.GetAssets().LoadTemplate(settings_.InterstitialTemplate);
  } catch (const std::exception& e) {
    engine_.GetLog().Error(std::string("Ads: no interstitial screen: ") + e.what());
    return;
  }
  SceneObject* o = engine_.Instantiate(screen, Vector3{}, 0.0f);
  if (!o) return;
  engine_.GetScenes().KeepAcrossScenes(*o);
  // Instantiating may run game code that creates another interstitial and moves the records, so
  // the earlier pointer can't be reused.
  i = FindInterstitial(interstitial);
  if (!i) return;
  i->Shown = true;
  showing_ = o->Ref();
  showingId_ = interstitial;
  TraceAd("shown", "interstitial");
}

// Reached from the screen's own close button and from Update. Without a tracked screen it does
// nothing, so a repeated close queues no second event.
void AdsClient::CloseInterstitial() {
  SceneObject* o = showing_.Get();
  if (!o) return;
  engine_.GetWorld().Destroy(*o);
  showing_.Reset();
  // Takes the handle and clears it in one step; the callback keeps its own copy, so a later
  // showing can't change which handler runs.
  const Handle id = std::exchange(showingId_, 0);
  TraceAd("closed", "interstitial");
  // The handler runs from a later Update, after the close call has returned. When Update itself
  // closes the screen in frame 100, the delivery loop below it skips this entry until frame 101 at
  // the earliest.
  Queue(0.0, [this, id] {
    Interstitial* i = FindInterstitial(id);
    if (!i) return;
    i->Loaded = false;
    Event handler = i->ClosedHandler;
    if (handler) handler();
  });
}

// Must run after the frame's input is gathered and before game code reads the back key, or the
// press that closes the advertisement would reach the game.
void AdsClient::Update() {
  Input& input = engine_.GetInput();
  // The back key belongs to the advertisement in front: the press that closes it, held for as
  // long as it is, never reaches the game.
  if (showing_ && input.BackHeld()) {
    CloseInterstitial();
    // Outlives the advertisement: the key is reported as up in each Update that finds it held,
    // until one finds it released.
    swallowBack_ = true;
  }
  if (swallowBack_) {
    if (input.BackHeld())
      input.SetBack(false);
    else
      swallowBack_ = false;
  }
  const Time& t = engine_.GetTime();
  // Due entries are moved out before any is run, because a handler may queue more work and growing
  // pending_ would invalidate the iterator. They run in the order they were queued, not by due
  // time.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->Frame < t.FrameCount && it->Due <= t.UnscaledTime + kDueSlack) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due) p.Deliver();
}

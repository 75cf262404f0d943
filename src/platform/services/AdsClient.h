#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ObjectRef.h"

class EngineContext;
class SceneObject;

/// The advertising client on this machine. It serves the game's own house advertisements: a
/// banner across the top or bottom of the screen and full-screen interstitials that the player
/// closes (the close button or the back key). Loads finish after a latency, or fail, as the fill
/// setting says. Every event reaches its handler on the frame loop, in the engine's "service
/// callbacks" step, on a frame after the call's; never inside the call.
///
/// While an interstitial is up it covers the game, which waits behind it (`Covering`), as a
/// phone pauses a game under a full-screen advertisement.
class AdsClient {
 public:
  /// What the ad network answers to loads.
  enum class Fill {
    /// Every load fills after the latency.
    Fill,
    /// Every load fails after the latency.
    NoFill,
    /// Every load fills after `SlowSeconds`.
    Slow,
    /// The client initialises and never answers a load: a clean screen.
    Off,
  };
  enum class Position { Top, Bottom };
  /// A banner's size. Smart: the full screen width and the height a real client picks for the
  /// screen's height.
  struct Size {
    bool Smart = true;
    float Width = 0.0f;
    float Height = 0.0f;
    static Size SmartBanner() { return {}; }
  };
  /// A load request; this client takes no targeting.
  struct Request {};

  struct Settings {
    Fill Mode = Fill::Fill;
    double LatencySeconds = 1.0;
    double SlowSeconds = 5.0;
    /// The screen in logical units and its density (pixels to a density-independent unit).
    float ScreenWidth = 1080.0f;
    float ScreenHeight = 1920.0f;
    float Density = 3.0f;
    std::string BannerTemplate = "ad_banner";
    std::string InterstitialTemplate = "ad_interstitial";
  };

  using Handle = uint64_t;
  using Event = std::function<void()>;

  AdsClient(EngineContext& engine, Settings settings);
  AdsClient(const AdsClient&) = delete;
  AdsClient& operator=(const AdsClient&) = delete;
  ~AdsClient();

  void Initialize(const std::string& appId);
  bool IsInitialized() const { return initialized_; }
  Fill Mode() const { return settings_.Mode; }

  /// The height, in logical units, a smart banner takes on a screen this tall.
  static float SmartBannerHeight(float screenHeight, float density);

  /// A banner, created hidden until it loads. 0 when the client is not initialised.
  Handle CreateBanner(const std::string& unitId, Size size, Position position);
  /// The banner appears once loaded, unless hidden meanwhile.
  void LoadBanner(Handle banner, const Request& request);
  void HideBanner(Handle banner);
  void ShowBanner(Handle banner);
  void DestroyBanner(Handle banner);
  /// Loaded, not hidden, not destroyed.
  bool BannerVisible(Handle banner) const;
  /// The banner's top object while it is loaded, or null.
  SceneObject* BannerObject(Handle banner) const;

  /// An interstitial; its events go to the handlers set on it.
  Handle CreateInterstitial(const std::string& unitId);
  void OnLoaded(Handle interstitial, Event handler);
  void OnFailed(Handle interstitial, Event handler);
  void OnClosed(Handle interstitial, Event handler);
  void LoadInterstitial(Handle interstitial, const Request& request);
  /// At once.
  bool IsLoaded(Handle interstitial) const;
  /// Shows a loaded interstitial over everything; anything else does nothing.
  void ShowInterstitial(Handle interstitial);
  /// The player dismissed the interstitial showing (its close button, the back key).
  void CloseInterstitial();
  /// An interstitial is up; the game waits behind it.
  bool Covering() const { return static_cast<bool>(showing_); }
  SceneObject* InterstitialObject() const { return showing_.Get(); }

  /// The "service callbacks" step: delivers the events that are due; the back key closes an
  /// interstitial (and goes no further). Called by the engine.
  void Update();

 private:
  struct Banner {
    Handle Id = 0;
    std::string UnitId;
    Size BannerSize;
    Position Place = Position::Top;
    bool Loaded = false;
    bool Hidden = false;
    bool Destroyed = false;
    ObjectRef View;
  };
  struct Interstitial {
    Handle Id = 0;
    std::string UnitId;
    bool Loading = false;
    bool Loaded = false;
    bool Shown = false;
    Event LoadedHandler;
    Event FailedHandler;
    Event ClosedHandler;
  };
  struct Pending {
    int64_t Frame;
    double Due;
    std::function<void()> Deliver;
  };

  Banner* FindBanner(Handle id);
  const Banner* FindBanner(Handle id) const;
  Interstitial* FindInterstitial(Handle id);
  const Interstitial* FindInterstitial(Handle id) const;
  void Queue(double seconds, std::function<void()> deliver);
  double LoadSeconds() const;
  void TraceAd(const char* what, const char* kind);
  void PlaceBanner(Banner& banner);
  bool Refuse(const char* call);

  EngineContext& engine_;
  Settings settings_;
  bool initialized_ = false;
  std::string appId_;
  Handle nextHandle_ = 1;
  std::vector<Banner> banners_;
  std::vector<Interstitial> interstitials_;
  std::vector<Pending> pending_;
  ObjectRef showing_;
  Handle showingId_ = 0;
  bool swallowBack_ = false;
};

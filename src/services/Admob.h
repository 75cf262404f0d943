#pragma once

#include <cstdint>
#include <string>

#include "AdsClient.h"
#include "ScriptClass.h"

class EngineContext;

/// The game's one wrapper around the advertising client: a banner at the top of the screen in
/// one chosen scene (and in the first scene, where it is never hidden), and the interstitials
/// the battle shows at its start and its end. One object for the whole run, kept across scene
/// changes; reached through `Run(...).Instance`.
class Admob : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Admob>& c);

  /// What one run of the engine keeps of its advertising wrapper.
  struct RunShared {
    /// The one Admob of the run; none before it is created and after it is gone.
    ComponentRef<Admob> Instance;
    /// The banner has been asked for; its per-frame visibility work runs from then on.
    bool AdmobLoaded = false;
  };
  static RunShared& Run(EngineContext& engine);

  std::string AppID;
  std::string AndroidBannerAdUnitID;
  std::string AndroidInterstitialAdUnitID;
  /// An interstitial has loaded and has not been closed since.
  bool InterstitialReady = false;
  /// Build index of the scene that shows the banner.
  int32_t SceenToRunBannerAds = 1;

  void OnCreated() override;
  void OnStarted() override;
  void OnFrame() override;

  void RequestBanner();
  void LoadAd();
  /// A new interstitial, loading; the one before is dropped.
  void RequestInterstitial();
  /// Shows the interstitial if the client has it loaded; nothing otherwise.
  void ShowInterstitialAd();
  void HandleOnAdLoaded();
  /// The player closed the interstitial: the next one starts loading at once.
  void HandleOnAdClosed();
  void HideBannerAd();
  void ShowBannerAd();
  void DestroyAd();

 private:
  AdsClient& Client() const;

  AdsClient::Handle bannerView = 0;
  AdsClient::Request request;
  bool Hidden = false;
  AdsClient::Handle interstitial = 0;
};

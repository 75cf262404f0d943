/*
 * Drives one banner and one interstitial through the ads client. OnStarted initializes the client,
 * creates and loads the banner, then prepares the first interstitial. From then on OnFrame matches
 * the banner to the active scene, and each closed interstitial is followed by a new one.
 * AdmobLoaded, in the run's shared state, holds OnFrame back until there is a banner to show or
 * hide.
 */
#include "services/Admob.h"

#include "Engine.h"
#include "RunObjects.h"
#include "SceneManager.h"
#include "SceneObject.h"

Admob::RunShared& Admob::Run(EngineContext& engine) {
  return engine.GetRunObjects().Get<RunShared>();
}

void Admob::Describe(ScriptClassBuilder<Admob>& c) {
  c.Field("AppID", &Admob::AppID)
      .Field("AndroidBannerAdUnitID", &Admob::AndroidBannerAdUnitID)
      .Field("AndroidInterstitialAdUnitID", &Admob::AndroidInterstitialAdUnitID)
      .Field("SceenToRunBannerAds", &Admob::SceenToRunBannerAds)
      .Operation("ShowInterstitialAd", &Admob::ShowInterstitialAd)
      .Operation("HideBannerAd", &Admob::HideBannerAd)
      .Operation("ShowBannerAd", &Admob::ShowBannerAd)
      .Operation("DestroyAd", &Admob::DestroyAd);
}

AdsClient& Admob::Client() const { return GetEngine().GetAds(); }

void Admob::OnCreated() {
  GetScenes().KeepAcrossScenes(Object());
  Run(GetEngine()).Instance = ComponentRef<Admob>(Self(), this);
}

void Admob::OnStarted() {
  Client().Initialize(AppID);
  RequestBanner();
  LoadAd();
  RequestInterstitial();
}

void Admob::OnFrame() {
  if (!Run(GetEngine()).AdmobLoaded) return;
  const int i = GetScenes().ActiveScene().BuildIndex;
  // Scene 0 is left out, so the banner is not hidden there. Testing Hidden here and below means
  // the client is called once per change, not on every frame.
  if (i != SceenToRunBannerAds && !Hidden && i != 0) {
    HideBannerAd();
    return;
  }
  if (i == SceenToRunBannerAds && Hidden) ShowBannerAd();
}

void Admob::RequestBanner() {
  bannerView = Client().CreateBanner(AndroidBannerAdUnitID, AdsClient::Size::SmartBanner(),
                                     AdsClient::Position::Top);
  request = AdsClient::Request{};
}

void Admob::LoadAd() {
  Client().LoadBanner(bannerView, request);
  // Set when the load is asked for, not when the banner arrives; the handle is all that showing
  // and hiding need.
  Run(GetEngine()).AdmobLoaded = true;
  Hidden = false;
}

void Admob::RequestInterstitial() {
  AdsClient& ads = Client();
  interstitial = ads.CreateInterstitial(AndroidInterstitialAdUnitID);
  // The events come on a later frame; `self` reads as none if this object has gone by then.
  ads.OnLoaded(interstitial, [this, self = Self()] {
    if (self) HandleOnAdLoaded();
  });
  ads.OnClosed(interstitial, [this, self = Self()] {
    if (self) HandleOnAdClosed();
  });
  // Loading starts only after both handlers are in place, so neither event can be missed.
  ads.LoadInterstitial(interstitial, AdsClient::Request{});
}

void Admob::ShowInterstitialAd() {
  if (Client().IsLoaded(interstitial)) Client().ShowInterstitial(interstitial);
}

void Admob::HandleOnAdLoaded() { InterstitialReady = true; }

void Admob::HandleOnAdClosed() {
  InterstitialReady = false;
  // An interstitial can be shown once, so the closed one is replaced by a new handle with handlers
  // of its own.
  RequestInterstitial();
}

void Admob::HideBannerAd() {
  Client().HideBanner(bannerView);
  Hidden = true;
}

void Admob::ShowBannerAd() {
  Client().ShowBanner(bannerView);
  Hidden = false;
}

void Admob::DestroyAd() { Client().DestroyBanner(bannerView); }

/*
 * Ties the game's script classes and its start-up settings to the engine. RegisterGameScripts
 * fills a registry that maps a string to a class, so a scene can ask for a script by name without
 * the loader knowing the C++ type. PrepareGameRun works on one engine: it hands the run recorder
 * the profile keys to keep, then lets BattleShortcut act on the command line. Neither function
 * holds state of its own.
 */
#include "GameScripts.h"

#include "Engine.h"
#include "ScriptRegistry.h"
#include "battle/BackgroundScroll.h"
#include "battle/BattleHints.h"
#include "battle/DestroyTimer.h"
#include "battle/ExplosionAudio.h"
#include "battle/Level.h"
#include "battle/PlayerCar.h"
#include "battle/PowerUp.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"
#include "enemies/ProjectileEnemy.h"
#include "enemies/ProjectileGrowing.h"
#include "enemies/ProjectileHoming.h"
#include "enemies/ProjectileNormal.h"
#include "enemies/ProjectilePenetrating.h"
#include "enemies/ProjectileSplitting.h"
#include "enemies/ProjectileSticky.h"
#include "menu/Menu.h"
#include "menu/RateGame.h"
#include "profile/ProfileKeys.h"
#include "profile/Timer.h"
#include "services/Admob.h"
#include "services/AudioHandler.h"
#include "services/BattleShortcut.h"
#include "services/ButtonSound.h"
#include "services/EffectsControl.h"
#include "services/GPGSIds.h"
#include "services/GPSCheckingSavedData.h"
#include "services/GPServices.h"
#include "services/LoadingScreenManager.h"
#include "services/MusicControl.h"
#include "services/Preloader.h"

// The strings are lookup keys for scene files, so renaming a C++ class must leave its string as it
// is, or scenes with the old name no longer find their script. A new script class needs its header
// above and a line here, since a template argument alone tells the registry nothing about other
// classes.
void RegisterGameScripts(ScriptRegistry& registry) {
  registry.Register<Preloader>("Preloader");
  registry.Register<LoadingScreenManager>("LoadingScreenManager");
  registry.Register<BattleShortcut>("BattleShortcut");
  registry.Register<Menu>("Menu");
  registry.Register<RateGame>("RateGame");
  registry.Register<GPServices>("GPServices");
  registry.Register<GPGSIds>("GPGSIds");
  registry.Register<GPSCheckingSavedData>("GPSCheckingSavedData");
  registry.Register<Admob>("Admob");
  registry.Register<Timer>("Timer");

  registry.Register<Level>("Level");
  registry.Register<PlayerCar>("PlayerCar");
  registry.Register<PowerUp>("PowerUp");
  registry.Register<BattleHints>("BattleHints");
  registry.Register<BackgroundScroll>("BackgroundScroll");
  registry.Register<DestroyTimer>("DestroyTimer");
  registry.Register<ExplosionAudio>("ExplosionAudio");
  registry.Register<MusicControl>("MusicControl");
  registry.Register<EffectsControl>("EffectsControl");
  registry.Register<AudioHandler>("AudioHandler");
  registry.Register<ButtonSound>("ButtonSound");

  registry.Register<EnemyBike>("EnemyBike");
  registry.Register<EnemyCar>("EnemyCar");
  registry.Register<ProjectileEnemy>("ProjectileEnemy");
  registry.Register<ProjectileNormal>("ProjectileNormal");
  registry.Register<ProjectilePenetrating>("ProjectilePenetrating");
  registry.Register<ProjectileSplitting>("ProjectileSplitting");
  registry.Register<ProjectileSticky>("ProjectileSticky");
  registry.Register<ProjectileGrowing>("ProjectileGrowing");
  registry.Register<ProjectileHoming>("ProjectileHoming");
}

// Both settings belong to the engine passed in, so a second engine needs its own call.
void PrepareGameRun(Engine& engine, const CommandLine& options) {
  engine.GetRunRecorder().SetProfileKeys(ProfileKeys::BattleReads());
  BattleShortcut::Prepare(engine, options);
}

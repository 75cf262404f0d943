#pragma once

struct CommandLine;
class Engine;
class ScriptRegistry;

/// Registers every game script class with the loader, by the name scene files use.
void RegisterGameScripts(ScriptRegistry& registry);
/// The game's start-up hook of every engine the run makes (a watched run's too): what its run
/// records keep of the profile, and the way straight into a battle (BattleShortcut::Prepare).
void PrepareGameRun(Engine& engine, const CommandLine& options);

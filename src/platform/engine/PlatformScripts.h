#pragma once

class ScriptRegistry;

/// Registers the platform's own script classes (those of its screens and settings), which
/// every run and test registers besides the game's.
void RegisterPlatformScripts(ScriptRegistry& registry);

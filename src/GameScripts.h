#pragma once

class ScriptRegistry;

/// Registers every game script class with the loader, by the name scene files use.
void RegisterGameScripts(ScriptRegistry& registry);

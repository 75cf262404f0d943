/*
 * Looks up a script class by exact name; null when unregistered.
 */
#include "ScriptRegistry.h"

const ScriptClass* ScriptRegistry::Find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

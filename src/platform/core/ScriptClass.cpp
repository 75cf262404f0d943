/*
 * Searches a script class's fields and operations in declaration order; the first exact name wins,
 * null means none.
 */
#include "ScriptClass.h"

const ScriptClass::FieldInfo* ScriptClass::FindField(const std::string& name) const {
  for (const auto& f : Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

const ScriptClass::OperationInfo* ScriptClass::FindOperation(const std::string& name) const {
  for (const auto& o : Operations)
    if (o.Name == name) return &o;
  return nullptr;
}

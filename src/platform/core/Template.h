#pragma once

#include <memory>
#include <string>

#include "ObjectTree.h"

/// An object template from assets/templates; instantiate it through a script or the engine.
class Template {
 public:
  Template() = default;
  explicit Template(std::shared_ptr<const ObjectTree> tree) : tree_(std::move(tree)) {}

  bool Empty() const { return !tree_; }
  const ObjectTree* Tree() const { return tree_.get(); }
  std::string Name() const { return tree_ ? tree_->Name : std::string(); }
  bool operator==(const Template& o) const { return tree_ == o.tree_; }

 private:
  std::shared_ptr<const ObjectTree> tree_;
};

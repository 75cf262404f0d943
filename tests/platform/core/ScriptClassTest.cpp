// A script class's operations as a button reaches them: by name, with or without the scene's
// argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptClass.h"

namespace {

// Looks up operations by name in a ScriptClass and calls them on a small script that writes down
// what reached its methods, so a bound value, a scene's value and a stray one can be told apart.
struct Counter : SceneScript {
  std::vector<std::string> calls;
  void Add(int n) { calls.push_back("add " + std::to_string(n)); }
  void Say(const std::string& word) { calls.push_back(word); }

  static void Describe(ScriptClassBuilder<Counter>& c) {
    c.Operation("Add", &Counter::Add)
        .Operation("AddOne", &Counter::Add, 1)
        .Operation("AddTwo", &Counter::Add, 2)
        .Operation("SayHi", &Counter::Say, std::string("hi"));
  }
};

}  // namespace

TEST(ScriptClassTest, ABoundOperationPassesItsOwnValueAndTakesNoneFromTheScene) {
  ScriptClass cls("Counter", typeid(Counter), [] { return std::make_unique<Counter>(); });
  // The builder writes into cls, so Describe has to run before the lookups below can find a name.
  ScriptClassBuilder<Counter> builder(cls);
  Counter::Describe(builder);

  const struct {
    const char* name;
    ScriptClass::ArgumentKind kind;
    ScriptClass::Argument argument;
    const char* call;
  } cases[] = {
      {"Add", ScriptClass::ArgumentKind::Int, 7, "add 7"},
      {"AddOne", ScriptClass::ArgumentKind::None, {}, "add 1"},
      {"AddTwo", ScriptClass::ArgumentKind::None, 9, "add 2"},  // a stray argument is ignored
      {"SayHi", ScriptClass::ArgumentKind::None, {}, "hi"},
  };
  // Each case gets a fresh Counter, so calls holds one entry. AddTwo is handed 9 and must still
  // write "add 2", the value bound in Describe.
  for (const auto& c : cases) {
    Counter script;
    const ScriptClass::OperationInfo* op = cls.FindOperation(c.name);
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_EQ(op->Kind, c.kind) << c.name;
    op->Call(script, c.argument);
    EXPECT_EQ(script.calls, std::vector<std::string>{c.call}) << c.name;
  }
}

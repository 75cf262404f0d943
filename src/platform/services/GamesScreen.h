#pragma once

#include <string>
#include <vector>

#include "ScriptClass.h"
#include "Text.h"

/// The games service's own screen (a leaderboard or the achievements), from its template: a
/// title, rows of text, a footer and a close button bound to Close. The service fills it.
class GamesScreen : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<GamesScreen>& c);

  ComponentRef<Text> Title;
  std::vector<ComponentRef<Text>> Rows;
  ComponentRef<Text> Footer;
  /// Each row's watch button, shown on the rows whose run can be watched.
  std::vector<ObjectRef> WatchButtons;

  /// Rows beyond the template's texts are dropped; texts beyond the rows are emptied.
  void Fill(const std::string& title, const std::vector<std::string>& rows,
            const std::string& footer, const std::vector<bool>& watchable = {});
  void SetFooter(const std::string& footer);
  /// A watch button's operation: the run of row `row` plays.
  void Watch(int row);
  /// The close button's operation: the screen goes, the game is back.
  void Close();
};

/*
 * Registers the identifier strings under their field names, which lets the scene's data supply the
 * values and keeps them out of the code.
 */
#include "services/GPGSIds.h"

void GPGSIds::Describe(ScriptClassBuilder<GPGSIds>& c) {
  c.Field("achievement_rookie", &GPGSIds::achievement_rookie)
      .Field("achievement_novice", &GPGSIds::achievement_novice)
      .Field("achievement_intermediate", &GPGSIds::achievement_intermediate)
      .Field("achievement_expert", &GPGSIds::achievement_expert)
      .Field("achievement_master", &GPGSIds::achievement_master)
      .Field("leaderboard_extreme_high_scores", &GPGSIds::leaderboard_extreme_high_scores);
}

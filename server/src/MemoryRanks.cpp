/*
 * Finds the index of a board and span, clearing and refilling it from the store when the period's
 * start differs.
 */
#include "MemoryRanks.h"

RankIndex& MemoryRanks::At(const Period& period) {
  Held& held = boards_[period.Board][static_cast<size_t>(period.Which)];
  if (held.Start != period.Start) {
    held.Index.Clear();
    held.Start = period.Start;
    store_.EachScore(period.Board, period.Which, period.Start, [&](const Store::Score& s) {
      held.Index.Offer({s.Value, s.SubmittedAt, s.AccountId});
    });
  }
  return held.Index;
}

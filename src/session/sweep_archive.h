// Runs of the strategy sweep played again as ordinary training runs: each a new
// archive of the user with its trade rows and pictures, shown and reviewed like
// any other. The run goes step for step as the sweep made it (see sweep.h):
//   new FUNDS / load CODE base=B start=R last=R / qty LOTS / formula 0 (the set's text) / play BARS
// in a training session of its own over the program directory, so the run the
// user has open is left alone: its archive stays the current and the open one,
// and the user's settings (config.ini) are not written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"
#include "session/sweep.h"

namespace corvane {

struct SweepArchiveOwner {
  std::string userName;  // the user the archives belong to (ArchiveContext::userName)
  // Makes the order pictures of the session that plays the run from its chart
  // (the program attaches its chart renderer here); none: no pictures.
  std::function<TrainingSession::Snapshot(TGP& chart)> pictures;
};

// Plays run (values, start) of sweep `request` into a new archive of the owner
// with the note `memo`. The archive is finished when the run ends (a position
// still open stays in it as the run left it). Returns the archive's name;
// nullopt, and `error` (Chinese), when it could not be made.
std::optional<std::string> PlaySweepRunIntoArchive(const SweepRequest& request, const std::vector<int>& values,
                                                   const SweepStart& start, const std::string& memo,
                                                   const SweepArchiveOwner& owner, std::string* error);

struct SweepArchivedRun {
  std::string archive;
  SweepStart start;
  double returnPct = 0;
};
struct SweepArchives {
  SweepArchivedRun best, worst;  // worst is best when every start returned the same
  bool oneArchive() const { return best.archive == worst.archive; }
};

// The starts of parameter set `values` (the grid's values in its order) with
// the highest and the lowest return (the earlier start on a tie), each played
// into an archive. The set is run again over the sweep's starts (the same seed
// draws the same starts). `formulaName` goes into the archives' notes.
std::optional<SweepArchives> MakeSweepArchives(const SweepRequest& request, const std::vector<int>& values,
                                               const std::string& formulaName, const SweepArchiveOwner& owner,
                                               std::string* error);

}  // namespace corvane

#pragma once

class AlgeBoards;
class Line;
class OutputRouter;
class TfrmScoreboardKestrada;
class TfrmTafelPraeniteo;

// Hangs the boards on the scoreboard line and under the router: the router drives them, the
// Praeniteo window reads the shown values from it, and the Kestrada window's "Penalty" and
// "Time" run the router's faults and time outputs again. Any board may be missing.
void attachBoards(OutputRouter &router, Line *scoreboardLine, AlgeBoards *alge, TfrmTafelPraeniteo *praeniteo,
                  TfrmScoreboardKestrada *kestrada);

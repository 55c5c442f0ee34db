/*
 * Attaches each board that is present to the scoreboard line and registers it with the router. A
 * null board is skipped entirely, so the router never receives it.
 */
#include "BoardWiring.h"

#include "console/broadcast/OutputRouter.h"
#include "console/scoreboards/AlgeBoards.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"

void attachBoards(OutputRouter &router, Line *scoreboardLine, AlgeBoards *alge, TfrmTafelPraeniteo *praeniteo,
                  TfrmScoreboardKestrada *kestrada) {
    if (alge) {
        alge->setLine(scoreboardLine);
        router.setAlge(alge);
    }
    if (praeniteo) {
        praeniteo->setLine(scoreboardLine);
        // The lambda holds the router by reference, so the router must outlive every call the
        // Praeniteo window makes to its value source.
        praeniteo->setValueSource([&router] { return router.values(); });
        router.setPraeniteo(praeniteo);
    }
    if (kestrada) {
        kestrada->setLine(scoreboardLine);
        QObject::connect(kestrada, &TfrmScoreboardKestrada::penaltyTicked, &router,
                         &OutputRouter::repeatFaults);
        QObject::connect(kestrada, &TfrmScoreboardKestrada::timeTicked, &router, &OutputRouter::repeatTime);
        router.setKestrada(kestrada);
    }
}

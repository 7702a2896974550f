#pragma once

#include "core/BigBagDosisSpeicher.h"

class TKalvioModul;

// Saves a BigBag dose through the weighing module: the dose's position and
// stock line are made current, then the module saves the weighing. A stock
// line the goods-receipt list no longer holds as its current one is not
// replaced by another: the save is refused, so a repeat stays the same weighing.
class TBigBagModulSpeicher : public IBigBagDosisSpeicher {
public:
    explicit TBigBagModulSpeicher(TKalvioModul& AModul) : m_modul(AModul) {}

    TSpeichernWiegungResult Speichern(const TBigBagRunDaten& ADosis) override;
    // The module looks for a lost save only together with the next save: an
    // open one is reported as unknown without sending anything.
    TSpeichernWiegungResult Pruefen() override;
    void Aufgeben() override {}
    bool Ungewiss() const override;

private:
    TKalvioModul& m_modul;
};

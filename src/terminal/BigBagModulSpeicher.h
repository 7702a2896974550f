#pragma once

#include "core/BigBagDosisSpeicher.h"

class TKalvioModul;

// Saves a BigBag dose through the weighing module: the dose's position is made
// current, and the module saves the weighing against the dose's own stock line,
// never one picked anew, so a repeat stays the same weighing.
class TBigBagModulSpeicher : public IBigBagDosisSpeicher {
public:
    explicit TBigBagModulSpeicher(TKalvioModul& AModul) : m_modul(AModul) {}

    TSpeichernWiegungResult Speichern(const TBigBagRunDaten& ADosis) override;
    TSpeichernWiegungResult Pruefen() override;
    void Aufgeben() override;
    bool Ungewiss() const override;

private:
    TKalvioModul& m_modul;
};

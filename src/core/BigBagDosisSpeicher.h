#pragma once

struct TBigBagRunDaten;
struct TSpeichernWiegungResult;

// Where a BigBag dose's weighing is saved. The dose run only decides; this
// carries out the save, the check of a save whose answer was lost and the
// operator's give-up of it, so the run can be tested without a server.
class IBigBagDosisSpeicher {
public:
    virtual ~IBigBagDosisSpeicher() = default;

    // Saves the dose's weighing against its own position and stock line (never
    // a line picked anew): a repeat is the same weighing.
    virtual TSpeichernWiegungResult Speichern(const TBigBagRunDaten& ADosis) = 0;
    // Sends nothing. Saved() when an open save is found stored, wssUngewiss
    // while its outcome is still open, otherwise wssNichtGespeichert.
    virtual TSpeichernWiegungResult Pruefen() = 0;
    // The operator gives the open save up; it is booked by hand.
    virtual void Aufgeben() = 0;
    // A save without a usable answer is open.
    virtual bool Ungewiss() const = 0;
};

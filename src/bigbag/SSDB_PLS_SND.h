#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

enum class TvykPlsSndChangeType {
    cseLagerStatus0,
    cseLagerStatus1,
    cseLagerStatus2,
    cseLagerStatus3,
    sctStatus,
    cstIstGewicht,  // declared for the PLC's sake; never raised
};

using TvykNotifyEvent = std::function<void(QObject* sender)>;
using TvykPlsSndChangeEvent = std::function<void(TvykPlsSndChangeType change)>;

// One storage place of the PLC-to-terminal block. Its events are bound to the
// block image, which passes them on.
class TvykLagerort_SND : public QObject {
public:
    explicit TvykLagerort_SND(int id) : FiId(id) {}
    ~TvykLagerort_SND() override;

    const int FiId;

    const QString& Mirror_ArtikelNr() const { return m_mirrorArtikelNr; }
    const QString& Mirror_Chargencode() const { return m_mirrorChargencode; }
    int Status() const { return m_status; }
    bool Handmodus() const { return m_handmodus; }

    void SetMirror_ArtikelNr(const QString& value);
    void SetMirror_Chargencode(const QString& value);
    void SetStatus(int value);
    void SetHandmodus(bool value);

    TvykNotifyEvent OnChangeData;
    TvykPlsSndChangeEvent OnChangeState;

private:
    void ChangedData();

    QString m_mirrorArtikelNr;
    QString m_mirrorChargencode;
    int m_status = -1;  // not read yet
    bool m_handmodus = false;
};

// The terminal's image of the block "SSDB_PLS_SND" that it reads from the PLC
// every cycle.
class TvykSSDB_PLS_SND : public QObject {
public:
    static constexpr int kReadNodeCount = 28;

    TvykSSDB_PLS_SND();
    ~TvykSSDB_PLS_SND() override;

    // The node list of one read cycle: 28 identifiers, each followed by "|".
    static QString DoReadDaten();
    static QStringList ReadNodeIds();

    // Stores one value read from the PLC, by its exact node identifier. Values
    // keep their types; unknown identifiers are ignored.
    void SetDaten(const QString& node, const QVariant& value);
    // Resets the image through the setters, so that changes raise their events.
    void Init();
    void SetLifebitLastChange();
    // Where LifebitLastChange is taken from; the process's tick count unless a
    // clock is injected (tests).
    void SetTickSource(std::function<std::uint32_t()> source);

    bool Bereit_Automatik() const { return m_bereitAutomatik; }
    bool Lifebit() const { return m_lifebit; }
    std::uint32_t LifebitLastChange() const { return m_lifebitLastChange; }
    int Status() const { return m_status; }
    bool Container_in_Pos() const { return m_containerInPos; }
    bool Materialflussfehler() const { return m_materialflussfehler; }
    double Istgewicht_Dosierung() const { return m_istgewicht; }
    bool Stoerung() const { return m_stoerung; }
    double Nachlauf() const { return m_nachlauf; }
    bool Waage_Stillstand() const { return m_waageStillstand; }
    bool Waage_Leer() const { return m_waageLeer; }
    double Bruttogewicht() const { return m_bruttogewicht; }
    double Tara() const { return m_tara; }
    bool Dosierdaten_OK() const { return m_dosierdatenOk; }

    void SetBereit_Automatik(bool value) { m_bereitAutomatik = value; }
    void SetLifebit(bool value);
    void SetStatus(int value);
    void SetContainer_in_Pos(bool value) { m_containerInPos = value; }
    void SetMaterialflussfehler(bool value);
    void SetIstgewicht_Dosierung(double value);
    void SetStoerung(bool value);
    void SetNachlauf(double value) { m_nachlauf = value; }
    void SetWaage_Stillstand(bool value) { m_waageStillstand = value; }
    void SetWaage_Leer(bool value) { m_waageLeer = value; }
    void SetBruttogewicht(double value);
    void SetTara(double value) { m_tara = value; }
    void SetDosierdaten_OK(bool value) { m_dosierdatenOk = value; }

    TvykLagerort_SND& Lagerort(int index) { return *m_lagerorte.at(index); }
    const TvykLagerort_SND& Lagerort(int index) const { return *m_lagerorte.at(index); }

    TvykNotifyEvent OnChangeData;
    TvykPlsSndChangeEvent OnChangeState;

    // Millisecond tick count of the process, wrapping at 2^32 like the PLC's.
    static std::uint32_t TickCount();

private:
    // Stores a value that listeners show; a change raises OnChangeData.
    template <typename T>
    void AssignData(T& field, T value);
    void RaiseChangeData(QObject* sender);
    void RaiseChangeState(TvykPlsSndChangeType change);

    bool m_bereitAutomatik = false;
    bool m_lifebit = false;
    std::uint32_t m_lifebitLastChange = 0;
    int m_status = 0;
    bool m_containerInPos = false;
    bool m_materialflussfehler = false;
    double m_istgewicht = 0.0;
    bool m_stoerung = false;
    double m_nachlauf = 0.0;
    bool m_waageStillstand = false;
    bool m_waageLeer = false;
    double m_bruttogewicht = 0.0;
    double m_tara = 0.0;
    bool m_dosierdatenOk = false;
    std::function<std::uint32_t()> m_tickSource = &TvykSSDB_PLS_SND::TickCount;
    std::array<std::unique_ptr<TvykLagerort_SND>, 4> m_lagerorte;
};

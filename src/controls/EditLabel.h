#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

class QWidget;

enum class TvykcxLabelPos { lpLeft, lpRight, lpTop, lpBottom };

// Settings of one label drawn beside an edit, and the placing of that label. The
// drawn label is made on demand as a sibling of the edit and freed with these
// settings, when made invisible, or with the edit's parent.
class TvykCustomEditLabel {
public:
    explicit TvykCustomEditLabel(bool AIsVorLabel);
    virtual ~TvykCustomEditLabel();
    TvykCustomEditLabel(const TvykCustomEditLabel&) = delete;
    TvykCustomEditLabel& operator=(const TvykCustomEditLabel&) = delete;

    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment AValue);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool AValue);
    bool Visible() const { return m_visible; }
    void SetVisible(bool AValue);
    int Margin() const { return m_margin; }
    void SetMargin(int AValue);
    // Fixed label width in pixels at 96 pixels per inch; 0 = none.
    int Width() const { return m_width; }
    void SetWidth(int AValue);
    int WidthAutoSize() const { return m_widthAutoSize; }
    bool UseMasterStyleController() const { return m_useMasterStyleController; }
    void SetUseMasterStyleController(bool AValue);
    bool IsVorLabel() const { return m_isVorLabel; }
    TvykcxLabelPos Position() const { return m_position; }
    void SetPosition(TvykcxLabelPos AValue);
    QString Text() const { return m_text; }
    void SetText(const QString& AValue);

    // The drawn label (null until the first placing of a visible label).
    QLabel* oLabel() const { return m_label; }
    QWidget* oMaster() const { return m_master; }
    void SetMaster(QWidget* AMaster) { m_master = AMaster; }

    // Makes, moves and sizes the drawn label beside the edit.
    virtual void PaintLabel();
    void DoEnabled(bool AEnabled);
    void DoVisibleChanged(bool AVisible);

protected:
    virtual void CreateLabel();
    void FillLabel();

private:
    int Ppi(int value) const;
    void MeasureAutoSize();
    void Changed();

    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = false;
    bool m_visible = false;
    int m_margin = 2;
    int m_width = 0;
    int m_widthAutoSize = 0;
    bool m_useMasterStyleController = false;
    bool m_isVorLabel;
    TvykcxLabelPos m_position = TvykcxLabelPos::lpLeft;
    QString m_text;
    QPointer<QLabel> m_label;
    QPointer<QWidget> m_master;
};

// The caption in front of an edit (vykProperties.VorLabel).
class TvykVorEditLabel : public TvykCustomEditLabel {
public:
    TvykVorEditLabel() : TvykCustomEditLabel(true) {}
};

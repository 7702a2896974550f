#pragma once

#include "controls/DataSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QLineEdit;

// Binds one edit to a field of its data source's table: the edit shows the
// current record's value, typing puts the record into edit state (AutoEdit),
// and the operator's input is written back when the edit asks (on leaving) and
// whenever the record is posted, so a post never loses what was typed. Input
// that does not fit the field stops the post with the edit's message.
class TvykFieldDataLink : public QObject {
    Q_OBJECT

public:
    // Shows a field value (invalid QVariant: null) in the edit.
    using ShowFunction = std::function<void(const QVariant& AValue)>;
    // Reads the edit's input as a field value; false with a message when it is none.
    using ReadFunction = std::function<bool(QVariant& AValue, QString& AErrorText)>;

    // The link is a child of the edit.
    TvykFieldDataLink(QLineEdit& AEdit, ShowFunction AShow, ReadFunction ARead);
    // A link of a plain text edit: values are shown in EditText's form and the
    // text is read as it stands.
    static TvykFieldDataLink& ForText(QLineEdit& AEdit);

    TvykDataSource* DataSource() const { return m_source; }
    void SetDataSource(TvykDataSource* ASource);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& AName);

    // The active table; nullptr without one.
    TvykMemTable* DataSet() const;
    // The field's position; -1 when the table is closed or has no such field.
    int FieldIndex() const;
    // The current record's value (the edit buffer while editing); null without one.
    QVariant Value() const;
    bool Editing() const;
    // True when typing may change the field: a field to write to, and a record
    // that is being edited or that AutoEdit may put into edit state.
    bool CanModify() const;
    // Puts the record into edit state when it is not yet (through the source's AutoEdit).
    bool Edit();
    // The operator changed the text since it was last shown or written.
    bool Modified() const { return m_modified; }
    // Writes pending input into the field; true when there was none or it fitted.
    bool UpdateData(QString& AErrorText);
    // Sets the field (e.g. to empty or null) as the operator's change.
    bool WriteValue(const QVariant& AValue, QString& AErrorText);
    // Shows the field's value again, dropping pending input.
    void Reload();

    // A value as a text edit shows it, in the form the table reads back ("."
    // numbers, ISO dates and times, "True"/"False"); empty for null.
    static QString EditText(const QVariant& AValue);

private:
    void Bind();
    void TextEdited();
    void RecordMayHaveChanged();
    void RowChanged(int ARow);
    void StateChanged();
    void FieldChanged(int AField);

    QLineEdit& m_edit;
    ShowFunction m_show;
    ReadFunction m_read;
    QPointer<TvykDataSource> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    QPointer<TvykMemTable> m_table;
    QList<QMetaObject::Connection> m_tableConnections;
    QString m_dataField;
    bool m_modified = false;
    bool m_showing = false;
    bool m_writing = false;
};

// The data-binding face of an edit bound to one field through its link.
class TvykFieldBound {
public:
    TvykFieldDataLink& DataBinding() { return m_link; }
    TvykDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TvykDataSource* ASource) { m_link.SetDataSource(ASource); }
    QString DataField() const { return m_link.DataField(); }
    void SetDataField(const QString& AName) { m_link.SetDataField(AName); }

protected:
    explicit TvykFieldBound(TvykFieldDataLink& ALink) : m_link(ALink) {}
    ~TvykFieldBound() = default;

    QObject* DataSourceObject() const { return m_link.DataSource(); }
    // Ctrl+Y: sets a shown value to AEmpty when the record may be changed.
    void ClearField(bool AShowsValue, const QVariant& AEmpty);

    TvykFieldDataLink& m_link;
};

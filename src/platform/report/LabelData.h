#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TvykMemTable;

// The values a label prints from: named pipelines, each with the fields of one
// record in their order. A value copy, so a label can be printed or previewed
// after the datasets have moved on.
class TvykLabelData {
public:
    struct Pipeline {
        QString Name;
        QList<QPair<QString, QVariant>> Fields;
    };

    void AddPipeline(const QString& name, const QList<QPair<QString, QVariant>>& fields);
    const QList<Pipeline>& Pipelines() const { return m_pipelines; }
    // Pipeline and field names ignore case; false when either is unknown.
    bool Find(const QString& pipeline, const QString& field, QVariant& value) const;
    // "Pipeline.field" for every field, in order: the choice the designer offers.
    QStringList FieldPaths() const;

private:
    QList<Pipeline> m_pipelines;
};

// A data pipeline over a dataset, addressed by its user name. It delivers only
// the dataset's current record and never moves or opens the dataset.
class TvykLabelDataPipeline {
public:
    explicit TvykLabelDataPipeline(QString userName) : m_userName(std::move(userName)) {}

    const QString& UserName() const { return m_userName; }
    TvykMemTable* DataSet() const { return m_dataSet; }
    void SetDataSet(TvykMemTable* dataSet) { m_dataSet = dataSet; }

    // Adds the current record's fields to the data (null values when the
    // dataset is closed or has no current record, no fields without a dataset).
    void AddTo(TvykLabelData& data) const;

private:
    QString m_userName;
    TvykMemTable* m_dataSet = nullptr;  // borrowed
};

// Expands the placeholders of a label text: "{Pipeline.field}" or
// "{Pipeline.field:format}"; "{{" and "}}" stand for literal braces. Numbers and
// dates are written the German way (the label is read by people).
class TvykLabelFieldText {
public:
    // missing receives the placeholders whose pipeline or field is unknown;
    // they expand to nothing.
    static QString Expand(const QString& text, const TvykLabelData& data,
                          QStringList* missing = nullptr);
    // The value as the label shows it. Formats: for numbers a pattern like
    // "0.000" or "#,##0.00" (decimals after ".", "," asks for thousands
    // separators); for dates and times a Qt date pattern such as "dd.MM.yyyy".
    static QString FormatValue(const QVariant& value, const QString& format);
    // The placeholder text for a field path.
    static QString Placeholder(const QString& fieldPath) {
        return QLatin1Char('{') + fieldPath + QLatin1Char('}');
    }
};

#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class TvykMemTable;

// Options of the dataset writers (bit values as stored by callers).
enum TvykDatasetToOption : unsigned {
    dtoFieldListAsIncludeList = 1,  // a given field list names the fields to write
    dtoIncludeCalculatedFields = 2,
    dtoIncludeNullValues = 4,
    dtoVYKCompactFormat = 8,  // XML only
    dtoIncludeFieldDefs = 16,
    dtoResultAsOpenArray = 32,  // JSON only
    dtoCurrentRecordOnly = 64,
};
Q_DECLARE_FLAGS(TvykDatasetToOptions, TvykDatasetToOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TvykDatasetToOptions)

// Options of the dataset readers.
enum TvykDatasetFromOption : unsigned {
    dfoVYKCompactFormat = 1,  // the element to read is in the compact layout
    // The document is known to hold no "dataset" element (its text has no
    // "<dataset"): the search may stop at the first "DataObject".
    dfoNoCompactElement = 2,
};
Q_DECLARE_FLAGS(TvykDatasetFromOptions, TvykDatasetFromOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TvykDatasetFromOptions)

// Dataset helper types that the slot record carries for the command layer.
struct TvykDataSetFunctions {
    using TFieldNameArray = QStringList;
    enum TDatasetRecordOption : unsigned {
        droWithIdFields = 1,
        droWithEditLogFields = 2,
        droWithInterstLogFields = 4,
        drowFilledValuesOnly = 8,
    };
    Q_DECLARE_FLAGS(TDatasetRecordOptions, TDatasetRecordOption)
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TvykDataSetFunctions::TDatasetRecordOptions)

// One dataset slot of a server answer. The dataset is borrowed, never owned. The
// readers use NodeName and Dataset; the other fields are carried for the caller.
struct TvykDatasetNodeItem {
    QString NodeName;  // empty: the answer's first dataset
    TvykMemTable* Dataset = nullptr;
    TvykDatasetToOptions Options;
    TvykDataSetFunctions::TFieldNameArray IdFields;
    TvykDataSetFunctions::TFieldNameArray DontUpdateFields;
    TvykDataSetFunctions::TDatasetRecordOptions RecordOptions;

    void SetData(const QString& ANodeName, TvykMemTable* ADataSet, TvykDatasetToOptions AOptions,
                 const TvykDataSetFunctions::TFieldNameArray& AIdFields,
                 const TvykDataSetFunctions::TFieldNameArray& ADontUpdateFields,
                 TvykDataSetFunctions::TDatasetRecordOptions ARecordOptions) {
        NodeName = ANodeName;
        Dataset = ADataSet;
        Options = AOptions;
        IdFields = AIdFields;
        DontUpdateFields = ADontUpdateFields;
        RecordOptions = ARecordOptions;
    }
};

// Reading and writing a 10,000-row, 20-field dataset in the normal XML layout with
// field definitions, next to pugixml's bare parse and save of the same text.

#include "BenchTable.h"
#include "PairedRatio.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MemTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 10000;

void MakeTable(TvykMemTable& table) {
    MakeBenchTable(table, kRows);
}

// glibc defers part of the work of freeing many small blocks (merging them) to the
// next large allocation, which would charge the table's freeing to whatever runs
// next. One large allocation right after the free settles it where it belongs.
void SettleFreedMemory() {
    void* block = std::malloc(256 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

const QString& DatasetText() {
    static const QString text = [] {
        TvykMemTable table;
        MakeTable(table);
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Result");
        TvykXmlFunctions::WriteDatasetToXmlNode(&table, root, nullptr, dtoIncludeFieldDefs);
        return TvykXmlFunctions::WriteXmlString(doc, false);
    }();
    return text;
}

using vykbench::Clock;
using vykbench::PairedRatio;
using vykbench::Timed;

void BM_BarePugiParse(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.constData(), std::size_t(text.size())));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The application's way from answer bytes to a filled table: the bytes are parsed
// where they lie and the dataset is read from the tree.
bool ReadAnswer(QByteArray& bytes, TvykMemTable& table) {
    const bool compactPossible = TvykXmlFunctions::MayHoldCompactElement(bytes);
    pugi::xml_document doc;
    TvykXmlFunctions::LoadFromBytesInPlace(bytes, doc);
    const TvykFunctionResult result = TvykXmlFunctions::ReadNodeValueAsDataset(
        doc.document_element(), QString(), &table, true,
        compactPossible ? TvykDatasetFromOptions() : dfoNoCompactElement);
    return result.Success && table.RecordCount() == kRows;
}

// Each run first gets a fresh copy of the bytes, untimed, as the transport hands
// over its own buffer. The table is freed outside the timed part: BM_FreeTable
// times that apart.
void BM_FullRead(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray bytes(text.constData(), text.size());
        auto table = std::make_unique<TvykMemTable>();
        state.ResumeTiming();
        if (!ReadAnswer(bytes, *table)) {
            state.SkipWithError("read failed");
        }
        state.PauseTiming();
        table.reset();
        SettleFreedMemory();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_FreeTable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TvykMemTable>();
        MakeTable(*table);
        state.ResumeTiming();
        table.reset();
        SettleFreedMemory();
    }
}

// The floor under BM_FullRead: the same parse in place and one visit of each
// value's name and text, without making a value.
void BM_ParseInPlaceAndVisit(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray bytes(text.constData(), text.size());
        state.ResumeTiming();
        pugi::xml_document doc;
        TvykXmlFunctions::LoadFromBytesInPlace(bytes, doc);
        std::size_t characters = 0;
        const pugi::xml_node data = doc.document_element().child("DataObject").child("data");
        for (pugi::xml_node row : data.children("row")) {
            for (pugi::xml_node value = row.first_child(); value; value = value.next_sibling()) {
                characters += std::strlen(value.name()) + std::strlen(value.value());
            }
        }
        if (characters == 0) {
            state.SkipWithError("no values");
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Appends pugixml's output to a byte buffer, the cheapest place a save can go.
class ByteBufferWriter : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
    std::string bytes;
};

void BM_BarePugiSave(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    pugi::xml_document doc;
    doc.load_buffer(text.constData(), std::size_t(text.size()));
    for (auto _ : state) {
        ByteBufferWriter out;
        doc.save(out, "", pugi::format_raw);
        benchmark::DoNotOptimize(out.bytes.data());
    }
}

void BM_FullWrite(benchmark::State& state) {
    TvykMemTable table;
    MakeTable(table);
    for (auto _ : state) {
        QByteArray out;
        TvykXmlFunctions::WriteDatasetXml(&table, nullptr, dtoIncludeFieldDefs, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ReadToBareParseRatio(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    const auto bare = [&] {
        return Timed([&] {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(text.constData(), std::size_t(text.size())));
        });
    };
    const auto read = [&] {
        QByteArray bytes(text.constData(), text.size());
        auto table = std::make_unique<TvykMemTable>();
        const Clock::duration time = Timed([&] {
            if (!ReadAnswer(bytes, *table)) {
                state.SkipWithError("read failed");
            }
        });
        table.reset();
        SettleFreedMemory();
        return time;
    };
    PairedRatio(state, bare, read);
}

void BM_WriteToBareSaveRatio(benchmark::State& state) {
    const QByteArray text = DatasetText().toUtf8();
    pugi::xml_document doc;
    doc.load_buffer(text.constData(), std::size_t(text.size()));
    TvykMemTable table;
    MakeTable(table);
    const auto bare = [&] {
        return Timed([&] {
            ByteBufferWriter out;
            doc.save(out, "", pugi::format_raw);
            benchmark::DoNotOptimize(out.bytes.data());
        });
    };
    const auto write = [&] {
        return Timed([&] {
            QByteArray out;
            TvykXmlFunctions::WriteDatasetXml(&table, nullptr, dtoIncludeFieldDefs, out);
            benchmark::DoNotOptimize(out.data());
        });
    };
    PairedRatio(state, bare, write);
}

BENCHMARK(BM_BarePugiParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseInPlaceAndVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePugiSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadToBareParseRatio)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteToBareSaveRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

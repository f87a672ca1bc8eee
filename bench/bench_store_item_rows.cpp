// The home list's rows: a changed 10,000-item list handed to ItemListModel (alone, and with the
// tasks-then-notes order the list view reads), every role of one fully dressed row, and, for
// comparison, the per-row maps an eager model would build for the same list.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "home/tasks_then_notes_model.h"
#include "store/conversions.h"
#include "store/lists/item_list_model.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr int itemCount = 10000;

// An item with something in every list a row reads.
Item dressedItem(int i, const std::string& suffix) {
    Item item{.id = "item-" + std::to_string(i) + suffix,
              .kind = i % 3 == 0 ? ItemKind::note : ItemKind::task,
              .title = "Item number " + std::to_string(i) + " with a title of ordinary length",
              .rawText = "raw text " + std::to_string(i),
              .bodyMd = "Body of item " + std::to_string(i) + " with **bold** and [[tag:work]] words",
              .status = i % 5 == 0 ? ItemStatus::waiting : ItemStatus::todo,
              .priority = i % 7 == 0 ? ItemPriority::urgent : ItemPriority::normal,
              .targetDate = "2025-02-03",
              .targetTime = "09:00",
              .categoryName = "errand",
              .createdAt = "2025-02-03T01:02:03.000Z",
              .updatedAt = "2025-02-03T01:02:03.000Z"};
    item.goals = {{.id = "g1", .title = "Work", .paletteIdx = 0, .colorHex = "#4285F4"},
                  {.id = "g2", .title = "Home", .paletteIdx = 1, .colorHex = "#34A853"}};
    item.people = {{.id = "p1", .name = "Ana", .role = "pic", .phone = "6281234567890"},
                   {.id = "p2", .name = "Budi", .role = "mentioned"}};
    item.subtasks = {{.id = "s1", .title = "one", .isDone = true}, {.id = "s2", .title = "two"}};
    item.attachments = {{.id = "a1", .fileName = "report.pdf", .minioKey = "k"}};
    item.locations = {{.label = "Kantor", .target = "-6.2,106.8"}};
    item.links = {"https://www.example.com/a", "https://b.org"};
    return item;
}

std::vector<Item> dressedList(const std::string& suffix) {
    std::vector<Item> items;
    items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) items.push_back(dressedItem(i, suffix));
    return items;
}

const std::vector<Item>& listA() {
    static const std::vector<Item> list = dressedList("a");
    return list;
}
const std::vector<Item>& listB() {
    static const std::vector<Item> list = dressedList("b");
    return list;
}

// What reaches the model when the store's list changed: each run alternates two different lists.
void BM_ChangedListReachesItemListModel(benchmark::State& state) {
    ItemListModel model;
    bool flip = false;
    for (auto _ : state) {
        model.setItems(flip ? listA() : listB());
        flip = !flip;
        benchmark::DoNotOptimize(model.count());
    }
}

// The same with the home list's order model following the reset.
void BM_ChangedListReachesHomeList(benchmark::State& state) {
    ItemListModel model;
    TasksThenNotesModel rows;
    rows.setSource(&model);
    bool flip = false;
    for (auto _ : state) {
        model.setItems(flip ? listA() : listB());
        flip = !flip;
        benchmark::DoNotOptimize(rows.rowCount());
    }
}

// Every role of one row, record fields and row rules alike.
void BM_AllRolesOfOneRow(benchmark::State& state) {
    ItemListModel model;
    model.setItems({listA().begin() + 1, listA().begin() + 2});
    model.setRowContext({"g1", Clock::fixed(1738555506.789, "Asia/Jakarta")});
    const QList<int> roles = model.roleNames().keys();
    const QModelIndex row = model.index(0);
    for (auto _ : state) {
        for (int role : roles) benchmark::DoNotOptimize(model.data(row, role));
    }
}

// Only the row rules of one row (what a delegate reads beyond the record fields).
void BM_RowRuleRolesOfOneRow(benchmark::State& state) {
    ItemListModel model;
    model.setItems({listA().begin() + 1, listA().begin() + 2});
    model.setRowContext({"g1", Clock::fixed(1738555506.789, "Asia/Jakarta")});
    const QModelIndex row = model.index(0);
    for (auto _ : state) {
        for (int role = ItemRowPresenter::firstRole; role < ItemRowPresenter::endRole; ++role)
            benchmark::DoNotOptimize(model.data(row, role));
    }
}

// For comparison: building every row's map up front, as an eager model does.
void BM_EagerRowMapsForTheList(benchmark::State& state) {
    for (auto _ : state) {
        QList<QVariantMap> rows;
        rows.reserve(itemCount);
        for (const Item& item : listA()) rows << toVariantMap(item);
        benchmark::DoNotOptimize(rows.size());
    }
}

BENCHMARK(BM_ChangedListReachesItemListModel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ChangedListReachesHomeList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AllRolesOfOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowRuleRolesOfOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EagerRowMapsForTheList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    listA();
    listB();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
